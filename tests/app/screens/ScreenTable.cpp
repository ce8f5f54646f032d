#include "ScreenTable.h"

#include <QStringList>

#include "base/async/Clock.h"
#include "themes/LineIcon.h"
#include "themes/ThemeRegistry.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/ToastRegistry.h"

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

ScreenSetup iconButtons(ScreenContext&)
{
    return {};
}

// One toast of each kind: the fourth closes the oldest, so three show.
ScreenSetup toasts(ScreenContext& context)
{
    auto queue = std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance());
    queue->show(NotificationType::Information, u"Connected"_s, u"Streaming prices."_s);
    queue->show(NotificationType::Success, u"Bet placed"_s,
                u"Back 2.50 for 10.00 on Home, matched in full."_s);
    queue->show(NotificationType::Warning, u"Key dropped"_s,
                u"The remembered key could not be read and was removed; enter it again."_s);
    queue->show(NotificationType::Error, u"Order refused"_s,
                u"INSUFFICIENT_FUNDS: <b>not</b> shown as markup"_s);
    ScreenSetup setup;
    setup.properties = {{u"toasts"_s, QVariant::fromValue<QObject*>(queue.get())}};
    setup.owned.push_back(std::move(queue));
    return setup;
}

const Screen kScreens[] = {
    {"theme-gallery", themeGallery, "views/ThemeGalleryView", QSize(1400, 2040)},
    {"icon-buttons", iconButtons, "views/IconButtonGalleryView", QSize(1180, 900)},
    {"toasts", toasts, "views/ToastGalleryView", QSize(760, 420)},
};

} // namespace

std::span<const Screen> allScreens()
{
    return kScreens;
}

} // namespace vexlane::screens
