#include "ScreenTable.h"

#include <QStringList>

#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

ScreenSetup themeGallery(ScreenContext&)
{
    ScreenSetup setup;
    setup.properties = {
        {u"brushKeys"_s, ThemeRegistry::instance().brushKeys()},
        {u"iconKinds"_s, LineIcon::kinds()},
        // The language buttons' flags.
        {u"flagCodes"_s, QStringList{u"gb"_s, u"br"_s, u"it"_s, u"es"_s}},
    };
    return setup;
}

// The docking controls read the docking brush keys, which the program puts in at start.
ScreenSetup dockKit(ScreenContext&)
{
    DockBrushes::apply(ThemeRegistry::instance());
    return {};
}

const Screen kScreens[] = {
    {"theme-gallery", themeGallery, "views/ThemeGalleryView", QSize(1400, 2040)},
    {"dock-kit", dockKit, "views/DockKitView", QSize(1000, 640)},
};

} // namespace

std::span<const Screen> allScreens()
{
    return kScreens;
}

} // namespace vexlane::screens
