/*
 * Turns events, markets, tags and sports rows read through the Gamma client into a browsable node
 * tree, flat market pages and market sections. The static rules merge, tally and group data
 * without any I/O; the coroutines fetch the data and apply those rules. A tag node's id holds a
 * path: its first entry picks the window of events, the later entries narrow it, and what is left
 * is shown either as tag groups or as event nodes. Category tag ids, related tags and the sports
 * registry are kept once loaded, while the event window has a single slot that expires. The
 * venue's client must be set before the first read.
 */
#include "polymarket/stock/PolyCatalogue.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QUrl>

#include "base/Error.h"
#include "base/Text.h"
#include "base/format/DateTimeFormat.h"
#include "polymarket/net/PolymarketGammaClient.h"
#include "polymarket/stock/PolyBrowseValues.h"
#include "polymarket/stock/PolyLiveMap.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyMarketOpening.h"
#include "polymarket/stock/PolyVenue.h"
#include "stock/StockNodeId.h"

namespace vexlane {

// A co_return of a non-const lvalue moves from it (the task promise takes any reference as
// an rvalue), so stored state is always returned through std::as_const.

namespace {

// Host endings that say nothing about a country. Without this list, countryOf would take
// two-letter ones such as "tv", "io" or "me" for country codes.
constexpr QStringView kGenericEndings[] = {u"com",  u"org", u"net", u"tv", u"io", u"co",
                                           u"info", u"app", u"gg",  u"me", u"us", u"int"};

bool nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Accepts ASCII digits only. The empty check matters because all_of is true for an empty range: an
// empty tag would then count as numeric and change which key eventQuery uses for the games filter.
bool isAllDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Entries are trimmed and blank ones dropped, so "12, ,34" gives "12" and "34". Order and
// duplicates are kept; callers that need unique ids check for that themselves.
QStringList splitIds(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty())
            out.append(id);
    }
    return out;
}

qint32 marketCount(const GammaEvent& event)
{
    return event.markets ? qint32(event.markets->size()) : 0;
}

} // namespace

// ---- sports registry ----

PolySportsRegistry PolySportsRegistry::build(const QList<GammaSportRow>& rows)
{
    // Tells sports from leagues by how many rows share a tag, so all rows must be counted before
    // the first one is classified. Rows A{10,20}, B{10,21} and C{10,22} give tag 10 three
    // carriers, which makes it a sport, while 20, 21 and 22 become leagues under 10. The row
    // pointer refers to the caller's list, which outlives this call.
    struct Row {
        const GammaSportRow* row;
        QStringList tags;
    };
    QList<Row> kept;
    QHash<QString, qint32> carriers;
    for (const GammaSportRow& row : rows) {
        if (!row.primaryTagId || !nonEmpty(row.name))
            continue;
        QStringList tags;
        for (const QString& tag : splitIds(row.tags.value_or(QString()))) {
            // Tags "1" and the games tag are left out before counting, as they would otherwise
            // compete as sports. Repeats within a row go too, so a row adds at most one to a tag's
            // count.
            if (tag != u"1" && tag != PolyCatalogueRules::kGamesTag && !tags.contains(tag))
                tags.append(tag);
        }
        // A row with no tag left can name neither a sport nor a league and must not reach the
        // loops below.
        if (tags.isEmpty())
            continue;
        for (const QString& tag : tags)
            ++carriers[tag];
        kept.append({&row, std::move(tags)});
    }
    PolySportsRegistry out;
    for (const Row& r : kept) {
        for (const QString& tag : r.tags) {
            // More than two means at least three rows. The list follows the order in which the
            // tags first appear in the rows.
            if (carriers.value(tag) > 2 && !out.sports.contains(tag))
                out.sports.append(tag);
        }
    }
    for (const Row& r : kept) {
        const std::optional<QString> country = PolyCatalogueRules::countryOf(r.row->resolution);
        QString sport;
        qint32 best = 0;
        for (const QString& tag : r.tags) {
            const qint32 n = carriers.value(tag);
            // The most widely carried tag becomes the row's sport, and the strict comparison lets
            // the earlier tag win a tie. With tag 5 on three rows and tag 10 on eight, the sport
            // is 10, and 5 is entered as a league below it.
            if (n > 2 && n > best) {
                best = n;
                sport = tag;
            }
        }
        for (const QString& tag : r.tags) {
            if (!sport.isEmpty() && tag == sport)
                continue;
            // A row without a widely shared tag has no sport to hang under. Its tags are listed as
            // sports as well as leagues, so registryGroupsAsync can still offer them at the top
            // level.
            if (sport.isEmpty() && !out.sports.contains(tag))
                out.sports.append(tag);
            out.leagues.insert(tag, PolyLeague{*r.row->name, sport, country, r.row->image});
        }
    }
    return out;
}

// ---- shaping ----

bool PolyCatalogueRules::isFinished(const GammaMarket& market)
{
    // These fields are optional, and an unset one equals neither true nor false. A market is
    // therefore finished only when a field says so outright; missing data leaves it open.
    return market.closed == true || market.archived == true || market.active == false ||
           market.acceptingOrders == false;
}

bool PolyCatalogueRules::isFinished(const GammaEvent& event)
{
    if (event.ended == true)
        return true;
    // An event without markets counts as unfinished. The test has to come before all_of, which
    // would be true for an empty list and make such events vanish from the window.
    if (!event.markets || event.markets->isEmpty())
        return false;
    return std::all_of(event.markets->begin(), event.markets->end(),
                       [](const GammaMarket& m) { return isFinished(m); });
}

// The earliest game time among the event's markets. Times that are missing or cannot be parsed are
// passed over, and the result is null when none is left.
std::optional<QDateTime> PolyCatalogueRules::eventStart(const GammaEvent& event)
{
    std::optional<QDateTime> best;
    for (const GammaMarket& m : event.markets.value_or(QList<GammaMarket>())) {
        const std::optional<QDateTime> at = PolyLiveMap::parseGameTime(m.gameStartTime);
        if (at && (!best || *at < *best))
            best = at;
    }
    return best;
}

std::optional<QString> PolyCatalogueRules::baseTitle(const std::optional<QString>& title)
{
    if (!title)
        return std::nullopt;
    // Cuts at the first " - ", so "A vs B - Halves" becomes "A vs B". Requiring a position above 0
    // keeps a title that begins with the separator from turning into an empty one.
    const qsizetype at = title->indexOf(u" - ");
    return at > 0 ? title->left(at) : *title;
}

// Puts events that share a base title into one game, in order of first appearance: "A vs B" and "A
// vs B - Halves" end up together. The game id, then the event id, serves as key only when there is
// no title. Events without an id are dropped, and toEventNodes relies on that when it dereferences
// the id.
QList<QList<GammaEvent>> PolyCatalogueRules::mergeGames(const QList<GammaEvent>& events)
{
    QList<QList<GammaEvent>> games;
    QHash<QString, qsizetype> index;
    for (const GammaEvent& e : events) {
        if (!e.id)
            continue;
        QString key;
        if (e.title)
            key = *baseTitle(e.title);
        else
            key = nonEmpty(e.gameId) ? *e.gameId : *e.id;
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            // The index stores a position rather than a pointer, because appending to games may
            // move its elements.
            index.insert(key, games.size());
            games.append(QList<GammaEvent>{e});
        } else {
            games[*it].append(e);
        }
    }
    return games;
}

// The list must not be empty. A lone event keeps its full title, since its suffix still tells
// something; a merged game shows the part its events have in common.
QString PolyCatalogueRules::gameName(const QList<GammaEvent>& game)
{
    const GammaEvent& first = game.first();
    if (game.size() == 1)
        return first.title ? *first.title : first.id.value_or(QString());
    return first.title ? *baseTitle(first.title) : first.id.value_or(QString());
}

// Only the first character changes: "world cup" becomes "World cup".
QString PolyCatalogueRules::titleCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// Collects the set of event ids per tag instead of a plain number. An event that turns up in two
// pages is thus counted once, and collapse can compare groups by content. The label and the
// published flag come from the first event that carries the tag.
PolyTallies PolyCatalogueRules::tagCounts(const QList<GammaEvent>& events,
                                          const QSet<QString>& excluded)
{
    PolyTallies out;
    for (const GammaEvent& e : events) {
        if (!e.id)
            continue;
        for (const GammaTag& tag : e.tags.value_or(QList<GammaTag>())) {
            if (!tag.id || *tag.id == kGamesTag || excluded.contains(*tag.id))
                continue;
            const QString label = tag.label ? *tag.label : (tag.slug ? *tag.slug : *tag.id);
            // Labels beginning with "deprec" in any letter case, such as "Deprecated", never
            // become groups.
            if (label.size() >= 6 && startsWithIgnoreCase(label, u"deprec"))
                continue;
            auto it = out.find(*tag.id);
            if (it == out.end())
                it = out.insert(*tag.id,
                                PolyTagTally{titleCase(label), nonEmpty(tag.publishedAt), {}});
            it->events.insert(*e.id);
        }
    }
    return out;
}

// Follows the order of tagIds. Ids that no tallied event carries are dropped, so no group is
// empty.
QList<PolyTagGroup> PolyCatalogueRules::relatedGroups(const QStringList& tagIds,
                                                      const PolyTallies& tallies)
{
    QList<PolyTagGroup> out;
    for (const QString& id : tagIds) {
        const auto it = tallies.constFind(id);
        if (it != tallies.constEnd())
            out.append({id, it->label, it->count()});
    }
    return out;
}

// Drops a group whose events all lie within one larger group already taken. With A{1,2,3}, B{1,2}
// and C{3,4}, B goes and C stays because of event 4. Groups are compared with one other group at a
// time, so one that is covered only by several together is kept.
QList<PolyTagGroup> PolyCatalogueRules::collapse(QList<PolyTagGroup> groups,
                                                 const PolyTallies& tallies)
{
    // Larger groups must come first, or a small one would be taken before the group that contains
    // it. Of two groups with equal sets, the one that came earlier in the input survives.
    std::stable_sort(
        groups.begin(), groups.end(),
        [](const PolyTagGroup& a, const PolyTagGroup& b) { return a.count > b.count; });
    QList<PolyTagGroup> taken;
    // Points into tallies, which stays unchanged during the call, so the sets need not be copied.
    QList<const QSet<QString>*> sets;
    for (const PolyTagGroup& g : groups) {
        const auto it = tallies.constFind(g.tagId);
        if (it == tallies.constEnd())
            continue;
        const bool inside = std::any_of(sets.begin(), sets.end(), [&](const QSet<QString>* s) {
            return std::all_of(it->events.begin(), it->events.end(),
                               [&](const QString& id) { return s->contains(id); });
        });
        if (inside)
            continue;
        taken.append(g);
        sets.append(&it->events);
    }
    return taken;
}

bool PolyCatalogueRules::hasTag(const GammaEvent& event, const QString& tagId)
{
    for (const GammaTag& tag : event.tags.value_or(QList<GammaTag>())) {
        if (tag.id == tagId)
            return true;
    }
    return false;
}

// Returns the events that carry none of the groups' tags, in their given order. With no groups,
// that is all of them.
QList<GammaEvent> PolyCatalogueRules::uncovered(const QList<GammaEvent>& events,
                                                const QList<PolyTagGroup>& groups)
{
    QSet<QString> ids;
    for (const PolyTagGroup& g : groups)
        ids.insert(g.tagId);
    QList<GammaEvent> out;
    for (const GammaEvent& e : events) {
        bool covered = false;
        for (const GammaTag& tag : e.tags.value_or(QList<GammaTag>()))
            covered = covered || (tag.id && ids.contains(*tag.id));
        if (!covered)
            out.append(e);
    }
    return out;
}

// Gives a tag an icon only if its events largely agree on one. At least five events must carry the
// tag, and the commonest icon must reach 70 percent of them. Events without an icon count as
// carriers too: with ten carriers, seven uses are enough (700 >= 700) and six are not.
std::optional<QString> PolyCatalogueRules::sharedIcon(const QList<GammaEvent>& events,
                                                      const QString& tagId)
{
    qint32 carriers = 0;
    OrderedMap<QString, qint32> uses;
    for (const GammaEvent& e : events) {
        if (!hasTag(e, tagId))
            continue;
        ++carriers;
        if (nonEmpty(e.icon))
            ++uses[*e.icon];
    }
    if (carriers <= 4 || uses.isEmpty())
        return std::nullopt;
    const auto best = std::max_element(
        uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (qint64(best->second) * 100 >= qint64(carriers) * 70)
        return best->first;
    return std::nullopt;
}

// Reads a country code from the last part of the host name, so a host ending in ".de" gives "de".
// Text that is not a valid absolute URL with a host gives null, as do endings that are not two
// letters long or are listed as generic.
std::optional<QString> PolyCatalogueRules::countryOf(const std::optional<QString>& address)
{
    if (!nonEmpty(address))
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    // A host without a dot gives index -1, and adding 1 then takes the whole host.
    const QString last = host.mid(host.lastIndexOf(u'.') + 1).toLower();
    if (last.size() != 2)
        return std::nullopt;
    for (QStringView generic : kGenericEndings) {
        if (last == generic)
            return std::nullopt;
    }
    // The domain ending for the United Kingdom differs from its ISO country code, which is GB.
    if (last == u"uk")
        return QStringLiteral("gb");
    return last;
}

QString PolyCatalogueRules::rowTitle(const GammaMarket& market)
{
    if (nonEmpty(market.groupItemTitle))
        return *market.groupItemTitle;
    if (nonEmpty(market.question))
        return *market.question;
    return market.conditionId.value_or(QString());
}

// Limits the caller's value to 1 through 100: 0 becomes 1 and 500 becomes 100. Paging code
// compares the number of rows read with this result, so it must use the same value that went into
// the query.
qint32 PolyCatalogueRules::pageSize(const StockMarketFilter& filter)
{
    return std::clamp(filter.limit, 1, 100);
}

qint32 PolyCatalogueRules::pageOffset(const StockMarketFilter& filter)
{
    if (!filter.pageToken)
        return 0;
    // The token is a plain decimal offset, as getMarketsAsync writes it. Text that is no number, a
    // negative value or one too large for the type all mean starting at 0.
    bool ok = false;
    const qint32 value = filter.pageToken->trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// ---- the catalogue ----

const QStringList& PolyCatalogue::categorySlugs()
{
    // The order here is the order of the root nodes. The slugs are also the first path entry of
    // tag nodes, and groupsAsync tests for "sports" by that exact text.
    static const QStringList slugs{u"politics"_qs, u"sports"_qs,      u"crypto"_qs,
                                   u"finance"_qs,  u"geopolitics"_qs, u"earnings"_qs,
                                   u"tech"_qs,     u"pop-culture"_qs, u"world"_qs,
                                   u"economy"_qs,  u"science"_qs,     u"elections"_qs};
    return slugs;
}

PolyCatalogue::PolyCatalogue(PolyVenue& venue, PolyCaches& caches, PolyMarketOpening& opening,
                             std::optional<QTimeZone> zone)
    : m_venue(venue), m_caches(caches), m_opening(opening), m_clock(venue.clock),
      m_zone(std::move(zone))
{
}

PolyCatalogue::~PolyCatalogue() = default;

// Looks the client up in the venue on each call instead of keeping it, and throws while none is
// set, so callers need no null check of their own.
PolymarketGammaClient& PolyCatalogue::gamma() const
{
    PolymarketGammaClient* client = m_venue.gamma.get();
    if (!client)
        throw InvalidOperationException(
            u"Polymarket catalogue used before credentials were set"_qs);
    return *client;
}

// Supplies the current time for the date windows, in the zone given at construction or else in the
// system's local zone.
QDateTime PolyCatalogue::nowLocal() const
{
    const QDateTime utc = m_clock.utcNow();
    return m_zone ? utc.toTimeZone(*m_zone) : utc.toLocalTime();
}

// Answers from the registry already in memory and never starts a read. Before sportsRegistryAsync
// has finished once, the result is null for any tag.
std::optional<PolyLeague> PolyCatalogue::leagueOf(const QString& tagId) const
{
    if (!m_registryLoaded)
        return std::nullopt;
    const PolyLeague* league = m_registry.leagues.find(tagId);
    return league ? std::optional<PolyLeague>(*league) : std::nullopt;
}

std::optional<QString> PolyCatalogue::countryOfEvent(const GammaEvent& event) const
{
    if (!m_registryLoaded)
        return std::nullopt;
    // The first tag whose league has a country decides; leagues without one are passed over, so a
    // later tag can still supply it.
    for (const GammaTag& tag : event.tags.value_or(QList<GammaTag>())) {
        if (!tag.id)
            continue;
        const PolyLeague* league = m_registry.leagues.find(*tag.id);
        if (league && league->country)
            return league->country;
    }
    return std::nullopt;
}

QCoro::Task<QList<PolyCategory>> PolyCatalogue::getCategoriesAsync(CancellationToken cancel)
{
    PolymarketGammaClient* client = &gamma();
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    // All reads start before the first is awaited.
    std::vector<QCoro::Task<ApiResponse<GammaTag>>> reads;
    // A QCoro task begins to run as soon as it is created, so filling the vector already starts
    // the reads. Awaiting them by index keeps the answers in step with the slugs, in whatever
    // order they arrive.
    for (const QString& slug : categorySlugs())
        reads.push_back(client->fetchTagBySlugAsync(slug, cancel));
    QList<PolyCategory> out;
    bool failed = false;
    std::optional<QString> error;
    for (qsizetype i = 0; i < categorySlugs().size(); ++i) {
        const ApiResponse<GammaTag> read = co_await std::move(reads[size_t(i)]);
        self.check();
        const QString& slug = categorySlugs()[i];
        // One failed read does not end the loop, so the other categories are still returned. The
        // first error text is remembered for the case where nothing was loaded at all.
        if (!read.isSuccess) {
            failed = true;
            if (!error && read.error)
                error = read.error;
            continue;
        }
        if (!read.data || !read.data->id)
            continue;
        out.append({*read.data->id, slug, read.data->label.value_or(slug)});
    }
    // Answers without a tag are no failure: they only shorten the list.
    if (failed && out.isEmpty())
        throw HttpRequestException(error.value_or(u"Failed to load categories"_qs));
    co_return out;
}

// Keeps the tag ids of the top categories after the first successful load. groupsAsync uses them
// to stop a category from appearing as a group inside another one.
QCoro::Task<QSet<QString>> PolyCatalogue::navTagIdsAsync(CancellationToken cancel)
{
    if (m_navTags)
        co_return std::as_const(*m_navTags);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    // A failed read passes on and stores nothing: the next call reads again.
    const QList<PolyCategory> categories = co_await getCategoriesAsync(cancel);
    self.check();
    QSet<QString> ids;
    for (const PolyCategory& c : categories)
        ids.insert(c.id);
    m_navTags = ids;
    co_return ids;
}

// Returns the related tag ids of a category, without duplicates and in the order received, cached
// per slug. A failed read is stored as an empty list, after which groupsAsync has to rely on the
// tags found on the events themselves.
QCoro::Task<QStringList> PolyCatalogue::categoryGroupsAsync(QString slug, CancellationToken cancel)
{
    const auto stored = m_related.constFind(slug);
    if (stored != m_related.constEnd())
        co_return *stored;
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const ApiResponse<QList<GammaTag>> read = co_await gamma().fetchRelatedTagsAsync(slug, cancel);
    self.check();
    QStringList ids;
    if (read.isSuccess && read.data) {
        for (const GammaTag& tag : *read.data) {
            if (nonEmpty(tag.id) && !ids.contains(*tag.id))
                ids.append(*tag.id);
        }
    }
    m_related.insert(slug, ids);
    co_return ids;
}

QCoro::Task<PolySportsRegistry> PolyCatalogue::sportsRegistryAsync(CancellationToken cancel)
{
    if (m_registryLoaded)
        co_return std::as_const(m_registry);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const ApiResponse<QList<GammaSportRow>> read = co_await gamma().fetchSportsAsync(cancel);
    self.check();
    PolySportsRegistry registry;
    if (read.isSuccess && read.data)
        registry = PolySportsRegistry::build(*read.data);
    // Another call may have stored its registry while this one was waiting. The first to finish
    // wins, so overlapping callers all get the same data.
    if (!m_registryLoaded) {
        m_registry = registry;
        m_registryLoaded = true;
    }
    co_return std::as_const(m_registry);
}

// At the top level the candidates are the registry's sports; one level down they are its leagues,
// provided the last path entry is a sport. All leagues may be candidates there because the tallies
// come from events already narrowed to that sport, and leagues without an event in them fall out.
QCoro::Task<QList<PolyTagGroup>>
PolyCatalogue::registryGroupsAsync(QStringList path, PolyTallies tallies, CancellationToken cancel)
{
    const PolySportsRegistry registry = co_await sportsRegistryAsync(cancel);
    QStringList candidates;
    if (path.size() <= 1) {
        candidates = registry.sports;
    } else {
        if (!registry.sports.contains(path.last()))
            co_return QList<PolyTagGroup>{};
        for (const auto& [tag, league] : registry.leagues)
            candidates.append(tag);
    }
    QList<PolyTagGroup> out;
    for (const QString& tag : candidates) {
        const auto it = tallies.constFind(tag);
        if (it == tallies.constEnd())
            continue;
        const PolyLeague* league = registry.leagues.find(tag);
        // The registry's league name is preferred to the label on the tag; plain sports have no
        // league entry and use the label.
        out.append({tag, league ? league->name : it->label, it->count()});
    }
    co_return out;
}

// Builds the groups for one level in four steps: take the known groups, add frequent tags if too
// many events are left over, drop groups contained in others, and sort by label. Both
// getNodesAsync and narrowAsync call this, so a given path and set of events has to lead to the
// same groups in both.
QCoro::Task<QList<PolyTagGroup>>
PolyCatalogue::groupsAsync(QList<GammaEvent> events, QStringList path, CancellationToken cancel)
{
    QList<PolyTagGroup> groups;
    if (events.isEmpty() || path.isEmpty())
        co_return groups;
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    // Events at this level carry the chosen tags already, so such a tag would form a group
    // containing everything. The loop starts at 1 because entry 0 is the category slug and not a
    // tag id.
    QSet<QString> chosen;
    for (qsizetype i = 1; i < path.size(); ++i)
        chosen.insert(path[i]);
    const PolyTallies tallies = PolyCatalogueRules::tagCounts(events, chosen);
    // Sports consult the registry at each level. Other categories have related tags only at their
    // top; below that, groups stays empty here, all events are uncovered, and the step that
    // follows supplies the groups.
    if (path.first() == u"sports") {
        groups = co_await registryGroupsAsync(path, tallies, cancel);
    } else if (path.size() == 1) {
        const QStringList related = co_await categoryGroupsAsync(path.first(), cancel);
        groups = PolyCatalogueRules::relatedGroups(related, tallies);
    }
    self.check();
    const QList<GammaEvent> rest = PolyCatalogueRules::uncovered(events, groups);
    // Extra groups are sought once at least 30 percent of the events are uncovered. Of 100 events,
    // 30 left over are enough and 29 are not. The comparison in whole numbers avoids rounding.
    if (qint64(rest.size()) * 100 >= qint64(events.size()) * 30) {
        const QSet<QString> nav = co_await navTagIdsAsync(cancel);
        self.check();
        const PolyTallies restTallies = PolyCatalogueRules::tagCounts(rest, chosen);
        QSet<QString> taken;
        for (const PolyTagGroup& g : groups)
            taken.insert(g.tagId);
        QList<PolyTagGroup> extra;
        for (auto it = restTallies.constBegin(); it != restTallies.constEnd(); ++it) {
            const qint32 n = it->count();
            // An extra tag must be published, be neither a group already nor a top category, and
            // have at least three of the leftover events but no more than 60 percent of them. With
            // 50 left over, a tag on 30 passes (3000 > 3000 is false) and one on 31 is too broad.
            if (!it->published || taken.contains(it.key()) || nav.contains(it.key()) || n <= 2 ||
                qint64(n) * 100 > qint64(rest.size()) * 60)
                continue;
            extra.append({it.key(), it->label, n});
        }
        // Hash order is not stable: ties go by tag id so a window always gives the same chips.
        std::sort(extra.begin(), extra.end(), [](const PolyTagGroup& a, const PolyTagGroup& b) {
            return a.count != b.count ? a.count > b.count : a.tagId < b.tagId;
        });
        // The list is sorted by count at this point, so the cut keeps the twelve largest.
        if (extra.size() > 12)
            extra.resize(12);
        groups.append(extra);
    }
    // Uses the tallies of all events and not just the leftovers, so that the known and the extra
    // groups are compared by their full event sets.
    groups = PolyCatalogueRules::collapse(std::move(groups), tallies);
    // Label order has to come last, because collapse sorts by count.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PolyTagGroup& a, const PolyTagGroup& b) {
                         return compareIgnoreCase(a.label, b.label) < 0;
                     });
    co_return groups;
}

// Builds the server-side part of the filter. The upper date limit and the in-play flag are not
// sent; toEventNodes applies them to the answer.
QList<std::pair<QString, std::optional<QString>>>
PolyCatalogue::eventQuery(const StockMarketFilter& filter, const QString& tag,
                          const PolyBrowse& browse, qint32 extraOffset) const
{
    QList<std::pair<QString, std::optional<QString>>> q;
    q.append({u"limit"_qs, QString::number(PolyCatalogueRules::pageSize(filter))});
    // extraOffset is counted from the caller's own page: with a token of 200 and a page size of
    // 100, the third page of a window asks for offset 400.
    q.append({u"offset"_qs, QString::number(PolyCatalogueRules::pageOffset(filter) + extraOffset)});
    const auto [order, ascending] = PolySorts::wire(browse.sort);
    q.append({u"order"_qs, order});
    q.append({u"ascending"_qs, ascending ? u"true"_qs : u"false"_qs});
    // Leaving the key out places no restriction on closed events, whereas sending "true" would ask
    // for closed ones alone.
    if (!filter.includeClosed)
        q.append({u"closed"_qs, u"false"_qs});
    const bool numeric = isAllDigits(tag);
    if (!tag.isEmpty())
        q.append({numeric ? u"tag_id"_qs : u"tag_slug"_qs, tag});
    // The games filter takes whichever key the tag itself does not use, so no key occurs twice. A
    // numeric tag goes out as tag_id beside tag_slug=games, while a slug goes out as tag_slug
    // beside the games tag's id.
    if (browse.scope == PolyScope::Matches) {
        if (numeric)
            q.append({u"tag_slug"_qs, u"games"_qs});
        else
            q.append({u"tag_id"_qs, PolyCatalogueRules::kGamesTag.toString()});
    } else if (browse.scope == PolyScope::Futures) {
        q.append({u"exclude_tag_id"_qs, PolyCatalogueRules::kGamesTag.toString()});
    }
    for (const auto& [key, value] : PolyDateWindows::wire(browse.dates, nowLocal()))
        q.append({key, value});
    if (filter.from)
        q.append({u"start_date_min"_qs,
                  writeIsoDateTime(*filter.from, IsoFraction::Seven, IsoZone::Utc)});
    return q;
}

QCoro::Task<QList<GammaEvent>> PolyCatalogue::fetchEventsAsync(StockMarketFilter filter,
                                                               QString tag, PolyBrowse browse,
                                                               qint32 extraOffset,
                                                               CancellationToken cancel)
{
    QueryParams query = eventQuery(filter, tag, browse, extraOffset);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const ApiResponse<QList<GammaEvent>> read =
        co_await gamma().fetchEventsAsync(std::move(query), cancel);
    self.check();
    // Failure is thrown and not returned as an empty list, so windowAsync cannot store a failed
    // read as an empty window. A successful answer without data does count as empty.
    if (!read.isSuccess)
        throw HttpRequestException(read.error.value_or(u"Failed to load events"_qs));
    co_return read.data.value_or(QList<GammaEvent>{});
}

// Whatever changes the query or the filtering in windowAsync must be part of this key, or one
// window would be served for another. Pages are clamped as they are there, so 7 and 5 share an
// entry. An unset date leaves its field blank, which keeps the positions fixed. The search text is
// absent because getNodesAsync applies it to the finished window.
QString PolyCatalogue::windowKey(const QString& tag, const StockMarketFilter& filter,
                                 const PolyBrowse& browse)
{
    const auto when = [](const std::optional<QDateTime>& at) {
        return at ? writeIsoDateTime(*at, IsoFraction::Seven, IsoZone::Utc) : QString();
    };
    return QStringList{tag,
                       QString::number(qint32(browse.sort)),
                       QString::number(qint32(browse.scope)),
                       QString::number(qint32(browse.dates)),
                       QString::number(std::clamp(browse.pages, 1, 5)),
                       filter.includeClosed ? u"closed"_qs : u"open"_qs,
                       QString::number(PolyCatalogueRules::pageSize(filter)),
                       QString::number(PolyCatalogueRules::pageOffset(filter)),
                       when(filter.from),
                       when(filter.to),
                       filter.inPlayOnly ? u"inplay"_qs : u"any"_qs}
        .join(u'|');
}

// Clearing the key is what forces the next read. An invalid time would not do it, as msecsTo then
// returns 0 and the window would look fresh. A key built by windowKey always contains separators,
// so it never equals the cleared one.
void PolyCatalogue::resetWindow()
{
    m_windowKey.clear();
    m_windowAt = QDateTime();
    m_window.clear();
}

// Returns the stored window if it has the same key and is young enough. Otherwise it reads up to
// the allowed number of pages, drops events that do not belong, sorts by start where a date window
// is chosen, and replaces the stored one.
QCoro::Task<QList<GammaEvent>> PolyCatalogue::windowAsync(QString tag, StockMarketFilter filter,
                                                          PolyBrowse browse,
                                                          CancellationToken cancel)
{
    const QString key = windowKey(tag, filter, browse);
    // Taken before the reads, so the window's age includes the time spent loading it.
    const QDateTime at = m_clock.utcNow();
    if (m_windowKey == key && m_windowAt.msecsTo(at) < kWindowTtlMs)
        co_return std::as_const(m_window);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    QList<GammaEvent> events = co_await fetchEventsAsync(filter, tag, browse, 0, cancel);
    self.check();
    const qint32 size = PolyCatalogueRules::pageSize(filter);
    // A page shorter than the page size is the last one. With size 100 and three pages allowed,
    // the offsets are 0, 100 and 200; if the second page brings 40 events, the third is not
    // requested.
    if (qint32(events.size()) >= size) {
        const qint32 budget = std::clamp(browse.pages, 1, 5);
        for (qint32 i = 1; i < budget; ++i) {
            const QList<GammaEvent> more =
                co_await fetchEventsAsync(filter, tag, browse, i * size, cancel);
            self.check();
            events.append(more);
            if (qint32(more.size()) < size)
                break;
        }
    }
    // Filtering waits until all pages are in. Dropping events earlier would make a full page look
    // short and end the paging too soon.
    events.removeIf([](const GammaEvent& e) { return PolyCatalogueRules::isFinished(e); });
    // An event whose live flag is unset is dropped as well: this view needs an explicit yes.
    if (browse.dates == PolyDates::Live)
        events.removeIf([](const GammaEvent& e) { return e.live != true || e.ended == true; });
    if (browse.dates == PolyDates::After) {
        const std::optional<QDateTime> from = PolyDateWindows::localFrom(browse.dates, nowLocal());
        events.removeIf([&](const GammaEvent& e) {
            const std::optional<QDateTime> start = PolyCatalogueRules::eventStart(e);
            // An event with no known start cannot be placed after the limit, so it is left out.
            return !start || !from || *start < *from;
        });
    }
    // Without a date window, the order in which the server sent the events is kept. Otherwise each
    // start is worked out once up front, as eventStart goes through all of an event's markets and
    // would be costly inside the comparison.
    if (browse.dates != PolyDates::All) {
        QList<std::pair<std::optional<QDateTime>, GammaEvent>> keyed;
        for (GammaEvent& e : events)
            keyed.append({PolyCatalogueRules::eventStart(e), std::move(e)});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Dated events go before undated ones, and two undated events count as equal. That
            // keeps the ordering consistent, as the sort requires, and leaves undated events in
            // server order.
            if (!a.first || !b.first)
                return a.first.has_value() && !b.first.has_value();
            return *a.first < *b.first;
        });
        events.clear();
        for (auto& k : keyed)
            events.append(std::move(k.second));
    }
    // Reached only when all reads went well; an exception leaves the earlier window in place. Key,
    // time and events are set with no await in between, so no other call can see them out of step.
    m_windowKey = key;
    m_windowAt = at;
    m_window = events;
    co_return events;
}

// Applies the path entries from left to right, each to the result of the one before. For
// "sports|10|!" it first keeps the events with tag 10, then removes those that fall into a group
// of "sports|10".
QCoro::Task<QList<GammaEvent>>
PolyCatalogue::narrowAsync(QList<GammaEvent> events, QStringList path, CancellationToken cancel)
{
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QString entry = path[i];
        if (entry == u"!") {
            // The entry "!" stands for the events no group holds, so the groups of the level above
            // are worked out again from the path up to that point. They must match the ones
            // getNodesAsync displayed, or the node would open on different events than it counted.
            const QStringList before = path.mid(0, i);
            const QList<PolyTagGroup> groups = co_await groupsAsync(events, before, cancel);
            events = PolyCatalogueRules::uncovered(events, groups);
        } else {
            events.removeIf(
                [&](const GammaEvent& e) { return !PolyCatalogueRules::hasTag(e, entry); });
        }
    }
    co_return events;
}

// Makes one node per merged game: market counts are added up, the earliest start is used, and one
// live event makes the whole node in play. The filters run on the finished node, because a single
// event does not yet settle those values.
QList<StockNode> PolyCatalogue::toEventNodes(const QList<GammaEvent>& events,
                                             const StockMarketFilter& filter,
                                             const std::optional<QString>& parentId) const
{
    QList<StockNode> out;
    for (const QList<GammaEvent>& game : PolyCatalogueRules::mergeGames(events)) {
        StockNode node;
        QStringList ids;
        qint32 count = 0;
        for (const GammaEvent& e : game) {
            ids.append(*e.id);
            count += marketCount(e);
            const std::optional<QDateTime> start = PolyCatalogueRules::eventStart(e);
            if (start && (!node.startTime || *start < *node.startTime))
                node.startTime = start;
            node.inPlay = node.inPlay || (e.live == true && e.ended != true);
        }
        // A merged game carries all its event ids, for example "e:11,12". marketNodesAsync and
        // getSectionsAsync split them again.
        node.id = u"e:"_qs + ids.join(u',');
        node.title = PolyCatalogueRules::gameName(game);
        node.parentId = parentId;
        node.kind = 1;
        node.expandable = true;
        node.count = count;
        node.countryCode = countryOfEvent(game.first());
        // The upper limit is exclusive, and a game without a known start is dropped whenever a
        // limit is set.
        if (filter.to && (!node.startTime || !(*node.startTime < *filter.to)))
            continue;
        if (filter.inPlayOnly && !node.inPlay)
            continue;
        out.append(std::move(node));
    }
    return out;
}

QCoro::Task<StockNodePage> PolyCatalogue::searchNodesAsync(StockMarketFilter filter,
                                                           CancellationToken cancel)
{
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const QString text = filter.text.value_or(QString());
    const ApiResponse<GammaSearchResult> read =
        co_await gamma().searchAsync(text, PolyCatalogueRules::pageSize(filter), cancel);
    self.check();
    StockNodePage page;
    // Unlike the category and window reads, a failed search gives an empty page and throws
    // nothing.
    if (!read.isSuccess || !read.data || !read.data->events)
        co_return page;
    page.nodes = toEventNodes(*read.data->events, filter, std::nullopt);
    co_return page;
}

// Builds the market object used by nodes, pages and sections alike. Besides its result it has a
// side effect: each market is also passed to the shared caches through rememberTerms.
std::shared_ptr<PolymarketMarket> PolyCatalogue::marketOf(const GammaMarket& market,
                                                          const GammaEvent& given) const
{
    m_caches.rememberTerms(market);
    // The market's own event first; the event it was read from (none on a market page) fills
    // what that one does not say.
    const GammaEvent* own =
        market.events && !market.events->empty() ? &market.events->front() : nullptr;
    // Chooses field by field: an own event that lacks a title still takes it from the given event,
    // and the text is empty if neither has one.
    const auto pick = [own, &given](std::optional<QString> GammaEvent::*field) {
        if (own && own->*field)
            return *(own->*field);
        return (given.*field).value_or(QString());
    };
    // For the live flags a single event is used and the two are never mixed. An event without an
    // id is the blank placeholder that getMarketsAsync passes, so it counts as none.
    const GammaEvent* event = own ? own : (given.id ? &given : nullptr);
    auto out = std::make_shared<PolymarketMarket>();
    out->id = market.conditionId.value_or(QString());
    out->name = market.question.value_or(QString());
    out->eventId = pick(&GammaEvent::id);
    out->eventName = pick(&GammaEvent::title);
    out->gameId = pick(&GammaEvent::gameId);
    out->iconUrl = nonEmpty(market.icon) ? *market.icon : market.image.value_or(QString());
    out->category = market.category.value_or(QString());
    out->feeRate = PolyMarketMap::marketTerms(market).feeRate;
    out->state =
        PolyCatalogueRules::isFinished(market) ? StockMarketState::Closed : StockMarketState::Open;
    const std::optional<QDateTime> gameTime = PolyLiveMap::parseGameTime(market.gameStartTime);
    // A closed market is never in play, whatever its event says. Next come the event's own flags;
    // only when there is no event does a game time already reached count as in play.
    if (market.closed == true)
        out->inPlay = false;
    else if (event)
        out->inPlay = event->live == true && event->ended != true;
    else
        out->inPlay = gameTime && *gameTime <= m_clock.utcNow();
    // The parsed game time is preferred, then the event start. The market's own start date is the
    // last resort and may itself be unset.
    if (gameTime)
        out->startTime = gameTime;
    else if (market.eventStartTime)
        out->startTime = market.eventStartTime;
    else
        out->startTime = market.startDate;
    out->endTime = market.endDate;
    out->setRunners(PolyMarketMap::buildOutcomes(market.outcomes, market.clobTokenIds));
    return out;
}

QCoro::Task<StockNodePage> PolyCatalogue::marketNodesAsync(QString eventIds,
                                                           CancellationToken cancel)
{
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    StockNodePage page;
    // Rebuilt from the same text as the opened node's id, so the children name exactly that node
    // as their parent.
    const QString parent = u"e:"_qs + eventIds;
    for (const QString& id : splitIds(eventIds)) {
        const ApiResponse<GammaEvent> read = co_await gamma().fetchEventByIdAsync(id, cancel);
        self.check();
        // An event that cannot be read is skipped, and the other events of a merged game still
        // show their markets.
        if (!read.isSuccess || !read.data)
            continue;
        for (const GammaMarket& m : read.data->markets.value_or(QList<GammaMarket>())) {
            if (!nonEmpty(m.conditionId))
                continue;
            std::shared_ptr<PolymarketMarket> market = marketOf(m, *read.data);
            StockNode node;
            node.id = u"m:"_qs + *m.conditionId;
            node.title = market->name.isEmpty() ? *m.conditionId : market->name;
            node.parentId = parent;
            node.kind = 2;
            node.startTime = market->startTime;
            node.inPlay = market->inPlay;
            node.state = market->state;
            node.market = market;
            page.nodes.append(std::move(node));
        }
    }
    co_return page;
}

// The kind of node id decides the answer: "m" is a leaf, "e" lists markets and "t" opens a tag
// path. A missing, unreadable or unknown id means the root, which is the one place where text
// starts a server search. Market and event nodes are handled first and ignore the text.
QCoro::Task<StockNodePage> PolyCatalogue::getNodesAsync(StockMarketFilter filter, PolyBrowse browse,
                                                        CancellationToken cancel)
{
    QString kind;
    QString value;
    const bool parsed = filter.nodeId && StockNodeId::tryParse(*filter.nodeId, kind, value);
    const bool searching = filter.text && !filter.text->trimmed().isEmpty();
    if (parsed && kind == u"m")
        co_return StockNodePage{};
    if (parsed && kind == u"e") {
        StockNodePage markets = co_await marketNodesAsync(value, cancel);
        co_return markets;
    }
    if (!parsed || kind != u"t") {
        if (searching) {
            StockNodePage found = co_await searchNodesAsync(filter, cancel);
            co_return found;
        }
        const QList<PolyCategory> categories = co_await getCategoriesAsync(cancel);
        StockNodePage page;
        for (const PolyCategory& c : categories) {
            StockNode node;
            node.id = u"t:"_qs + c.slug;
            node.title = c.name;
            node.expandable = true;
            page.nodes.append(std::move(node));
        }
        co_return page;
    }
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    // The value is a slug followed by tag ids or "!", such as "politics|123|!". Splitting yields
    // at least one entry even for empty text, so first() is valid.
    const QStringList path = value.split(u'|');
    const QList<GammaEvent> window = co_await windowAsync(path.first(), filter, browse, cancel);
    self.check();
    const QList<GammaEvent> events = co_await narrowAsync(window, path, cancel);
    self.check();
    StockNodePage page;
    // Inside a tag, the search covers only the window already loaded. Each word must occur in the
    // title, in any order and letter case; an event without a title never matches.
    if (searching) {
        const QStringList words = filter.text->split(u' ', Qt::SkipEmptyParts);
        QList<GammaEvent> hits;
        for (const GammaEvent& e : events) {
            if (e.title && std::all_of(words.begin(), words.end(), [&](const QString& w) {
                    return containsIgnoreCase(*e.title, w);
                }))
                hits.append(e);
        }
        page.nodes = toEventNodes(hits, filter, filter.nodeId);
        co_return page;
    }
    QList<PolyTagGroup> groups;
    // Groups are offered for paths of up to three entries. Any deeper path leaves the list empty
    // and so shows its events directly.
    if (path.size() <= 3)
        groups = co_await groupsAsync(events, path, cancel);
    self.check();
    // A single group would add a level without dividing anything, so the events are listed at
    // once.
    if (groups.size() <= 1) {
        page.nodes = toEventNodes(events, filter, filter.nodeId);
        co_return page;
    }
    for (const PolyTagGroup& g : groups) {
        StockNode node;
        // Appending the tag to the current value makes the child's path: under "politics", tag 123
        // becomes "t:politics|123", which narrowAsync later follows.
        node.id = u"t:"_qs + value + u'|' + g.tagId;
        node.title = g.label;
        node.parentId = filter.nodeId;
        node.expandable = true;
        node.count = g.count;
        const std::optional<PolyLeague> league = leagueOf(g.tagId);
        // A league shows its country and falls back on its logo only when it has none. Tags that
        // are not leagues get the icon their events agree on, if there is one.
        if (league) {
            node.countryCode = league->country;
            if (!league->country)
                node.iconUrl = league->logo;
        } else {
            node.iconUrl = PolyCatalogueRules::sharedIcon(events, g.tagId);
        }
        page.nodes.append(std::move(node));
    }
    // Events outside all groups would otherwise be unreachable from this level, so they get a node
    // of their own, whose "!" entry narrowAsync resolves.
    const qsizetype rest = PolyCatalogueRules::uncovered(events, groups).size();
    if (rest > 0) {
        StockNode node;
        node.id = u"t:"_qs + value + u"|!"_qs;
        node.title = u"Ungrouped"_qs;
        node.parentId = filter.nodeId;
        node.expandable = true;
        node.count = qint32(rest);
        page.nodes.append(std::move(node));
    }
    co_return page;
}

// ---- market lists and sections ----

QCoro::Task<StockMarketPage> PolyCatalogue::getMarketsAsync(StockMarketFilter filter,
                                                            CancellationToken cancel)
{
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    StockMarketPage page;
    // A given event id takes precedence: all of that event's markets with a condition id are
    // returned, and no paging, date or in-play filter is applied.
    if (filter.eventId && !filter.eventId->isEmpty()) {
        const ApiResponse<GammaEvent> read =
            co_await gamma().fetchEventByIdAsync(*filter.eventId, cancel);
        self.check();
        if (!read.isSuccess || !read.data)
            co_return page;
        for (const GammaMarket& m : read.data->markets.value_or(QList<GammaMarket>())) {
            if (nonEmpty(m.conditionId))
                page.markets.append(marketOf(m, *read.data));
        }
        co_return page;
    }
    const qint32 size = PolyCatalogueRules::pageSize(filter);
    const qint32 offset = PolyCatalogueRules::pageOffset(filter);
    QueryParams query{{u"limit"_qs, QString::number(size)},
                      {u"offset"_qs, QString::number(offset)},
                      {u"order"_qs, u"volumeNum"_qs},
                      {u"ascending"_qs, u"false"_qs}};
    if (!filter.includeClosed) {
        query.append({u"closed"_qs, u"false"_qs});
        query.append({u"active"_qs, u"true"_qs});
    }
    if (filter.from)
        query.append({u"start_date_min"_qs,
                      writeIsoDateTime(*filter.from, IsoFraction::Seven, IsoZone::Utc)});
    const ApiResponse<QList<GammaMarket>> read =
        co_await gamma().fetchMarketsAsync(std::move(query), cancel);
    self.check();
    if (!read.isSuccess || !read.data)
        co_return page;
    // Markets on this route come without a surrounding event. The blank one makes marketOf use the
    // market's own event or, failing that, the game time.
    const GammaEvent none;
    for (const GammaMarket& m : *read.data) {
        if (!nonEmpty(m.conditionId))
            continue;
        std::shared_ptr<PolymarketMarket> market = marketOf(m, none);
        // The same rule as for event nodes: the limit is exclusive, and an unknown start does not
        // pass.
        if (filter.to && (!market->startTime || !(*market->startTime < *filter.to)))
            continue;
        if (filter.inPlayOnly && !market->inPlay)
            continue;
        page.markets.append(std::move(market));
    }
    // Goes by the rows received and not by those kept, because the filters can leave a short or
    // even empty page while more rows follow. At offset 100 with size 50, a full answer gives the
    // token "150".
    if (qint32(read.data->size()) >= size)
        page.nextPageToken = QString::number(offset + size);
    co_return page;
}

// Reads an event at most once per family when the read succeeds; a failed read gives null and
// stores nothing. The family map is passed by reference, so the caller must keep it alive until
// the task is done, which fetchFamilyAsync does by awaiting at once.
QCoro::Task<std::optional<GammaEvent>>
PolyCatalogue::fetchEventAsync(OrderedMap<QString, GammaEvent>& family, QString id,
                               CancellationToken cancel)
{
    if (const GammaEvent* known = family.find(id))
        co_return std::as_const(*known);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const ApiResponse<GammaEvent> read = co_await gamma().fetchEventByIdAsync(id, cancel);
    self.check();
    if (!read.isSuccess || !read.data)
        co_return std::nullopt;
    family.insert(id, *read.data);
    co_return read.data;
}

// Widens the given events to their whole family: first the parent of each, or the event itself if
// it has none, then all children of those roots. If event 7 has parent 3, the result holds 7, 3
// and the other children of 3. Events that fail to load are left out.
QCoro::Task<QList<GammaEvent>> PolyCatalogue::fetchFamilyAsync(QStringList eventIds,
                                                               CancellationToken cancel)
{
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    OrderedMap<QString, GammaEvent> family;
    QStringList roots;
    for (const QString& id : eventIds) {
        const std::optional<GammaEvent> event = co_await fetchEventAsync(family, id, cancel);
        self.check();
        if (!event)
            continue;
        const QString root = nonEmpty(event->parentEventId) ? *event->parentEventId : id;
        // Several events of one game usually share a parent, and its children need to be read only
        // once.
        if (!roots.contains(root))
            roots.append(root);
    }
    for (const QString& root : roots) {
        // Called for its effect on the map, which then contains the root; nothing is requested if
        // the root was among the given events.
        const std::optional<GammaEvent> parent = co_await fetchEventAsync(family, root, cancel);
        Q_UNUSED(parent);
        self.check();
        const ApiResponse<QList<GammaEvent>> children =
            co_await gamma().fetchChildEventsAsync(root, cancel);
        self.check();
        if (!children.isSuccess || !children.data)
            continue;
        for (const GammaEvent& child : *children.data) {
            // An event already read by its own id is kept in preference to the copy in the child
            // list.
            if (child.id && !family.contains(*child.id))
                family.insert(*child.id, child);
        }
    }
    m_venue.logger.debug(u"ACT Sections family roots={Roots} events={Events}", roots.join(u','),
                         family.size());
    QList<GammaEvent> out;
    for (const auto& [id, event] : family)
        out.append(event);
    co_return out;
}

QCoro::Task<QList<StockMarketSection>> PolyCatalogue::getSectionsAsync(QString nodeId,
                                                                       CancellationToken cancel)
{
    QString kind;
    QString value;
    const bool parsed = StockNodeId::tryParse(nodeId, kind, value) && !value.isEmpty();
    // Takes a node id such as "e:11,12" as well as a bare list such as "11,12".
    const QStringList ids = splitIds(parsed ? value : nodeId);
    const StockLife::PartGuard<PolyCatalogue> self(this, m_venue.life);
    const QList<GammaEvent> family = co_await fetchFamilyAsync(ids, cancel);
    self.check();
    QHash<QString, QList<StockMarketRow>> rows;
    QStringList types;
    // QHash keeps no order, so each type is noted in types on first use. The returned reference
    // has to be used at once, since adding another type may move the hash's contents.
    const auto rowsOf = [&](const QString& type) -> QList<StockMarketRow>& {
        if (!rows.contains(type))
            types.append(type);
        return rows[type];
    };
    for (const GammaEvent& event : family) {
        QList<GammaMarket> markets;
        for (const GammaMarket& m : event.markets.value_or(QList<GammaMarket>())) {
            if (nonEmpty(m.conditionId))
                markets.append(m);
        }
        // Markets that are the runners of one question are shown as a single row holding the
        // combined market, with their volumes added up. If that market is missing or not open, the
        // event contributes no row at all, not even its separate markets.
        if (PolyMarketMap::areRunners(markets) && event.id) {
            const QString eventId = *event.id;
            const StockMarketPtr whole = co_await m_opening.getEventMarketAsync(eventId, cancel);
            self.check();
            if (!whole || whole->state != StockMarketState::Open)
                continue;
            QString type = markets.first().sportsMarketType.value_or(QString());
            if (type.isEmpty())
                type = u"winner"_qs;
            Decimal volume;
            for (const GammaMarket& m : markets)
                volume += m.volumeNum.value_or(Decimal());
            rowsOf(type).append({PolyMarketTypes::title(type), whole, volume});
            continue;
        }
        for (const GammaMarket& m : markets) {
            std::shared_ptr<PolymarketMarket> market = marketOf(m, event);
            if (market->state != StockMarketState::Open)
                continue;
            rowsOf(m.sportsMarketType.value_or(QString()))
                .append({PolyCatalogueRules::rowTitle(m), market, m.volumeNum.value_or(Decimal())});
        }
    }
    // Sections go by rank, then by title regardless of letter case. The stable sort leaves types
    // equal in both in the order they were first met.
    std::stable_sort(types.begin(), types.end(), [](const QString& a, const QString& b) {
        const qint32 ra = PolyMarketTypes::rank(a);
        const qint32 rb = PolyMarketTypes::rank(b);
        if (ra != rb)
            return ra < rb;
        return compareIgnoreCase(PolyMarketTypes::title(a), PolyMarketTypes::title(b)) < 0;
    });
    QList<StockMarketSection> out;
    for (const QString& type : types)
        out.append({PolyMarketTypes::title(type), PolyLines::sort(rows.value(type))});
    co_return out;
}

} // namespace vexlane
