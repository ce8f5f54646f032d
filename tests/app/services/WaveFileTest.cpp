// The tolerant RIFF/WAVE reader: hand-built chunk layouts, files written by Python's wave
// module and the program's own six sounds.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "app/services/AppSounds.h"
#include "app/services/WaveFile.h"

namespace vexlane {
namespace {

// Lowest byte first, as RIFF stores its numbers, whatever the byte order of the machine: 22050 is
// 0x5622 and becomes 22 56 00 00.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The low half comes first in the four bytes, so cutting after two keeps the whole value: 16
// becomes 10 00.
QByteArray u16(quint16 v)
{
    return u32(v).left(2);
}

/// A chunk: its id, the size field (the payload's length unless given) and the payload.
QByteArray chunk(const char* id, const QByteArray& payload, std::optional<quint32> size = {})
{
    // The id must have at least four characters, as four are read from it. No pad byte is added
    // after an odd payload; a layout that needs one appends it itself, which also allows layouts
    // without it.
    return QByteArray(id, 4) + u32(size.value_or(quint32(payload.size()))) + payload;
}

// The body is 16 bytes, and `extra` filler bytes make it longer: with 1 the size field says 17.
// Two channels of 16 bits give an alignment of 4 and, at 44100 Hz, a byte rate of 176400.
QByteArray fmt(quint16 channels, quint32 rate, quint16 bits, int extra = 0)
{
    // Format code 1, the byte rate and block alignment as a writer would set them; the
    // reader ignores all three.
    const quint16 align = quint16(channels * bits / 8);
    QByteArray body =
        u16(1) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
    return chunk("fmt ", body + QByteArray(extra, '\x7f'));
}

QByteArray riff(const QByteArray& chunks)
{
    // The size field counts everything after itself, so the four bytes of "WAVE" are added to the
    // chunks. With no chunks the field is 4 and the whole result is twelve bytes long.
    return QByteArray("RIFF") + u32(quint32(4 + chunks.size())) + QByteArray("WAVE") + chunks;
}

// Eight bytes, an even length, so a data chunk made from them needs no pad byte before the next
// chunk.
const QByteArray kSamples = QByteArray::fromHex("0100ff7f0080feff");

// The fields after `reads` have defaults so that a rejected layout can leave them out; they are
// compared only when the layout is expected to read.
struct Layout {
    const char* name;
    QByteArray bytes;
    bool reads;
    quint16 channels = 0;
    qint32 rate = 0;
    quint16 bits = 0;
    QByteArray data = {};
};

TEST(WaveFile, ChunkLayouts)
{
    const QByteArray fmtMono = fmt(1, 22050, 16);
    const QByteArray data = chunk("data", kSamples);
    // Together the rows fix the walk: chunks are taken in order, unknown ones are stepped over,
    // the last fmt before the data counts and the first data chunk ends it. An odd size moves on
    // by one byte more, so a fmt of 17 puts the next header 8 + 17 + 1 = 26 bytes on. A data size
    // past the end is cut to what is there: 1000 claimed, 8 kept. In 32 bits, 8 + 0xFFFFFFFE would
    // wrap to 6.
    const Layout layouts[] = {
        {"plain", riff(fmtMono + data), true, 1, 22050, 16, kSamples},
        {"stereo 44.1 kHz", riff(fmt(2, 44100, 16) + data), true, 2, 44100, 16, kSamples},
        {"data size beyond the end keeps the bytes present",
         riff(fmtMono + chunk("data", kSamples, 1000)), true, 1, 22050, 16, kSamples},
        {"fmt of odd size 17 with its pad byte",
         riff(fmt(1, 8000, 16, 1) + QByteArray(1, '\0') + data), true, 1, 8000, 16, kSamples},
        {"odd LIST with pad byte before fmt",
         riff(chunk("LIST", "abc") + QByteArray(1, '\0') + fmtMono + data), true, 1, 22050, 16,
         kSamples},
        {"fact between fmt and data", riff(fmtMono + chunk("fact", u32(4)) + data), true, 1, 22050,
         16, kSamples},
        {"a later fmt overwrites", riff(fmtMono + fmt(2, 44100, 8) + data), true, 2, 44100, 8,
         kSamples},
        {"empty data", riff(fmtMono + chunk("data", {})), true, 1, 22050, 16, {}},
        {"chunks after data are not read", riff(fmtMono + data + chunk("data", "zz")), true, 1,
         22050, 16, kSamples},
        {"data size 0xFFFFFFFF keeps the bytes present",
         riff(fmtMono + chunk("data", kSamples, 0xFFFFFFFFu)), true, 1, 22050, 16, kSamples},
        {"data before fmt", riff(data + fmtMono), false},
        {"fmt shorter than 16 is skipped", riff(chunk("fmt ", QByteArray(14, '\1')) + data), false},
        {"no fmt", riff(data), false},
        {"zero rate", riff(fmt(1, 0, 16) + data), false},
        {"zero channels", riff(fmt(0, 22050, 16) + data), false},
        {"zero sample size", riff(fmt(1, 22050, 0) + data), false},
        {"twelve bytes", riff({}), false},
        {"shorter than twelve", QByteArray("RIFF\0\0\0\0WAV", 11), false},
        {"not RIFF", "RIFX" + riff(fmtMono + data).mid(4), false},
        {"not WAVE", riff(fmtMono + data).replace(8, 4, "AVI "), false},
        {"no data chunk", riff(fmtMono + chunk("LIST", "abcd")), false},
        {"chunk header cut short", riff(fmtMono + QByteArray("data\x08", 5)), false},
        // A size that would wrap a 32-bit offset back before the chunk.
        {"LIST size 0xFFFFFFFE", riff(chunk("LIST", "ab", 0xFFFFFFFEu) + fmtMono + data), false},
        {"LIST size 0xFFFFFFFF", riff(chunk("LIST", "ab", 0xFFFFFFFFu) + fmtMono + data), false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::optional<WaveFile> wave = WaveFile::parse(layout.bytes);
        // Fatal on a mismatch, since the lines below read the value; this stops the remaining
        // layouts as well.
        ASSERT_EQ(wave.has_value(), layout.reads);
        // A layout that was rightly rejected is finished here.
        if (!wave)
            continue;
        EXPECT_EQ(wave->channels, layout.channels);
        EXPECT_EQ(wave->sampleRate, layout.rate);
        EXPECT_EQ(wave->bitsPerSample, layout.bits);
        EXPECT_EQ(wave->data, layout.data);
    }
}

// The last case shows that the product is taken before the division: 3 x 12 / 8 is 36 / 8 = 4,
// while dividing first would give 3 x 1 = 3.
TEST(WaveFile, BlockAlignIsChannelsTimesBytesPerSample)
{
    EXPECT_EQ((WaveFile{2, 44100, 16, {}}.blockAlign()), 4);
    EXPECT_EQ((WaveFile{1, 22050, 16, {}}.blockAlign()), 2);
    EXPECT_EQ((WaveFile{1, 8000, 8, {}}.blockAlign()), 1);
    EXPECT_EQ((WaveFile{3, 8000, 12, {}}.blockAlign()), 4); // 36 bits: integer division
}

// Written by Python 3's wave module; the values are what wave.open() reports for them.
TEST(WaveFile, FilesWrittenByPythonsWaveModule)
{
    // `hex` is a complete file and `samples` the part of it that should come back as data, so the
    // headers must be left out exactly.
    struct Written {
        const char* hex;
        quint16 channels;
        qint32 rate;
        quint16 bits;
        const char* samples;
    };
    // The second file ends right after its odd data chunk, so the reader may not insist on a pad
    // byte at the end of the input.
    const Written files[] = {
        // 1 channel, width 2, 8000 Hz, frames 0, 1000, -1000.
        {"524946462a00000057415645666d74201000000001000100401f0000803e0000020010006461746106000000"
         "0000e80318fc",
         1, 8000, 16, "0000e80318fc"},
        // 1 channel, width 1, 11025 Hz, three frames (odd data size, no pad byte written).
        {"524946462700000057415645666d74201000000001000100112b0000112b0000010008006461746103000000"
         "80c838",
         1, 11025, 8, "80c838"},
    };
    for (const Written& file : files) {
        SCOPED_TRACE(file.hex);
        const std::optional<WaveFile> wave = WaveFile::parse(QByteArray::fromHex(file.hex));
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->channels, file.channels);
        EXPECT_EQ(wave->sampleRate, file.rate);
        EXPECT_EQ(wave->bitsPerSample, file.bits);
        EXPECT_EQ(wave->data, QByteArray::fromHex(file.samples));
    }
}

// Channels, bits, rate and data bytes (frames x channels x width) as Python's wave reports
// them for the six files.
TEST(WaveFile, TheProgramsSoundsRead)
{
    struct Sound {
        AppSound sound;
        quint16 channels;
        qint32 rate;
        qsizetype bytes;
    };
    // The byte counts tie in with the format: 95256 bytes at 4 per frame are 23814 frames, or 0.54
    // s at 44100 Hz, and 5292 bytes at 2 per frame are 2646 frames, or 0.12 s at 22050 Hz.
    const Sound sounds[] = {
        {AppSound::FundsIn, 2, 44100, 95256},      {AppSound::OrderPlaced, 1, 22050, 5292},
        {AppSound::OrderMatched, 1, 22050, 11466}, {AppSound::OrderCancelled, 1, 22050, 9702},
        {AppSound::OrderFailed, 1, 22050, 17198},  {AppSound::Disconnected, 1, 22050, 23814},
    };
    for (const Sound& sound : sounds) {
        QFile file(AppSounds::asset(sound.sound));
        SCOPED_TRACE(file.fileName().toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // This overload reads from an open device, so the file must be opened first.
        const std::optional<WaveFile> wave = WaveFile::parse(file);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->channels, sound.channels);
        EXPECT_EQ(wave->sampleRate, sound.rate);
        // The same for all six sounds, and therefore not a column of the table.
        EXPECT_EQ(wave->bitsPerSample, 16);
        EXPECT_EQ(wave->data.size(), sound.bytes);
    }
}

TEST(WaveFile, AStreamIsReadFromItsPositionToItsEndAndLeftOpen)
{
    // The four leading bytes are no RIFF header, so a reader that went back to the start of the
    // stream would reject it.
    QByteArray bytes = "junk" + riff(fmt(1, 22050, 16) + chunk("data", kSamples));
    // The buffer works on `bytes` itself and not on a copy, so the array is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Skips "junk" and stands on the "RIFF" id, the position from which the parse has to begin.
    buffer.seek(4);
    const std::optional<WaveFile> wave = WaveFile::parse(buffer);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->data, kSamples);
    EXPECT_TRUE(buffer.isOpen());
    // The caller keeps the device: it stays open, but its position has moved to the end, so a
    // second parse would need a seek first.
    EXPECT_TRUE(buffer.atEnd());
}

} // namespace
} // namespace vexlane
