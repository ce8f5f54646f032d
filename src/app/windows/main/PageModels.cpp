#include "app/windows/main/PageModels.h"

#include <exception>
#include <memory>
#include <vector>

#include <QQmlEngine>

#include "app/services/AppServices.h"
#include "themes/toast/NotificationRelay.h"

// The pages' view models (one include per row of the table below).
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/views/favourites/FavouritesViewModel.h"
#include "app/views/orders/OrdersViewModel.h"

namespace vexlane {
namespace {

using Maker = std::unique_ptr<QObject> (*)(AppServices&, INotificationShow*);

template <typename VM> std::unique_ptr<QObject> make(AppServices& services, INotificationShow* host)
{
    return services.create<VM>(host);
}

struct Page {
    QString name;
    Maker make;
};

/// One row per page with a model: its name and the model's type.
const std::vector<Page>& pages()
{
    static const std::vector<Page> table = {
        {QStringLiteral("BetfairMarkets"), &make<BetfairMarketsViewModel>},
        {QStringLiteral("PolymarketMarkets"), &make<PolymarketMarketsViewModel>},
        {QStringLiteral("BetDexMarkets"), &make<BetDexMarketsViewModel>},
        {QStringLiteral("Favourites"), &make<FavouritesViewModel>},
        {QStringLiteral("Orders"), &make<OrdersViewModel>},
    };
    return table;
}

const Page* find(const QString& name)
{
    for (const Page& page : pages())
        if (page.name == name)
            return &page;
    return nullptr;
}

} // namespace

PageModels::PageModels(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services)
{
}

PageModels* PageModels::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    return new PageModels(AppServices::instance(), qmlEngine);
}

bool PageModels::has(const QString& page)
{
    return find(page) != nullptr;
}

QObject* PageModels::create(const QString& page, NotificationRelay* relay, QObject* owner)
{
    const Page* found = find(page);
    if (!found)
        return nullptr;
    std::unique_ptr<QObject> model;
    try {
        model = found->make(m_services, relay);
    } catch (const std::exception& e) {
        m_services.logger().error(e, u"Failed to open the page {0}", page);
        return nullptr;
    }
    // The owner keeps the model and the engine must never collect it; without an owner the
    // engine does, once nothing refers to it.
    QQmlEngine::setObjectOwnership(model.get(), owner ? QQmlEngine::CppOwnership
                                                      : QQmlEngine::JavaScriptOwnership);
    model->setParent(owner);
    return model.release();
}

void PageModels::release(QObject* model)
{
    if (model)
        model->deleteLater();
}

} // namespace vexlane
