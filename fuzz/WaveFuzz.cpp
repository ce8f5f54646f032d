// Arbitrary bytes as a sound file. The reader gives none, or a sound with a usable format
// whose samples fit in the file behind the smallest header; reading the same bytes from a
// device gives the same sound.

#include <QBuffer>

#include "FuzzSupport.h"
#include "app/services/WaveFile.h"

using namespace vexlane;

namespace {

// "RIFF", its size and "WAVE"; the "fmt " chunk's header and 16 bytes; the "data" header.
constexpr qsizetype kSmallestHeader = 12 + 8 + 16 + 8;

bool same(const std::optional<WaveFile>& a, const std::optional<WaveFile>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->channels == b->channels && a->sampleRate == b->sampleRate &&
                  a->bitsPerSample == b->bitsPerSample && a->data == b->data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size).toByteArray();
    const std::optional<WaveFile> wave = WaveFile::parse(bytes);
    if (wave) {
        if (wave->channels == 0 || wave->bitsPerSample == 0 || wave->sampleRate == 0)
            fuzz::finding("a sound without a usable format");
        if (wave->data.size() > bytes.size() - kSmallestHeader)
            fuzz::finding("more samples than the file holds");
    }
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    if (!same(WaveFile::parse(device), wave))
        fuzz::finding("the device gives another sound than the bytes");
    return 0;
}
