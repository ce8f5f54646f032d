#pragma once

// The venue's catalogue shaped into the browser's tree: categories, tag groups (with the
// sports registry), event windows, game nodes, market nodes, market pages and the sections
// of an event family.

#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "stock/StockDiscoveryRecords.h"
#include "stock/StockMarketSection.h"

namespace vexlane {

class PolyCaches;
class PolyMarketOpening;
class PolymarketGammaClient;
struct PolyVenue;

/// One league or competition of the sports registry.
struct PolyLeague {
    QString name;
    QString sport; ///< the tag id of its sport; empty when the row had no shared sport tag
    std::optional<QString> country;
    std::optional<QString> logo;
    friend bool operator==(const PolyLeague&, const PolyLeague&) = default;
};

/// What one tag covers in a list of events.
struct PolyTagTally {
    QString label;
    bool published = false;
    QSet<QString> events;
    qint32 count() const { return qint32(events.size()); }
};

/// A tag that splits a category's events: (tag id, label, event count).
struct PolyTagGroup {
    QString tagId;
    QString label;
    qint32 count = 0;
    friend bool operator==(const PolyTagGroup&, const PolyTagGroup&) = default;
};

/// The sports registry: sport tag ids in first-seen order and league tag id -> league.
struct PolySportsRegistry {
    QStringList sports;
    OrderedMap<QString, PolyLeague> leagues;

    /// Rows with a primary tag and a name; tags carried by more than two rows are sports.
    static PolySportsRegistry build(const QList<GammaSportRow>& rows);
};

using PolyTallies = QHash<QString, PolyTagTally>;

/// Shaping rules of the catalogue that read no adapter state.
struct PolyCatalogueRules {
    /// The catalogue's "games" tag: never a group.
    static constexpr QStringView kGamesTag = u"100639";

    static bool isFinished(const GammaMarket& market);
    static bool isFinished(const GammaEvent& event);
    /// The earliest game start of the event's markets that parses.
    static std::optional<QDateTime> eventStart(const GammaEvent& event);
    /// The title up to its first " - " (when that is not at the start).
    static std::optional<QString> baseTitle(const std::optional<QString>& title);
    /// Events grouped by game in first-seen order; events without id are dropped.
    static QList<QList<GammaEvent>> mergeGames(const QList<GammaEvent>& events);
    static QString gameName(const QList<GammaEvent>& game);
    static QString titleCase(const QString& text);
    static PolyTallies tagCounts(const QList<GammaEvent>& events, const QSet<QString>& excluded);
    static QList<PolyTagGroup> relatedGroups(const QStringList& tagIds, const PolyTallies& tallies);
    /// By count, highest first (stable); a group whose events lie in one already taken drops.
    static QList<PolyTagGroup> collapse(QList<PolyTagGroup> groups, const PolyTallies& tallies);
    static QList<GammaEvent> uncovered(const QList<GammaEvent>& events,
                                       const QList<PolyTagGroup>& groups);
    static bool hasTag(const GammaEvent& event, const QString& tagId);
    /// The icon at least 70 % of more than four events of the tag share.
    static std::optional<QString> sharedIcon(const QList<GammaEvent>& events, const QString& tagId);
    /// A two-letter country from an image or web address's host ending ("uk" is "gb").
    static std::optional<QString> countryOf(const std::optional<QString>& address);
    static QString rowTitle(const GammaMarket& market);
    /// "limit" as the page size in 1..100, "offset" as the page token (0 when unreadable).
    static qint32 pageSize(const StockMarketFilter& filter);
    static qint32 pageOffset(const StockMarketFilter& filter);
};

/// The adapter's catalogue side. Lives inside the adapter; every call runs on the thread
/// that owns the adapter, so the caches need no lock. A read still waiting when the adapter
/// ends throws ObjectDisposedException and asks the venue nothing more.
class PolyCatalogue : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kWindowTtlMs = 60'000;
    static const QStringList& categorySlugs();

    /// Reads the catalogue over the venue's clients; the fee terms of the markets it lists go
    /// to `caches`, and an event family's whole market is opened by `opening`. `zone` is the
    /// zone whose calendar days the date windows count; the system's when none.
    PolyCatalogue(PolyVenue& venue, PolyCaches& caches, PolyMarketOpening& opening,
                  std::optional<QTimeZone> zone);
    ~PolyCatalogue() override;

    QCoro::Task<QList<PolyCategory>> getCategoriesAsync(CancellationToken cancel);
    QCoro::Task<StockNodePage> getNodesAsync(StockMarketFilter filter, PolyBrowse browse,
                                             CancellationToken cancel);
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                 CancellationToken cancel);
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString nodeId,
                                                            CancellationToken cancel);
    /// Forgets the cached event window, so that the next tag request reads the venue again.
    void resetWindow();

    // ---- steps, public for tests ----
    QCoro::Task<PolySportsRegistry> sportsRegistryAsync(CancellationToken cancel);
    QCoro::Task<QSet<QString>> navTagIdsAsync(CancellationToken cancel);
    QCoro::Task<QList<PolyTagGroup>> registryGroupsAsync(QStringList path, PolyTallies tallies,
                                                         CancellationToken cancel);
    QCoro::Task<QList<PolyTagGroup>> groupsAsync(QList<GammaEvent> events, QStringList path,
                                                 CancellationToken cancel);
    QCoro::Task<QList<GammaEvent>> windowAsync(QString tag, StockMarketFilter filter,
                                               PolyBrowse browse, CancellationToken cancel);

    /// The registry's league of a tag; none before the registry is loaded.
    std::optional<PolyLeague> leagueOf(const QString& tagId) const;
    std::optional<QString> countryOfEvent(const GammaEvent& event) const;
    /// The query pairs of one event-list read.
    QList<std::pair<QString, std::optional<QString>>> eventQuery(const StockMarketFilter& filter,
                                                                 const QString& tag,
                                                                 const PolyBrowse& browse,
                                                                 qint32 extraOffset) const;

private:
    QCoro::Task<QList<GammaEvent>> fetchEventsAsync(StockMarketFilter filter, QString tag,
                                                    PolyBrowse browse, qint32 extraOffset,
                                                    CancellationToken cancel);
    QCoro::Task<QStringList> categoryGroupsAsync(QString slug, CancellationToken cancel);
    QCoro::Task<QList<GammaEvent>> narrowAsync(QList<GammaEvent> events, QStringList path,
                                               CancellationToken cancel);
    QCoro::Task<StockNodePage> marketNodesAsync(QString eventIds, CancellationToken cancel);
    QCoro::Task<StockNodePage> searchNodesAsync(StockMarketFilter filter, CancellationToken cancel);
    QCoro::Task<QList<GammaEvent>> fetchFamilyAsync(QStringList eventIds, CancellationToken cancel);
    /// The game nodes of the events, filtered by the query's latest start and in-play switch.
    QList<StockNode> toEventNodes(const QList<GammaEvent>& events, const StockMarketFilter& filter,
                                  const std::optional<QString>& parentId) const;
    /// Every input of a window read joined into one text.
    static QString windowKey(const QString& tag, const StockMarketFilter& filter,
                             const PolyBrowse& browse);
    QDateTime nowLocal() const;
    /// The catalogue client; InvalidOperationException before the adapter has credentials.
    PolymarketGammaClient& gamma() const;
    QCoro::Task<std::optional<GammaEvent>> fetchEventAsync(OrderedMap<QString, GammaEvent>& family,
                                                           QString id, CancellationToken cancel);
    /// A catalogue market as a market of the model. Its event is the market's own first
    /// event, else `event` (the event it was read from; an empty record on a market page):
    /// id, title and game id, and in play while that event is live and not ended (without
    /// one, once the game time has passed). Starts at the game time, else the event's start
    /// time, else the market's start date.
    std::shared_ptr<PolymarketMarket> marketOf(const GammaMarket& market,
                                               const GammaEvent& event) const;

    PolyVenue& m_venue;
    PolyCaches& m_caches;
    PolyMarketOpening& m_opening;
    Clock& m_clock;
    std::optional<QTimeZone> m_zone;

    bool m_registryLoaded = false;
    PolySportsRegistry m_registry;
    QHash<QString, QStringList> m_related;
    std::optional<QSet<QString>> m_navTags;

    QString m_windowKey;
    QDateTime m_windowAt;
    QList<GammaEvent> m_window;
};

} // namespace vexlane
