#include "ScreenTable.h"

#include <QStringList>

#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"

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

// The trading parts need no data: every sample is written out on the page.
ScreenSetup tradingKit(ScreenContext&)
{
    return {};
}

const Screen kScreens[] = {
    {"theme-gallery", themeGallery, "views/ThemeGalleryView", QSize(1400, 2040)},
    {"trading-kit", tradingKit, "views/TradingKitView", QSize(1200, 700)},
};

} // namespace

std::span<const Screen> allScreens()
{
    return kScreens;
}

} // namespace vexlane::screens
