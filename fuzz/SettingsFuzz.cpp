// Arbitrary bytes as settings.json. The reader refuses them or gives a record whose file
// reads back as the same record. The settings manager started on them as its file holds
// what the reader gave, or every default when the reader refused the file; a refused file
// is kept whole as a copy stamped with the time (settings.json.bad-yyyyMMdd-HHmmss), and
// the file itself is never touched at start (this start is checked for a fixed eighth of
// the inputs).

#include <optional>

#include <QStringConverter>

#include "FuzzDataFolder.h"
#include "FuzzSupport.h"
#include "app/AppFiles.h"
#include "app/settings/AppSettingsJson.h"
#include "app/settings/SettingManager.h"
#include "base/async/Clock.h"

using namespace vexlane;

namespace {

/// The file written from what `json` reads as ("null" for the literal null); none when the
/// reader refuses it.
std::optional<QByteArray> rewritten(QByteArrayView json)
{
    try {
        const std::optional<AppSettings> read = AppSettingsJson::readSettings(json);
        return read ? AppSettingsJson::write(*read) : QByteArray("null");
    } catch (const JsonException&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder;
    // A clock that stands still: every refused file is kept under the same name, which each
    // start finds free.
    static FakeClock clock;
    static const QByteArray defaults = AppSettingsJson::write(AppSettings());
    const QByteArrayView input = fuzz::bytes(data, size);

    const std::optional<QByteArray> once = rewritten(input);
    if (once && *once != "null" && rewritten(*once) != once)
        fuzz::finding("the written settings do not read back the same", *once);

    // UTF-16 and UTF-32 files are converted first; all others reach the reader as they are.
    const auto encoding = QStringConverter::encodingForData(input);
    const bool converted = encoding && *encoding != QStringConverter::Utf8;
    // The start through the settings manager costs several times the reading: file reads,
    // a kept copy written through a temporary file. Its handling of the file is the same
    // for every refused one, so it runs for a fixed eighth of the inputs.
    if (!fuzz::sampled(input, 8))
        return 0;

    const QString path = AppPaths::settingsFile();
    const QString rejected = AppFiles::asideName(AppPaths::rejectedSettingsFile(), clock.utcNow());
    const fuzz::DataFolder::Stamp stamp = fuzz::DataFolder::put(path, input);
    fuzz::DataFolder::remove(rejected);
    const QByteArray loaded = [] {
        SettingManager manager(nullptr, &clock);
        return AppSettingsJson::write(manager.settings());
    }();
    if (!fuzz::DataFolder::holds(path, stamp, input))
        fuzz::finding("starting changed settings.json");
    const QByteArray kept = fuzz::DataFolder::contentOf(rejected);
    if (!kept.isNull()) {
        if (kept != input)
            fuzz::finding("the kept copy differs from the refused file", kept);
        if (loaded != defaults)
            fuzz::finding("a refused file left settings other than the defaults", loaded);
        if (once && !converted)
            fuzz::finding("the manager refused a file the reader takes");
        return 0;
    }
    if (converted)
        return 0;
    if (!once)
        fuzz::finding("a file the reader refuses was not kept aside");
    if (loaded != (*once == "null" ? defaults : *once))
        fuzz::finding("the manager holds other settings than the reader gave", loaded);
    return 0;
}
