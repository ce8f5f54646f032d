/*
 * Makes one model for each state an order card can show here and gives them to the page by name.
 * The helpers ownOrder and trade fill in what the cards have in common, and orderCards then sets
 * the few values that make each card its own case. Each model ends up twice in the setup, as a
 * bare pointer for the page and as the owner of the object. Fill times are counted back from the
 * context's clock, so their ages do not depend on the time of day.
 */
#include "CardScreens.h"

#include <memory>

#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OrderModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "stock/StockLadder.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Size and remaining both get the value of `remaining`, so their difference is zero even for a
// partly matched order; there only the status tells that something has matched.
std::unique_ptr<OwnOrderViewModel> ownOrder(const QString& orderId, const QString& sourceId,
                                            StockSide side, const char* price,
                                            const char* remaining, StockOrderStatus status,
                                            bool waiting = false)
{
    auto order = std::make_unique<OwnOrderViewModel>(orderId, u"47972"_s, u"Arsenal"_s, sourceId,
                                                     side, waiting);
    order->setPrice(dec(price));
    order->setSize(dec(remaining));
    order->setSizeRemaining(dec(remaining));
    order->setStatus(status);
    return order;
}

std::unique_ptr<TradeViewModel> trade(const QString& id, StockSide side, bool maker,
                                      const QDateTime& time)
{
    TradeViewModel::Fill fill;
    fill.tradeId = id;
    fill.outcomeId = u"47972"_s;
    fill.outcomeTitle = u"Arsenal"_s;
    fill.side = side;
    fill.isMaker = maker;
    fill.price = dec("2.5");
    fill.size = dec("10");
    fill.fee = dec("0.2");
    fill.time = time;
    return std::make_unique<TradeViewModel>(std::move(fill), QTimeZone::utc());
}

} // namespace

ScreenSetup orderCards(ScreenContext& context)
{
    // Both drafts share this ladder, and their prices, 3.45 and 3.4, are ticks on it.
    const auto ladder = std::make_shared<const StockLadder>(
        u"1.2334567"_s,
        QList<Decimal>{dec("3.30"), dec("3.35"), dec("3.40"), dec("3.45"), dec("3.50")});
    auto backDraft = std::make_unique<OrderModel>(ladder, StockSide::Back, dec("3.45"), dec("25"));
    // The amounts belong together: a lay of 8.33 at 3.4 risks 8.33 × 2.4 = 19.99, in line with the
    // 20 passed last.
    auto layDraft =
        std::make_unique<OrderModel>(ladder, StockSide::Lay, dec("3.4"), dec("8.33"), dec("20"));
    layDraft->setSizeText(u"8,5"_s); // a decimal comma: no number here

    auto working = ownOrder(u"228301"_s, u"228301"_s, StockSide::Back, "3.5", "12.5",
                            StockOrderStatus::PartiallyMatched);
    // The only order here whose own id differs from its source id: "228302~" over "228302".
    auto mirror = ownOrder(u"228302~"_s, u"228302"_s, StockSide::Lay, "3.3", "150.4",
                           StockOrderStatus::Unmatched);
    // No source id exists for this one, so it gets a generated id and an empty source.
    auto waiting = ownOrder(OwnOrderViewModel::newWaitingId(), QString(), StockSide::Back, "3.45",
                            "25", StockOrderStatus::Pending, true);
    waiting->setDelayLeft(3);
    // Pending like the waiting order, but with a source id and without the waiting flag, so the
    // status alone does not tell the two apart.
    auto unaccepted =
        ownOrder(u"228303"_s, u"228303"_s, StockSide::Lay, "3.35", "5", StockOrderStatus::Pending);

    const QDateTime now = context.clock.utcNow();
    auto fillClosed = trade(u"f-1"_s, StockSide::Back, true, now.addSecs(-95));
    auto fillOpen = trade(u"f-2"_s, StockSide::Lay, false, now.addSecs(-12));
    fillOpen->setIsOpen(true);

    auto gridDraft = std::make_unique<DraftOrderViewModel>(u"47973"_s, u"Chelsea"_s, StockSide::Lay,
                                                           dec("2.02"), dec("10"));

    ScreenSetup setup;
    // The pointer is stored before the move, which leaves `object` empty. Taking a unique_ptr to
    // QObject lets one lambda serve all the model types.
    const auto add = [&setup](const char* name, std::unique_ptr<QObject> object) {
        setup.properties.insert(QString::fromLatin1(name), QVariant::fromValue(object.get()));
        setup.owned.push_back(std::move(object));
    };
    add("backDraft", std::move(backDraft));
    add("layDraft", std::move(layDraft));
    add("working", std::move(working));
    add("mirror", std::move(mirror));
    add("waiting", std::move(waiting));
    add("unaccepted", std::move(unaccepted));
    add("fillClosed", std::move(fillClosed));
    add("fillOpen", std::move(fillOpen));
    add("gridDraft", std::move(gridDraft));
    return setup;
}

} // namespace vexlane::screens
