// Arbitrary bytes as layout.json. The reader refuses them or gives a layout that, when it
// can be written at all, writes a file that reads back and writes the same again, and
// that the workspace's factory can take over (owners linked, panels attached). Loading
// the workspace from such a file gives the same layout, none for a refused file, and
// leaves the file as it was.

#include <memory>

#include "FuzzDataFolder.h"
#include "FuzzSupport.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/LayoutStore.h"
#include "app/docks/layout/RootDock.h"

using namespace vexlane;

namespace {

/// The text of `layout`; none when it nests too deep to be written.
std::optional<QByteArray> written(const DockLayout& layout)
{
    try {
        return DockLayoutJson::write(*layout.root());
    } catch (const JsonException&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder;
    const QByteArrayView input = fuzz::bytes(data, size);

    std::shared_ptr<DockLayout> layout;
    bool refused = false;
    try {
        layout = DockLayoutJson::read(input);
    } catch (const JsonException&) {
        refused = true;
    }
    if (layout && !layout->root())
        fuzz::finding("a layout without its root dock");

    std::optional<QByteArray> text;
    if (layout && (text = written(*layout))) {
        std::shared_ptr<DockLayout> again;
        try {
            again = DockLayoutJson::read(*text);
        } catch (const JsonException&) {
            fuzz::finding("the written layout is refused", *text);
        }
        if (!again || !again->root() || written(*again) != text)
            fuzz::finding("the written layout does not read back the same", *text);
    }

    const QString path = LayoutStore::filePath();
    const fuzz::DataFolder::Stamp stamp = fuzz::DataFolder::put(path, input);
    const std::shared_ptr<DockLayout> loaded = LayoutStore().load();
    if (bool(loaded) != bool(layout) || (refused && loaded))
        fuzz::finding("loading gives another answer than the reader");
    if (loaded && written(*loaded) != text)
        fuzz::finding("loading gives another layout than the reader");
    if (!fuzz::DataFolder::holds(path, stamp, input))
        fuzz::finding("loading changed layout.json");

    if (layout) {
        DocksFactory factory;
        factory.initLayout(layout->root());
    }
    return 0;
}
