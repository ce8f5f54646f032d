#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "api/StockCatalog.h"
#include "api/StockType.h"
#include "themes/toast/NotificationRelay.h"

namespace vexlane {

class AppServices;
class ISettingManager;
class StockViewModel;

/// The exchange tabs of the connection window: one tab per offered exchange (Betfair when
/// offered, Polymarket always, BetDex when offered, in that order), the login card of each,
/// and the exchange last picked, which the settings keep as LastStock.
///
/// The opening tab is BetDex or Betfair when LastStock names it and the catalogue offers
/// it, else Polymarket; opening writes nothing. A pick of another tab writes LastStock and
/// saves the settings when the stored kind differs. The Polymarket and BetDex cards are
/// always made, the Betfair card only when the catalogue offers Betfair; every card lives
/// as long as the model, so a hidden card keeps what was typed into it. Each card sends its
/// toasts through a relay of its own to the window its view is shown in. UI thread only.
class StockTabsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the connection window")
    /// The tab strip shows: the catalogue offers more than one exchange.
    Q_PROPERTY(bool hasChoice READ hasChoice CONSTANT)
    /// The chosen tab's exchange kind as a number (1 BetDex, 3 Polymarket, 5 Betfair).
    Q_PROPERTY(int current READ currentNumber NOTIFY currentChanged)
    /// The login cards (a StockViewModel each); the Betfair card is null when not offered.
    Q_PROPERTY(QObject* polymarketCard READ polymarketCard CONSTANT)
    Q_PROPERTY(QObject* betDexCard READ betDexCard CONSTANT)
    Q_PROPERTY(QObject* betfairCard READ betfairCard CONSTANT)
    /// The relay each card's view attaches to its window.
    Q_PROPERTY(vexlane::NotificationRelay* polymarketRelay READ polymarketRelay CONSTANT)
    Q_PROPERTY(vexlane::NotificationRelay* betDexRelay READ betDexRelay CONSTANT)
    Q_PROPERTY(vexlane::NotificationRelay* betfairRelay READ betfairRelay CONSTANT)

public:
    enum Role {
        /// The exchange kind as a number.
        KindRole = Qt::UserRole + 1,
        /// The tab's element name: "BetfairTab", "PolymarketTab" or "BetDexTab".
        NameRole,
        /// The exchange's logo among the program's pictures.
        LogoRole,
        /// The exchange's name shown on hover.
        ToolTipRole,
        /// Whether the tab is the chosen one.
        CheckedRole,
    };

    /// Makes the login card of an exchange kind, its toasts going to `host`; a maker that
    /// returns null leaves that card out.
    using CardMaker =
        std::function<std::unique_ptr<StockViewModel>(StockType kind, INotificationShow* host)>;

    /// Tabs over `settings` (which must outlive the model) for the kinds of `catalogue`,
    /// with the cards `makeCard` gives (none when empty).
    explicit StockTabsModel(ISettingManager& settings,
                            QList<StockType> catalogue = StockCatalog::all(),
                            const CardMaker& makeCard = {}, QObject* parent = nullptr);
    ~StockTabsModel() override;

    /// The cards of the container's services.
    static CardMaker cardsOf(AppServices& services);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasChoice() const { return m_hasChoice; }
    StockType current() const { return m_current; }
    int currentNumber() const { return static_cast<int>(m_current); }
    /// Whether the catalogue offers `kind`.
    bool offers(StockType kind) const { return m_catalogue.contains(kind); }
    /// The kinds of the tabs, in the order they show.
    const QList<StockType>& tabs() const { return m_tabs; }

    /// The user picked the tab of `kind` (a number as `current`): a tab that is not shown
    /// or is already chosen changes nothing; another becomes the chosen one, and LastStock
    /// is written and saved when it held another kind.
    Q_INVOKABLE void pick(int kind);

    QObject* polymarketCard() const;
    QObject* betDexCard() const;
    QObject* betfairCard() const;
    NotificationRelay* polymarketRelay() { return &m_polymarketRelay; }
    NotificationRelay* betDexRelay() { return &m_betDexRelay; }
    NotificationRelay* betfairRelay() { return &m_betfairRelay; }

    /// The tab a start opens on for a stored LastStock and a catalogue.
    static StockType openingTab(std::optional<StockType> lastStock,
                                const QList<StockType>& catalogue);

Q_SIGNALS:
    void currentChanged();

private:
    ISettingManager& m_settings;
    QList<StockType> m_catalogue;
    QList<StockType> m_tabs;
    bool m_hasChoice = false;
    StockType m_current = StockType::Polymarket;
    // The relays go after the cards that hold them.
    NotificationRelay m_polymarketRelay;
    NotificationRelay m_betDexRelay;
    NotificationRelay m_betfairRelay;
    std::unique_ptr<StockViewModel> m_polymarketCard;
    std::unique_ptr<StockViewModel> m_betDexCard;
    std::unique_ptr<StockViewModel> m_betfairCard;
};

} // namespace vexlane
