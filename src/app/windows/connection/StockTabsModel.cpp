/*
 * Lists the exchange tabs for QML, tracks the chosen one and owns the login cards. The constructor
 * builds the tab order from the catalogue, picks the opening tab from the settings and then makes
 * the cards, handing each a relay for its toasts. A pick updates the model, tells the views which
 * rows changed and saves the choice only when the stored one differs.
 */
#include "app/windows/connection/StockTabsModel.h"

#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "app/windows/main/StockBrand.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

QString tabName(StockType kind)
{
    switch (kind) {
    case StockType::Betfair:
        return u"BetfairTab"_s;
    case StockType::BetDex:
        return u"BetDexTab"_s;
    default:
        return u"PolymarketTab"_s;
    }
}

} // namespace

StockTabsModel::StockTabsModel(ISettingManager& settings, QList<StockType> catalogue,
                               const CardMaker& makeCard, QObject* parent)
    : QAbstractListModel(parent), m_settings(settings), m_catalogue(std::move(catalogue)),
      m_hasChoice(StockCatalog::hasChoice(m_catalogue))
{
    if (offers(StockType::Betfair))
        m_tabs.append(StockType::Betfair);
    m_tabs.append(StockType::Polymarket);
    if (offers(StockType::BetDex))
        m_tabs.append(StockType::BetDex);
    m_current = openingTab(m_settings.settings().lastStock, m_catalogue);
    // Each card receives the address of a relay member; the members are declared before the cards,
    // so they are destroyed after them.
    if (makeCard) {
        m_polymarketCard = makeCard(StockType::Polymarket, &m_polymarketRelay);
        m_betDexCard = makeCard(StockType::BetDex, &m_betDexRelay);
        if (offers(StockType::Betfair))
            m_betfairCard = makeCard(StockType::Betfair, &m_betfairRelay);
    }
}

StockTabsModel::~StockTabsModel() = default;

StockTabsModel::CardMaker StockTabsModel::cardsOf(AppServices& services)
{
    // Keeps a reference to the services, which must therefore live as long as the maker is used.
    return [&services](StockType kind, INotificationShow* host) -> std::unique_ptr<StockViewModel> {
        switch (kind) {
        case StockType::Polymarket:
            return services.create<PolymarketViewModel>(host);
        case StockType::BetDex:
            return services.create<BetDexViewModel>(host);
        case StockType::Betfair:
            return services.create<BetfairViewModel>(host);
        default:
            return nullptr;
        }
    };
}

// A stored exchange counts only while the catalogue offers it. With Betfair stored and only
// Polymarket and BetDex offered, the result is Polymarket; nothing stored gives the same.
StockType StockTabsModel::openingTab(std::optional<StockType> lastStock,
                                     const QList<StockType>& catalogue)
{
    if (lastStock == StockType::BetDex && catalogue.contains(StockType::BetDex))
        return StockType::BetDex;
    if (lastStock == StockType::Betfair && catalogue.contains(StockType::Betfair))
        return StockType::Betfair;
    return StockType::Polymarket;
}

int StockTabsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_tabs.size());
}

QVariant StockTabsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StockType kind = m_tabs.at(index.row());
    switch (role) {
    case KindRole:
        return static_cast<int>(kind);
    case NameRole:
        return tabName(kind);
    case LogoRole:
        return StockBrand::logo(kind);
    case ToolTipRole:
    case Qt::DisplayRole:
        return StockBrand::name(kind);
    case CheckedRole:
        return kind == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> StockTabsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {NameRole, "name"},
            {LogoRole, "logo"},
            {ToolTipRole, "toolTip"},
            {CheckedRole, "chosen"}};
}

void StockTabsModel::pick(int kind)
{
    const auto picked = static_cast<StockType>(kind);
    // The number comes from QML and may name no exchange; the cast value is then not among the
    // tabs and is dropped here.
    if (!m_tabs.contains(picked) || picked == m_current)
        return;
    // Both rows change their CheckedRole: with Betfair, Polymarket and BetDex shown, going from
    // Polymarket to BetDex announces rows 1 and 2. A kind without a tab gives -1 and is skipped.
    const qsizetype was = m_tabs.indexOf(m_current);
    m_current = picked;
    const qsizetype now = m_tabs.indexOf(m_current);
    for (const qsizetype row : {was, now}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {CheckedRole});
    }
    Q_EMIT currentChanged();
    AppSettings& record = m_settings.settings();
    // Compared with the stored value, not the former tab: the opening may have fallen back to
    // Polymarket without writing that, so the two can differ.
    if (!setIfChanged(record.lastStock, picked))
        return;
    m_settings.save();
}

QObject* StockTabsModel::polymarketCard() const
{
    return m_polymarketCard.get();
}

QObject* StockTabsModel::betDexCard() const
{
    return m_betDexCard.get();
}

QObject* StockTabsModel::betfairCard() const
{
    return m_betfairCard.get();
}

} // namespace vexlane
