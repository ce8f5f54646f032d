/*
 * Turns clicks on the rungs of one outcome into sent orders, editable drafts or a preview leg, and
 * keeps the lists of drafts, orders and fills. A handler first resolves its row to a rung through
 * the hooks, then works out side and size, and either starts a detached coroutine or calls stage.
 * A coroutine can outlast the column, so after its wait it tests guarded pointers before touching
 * the object; a refused order comes back through stage. Changes to drafts or preview raise
 * stagedChanged, after which a listener can read staged again.
 */
#include "app/windows/ladder/LadderTrading.h"

#include <limits>

#include "app/mvvm/AsyncCommand.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/windows/ladder/LadderPriceRow.h"
#include "app/windows/market/MarketWindowOptions.h"
#include "app/windows/market/MarketWindowViewModel.h"
#include "base/async/Async.h"

namespace vexlane {

using namespace Qt::StringLiterals;
using SendOutcome = MarketWindowViewModel::SendOutcome;

namespace {

/// Clears a draft's busy flag when the send ends, however it ends.
class BusyScope {
public:
    // The draft must not be null here, which sendDraftAsync checks first. Later the guarded
    // pointer may turn null while a send is awaited, so the destructor tests it again.
    explicit BusyScope(QPointer<OrderModel> draft) : m_draft(std::move(draft))
    {
        m_draft->setIsBusy(true);
    }
    ~BusyScope()
    {
        if (m_draft)
            m_draft->setIsBusy(false);
    }
    // A copy would have a destructor of its own and clear the flag while the send is still
    // running.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<OrderModel> m_draft;
};

/// The position of the row holding `item` in `list`; -1 when none does.
template <typename Row, typename Item>
int indexOfItem(const ObjectListModel<Row>& list, Item* Row::*member, const Item* item)
{
    // One search serves drafts, orders and fills: `member` names the pointer field of the row
    // type, and items are compared by address, not by content.
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i).*member == item)
            return i;
    return -1;
}

// Turns a task with a result into one without, the form detach is given here. The task is taken by
// value, so it lives in this coroutine's frame until the move ends.
QCoro::Task<void> awaitMove(QCoro::Task<bool> move)
{
    // The window reports a failed move itself.
    const bool moved = co_await std::move(move);
    Q_UNUSED(moved);
}

/// A fill's place on the time line; fills without a time sort below all others.
qint64 timeKey(const TradeViewModel& card)
{
    const std::optional<QDateTime>& time = card.fill().time;
    return time ? time->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QList<ListRole<OrderModelRow>> OrderModelRow::listRoles()
{
    return {
        {"draft", [](const OrderModelRow& r) { return QVariant::fromValue<QObject*>(r.draft); }}};
}

LadderTrading::LadderTrading(MarketWindowViewModel* owner, QString runnerId, QString title,
                             MarketWindowOptions& options, Hooks hooks, QObject* parent)
    : QObject(parent), m_owner(owner), m_runnerId(std::move(runnerId)), m_title(std::move(title)),
      m_options(options), m_hooks(std::move(hooks)),
      m_logger(u"Vexlane.App.Windows.LadderTrading"_s)
{
}

LadderTrading::~LadderTrading() = default;

// --- sizing ---------------------------------------------------------------------------------

Decimal LadderTrading::liability(StockSide side, const Decimal& amount) const
{
    return m_options.stakeIsLiability() && side == StockSide::Lay ? amount : Decimal();
}

Decimal LadderTrading::sizeFor(StockSide side, const Decimal& price, const Decimal& amount) const
{
    // A lay of liability 10 at 3.5 has size 10 / 2.5 = 4. At 4 it is 10 / 3, cut to 3.33, which
    // risks 9.99: rounding toward zero keeps the risk from passing the amount. The price test
    // keeps the divisor above 0; at 1 or below the amount is used unchanged.
    if (liability(side, amount).sign() > 0 && price > Decimal(1))
        return (amount / (price - Decimal(1))).round(2, MidpointRounding::ToZero);
    return amount;
}

Decimal LadderTrading::hedgeSize(const Decimal& price) const
{
    if (price <= Decimal(1))
        return {};
    // With 20 if the outcome wins and -10 if it loses, the gap is 30, and at a price of 3 the size
    // is 10. Laying 10 at 3 takes 20 off the win and adds 10 to the loss, so both end at 0. The
    // result carries no side; greenAt chooses that.
    return ((m_hooks.profitIfWin() - m_hooks.profitIfLose()).abs() / price)
        .round(2, MidpointRounding::ToZero);
}

// --- clicks ---------------------------------------------------------------------------------

void LadderTrading::clickAt(StockSide side, int row)
{
    const LadderPriceRow* at = m_hooks.rung(row);
    if (!at)
        return;
    const Decimal price = at->price();
    const Decimal amount = m_hooks.clickAmount();
    const Decimal size = sizeFor(side, price, amount);
    // A marked stake box shows a text that is not the amount: stage the order instead of
    // sending what the box does not show.
    if (m_owner && m_options.oneClick() && m_hooks.stakeShown()) {
        startSend(side, price, size);
        return;
    }
    // A lay of 10 at 3.5 in liability mode is staged with size 4 and liability 10. In the other
    // cases the size is the amount itself and the liability is 0.
    stage(side, price, size, liability(side, amount));
}

void LadderTrading::startSend(StockSide side, const Decimal& price, const Decimal& size)
{
    detach(sendNow(side, price, size), u"Ladder send"_s, m_logger);
}

// Price and size are taken by value because the coroutine outlives the click that started it;
// references to the caller's locals would dangle after the first suspension.
QCoro::Task<void> LadderTrading::sendNow(StockSide side, Decimal price, Decimal size)
{
    // Column and window may both be destroyed during the wait, so `alive` has to be tested before
    // a member is used again.
    const QPointer<LadderTrading> alive(this);
    const QPointer<MarketWindowViewModel> owner = m_owner;
    if (!owner)
        co_return;
    QCoro::Task<SendOutcome> send = owner->sendOrderAsync(m_runnerId, m_title, side, price, size);
    const SendOutcome outcome = co_await std::move(send);
    // A refused order comes back as a draft, for the user to correct and send again; the
    // window has already said why.
    if (alive && outcome == SendOutcome::Rejected)
        stage(side, price, size, Decimal());
}

void LadderTrading::greenAt(int row)
{
    const LadderPriceRow* at = m_hooks.rung(row);
    if (!at || !m_hooks.hasPosition())
        return;
    const Decimal price = at->price();
    if (price <= Decimal(1))
        return;
    const Decimal ifWin = m_hooks.profitIfWin();
    const Decimal ifLose = m_hooks.profitIfLose();
    // A lay lowers the profit of a win and raises that of a loss, and a back does the opposite. So
    // 20 if it wins against -10 if it loses calls for a lay.
    const StockSide side = ifWin > ifLose ? StockSide::Lay : StockSide::Back;
    const Decimal size = hedgeSize(price);
    // The green-up draft counts as pending only while it is still in the list, not merely while
    // the object exists.
    const bool pending =
        m_greenDraft && indexOfItem(m_drafts, &OrderModelRow::draft, m_greenDraft.data()) >= 0;
    if (m_owner) {
        m_logger.debug(
            u"ACT GreenAt outcome={0} price={1} side={2} stake={3} ifWin={4} ifLose={5} draft={6}",
            m_runnerId, price, side, size, ifWin, ifLose, pending ? u"yes"_s : u"no"_s);
    }
    // A gap too small to trade ends here too: 0.01 at a price of 2 is 0.005, which is cut to 0.00.
    if (size.sign() <= 0)
        return; // already level
    // Tested before one-click mode: while a green-up draft is open, a click only retargets it and
    // sends nothing, even in that mode.
    if (pending) {
        // A second click moves the pending green-up instead of adding another.
        m_greenDraft->setSide(side);
        m_greenDraft->setPrice(price);
        m_greenDraft->setSize(size);
        if (m_owner)
            m_options.setShowOrderPanel(true);
        return;
    }
    if (!m_owner)
        return;
    if (m_options.oneClick()) {
        detach(sendGreenAsync(side, price, size), u"Ladder green-up"_s, m_logger);
        return;
    }
    // The sizer reads the profit hooks when it is called, so it gives the size for the position at
    // that moment and not for the one at this click.
    m_greenDraft =
        stage(side, price, size, Decimal(), [this](const Decimal& at) { return hedgeSize(at); });
}

QCoro::Task<void> LadderTrading::sendGreenAsync(StockSide side, Decimal price, Decimal size)
{
    // The same guards as in sendNow: the position hooks and the draft list belong to this object
    // and may be used only while it lives.
    const QPointer<LadderTrading> alive(this);
    const QPointer<MarketWindowViewModel> owner = m_owner;
    if (!owner)
        co_return;
    QCoro::Task<SendOutcome> hedge = owner->hedgeAsync(m_runnerId, m_title, side, price, size);
    const SendOutcome outcome = co_await std::move(hedge);
    // Only a plain refusal comes back as a draft: an unconfirmed green-up may rest at the
    // venue (the re-read shows it), and a held one sent nothing while another is on its way.
    if (!alive || outcome != SendOutcome::Rejected)
        co_return;
    // Sized from the position as it stands now: a hedge it replaced may have matched
    // meanwhile, and a book that is level again takes none.
    const Decimal now = hedgeSize(price);
    m_logger.debug(u"ACT GreenAt outcome={0} refused at {1}: {2} clicked, {3} now", m_runnerId,
                   price, size, now);
    if (now.sign() > 0)
        m_greenDraft =
            stage(side, price, now, Decimal(), [this](const Decimal& at) { return hedgeSize(at); });
}

// --- drafts ---------------------------------------------------------------------------------

OrderModel* LadderTrading::stage(StockSide side, const Decimal& price, const Decimal& size,
                                 const Decimal& liability, OrderModel::Sizer sizer)
{
    auto* draft = new OrderModel(m_owner ? m_owner->ladder() : nullptr, side, price, size,
                                 liability, std::move(sizer), this);
    if (m_owner)
        draft->setWinRule(m_owner->winRule());
    // Connected after construction and after the win rule is set, so signals from those steps do
    // not come back here. Qt ends a connection when either object is destroyed, so the raw pointer
    // in the lambdas does not outlive its draft.
    connect(draft, &OrderModel::removeRequested, this, [this, draft] { drop(draft); });
    connect(draft, &OrderModel::sendRequested, this,
            [this, draft] { detach(sendDraftAsync(draft), u"Ladder draft send"_s, m_logger); });
    connect(draft, &OrderModel::priceChanged, this, &LadderTrading::onDraftChanged);
    connect(draft, &OrderModel::sizeChanged, this, &LadderTrading::onDraftChanged);
    connect(draft, &OrderModel::sideChanged, this, &LadderTrading::onDraftChanged);
    m_drafts.insert(0, {draft});
    if (m_owner)
        m_options.setShowOrderPanel(true); // the orders strip opens
    // Raised once the draft is in the list, so that a listener which calls staged at once finds
    // the new leg.
    Q_EMIT stagedChanged();
    return draft;
}

void LadderTrading::onDraftChanged()
{
    // Edits of price, size and side all end here, so whoever follows the staged legs hears of an
    // edit as of an added or dropped draft.
    Q_EMIT stagedChanged();
}

void LadderTrading::drop(OrderModel* draft)
{
    if (!draft)
        return;
    // The draft lives on until its deferred deletion. Cutting the connections first keeps it from
    // starting another send or reporting changes after it has left the list.
    disconnect(draft, nullptr, this, nullptr);
    const int at = indexOfItem(m_drafts, &OrderModelRow::draft, draft);
    if (at >= 0)
        m_drafts.remove(at);
    // Without this the next green-up click could still find the old draft through m_greenDraft.
    if (m_greenDraft == draft)
        m_greenDraft = nullptr;
    Q_EMIT stagedChanged();
    // A draft with another parent is taken off the list but left to its owner.
    if (draft->parent() == this)
        draft->deleteLater(); // a view may still be reading it in this event
}

QCoro::Task<void> LadderTrading::sendDraftAsync(QPointer<OrderModel> draft)
{
    const QPointer<LadderTrading> alive(this);
    const QPointer<MarketWindowViewModel> owner = m_owner;
    // The busy test keeps a second press on the same draft from sending it twice.
    if (!draft || !owner || draft->isBusy())
        co_return;
    // Held in the coroutine's frame, so the draft stays busy across the wait and is released on
    // each way out of the function.
    const BusyScope busy(draft);
    // A green-up goes through hedgeAsync, other drafts through sendOrderAsync. The draft's
    // identity decides, not its side or size.
    if (draft.data() == m_greenDraft.data()) {
        QCoro::Task<SendOutcome> hedge =
            owner->hedgeAsync(m_runnerId, m_title, draft->side(), draft->price(), draft->size());
        const SendOutcome outcome = co_await std::move(hedge);
        // The draft stays only when nothing may have been sent from it.
        if (alive && draft && outcome != SendOutcome::Rejected && outcome != SendOutcome::Busy)
            drop(draft);
    } else {
        QCoro::Task<SendOutcome> send = owner->sendOrderAsync(m_runnerId, m_title, draft->side(),
                                                              draft->price(), draft->size());
        const SendOutcome outcome = co_await std::move(send);
        // A refused draft stays for correction.
        if (alive && draft && outcome != SendOutcome::Rejected)
            drop(draft);
    }
}

QList<StockPositionLeg> LadderTrading::staged() const
{
    QList<StockPositionLeg> legs;
    legs.reserve(m_drafts.count() + 1);
    for (const OrderModelRow& row : m_drafts.rows()) {
        const OrderModel& draft = *row.draft;
        if (draft.size().sign() > 0 && draft.price() > Decimal(1))
            legs.append(StockPositionLeg{draft.side(), draft.price(), draft.size(), Decimal()});
    }
    if (m_preview)
        legs.append(*m_preview);
    return legs;
}

void LadderTrading::showPreview(int side, int row)
{
    const LadderPriceRow* at = m_hooks.rung(row);
    // A marked stake box previews nothing: its text is not the amount a click would use.
    if (at && m_owner && m_hooks.stakeShown()) {
        const StockSide s = side == 0 ? StockSide::Back : StockSide::Lay;
        // Uses the same sizing as clickAt, so the previewed leg has the size a click would give.
        const Decimal size = sizeFor(s, at->price(), m_hooks.clickAmount());
        if (size.sign() > 0) {
            m_preview = StockPositionLeg{s, at->price(), size, Decimal()};
            Q_EMIT stagedChanged();
            return;
        }
    }
    // Each case that yields no preview falls through to here, so the leg of the rung hovered
    // before does not linger.
    clearPreview();
}

void LadderTrading::clearPreview()
{
    // Signals only when a preview was really taken away, which spares listeners a recalculation on
    // repeated calls.
    if (!m_preview)
        return;
    m_preview.reset();
    Q_EMIT stagedChanged();
}

QList<OrderModel*> LadderTrading::drafts() const
{
    QList<OrderModel*> out;
    out.reserve(m_drafts.count());
    for (const OrderModelRow& row : m_drafts.rows())
        out.append(row.draft);
    return out;
}

// --- own orders -----------------------------------------------------------------------------

void LadderTrading::moveBet(int from, int to)
{
    const LadderPriceRow* source = m_hooks.rung(from);
    const LadderPriceRow* target = m_hooks.rung(to);
    if (!source || !target || !m_owner)
        return;
    const std::optional<QString>& id = source->betOrderId();
    // A rung without an own order has nothing to move, so such a drag ends without a request.
    if (!id)
        return;
    QCoro::Task<bool> move = m_owner->moveOrderAsync(*id, target->price());
    detach(awaitMove(std::move(move)), u"Ladder move"_s, m_logger);
}

void LadderTrading::cancelBetRow(int row)
{
    const LadderPriceRow* at = m_hooks.rung(row);
    if (!at || !m_owner)
        return;
    if (const std::optional<QString>& id = at->betOrderId())
        m_owner->cancelById(*id);
}

void LadderTrading::cancelOrder(QObject* card)
{
    // The cast gives null for a null pointer or an object of another type, and then nothing is
    // cancelled.
    if (qobject_cast<OwnOrderViewModel*>(card) && m_owner)
        m_owner->cancelCommand()->execute(QVariant::fromValue(card));
}

void LadderTrading::syncOrder(OwnOrderViewModel* card, bool show)
{
    if (!card || card->outcomeId() != m_runnerId)
        return;
    // Looking the card up first makes repeated calls harmless: a card already listed is not added
    // twice, and one not listed is not removed.
    const int at = indexOfItem(m_orders, &OrderCardRow::card, card);
    if (show && at < 0)
        m_orders.insert(0, {card});
    else if (!show && at >= 0)
        m_orders.remove(at);
}

void LadderTrading::addTrade(TradeViewModel* card)
{
    if (!card || card->outcomeId() != m_runnerId)
        return;
    const qint64 key = timeKey(*card);
    int at = 0;
    // Passes the fills that are as new or newer. With keys 30, 20, 20, 10 a new 20 lands at index
    // 3, behind its equals. This relies on the list being in descending order, which inserting
    // here preserves.
    while (at < m_trades.count() && timeKey(*m_trades.at(at).trade) >= key)
        ++at;
    m_trades.insert(at, {card});
}

void LadderTrading::removeTrade(TradeViewModel* card)
{
    // No check of the outcome is needed: a card of another column is not found and gives -1.
    const int at = indexOfItem(m_trades, &TradeCardRow::trade, card);
    if (at >= 0)
        m_trades.remove(at);
}

QList<OwnOrderViewModel*> LadderTrading::orders() const
{
    QList<OwnOrderViewModel*> out;
    out.reserve(m_orders.count());
    for (const OrderCardRow& row : m_orders.rows())
        out.append(row.card);
    return out;
}

QList<TradeViewModel*> LadderTrading::trades() const
{
    QList<TradeViewModel*> out;
    out.reserve(m_trades.count());
    for (const TradeCardRow& row : m_trades.rows())
        out.append(row.trade);
    return out;
}

} // namespace vexlane
