/*
 * Merges reports about own orders, which may arrive late, twice or out of order, into one
 * consistent state per card. apply first finds the card by order id; without one, makesCard
 * decides whether the report may create it, and with one, overtaken and stale decide whether the
 * report is too old. An accepted report goes through write into the shared market, and show then
 * updates a card for each order the market hands back, its working-list place, the window's hooks
 * and the sounds. Stream updates that come before their card wait in m_early until apply makes the
 * card and replays them.
 */
#include "app/windows/market/OwnOrderBook.h"

#include <algorithm>
#include <utility>

#include "app/views/cards/OwnOrderViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Failed counts as neither resting nor ended. A failed card therefore keeps End::None, and a later
// report of an end is still accepted over it.
bool ended(StockOrderStatus status)
{
    return !isResting(status) && status != StockOrderStatus::Failed;
}

/// Whether the report comes from a read of the venue's own orders.
bool isRead(OwnOrderReport::Source source)
{
    return source == OwnOrderReport::Source::Snapshot || source == OwnOrderReport::Source::Read ||
           source == OwnOrderReport::Source::Missing;
}

} // namespace

// --- reports --------------------------------------------------------------------------------

OwnOrderReport OwnOrderReport::of(Source source, const StockOrder& order)
{
    // readBegan stays unset here. A caller reporting from a read has to fill it in itself, or
    // overtaken will never hold the report back.
    OwnOrderReport out;
    out.source = source;
    out.id = order.id;
    out.outcomeId = order.runnerId;
    out.outcomeTitle = order.runnerTitle;
    out.side = order.side;
    out.status = order.status;
    out.price = order.price;
    out.size = order.size;
    out.remaining = order.remaining;
    out.matched = order.matched;
    out.closed = order.closed;
    out.keepInPlay = order.keepInPlay;
    return out;
}

OwnOrderReport OwnOrderReport::of(const StockOrderUpdate& update)
{
    OwnOrderReport out;
    out.source = Source::Stream;
    out.id = update.id;
    out.outcomeId = update.runnerId;
    out.side = update.side;
    out.status = update.status;
    out.price = update.price;
    out.size = update.size;
    out.remaining = update.remaining;
    out.matched = update.matched;
    // Only the presence of withdrawn fill ids matters here; the ids themselves are not carried
    // over. The flag lets stale accept a remaining size that grew.
    out.withdrawal = !update.withdrawn.isEmpty();
    out.keepInPlay = update.keepInPlay;
    return out;
}

// A stated remaining size wins even for an ended order, which endOf relies on to spot a doubtful
// full match. Otherwise a resting order of size 10 with 4 matched has 6 left, with no matched
// figure it has 10, and with 12 matched it has 0 rather than -2.
Decimal OwnOrderReport::left() const
{
    if (remaining)
        return *remaining;
    if (!isResting(status))
        return Decimal();
    const Decimal open = size - matched.value_or(Decimal());
    return open.sign() > 0 ? open : Decimal();
}

// --- the book -------------------------------------------------------------------------------

OwnOrderBook::OwnOrderBook(StockMarketPtr market, QObject* parent, CardWinRule winRule,
                           Clock& clock, Hooks hooks)
    : m_market(std::move(market)), m_parent(parent), m_winRule(std::move(winRule)), m_clock(clock),
      m_logger(u"Vexlane.App.Windows.OwnOrderBook"_s), m_hooks(std::move(hooks))
{
}

// The cards are not deleted here: each was created with m_parent as its QObject parent and lives
// as long as that does.
OwnOrderBook::~OwnOrderBook() = default;

QString OwnOrderBook::titleOf(const StockRunner& runner)
{
    return runner.title.isEmpty() ? runner.id : runner.title;
}

OwnOrderViewModel* OwnOrderBook::card(const QString& key) const
{
    const auto found = m_entries.constFind(key);
    return found == m_entries.cend() ? nullptr : found->card;
}

OwnOrderBook::Applied OwnOrderBook::apply(const OwnOrderReport& report)
{
    if (report.id.isEmpty())
        return Applied::Unknown;
    const auto found = m_entries.constFind(report.id);
    if (found == m_entries.cend()) {
        if (!makesCard(report))
            return Applied::Unknown;
        write(report.id, report.outcomeId, report.outcomeTitle, *report.side, report.price,
              report.size, report.left(), report.status);
        // The entry is looked up again because write creates cards only for the keys the market
        // returns, so one under this id is not guaranteed.
        if (Entry* made = m_entries.contains(report.id) ? &m_entries[report.id] : nullptr) {
            made->end = endOf(report);
            // Reads leave the count alone, so one read never makes another look overtaken. The
            // increment comes first, which keeps 0 free to mean that no such report was taken.
            if (!isRead(report.source))
                made->told = ++m_told;
        }
        noteKeepInPlay(report, false);
        // What was told of it before (its end, told first) is newer than what made it.
        applyEarly(report.id);
        return Applied::Taken;
    }
    // A copy, not a reference: the checks and the log below keep using the entry as it was before
    // this report.
    const Entry entry = *found;
    const bool late = overtaken(entry, report);
    // Given skips both age checks, so it can overwrite even a confirmed end.
    const bool old =
        report.source != OwnOrderReport::Source::Given && (late || stale(entry, report));
    // Runs before the stale return, since an old report may still supply a keep-in-play value that
    // nobody has told yet.
    noteKeepInPlay(report, old);
    if (old) {
        m_logger.debug(u"ACT Stale report id={0} status={1} remaining={2}: the card shows {3} "
                       u"with {4} left{5}",
                       report.id, report.status, report.left(), entry.card->status(),
                       entry.card->sizeRemaining(),
                       late ? u", told after the read began"_s : QString());
        return Applied::Stale;
    }
    const OwnOrderViewModel& card = *entry.card;
    // An answer may name no price or size (a cancel's): the card's stand.
    const Decimal price = report.price.sign() > 0 ? report.price : card.price();
    const Decimal size = report.size.sign() > 0 ? report.size : card.size();
    // The end has to be stored before write, because show copies it from this entry to the order's
    // copies on other outcomes.
    Entry& stored = m_entries[report.id];
    stored.end = endOf(report);
    if (!isRead(report.source))
        stored.told = ++m_told;
    // The old value is put back after write, so the silence covers exactly this report and an
    // outer silence is not lifted early.
    const bool quiet = std::exchange(m_quiet, m_quiet || report.withdrawal);
    // Outcome, title and side come from the card, so a later report cannot move an order to
    // another outcome or flip its side.
    write(card.orderId(), card.outcomeId(), card.outcomeTitle(), card.side(), price, size,
          report.left(), report.status);
    m_quiet = quiet;
    return Applied::Taken;
}

bool OwnOrderBook::makesCard(const OwnOrderReport& report) const
{
    // apply dereferences the side and files under the outcome as soon as this returns true, so
    // both must be present whatever the source.
    if (report.outcomeId.isEmpty() || !report.side)
        return false;
    switch (report.source) {
    case OwnOrderReport::Source::Placement:
    case OwnOrderReport::Source::Snapshot:
    case OwnOrderReport::Source::Given:
        return true;
    case OwnOrderReport::Source::Stream:
        // An unknown order that is already done, pending or empty gets no card.
        return (report.status == StockOrderStatus::Unmatched ||
                report.status == StockOrderStatus::PartiallyMatched) &&
               report.left().sign() > 0;
    // Read, Cancel, Missing and Market only speak of orders that already have a card; for an
    // unknown id apply answers Unknown.
    default:
        return false;
    }
}

bool OwnOrderBook::overtaken(const Entry& entry, const OwnOrderReport& report)
{
    // The read was answered from what the venue held at some moment after it was asked: a
    // report the card took since may be newer (a withdrawal's figure above all, which grows
    // what is left as nothing else does). Whatever changed after it the stream tells.
    return isRead(report.source) && report.readBegan && entry.told > *report.readBegan;
}

// Decides from status and sizes alone, as reports carry no time of their own to compare. The
// withdrawal case must come first, because the rule that what is left never grows would otherwise
// reject it.
bool OwnOrderBook::stale(const Entry& entry, const OwnOrderReport& report) const
{
    const OwnOrderViewModel& card = *entry.card;
    const bool cardEnded = ended(card.status());
    if (report.withdrawal && isResting(report.status) &&
        report.status != StockOrderStatus::Pending) {
        // The venue took a match back: the order has that much open again, and one it had
        // matched in full rests again; a cancelled or lapsed order stays gone.
        return cardEnded && card.status() != StockOrderStatus::Matched &&
               entry.end != End::Inferred;
    }
    if (isResting(report.status)) {
        // An order the venue ended never rests again; one the window only thought gone does.
        if (cardEnded)
            return entry.end != End::Inferred;
        // What is left of a resting order never grows, and a placed order is never pending
        // again.
        if (report.status == StockOrderStatus::Pending && card.status() != StockOrderStatus::Pending)
            return true;
        // With 40 left on a current card, a report of 60 left is older and dropped. An equal 40
        // passes, so a repeated report is simply written again.
        return card.isCurrent() && report.left() > card.sizeRemaining();
    }
    // The report is an end or a failure from here on, and a card that has not ended accepts
    // either.
    if (!cardEnded)
        return false;
    // Ends are ranked by certainty: a confirmed one yields to no other end, an unsplit one only to
    // a confirmed one, and an inferred one to whatever comes.
    switch (entry.end) {
    case End::Confirmed:
        return true;
    case End::Unsplit:
        // The venue said the order is gone; a report that tells how it ended is newer.
        return endOf(report) != End::Confirmed;
    default:
        return false;
    }
}

// Grades how far an end can be trusted, which stale later uses to decide what may replace it.
// Failed gives None, as it is not an end.
OwnOrderBook::End OwnOrderBook::endOf(const OwnOrderReport& report)
{
    if (!ended(report.status))
        return End::None;
    if (report.source == OwnOrderReport::Source::Missing ||
        report.source == OwnOrderReport::Source::Market)
        return End::Inferred;
    // "Matched" with something still open is a guess from the fills, not the venue's word.
    if (report.status == StockOrderStatus::Matched && report.left().sign() > 0)
        return End::Inferred;
    // A cancel answer giving neither the closed nor the matched size leaves the split open, so a
    // later report with a confirmed end may still correct the card.
    if (report.source == OwnOrderReport::Source::Cancel &&
        report.status == StockOrderStatus::Cancelled && !report.closed && !report.matched)
        return End::Unsplit;
    return End::Confirmed;
}

// Files a fresh order object on each call. The market answers with one entry per card to show: the
// order itself under its id, or a copy under another key, possibly on another runner.
void OwnOrderBook::write(const QString& id, const QString& outcomeId, const QString& outcomeTitle,
                         StockSide side, const Decimal& price, const Decimal& size,
                         const Decimal& remaining, StockOrderStatus status)
{
    auto order = std::make_shared<StockOrder>();
    order->id = id;
    order->marketId = m_market->id;
    order->runnerId = outcomeId;
    order->runnerTitle = outcomeTitle;
    order->side = side;
    order->price = price;
    order->size = size;
    // An ended order has nothing open, whatever the report said.
    order->remaining = ended(status) ? Decimal() : remaining;
    order->status = status;
    const QList<StockOrderSpread> entries = m_market->apply(order);
    for (const StockOrderSpread& entry : entries)
        show(entry.key, id, *entry.runner, *entry.order);
}

// Creates or updates one card. The sizes and status are set before setWorking, the filed hook and
// announce, since these read them back from the card.
void OwnOrderBook::show(const QString& cardKey, const QString& sourceKey,
                        const StockRunner& runner, const StockOrder& order)
{
    auto found = m_entries.find(cardKey);
    if (found == m_entries.end()) {
        auto* card = new OwnOrderViewModel(cardKey, runner.id, titleOf(runner), sourceKey,
                                           order.side, false, m_parent);
        card->setWinRule(m_winRule);
        // The serial is the card's index in m_cards, taken before the append. It never changes, so
        // it gives the order of making.
        found = m_entries.insert(cardKey, Entry{card, m_cards.size(), End::None});
        m_cards.append(card);
    }
    OwnOrderViewModel* card = found->card;
    const Decimal remaining = order.remaining.value_or(Decimal());
    m_logger.debug(u"ACT Upsert key={0} source={1} outcome={2} side={3} price={4} size={5} "
                   u"left={6} status={7}",
                   cardKey, sourceKey, runner.id, order.side, order.price, order.size, remaining,
                   order.status);
    card->setPrice(order.price);
    card->setSize(order.size);
    card->setSizeRemaining(remaining);
    card->setStatus(order.status);
    if (cardKey != sourceKey) {
        // A copy ends as its order does.
        const auto source = m_entries.constFind(sourceKey);
        if (source != m_entries.cend())
            found->end = source->end;
    }
    setWorking(*found);
    if (m_hooks.filed)
        m_hooks.filed(card);
    announce(*card);
    if (m_hooks.recompute)
        m_hooks.recompute(runner.id);
}

// Keeps m_working sorted by serial through a binary search, so a card that returns to work gets
// its old place back. With serials 0, 2 and 5 listed, card 3 goes in before 5.
void OwnOrderBook::setWorking(Entry& entry)
{
    OwnOrderViewModel* card = entry.card;
    const auto at = std::lower_bound(
        m_working.begin(), m_working.end(), entry.serial,
        [this](const OwnOrderViewModel* c, qsizetype serial) {
            return m_entries.value(c->orderId()).serial < serial;
        });
    // The search yields only a position; comparing the pointer tells whether the card is already
    // there, which prevents double inserts and erasing a neighbour.
    const bool listed = at != m_working.end() && *at == card;
    if (card->isWorking() && !listed)
        m_working.insert(at, card);
    else if (!card->isWorking() && listed)
        m_working.erase(at);
}

void OwnOrderBook::announce(const OwnOrderViewModel& card)
{
    // Copies stay silent, so an order shown on several outcomes sounds once.
    if (card.isMirror())
        return;
    const StockOrderStatus status = card.status();
    const Decimal remaining = card.sizeRemaining();
    std::optional<Announced> previous;
    const auto found = m_announced.constFind(card.orderId());
    if (found != m_announced.cend())
        previous = found.value();
    // Recorded even while priming or quiet, so the next audible change is compared with what the
    // card really showed last.
    m_announced.insert(card.orderId(), Announced{status, remaining});
    if (m_priming || m_quiet || !m_hooks.play)
        return;
    if (previous && previous->status == status && previous->remaining == remaining)
        return;
    // A partly matched order going from 10 to 6 left sounds as matched, while one going from 6 to
    // 10 plays nothing. A full match needs no earlier state.
    const bool matchedMore = (status == StockOrderStatus::PartiallyMatched && previous &&
                              remaining < previous->remaining) ||
                             status == StockOrderStatus::Matched;
    if (status == StockOrderStatus::Cancelled)
        m_hooks.play(AppSound::OrderCancelled);
    else if (status == StockOrderStatus::Failed)
        m_hooks.play(AppSound::OrderFailed);
    else if (matchedMore)
        m_hooks.play(AppSound::OrderMatched);
    else if ((status == StockOrderStatus::Unmatched ||
              status == StockOrderStatus::PartiallyMatched) &&
             !previous)
        m_hooks.play(AppSound::OrderPlaced);
}

// --- reports kept for orders no card names yet ---------------------------------------------

void OwnOrderBook::keep(const StockOrderUpdate& update)
{
    if (update.id.isEmpty() || m_entries.contains(update.id))
        return;
    const QDateTime now = m_clock.utcNow();
    // Updates are queued in arrival order, so the oldest is in front. Making room before the push
    // keeps the queue at 256 at most; an update exactly 60,000 ms old still counts.
    while (!m_early.empty() && (std::ssize(m_early) >= kEarlyLimit ||
                                m_early.front().at.msecsTo(now) > kEarlyMs))
        m_early.pop_front();
    m_early.push_back(Early{update, now});
}

// Moves the order's updates out of the queue before applying them, so no iterator into m_early is
// held while apply runs the window's hooks. The nested apply finds the card and does not come back
// here.
void OwnOrderBook::applyEarly(const QString& orderId)
{
    if (m_early.empty() || !m_entries.contains(orderId))
        return;
    const QDateTime now = m_clock.utcNow();
    std::vector<StockOrderUpdate> kept;
    for (auto it = m_early.begin(); it != m_early.end();) {
        if (it->update.id == orderId) {
            if (it->at.msecsTo(now) <= kEarlyMs)
                kept.push_back(std::move(it->update));
            it = m_early.erase(it);
        } else {
            ++it;
        }
    }
    for (const StockOrderUpdate& update : kept) {
        m_logger.debug(u"ACT Early update id={0} status={1} remaining={2} fills={3}", update.id,
                       update.status, update.remaining, update.fills.size());
        apply(OwnOrderReport::of(update));
        // Called whatever apply returned, because the fills of a stale update still count.
        if (m_hooks.fills)
            m_hooks.fills(update);
    }
}

std::optional<bool> OwnOrderBook::keepInPlay(const QString& orderId) const
{
    const auto found = m_keepInPlay.constFind(orderId);
    if (found == m_keepInPlay.cend())
        return std::nullopt;
    return *found;
}

void OwnOrderBook::noteKeepInPlay(const OwnOrderReport& report, bool stale)
{
    // If the stream already said false, a stale read saying true is ignored; with nothing stored
    // yet, that true is kept.
    if (!report.keepInPlay || (stale && m_keepInPlay.contains(report.id)))
        return;
    m_keepInPlay.insert(report.id, *report.keepInPlay);
}

OwnOrderViewModel* OwnOrderBook::matchOwn(const QString& outcomeId, const Decimal& price) const
{
    if (outcomeId.isEmpty())
        return nullptr;
    OwnOrderViewModel* sameOutcome = nullptr;
    for (OwnOrderViewModel* card : m_working) {
        if (card->outcomeId() != outcomeId)
            continue;
        // An exact price wins over an earlier card of the outcome. With working cards at 2.0 and
        // 2.2, a price of 2.2 returns the second, and 2.4 falls back to the first.
        if (card->price() == price)
            return card;
        if (!sameOutcome)
            sameOutcome = card;
    }
    return sameOutcome;
}

} // namespace vexlane
