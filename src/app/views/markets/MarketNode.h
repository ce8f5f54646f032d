#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "stock/StockEnums.h"
#include "stock/StockMarket.h"
#include "app/views/markets/TreeNode.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

class MarketNode;

/// What a row of a Polymarket or BetDex market tree shows.
enum class MarketNodeKind : qint32 {
    Type = 0,   ///< a browse level (category, sub-group, league); also the loading "…" row
    Event = 1,  ///< an event with a start time
    Group = 2,  ///< a section of several markets of one event
    Market = 3, ///< a market: can be opened and starred
};

/// What a browser gives a node when it builds it; nothing of it changes afterwards except
/// `detail`, the favourite mark and the actions.
struct MarketNodeInit {
    std::optional<QString> id{}; ///< the adapter's node id, used to ask for the children
    QString displayName{};
    std::optional<QString> icon{};        ///< line icon kind of a sport
    std::optional<QString> iconPath{};    ///< address of a sport picture
    std::optional<QString> imageUrl{};    ///< web address of the node's logo
    std::optional<QString> countryCode{}; ///< for a flag
    std::optional<QString> detail{};      ///< "HH:mm" of the local start
    StockMarketPtr market{};              ///< the market of a market node
    /// Told when a child load fails; without it the failure is dropped.
    std::function<void(const std::exception_ptr&)> onError{};
    /// Toggles the market in the favourites store.
    std::function<void()> toggleFavourite{};
    MarketNodeKind kind = MarketNodeKind::Type;
    bool inPlay = false;
    bool isFavourite = false;
    std::optional<StockMarketState> state{};
    Decimal volume{};              ///< traded volume of a market; 0 when the venue gives none
    std::optional<qint32> count{}; ///< events of a league, markets of a section
    std::optional<QDateTime> start{};
};

/// One row of the Polymarket and BetDex market trees: a browse level, an event, a section of
/// an event's markets, or a market. It carries everything its row shows; the rules that pick
/// pictures and texts are computed on each read. A node with a child loader asks for its
/// children once, the first time it opens. UI thread only.
class MarketNode : public TreeNode {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browsers")
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    /// Line icon kind of a sport; empty when none.
    Q_PROPERTY(QString icon READ iconText CONSTANT)
    /// Address of the sport picture; empty when none.
    Q_PROPERTY(QString iconPath READ iconPathText CONSTANT)
    /// The downloaded logo; a null image until it arrives.
    Q_PROPERTY(QImage logo READ logo NOTIFY logoChanged)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY logoChanged)
    /// Short start time of an event; empty when none.
    Q_PROPERTY(QString detail READ detailText NOTIFY detailChanged)
    /// The kind as its number (see MarketNodeKind).
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(bool inPlay READ inPlay CONSTANT)
    Q_PROPERTY(bool isFavourite READ isFavourite WRITE setIsFavourite NOTIFY isFavouriteChanged)
    /// The market's state by number; -1 when the node has none.
    Q_PROPERTY(int state READ stateValue CONSTANT)
    Q_PROPERTY(bool hasState READ hasState CONSTANT)
    Q_PROPERTY(bool isType READ isType CONSTANT)
    Q_PROPERTY(bool isGroup READ isGroup CONSTANT)
    Q_PROPERTY(bool isMarket READ isMarket CONSTANT)
    /// `detail` is shown as a plain start time.
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY hasTimeChanged)
    /// `detail` is shown as the time of a live event.
    Q_PROPERTY(bool hasLiveTime READ hasLiveTime NOTIFY hasLiveTimeChanged)
    /// Address of the country flag; empty when none.
    Q_PROPERTY(QString flagPath READ flagPathText CONSTANT)
    Q_PROPERTY(bool showArt READ showArt CONSTANT)
    Q_PROPERTY(bool showIcon READ showIcon NOTIFY showIconChanged)
    Q_PROPERTY(bool showFolder READ showFolder CONSTANT)
    Q_PROPERTY(bool showGlobe READ showGlobe NOTIFY showGlobeChanged)
    /// "Add to favourites" or "Remove from favourites".
    Q_PROPERTY(QString favouriteAction READ favouriteAction NOTIFY favouriteActionChanged)
    /// The count at the right edge; empty when none.
    Q_PROPERTY(QString countText READ countTextOrEmpty CONSTANT)
    /// "$999", "$2K", "$1.3M"; empty when none.
    Q_PROPERTY(QString volumeText READ volumeTextOrEmpty CONSTANT)
    /// The local start written in full; empty when none.
    Q_PROPERTY(QString startText READ startTextOrEmpty CONSTANT)
    /// Runs the favourite toggle when there is one; always executable.
    Q_PROPERTY(vexlane::RelayCommand* toggleFavouriteCommand READ toggleFavouriteCommand CONSTANT)

public:
    /// Fetches a node's children; the node takes over the nodes it returns.
    using ChildLoader = std::function<QCoro::Task<QList<MarketNode*>>()>;
    using ErrorHandler = std::function<void(const std::exception_ptr&)>;

    explicit MarketNode(MarketNodeInit init = {}, QObject* parent = nullptr);
    ~MarketNode() override;

    /// A new "…" node of kind Type and nothing else: it gives a closed node its expander
    /// and stands in while the children load.
    static MarketNode* placeholder();

    /// Stores `loader` and adds one placeholder child.
    void setChildLoader(ChildLoader loader);
    /// Loads the children once: nothing while a load runs or after one succeeded, or without
    /// a loader. On success the children are replaced by the answer; on failure the
    /// children stay, `onError` hears of it and the next call tries again. A node deleted
    /// during the wait changes nothing and tells no one.
    QCoro::Task<void> ensureLoadedAsync();

    const std::optional<QString>& id() const { return m_init.id; }
    const QString& displayName() const { return m_init.displayName; }
    const std::optional<QString>& icon() const { return m_init.icon; }
    const std::optional<QString>& iconPath() const { return m_init.iconPath; }
    const std::optional<QString>& imageUrl() const { return m_init.imageUrl; }
    const std::optional<QString>& countryCode() const { return m_init.countryCode; }
    const StockMarketPtr& market() const { return m_init.market; }
    MarketNodeKind kind() const { return m_init.kind; }
    bool inPlay() const { return m_init.inPlay; }
    const std::optional<StockMarketState>& state() const { return m_init.state; }
    const Decimal& volume() const { return m_init.volume; }
    const std::optional<qint32>& count() const { return m_init.count; }
    const std::optional<QDateTime>& start() const { return m_init.start; }
    /// The children, in order.
    QList<MarketNode*> items() const;
    MarketNode* itemAt(int i) const;

    void setOnError(ErrorHandler onError) { m_init.onError = std::move(onError); }
    void setToggleFavourite(std::function<void()> toggle);

    const QImage& logo() const { return m_logo; }
    bool hasLogo() const { return !m_logo.isNull(); }
    /// Stores a different picture; notifies showIcon, showGlobe and logo.
    void setLogo(const QImage& logo);
    const std::optional<QString>& detail() const { return m_init.detail; }
    /// Stores a different text; notifies hasTime, hasLiveTime and detail.
    void setDetail(const std::optional<QString>& detail);
    bool isFavourite() const { return m_init.isFavourite; }
    /// Stores a different value; notifies favouriteAction and isFavourite.
    void setIsFavourite(bool favourite);

    bool isType() const { return m_init.kind == MarketNodeKind::Type; }
    bool isGroup() const { return m_init.kind == MarketNodeKind::Group; }
    bool isMarket() const { return m_init.kind == MarketNodeKind::Market && m_init.market; }
    bool hasTime() const;
    bool hasLiveTime() const;
    std::optional<QString> flagPath() const;
    bool showArt() const;
    bool showIcon() const;
    bool showFolder() const;
    bool showGlobe() const;
    QString favouriteAction() const;
    std::optional<QString> countText() const;
    std::optional<QString> volumeText() const;
    /// The start in the system's time zone.
    std::optional<QString> startText() const;

    /// Runs the favourite toggle when there is one.
    void toggleFavourite();
    RelayCommand* toggleFavouriteCommand();

    /// "$" and the amount: whole below 1,000, thousands with "K", millions with one
    /// decimal and "M"; none for 0 and less.
    static std::optional<QString> volumeTextOf(const Decimal& volume);
    /// `start` in `zone` as "ddd d MMM yyyy, HH:mm"; none without a start.
    static std::optional<QString> startTextIn(const std::optional<QDateTime>& start,
                                              const QTimeZone& zone);
    /// The flag address of a two-letter country code; none for any other code.
    static std::optional<QString> flagPathOf(const std::optional<QString>& countryCode);

Q_SIGNALS:
    void logoChanged();
    void detailChanged();
    void isFavouriteChanged();
    void hasTimeChanged();
    void hasLiveTimeChanged();
    void showIconChanged();
    void showGlobeChanged();
    void favouriteActionChanged();

protected:
    void expanding() override;

private:
    QString iconText() const { return m_init.icon.value_or(QString()); }
    QString iconPathText() const { return m_init.iconPath.value_or(QString()); }
    QString detailText() const { return m_init.detail.value_or(QString()); }
    int kindValue() const { return int(m_init.kind); }
    int stateValue() const { return m_init.state ? int(*m_init.state) : -1; }
    bool hasState() const { return m_init.state.has_value(); }
    QString flagPathText() const { return flagPath().value_or(QString()); }
    QString countTextOrEmpty() const { return countText().value_or(QString()); }
    QString volumeTextOrEmpty() const { return volumeText().value_or(QString()); }
    QString startTextOrEmpty() const { return startText().value_or(QString()); }

    MarketNodeInit m_init;
    ChildLoader m_childLoader;
    QImage m_logo;
    RelayCommand* m_toggleFavouriteCommand = nullptr;
    bool m_loading = false; // set while the children load and after they loaded
};

} // namespace vexlane
