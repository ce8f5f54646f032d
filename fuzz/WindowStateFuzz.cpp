// Arbitrary bytes as a window-state file. The reader refuses them or gives bounds that
// write and read back the same; restoring the window from such a file gives exactly what
// the reader gave, none for a refused file, and leaves the file as it was.

#include <optional>

#include "FuzzDataFolder.h"
#include "FuzzSupport.h"
#include "app/settings/AppSettingsJson.h"
#include "app/settings/WindowStateManager.h"

using namespace vexlane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder;
    static const QString name = QStringLiteral("FuzzWindow");
    const QByteArrayView input = fuzz::bytes(data, size);

    std::optional<WindowSettings> read;
    bool refused = false;
    try {
        read = AppSettingsJson::readWindow(input);
    } catch (const JsonException&) {
        refused = true;
    }
    if (read) {
        const QByteArray text = AppSettingsJson::write(*read);
        std::optional<WindowSettings> again;
        try {
            again = AppSettingsJson::readWindow(text);
        } catch (const JsonException&) {
            fuzz::finding("the written window state is refused", text);
        }
        if (again != read || AppSettingsJson::write(*again) != text)
            fuzz::finding("the written window state does not read back the same", text);
    }

    const QString path = AppPaths::windowStateFile(name);
    const fuzz::DataFolder::Stamp stamp = fuzz::DataFolder::put(path, input);
    const std::optional<WindowSettings> restored = WindowStateManager::restore(name);
    if (restored != read || (refused && restored))
        fuzz::finding("restoring gives other bounds than the reader");
    if (!fuzz::DataFolder::holds(path, stamp, input))
        fuzz::finding("restoring changed the window-state file");
    return 0;
}
