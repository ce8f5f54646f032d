// Arbitrary text as each of the engine's stored JSON texts (task, worker and executor
// settings, worker scopes). Each reader refuses the text or gives a value whose text reads
// back as the same value and text.

#include <optional>

#include "FuzzSupport.h"
#include "engine/EngineJson.h"

using namespace vexlane;

namespace {

/// Reads `json` with `read`; when a value comes out, its text must read back unchanged.
template <typename Read> void roundTrip(QStringView json, Read read)
{
    decltype(read(json)) value;
    try {
        value = read(json);
    } catch (const JsonException&) {
        return;
    }
    if (!value)
        return;
    const QString text = EngineJson::write(*value);
    decltype(read(json)) again;
    try {
        again = read(QStringView(text));
    } catch (const JsonException&) {
        fuzz::finding("the written engine text is refused", text.toUtf8());
    }
    if (!again || EngineJson::write(*again) != text)
        fuzz::finding("the written engine text does not read back the same", text.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString json = QString::fromUtf8(fuzz::bytes(data, size));
    roundTrip(json, [](QStringView t) { return EngineJson::readLimitTaskSetting(t); });
    roundTrip(json, [](QStringView t) { return EngineJson::readLimitWorkerSetting(t); });
    roundTrip(json, [](QStringView t) { return EngineJson::readExecutorSetting(t); });
    roundTrip(json, [](QStringView t) { return EngineJson::readRunnerScope(t); });
    return 0;
}
