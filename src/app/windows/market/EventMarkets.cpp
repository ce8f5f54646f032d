/*
 * Turns the markets of one event into picker entries and opens the one picked. loadAsync() asks
 * the venue for the event's sections and falls back to a plain market query when there are none;
 * either way the markets read go to the catalogue before optionsChanged announces the entries.
 * Both groupings put lone markets first as direct entries, then headings that hold several. A pick
 * comes back through openCommand(), which lets only pickable entries through to the market windows
 * of the hooks.
 */
#include "app/windows/market/EventMarkets.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "app/mvvm/RelayCommand.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketWindows.h"
#include "polymarket/stock/PolyMarketNaming.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "stock/IStock.h"
#include "stock/StockMarketKinds.h"

using namespace Qt::StringLiterals;

namespace vexlane {

EventMarkets::EventMarkets(StockMarketPtr market, IMarketCatalog& catalog, Hooks hooks,
                           QObject* parent)
    : QObject(parent), m_market(std::move(market)), m_catalog(catalog),
      m_logger(u"Vexlane.App.Windows.EventMarkets"_s), m_hooks(std::move(hooks))
{
}

EventMarkets::~EventMarkets() = default;

QCoro::Task<void> EventMarkets::loadAsync(std::shared_ptr<IStock> stock)
{
    const QString eventId = m_market->eventId;
    if (!stock || eventId.isEmpty())
        co_return;
    // The list can be destroyed while a request is pending, so every resume checks this pointer
    // before touching a member; the event id is a local copy for the same reason.
    QPointer<EventMarkets> self(this);
    const Logger log = m_logger;
    try {
        QList<StockMarketSection> sections = co_await stock->getSectionsAsync(eventId, {});
        if (!self)
            co_return;
        QList<MarketOption> options;
        // The fallback runs only when no section came at all; sections that are present but have
        // no rows end in an empty list, with no second request and no signal.
        if (!sections.isEmpty()) {
            for (const StockMarketSection& section : sections) {
                for (const StockMarketRow& row : section.rows)
                    m_catalog.learn(row.market);
            }
            options = fromSections(sections);
        } else {
            StockMarketFilter filter;
            filter.eventId = eventId;
            filter.limit = kLimit;
            StockMarketPage page = co_await stock->getMarketsAsync(filter, {});
            if (!self)
                co_return;
            m_catalog.learn(page.markets);
            options = groupMarkets(page.markets);
        }
        if (options.isEmpty())
            co_return;
        // New entries go after those already held, so a second successful load would list the
        // event twice.
        m_options.append(options);
        Q_EMIT optionsChanged();
    } catch (const std::exception& e) {
        if (self)
            log.warn(e, u"Failed to list markets of event {0}", eventId);
    }
}

MarketOption EventMarkets::option(const QString& title, const StockMarketPtr& market) const
{
    MarketOption out;
    out.market = market;
    out.title = title;
    // Compared by id, because the venue's answer may hold another object for the same market.
    out.isThisMarket = market && market->id == m_market->id;
    return out;
}

QList<MarketOption> EventMarkets::fromSections(const QList<StockMarketSection>& sections) const
{
    QList<MarketOption> singles;
    QList<MarketOption> groups;
    for (const StockMarketSection& section : sections) {
        if (section.rows.isEmpty())
            continue;
        // A section with one row needs no heading: the row stands alone and borrows the section's
        // title when it has none itself.
        if (section.rows.size() == 1) {
            const StockMarketRow& row = section.rows.first();
            singles.append(option(row.title.isEmpty() ? section.title : row.title, row.market));
            continue;
        }
        MarketOption heading;
        heading.title = section.title;
        for (const StockMarketRow& row : section.rows)
            heading.items.append(option(row.title, row.market));
        groups.append(std::move(heading));
    }
    return singles + groups;
}

QList<MarketOption> EventMarkets::groupMarkets(const QList<StockMarketPtr>& markets) const
{
    // Kinds in the order they first come, each with its entries.
    QList<std::pair<int, QList<MarketOption>>> kinds;
    for (const StockMarketPtr& market : markets) {
        if (!market)
            continue;
        int kind = static_cast<int>(StockMarketKind::Other);
        QString title;
        // Only Polymarket markets have their kind read from their names. Those of other venues all
        // stay under Other, so two or more of them share one heading.
        if (dynamic_cast<const PolymarketMarket*>(market.get())) {
            kind = static_cast<int>(PolyMarketNaming::resolve(market->name, market->eventName));
            title = PolyMarketNaming::strip(market->name, market->eventName);
            // Stripping the event's name can leave nothing, which marks the event's main market.
            if (title.isEmpty())
                title = u"Match Odds"_s;
        } else {
            title = market->name.isEmpty() ? market->id : market->name;
        }
        // A linear search over a list, not a map, keeps the kinds in first-seen order.
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [kind](const auto& entry) { return entry.first == kind; });
        if (found == kinds.end()) {
            kinds.append(std::pair<int, QList<MarketOption>>(kind, {}));
            // Appending can move the list's storage and invalidate iterators, so the new entry is
            // looked up afresh.
            found = kinds.end() - 1;
        }
        found->second.append(option(title, market));
    }
    QList<MarketOption> singles;
    QList<MarketOption> groups;
    for (auto& [kind, options] : kinds) {
        if (options.size() == 1) {
            singles.append(options.first());
            continue;
        }
        MarketOption heading;
        heading.title = StockMarketKinds::title(kind);
        heading.items = std::move(options);
        groups.append(std::move(heading));
    }
    return singles + groups;
}

void EventMarkets::open(const MarketOption& option)
{
    if (!option.isPickable())
        return;
    m_hooks.windows().openLadderWindow(option.market, nullptr);
}

RelayCommand* EventMarkets::openCommand()
{
    if (!m_openCommand) {
        // Made on first use and parented to this list, so the captured pointer stays valid as long
        // as the command exists.
        m_openCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                if (parameter.canConvert<MarketOption>())
                    open(parameter.value<MarketOption>());
            },
            {}, this);
    }
    return m_openCommand;
}

QVariantList EventMarkets::optionList() const
{
    return MarketOption::variantList(m_options);
}

} // namespace vexlane
