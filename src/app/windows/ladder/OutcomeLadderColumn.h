#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/ObjectListModel.h"
#include "app/views/cards/OrderModel.h"
#include "app/windows/ladder/LadderRows.h"
#include "app/windows/ladder/LadderTrading.h"
#include "app/windows/market/MarketWindowOptions.h"
#include "app/windows/market/MarketWindowViewModel.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "stock/StockEnums.h"
#include "stock/StockPositionLeg.h"

namespace vexlane {

class IIconCache;
class OwnOrderViewModel;
class StockLadder;
class TradeViewModel;

/// One stake button of a column's stake box.
struct StakePreset {
    Decimal value;
    /// The value as the button shows it ("0.##").
    QString valueText;
    /// The value equals the column's stake.
    bool isSelected = false;

    static QList<ListRole<StakePreset>> listRoles();
};

/// One outcome's column of a ladder tab: its rungs (one per tick, highest price first), the
/// header figures, the stake box with its presets, the window's order options (read and
/// written in the window's one store of them), the flash of the last traded price and the
/// outcome's icon; its trading (clicks, green-ups, drafts, the hover preview, moves and
/// cancels of own orders, the lists of working orders and fills) is a LadderTrading it owns
/// and forwards to. Made by the ladder for each outcome when the tick ladder is loaded; lives as
/// long as the ladder. UI thread only.
class OutcomeLadderColumn : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ladder")
    Q_PROPERTY(QString runnerId READ runnerId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    /// The outcome's icon once loaded; a null image without one.
    Q_PROPERTY(QImage icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY iconChanged)
    /// The column is one of the shown columns (set by the ladder).
    Q_PROPERTY(bool isShown READ isShown WRITE setIsShown NOTIFY isShownChanged)
    /// The rungs, highest price first (LadderPriceRow roles); reset by setLadder.
    Q_PROPERTY(QAbstractItemModel* rows READ rowsModel CONSTANT)
    /// The rung the table keeps in view; -1 for none.
    Q_PROPERTY(int anchorRow READ anchorRow WRITE setAnchorRow NOTIFY anchorRowChanged)
    /// Goes up by one each time the book changed; the mini-map redraws on it.
    Q_PROPERTY(int mapRevision READ mapRevision NOTIFY mapRevisionChanged)
    /// The stake box: what was typed, else the stake with up to two decimals.
    Q_PROPERTY(QString stakeText READ stakeText WRITE setStakeText NOTIFY stakeTextChanged)
    /// False while the stake box holds no number or a negative one (the box shows a mark).
    Q_PROPERTY(bool stakeValid READ stakeValid NOTIFY stakeValidChanged)
    /// The stake buttons (roles valueText, isSelected).
    Q_PROPERTY(QAbstractItemModel* stakePresets READ stakePresetsModel CONSTANT)
    Q_PROPERTY(bool oneClick READ oneClick WRITE setOneClick NOTIFY oneClickChanged)
    Q_PROPERTY(bool stakeIsLiability READ stakeIsLiability WRITE setStakeIsLiability NOTIFY
                   stakeIsLiabilityChanged)
    Q_PROPERTY(bool keepInPlay READ keepInPlay WRITE setKeepInPlay NOTIFY keepInPlayChanged)
    Q_PROPERTY(bool cancelUnmatched READ cancelUnmatched WRITE setCancelUnmatched NOTIFY
                   cancelUnmatchedChanged)
    Q_PROPERTY(bool showPresets READ showPresets WRITE setShowPresets NOTIFY showPresetsChanged)
    Q_PROPERTY(bool showOrderPanel READ showOrderPanel WRITE setShowOrderPanel NOTIFY
                   showOrderPanelChanged)
    Q_PROPERTY(bool showTraded READ showTraded NOTIFY showTradedChanged)
    /// "L" in liability mode, else "S".
    Q_PROPERTY(QString stakeModeLetter READ stakeModeLetter NOTIFY stakeIsLiabilityChanged)
    /// "Ladder.LayText" in liability mode, else "Ladder.BackText".
    Q_PROPERTY(QString stakeModeBrushKey READ stakeModeBrushKey NOTIFY stakeIsLiabilityChanged)
    Q_PROPERTY(bool stakeIsPayout READ stakeIsPayout NOTIFY stakeIsLiabilityChanged)
    Q_PROPERTY(bool cancelsInPlay READ cancelsInPlay NOTIFY keepInPlayChanged)
    Q_PROPERTY(bool keepsUnmatched READ keepsUnmatched NOTIFY cancelUnmatchedChanged)
    Q_PROPERTY(bool canKeepInPlay READ canKeepInPlay CONSTANT)
    Q_PROPERTY(bool canCancelUnmatched READ canCancelUnmatched CONSTANT)
    /// "Icon.On" while on, else "SemiColorText2".
    Q_PROPERTY(QString keepInPlayBrushKey READ keepInPlayBrushKey NOTIFY keepInPlayChanged)
    Q_PROPERTY(
        QString cancelUnmatchedBrushKey READ cancelUnmatchedBrushKey NOTIFY cancelUnmatchedChanged)
    /// Weight of money of each side as a whole percentage ("75%") and as a bar fraction.
    Q_PROPERTY(QString backHeaderText READ backHeaderText NOTIFY backHeaderChanged)
    Q_PROPERTY(double backHeaderBar READ backHeaderBar NOTIFY backHeaderChanged)
    Q_PROPERTY(QString layHeaderText READ layHeaderText NOTIFY layHeaderChanged)
    Q_PROPERTY(double layHeaderBar READ layHeaderBar NOTIFY layHeaderChanged)
    /// The traded volume of all rungs, compact ("1.3K").
    Q_PROPERTY(QString totalTradedText READ totalTradedText NOTIFY totalTradedChanged)
    /// The matched position's profit if the outcome wins and if it loses ("0.##").
    Q_PROPERTY(QString profitIfWinText READ profitIfWinText NOTIFY profitIfWinChanged)
    Q_PROPERTY(QString profitIfLoseText READ profitIfLoseText NOTIFY profitIfLoseChanged)
    Q_PROPERTY(QString winBrushKey READ winBrushKey NOTIFY profitIfWinChanged)
    Q_PROPERTY(QString loseBrushKey READ loseBrushKey NOTIFY profitIfLoseChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition WRITE setHasPosition NOTIFY hasPositionChanged)
    /// A green-up of this outcome is on its way: its cells show dimmed, and a green-up click
    /// meanwhile sends nothing and says so.
    Q_PROPERTY(bool isGreening READ isGreening NOTIFY isGreeningChanged)
    /// The same with resting orders and drafts included.
    Q_PROPERTY(QString expectedIfWinText READ expectedIfWinText NOTIFY expectedIfWinChanged)
    Q_PROPERTY(QString expectedIfLoseText READ expectedIfLoseText NOTIFY expectedIfLoseChanged)
    Q_PROPERTY(QString expectedWinBrushKey READ expectedWinBrushKey NOTIFY expectedIfWinChanged)
    Q_PROPERTY(QString expectedLoseBrushKey READ expectedLoseBrushKey NOTIFY expectedIfLoseChanged)
    Q_PROPERTY(bool hasExpected READ hasExpected WRITE setHasExpected NOTIFY hasExpectedChanged)
    /// Every outcome column of the ladder, for the outcome picker; empty outside a ladder.
    Q_PROPERTY(QList<QObject*> siblings READ siblingObjects CONSTANT)
    /// Drafts (role `draft`), newest first.
    Q_PROPERTY(QAbstractItemModel* drafts READ draftsModel CONSTANT)
    /// The outcome's pending and working order cards (role `card`), newest first.
    Q_PROPERTY(QAbstractItemModel* orders READ ordersModel CONSTANT)
    /// The outcome's fill cards (role `trade`), by time, newest first.
    Q_PROPERTY(QAbstractItemModel* trades READ tradesModel CONSTANT)

public:
    /// What the column runs on besides its owner: the clock of its flash, the icon cache
    /// (null: no icon), the owner's logger and, for a column without owner, the options it
    /// works with (null: a store of its own, in stake mode, saving nothing; must outlive the
    /// column).
    struct Services {
        Clock& clock;
        IIconCache* icons = nullptr;
        Logger logger;
        MarketWindowOptions* options = nullptr;
    };

    /// The column of outcome `runnerId` titled `title` over `ladder` (null: no rungs), with
    /// `stake` as its starting stake and the icon at `iconAddress` (empty: none). `owner`
    /// (may be null) is the market window whose options the column works with and whose
    /// order road it uses.
    OutcomeLadderColumn(MarketWindowViewModel* owner, QString runnerId, QString title,
                        std::shared_ptr<const StockLadder> ladder, const Decimal& stake,
                        const QString& iconAddress, Services services, QObject* parent = nullptr);
    ~OutcomeLadderColumn() override;

    const QString& runnerId() const { return m_runnerId; }
    const QString& title() const { return m_title; }
    const QImage& icon() const { return m_icon; }
    bool hasIcon() const { return !m_icon.isNull(); }
    bool isShown() const { return m_isShown; }
    void setIsShown(bool value);

    // --- rungs ----------------------------------------------------------------------------
    LadderRows& rows() { return m_rows; }
    const LadderRows& rows() const { return m_rows; }
    QAbstractItemModel* rowsModel() { return &m_rows; }
    const std::shared_ptr<const StockLadder>& ladder() const { return m_ladder; }
    /// The row of the rung at `price` when it is a tick of the ladder, else -1.
    int rowOf(const Decimal& price) const;
    int anchorRow() const { return m_anchorRow; }
    void setAnchorRow(int row);
    int mapRevision() const { return m_mapRevision; }
    /// The tick ladder was replaced: new rungs, the traded volumes carried over where the
    /// new ladder has their price, the anchor on the rung nearest the old one.
    void setLadder(std::shared_ptr<const StockLadder> ladder);
    /// The rung nearest `price` (the higher one on a tie); -1 without rungs.
    int nearestRow(const Decimal& price) const;
    /// A trade printed at `price`: that rung is lit for 0.2 s after the latest print.
    void flashTraded(const Decimal& price);
    /// The rungs' traded volumes changed: the bars and the total follow.
    void rescaleTraded();
    /// The book changed: mapRevision goes up by one.
    void bookChanged();
    /// The amounts on the back and the lay side of the book near the best prices.
    void setWeight(const Decimal& back, const Decimal& lay);

    // --- header figures -------------------------------------------------------------------
    const Decimal& backHeader() const { return m_backHeader; }
    const Decimal& layHeader() const { return m_layHeader; }
    QString backHeaderText() const;
    QString layHeaderText() const;
    double backHeaderBar() const { return m_backHeader.toDouble(); }
    double layHeaderBar() const { return m_layHeader.toDouble(); }
    const Decimal& totalTraded() const { return m_totalTraded; }
    const QString& totalTradedText() const { return m_totalTradedText; }
    const Decimal& profitIfWin() const { return m_profitIfWin; }
    void setProfitIfWin(const Decimal& value);
    const Decimal& profitIfLose() const { return m_profitIfLose; }
    void setProfitIfLose(const Decimal& value);
    bool hasPosition() const { return m_hasPosition; }
    bool isGreening() const;
    void setHasPosition(bool value);
    const Decimal& expectedIfWin() const { return m_expectedIfWin; }
    void setExpectedIfWin(const Decimal& value);
    const Decimal& expectedIfLose() const { return m_expectedIfLose; }
    void setExpectedIfLose(const Decimal& value);
    bool hasExpected() const { return m_hasExpected; }
    void setHasExpected(bool value);
    QString profitIfWinText() const;
    QString profitIfLoseText() const;
    QString expectedIfWinText() const;
    QString expectedIfLoseText() const;
    QString winBrushKey() const;
    QString loseBrushKey() const;
    QString expectedWinBrushKey() const;
    QString expectedLoseBrushKey() const;

    // --- stake box ------------------------------------------------------------------------
    const Decimal& stake() const { return m_stake; }
    void setStake(const Decimal& value);
    QString stakeText() const;
    /// The box's typing: a number (blanks around, a sign, ',' between digit groups) becomes
    /// the stake (0 when negative) and the box keeps the text as typed; other text stays in
    /// the box, marked, and leaves the stake as it is.
    void setStakeText(const QString& text);
    bool stakeValid() const { return m_stakeValid; }
    /// The stake plus one, rounded to cents (ties to even).
    Q_INVOKABLE void stakeUp();
    /// The stake minus one, rounded to cents (ties to even), never below 0.
    Q_INVOKABLE void stakeDown();
    /// The stake becomes the value of the preset at `index`; nothing for another index.
    Q_INVOKABLE void pickStake(int index);
    /// New stake buttons, one per value in this order; then markPreset.
    void loadPresets(const QList<Decimal>& values);
    /// Selects every preset whose value equals the stake.
    void markPreset();
    QAbstractItemModel* stakePresetsModel() { return &m_presets; }
    const ObjectListModel<StakePreset>& presets() const { return m_presets; }

    // --- options: the window's, shared by all its columns ---------------------------------
    /// The store the options are read from and written to.
    MarketWindowOptions& options() const { return *m_options; }
    bool oneClick() const { return m_options->oneClick(); }
    void setOneClick(bool value) { m_options->setOneClick(value); }
    bool stakeIsLiability() const { return m_options->stakeIsLiability(); }
    void setStakeIsLiability(bool value) { m_options->setStakeIsLiability(value); }
    bool keepInPlay() const { return m_options->keepInPlay(); }
    void setKeepInPlay(bool value) { m_options->setKeepInPlay(value); }
    bool cancelUnmatched() const { return m_options->cancelUnmatched(); }
    void setCancelUnmatched(bool value) { m_options->setCancelUnmatched(value); }
    bool showPresets() const { return m_options->showPresets(); }
    void setShowPresets(bool value) { m_options->setShowPresets(value); }
    bool showOrderPanel() const { return m_options->showOrderPanel(); }
    void setShowOrderPanel(bool value) { m_options->setShowOrderPanel(value); }
    bool showTraded() const { return m_options->showTraded(); }
    QString stakeModeLetter() const;
    QString stakeModeBrushKey() const;
    bool stakeIsPayout() const { return !stakeIsLiability(); }
    bool cancelsInPlay() const { return !keepInPlay(); }
    bool keepsUnmatched() const { return !cancelUnmatched(); }
    bool canKeepInPlay() const;
    bool canCancelUnmatched() const;
    QString keepInPlayBrushKey() const;
    QString cancelUnmatchedBrushKey() const;
    Q_INVOKABLE void useStake() { setStakeIsLiability(false); }
    Q_INVOKABLE void useLiability() { setStakeIsLiability(true); }
    Q_INVOKABLE void useKeepInPlay() { setKeepInPlay(true); }
    Q_INVOKABLE void useCancelInPlay() { setKeepInPlay(false); }
    Q_INVOKABLE void useKeepUnmatched() { setCancelUnmatched(false); }
    Q_INVOKABLE void useCancelUnmatched() { setCancelUnmatched(true); }

    // --- outcome picker -------------------------------------------------------------------
    QList<OutcomeLadderColumn*> siblings() const;
    QList<QObject*> siblingObjects() const;
    /// Asks the ladder to show `picked` in this column's place.
    Q_INVOKABLE void pickRunner(QObject* picked);

    // --- trading: forwards to LadderTrading ------------------------------------------------
    /// A click on the back cell of rung `row`: an order at once in one-click mode (unless
    /// the stake box is marked), else a draft. WARNING: may place a real order.
    Q_INVOKABLE void backAt(int row) { m_trading->clickAt(StockSide::Back, row); }
    /// A click on the lay cell of rung `row`, as backAt. WARNING: may place a real order.
    Q_INVOKABLE void layAt(int row) { m_trading->clickAt(StockSide::Lay, row); }
    /// A click on the green-up cell of rung `row`: the order that levels the outcome's
    /// position at that price, at once in one-click mode, else as the green-up draft (a
    /// second click retargets it). WARNING: may place a real order.
    Q_INVOKABLE void greenAt(int row) { m_trading->greenAt(row); }
    /// A new draft at the top of the drafts; the orders panel opens.
    OrderModel* stage(StockSide side, const Decimal& price, const Decimal& size,
                      const Decimal& liability, OrderModel::Sizer sizer = {})
    {
        return m_trading->stage(side, price, size, liability, std::move(sizer));
    }
    /// Removes a draft of this column.
    void drop(OrderModel* draft) { m_trading->drop(draft); }
    /// The staged legs that count: each draft with a size above 0 and a price above 1, in
    /// list order, then the hover preview.
    QList<StockPositionLeg> staged() const { return m_trading->staged(); }
    /// The order a click on `side` at rung `row` would make, shown until cleared.
    Q_INVOKABLE void showPreview(int side, int row) { m_trading->showPreview(side, row); }
    Q_INVOKABLE void clearPreview() { m_trading->clearPreview(); }
    /// Moves the own order of rung `from` (its back order when it has both) to the price of
    /// rung `to`. WARNING: replaces a real order.
    Q_INVOKABLE void moveBet(int from, int to) { m_trading->moveBet(from, to); }
    /// Cancels the own order of rung `row` (its back order when it has both).
    Q_INVOKABLE void cancelBetRow(int row) { m_trading->cancelBetRow(row); }
    /// Cancels the order of a working-order card.
    Q_INVOKABLE void cancelOrder(QObject* card) { m_trading->cancelOrder(card); }
    /// Shows (`show`) or stops showing a card of this outcome among the orders.
    void syncOrder(OwnOrderViewModel* card, bool show) { m_trading->syncOrder(card, show); }
    /// A new fill card of this outcome, placed by its time (newest first; without a time
    /// last; after the fills of the same time).
    void addTrade(TradeViewModel* card) { m_trading->addTrade(card); }
    /// Takes a fill card off the column (its fill was withdrawn).
    void removeTrade(TradeViewModel* card) { m_trading->removeTrade(card); }

    QAbstractItemModel* draftsModel() { return m_trading->draftsModel(); }
    QAbstractItemModel* ordersModel() { return m_trading->ordersModel(); }
    QAbstractItemModel* tradesModel() { return m_trading->tradesModel(); }
    QList<OrderModel*> drafts() const { return m_trading->drafts(); }
    QList<OwnOrderViewModel*> orders() const { return m_trading->orders(); }
    QList<TradeViewModel*> trades() const { return m_trading->trades(); }
    /// The pending green-up draft; null when none.
    OrderModel* greenDraft() const { return m_trading->greenDraft(); }

Q_SIGNALS:
    void iconChanged();
    void isShownChanged();
    void anchorRowChanged();
    void mapRevisionChanged();
    void stakeChanged();
    void stakeTextChanged();
    void stakeValidChanged();
    void oneClickChanged();
    void stakeIsLiabilityChanged();
    void keepInPlayChanged();
    void cancelUnmatchedChanged();
    void showPresetsChanged();
    void showOrderPanelChanged();
    void showTradedChanged();
    void backHeaderChanged();
    void layHeaderChanged();
    void totalTradedChanged();
    void profitIfWinChanged();
    void profitIfLoseChanged();
    void hasPositionChanged();
    void isGreeningChanged();
    void expectedIfWinChanged();
    void expectedIfLoseChanged();
    void hasExpectedChanged();
    /// The staged legs changed (a draft added, removed or edited; the preview set or
    /// cleared).
    void stagedChanged();

private:
    void buildRows();
    /// The rung texts of `ladder`'s ticks, lowest price first.
    static const QList<QString>& labelsOf(const std::shared_ptr<const StockLadder>& ladder);
    void loadIcon(const QString& address);
    QCoro::Task<void> loadIconAsync(QString address);
    /// Follows the options' changes and the owner's green-ups.
    void follow();
    void endFlash();
    void setBackHeader(const Decimal& value);
    void setLayHeader(const Decimal& value);
    void setTotalTraded(const Decimal& value);
    void setStakeValid(bool value);
    /// The stake of a click: the stake when above 0, else the owner's default stake (the
    /// starting stake without owner).
    Decimal clickAmount() const;
    const LadderPriceRow* rung(int row) const;

    QPointer<MarketWindowViewModel> m_owner;
    Services m_services;
    QString m_runnerId;
    QString m_title;
    QImage m_icon;
    bool m_isShown = false;

    std::shared_ptr<const StockLadder> m_ladder;
    LadderRows m_rows;
    int m_anchorRow = -1;
    int m_mapRevision = 0;
    /// The rung lit as last traded; -1 while idle.
    int m_flashRow = -1;
    ClockTimer m_flashTimer;

    Decimal m_stake;
    Decimal m_startStake;
    /// The box's text: typed, or the stake formatted once; none until next read.
    mutable std::optional<QString> m_stakeText;
    bool m_stakeValid = true;
    bool m_typing = false;
    ObjectListModel<StakePreset> m_presets;

    /// The options a column without owner and store keeps for itself.
    std::unique_ptr<MarketWindowOptions> m_ownOptions;
    /// The owner's options, else the given store, else m_ownOptions; outlives the column.
    MarketWindowOptions* m_options = nullptr;

    Decimal m_backHeader;
    Decimal m_layHeader;
    Decimal m_totalTraded;
    QString m_totalTradedText;
    Decimal m_profitIfWin;
    Decimal m_profitIfLose;
    bool m_hasPosition = false;
    Decimal m_expectedIfWin;
    Decimal m_expectedIfLose;
    bool m_hasExpected = false;

    std::unique_ptr<LadderTrading> m_trading;
};

} // namespace vexlane
