#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "base/Decimal.h"
#include "betfair/stock/BetfairBrowseRecords.h"
#include "app/views/markets/TreeNode.h"

namespace vexlane {

/// What a node of the Betfair market tree shows.
enum class BetfairNodeKind : qint32 {
    Sport = 0,       ///< a sport; also the browser's root
    Country = 1,     ///< the races of one country of a racing sport
    Race = 2,        ///< the markets that start at one moment
    Event = 3,       ///< an event of any other sport
    Market = 4,      ///< a market: can be opened
    Placeholder = 5, ///< the loading row under a node not yet loaded
};

/// One node of the Betfair market tree. The browser builds it and fills the plain fields
/// below; the row binds to the properties. Notifying properties signal only when their value
/// changes. UI thread only.
class BetfairNode : public TreeNode {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Betfair browser")
    /// The kind as its number (see BetfairNodeKind).
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(QString name READ nameText CONSTANT)
    /// Start-time text of an event or race; empty when none.
    Q_PROPERTY(QString detail READ detailText CONSTANT)
    /// Address of a sport picture; empty when none.
    Q_PROPERTY(QString artPath READ artPathText CONSTANT)
    /// Line icon kind of a sport; empty when none.
    Q_PROPERTY(QString icon READ iconText CONSTANT)
    /// Address of a country flag; empty when none.
    Q_PROPERTY(QString flagPath READ flagPathText CONSTANT)
    Q_PROPERTY(bool isLive READ isLive WRITE setIsLive NOTIFY isLiveChanged)
    Q_PROPERTY(bool clockStopped READ clockStopped WRITE setClockStopped NOTIFY clockStoppedChanged)
    /// Matched amount as shown; empty when none.
    Q_PROPERTY(QString volumeText READ volumeTextOrEmpty NOTIFY volumeTextChanged)
    /// Live clock of an in-play event; empty when none.
    Q_PROPERTY(QString clock READ clockOrEmpty NOTIFY clockChanged)
    /// Live score; empty when none.
    Q_PROPERTY(QString scoreText READ scoreTextOrEmpty NOTIFY scoreTextChanged)
    Q_PROPERTY(bool showArt READ showArt CONSTANT)
    Q_PROPERTY(bool showIcon READ showIcon CONSTANT)
    Q_PROPERTY(bool showDot READ showDot CONSTANT)
    Q_PROPERTY(bool hasClock READ hasClock NOTIFY hasClockChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY hasDetailChanged)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY hasScoreChanged)
    Q_PROPERTY(bool isLoading READ isLoading CONSTANT)

public:
    explicit BetfairNode(QObject* parent = nullptr);
    ~BetfairNode() override;

    // Plain fields: set by the browser when it builds the node (volume and loaded later).
    BetfairNodeKind kind = BetfairNodeKind::Sport;
    QString name;
    /// Event type id, country code, event id or market id.
    std::optional<QString> id;
    /// Event type id of the sport of a sport, country or event node.
    std::optional<QString> sportId;
    std::optional<QString> detail;
    std::optional<QString> artPath;
    std::optional<QString> icon;
    std::optional<QString> flagPath;
    std::optional<BetfairMarket> market;
    /// The events of a country node.
    QList<BetfairEvent> events;
    std::optional<QDateTime> startAt;
    Decimal volume;
    /// Runs on every expansion (not on a collapse), before the notification.
    std::function<void(BetfairNode*)> opened;
    /// The children have been asked for, or the node needs none.
    bool loaded = false;

    /// The children, in order.
    QList<BetfairNode*> nodes() const;
    BetfairNode* nodeAt(int i) const;

    /// Replaces every child by one Placeholder node named `text`.
    void expect(const QString& text);

    bool isLive() const { return m_isLive; }
    void setIsLive(bool live);
    bool clockStopped() const { return m_clockStopped; }
    void setClockStopped(bool stopped);
    const std::optional<QString>& volumeText() const { return m_volumeText; }
    void setVolumeText(const std::optional<QString>& text);
    const std::optional<QString>& clock() const { return m_clock; }
    /// Notifies hasClock and hasDetail as well.
    void setClock(const std::optional<QString>& clock);
    const std::optional<QString>& scoreText() const { return m_scoreText; }
    /// Notifies hasScore as well.
    void setScoreText(const std::optional<QString>& text);

    bool showArt() const { return artPath.has_value(); }
    bool showIcon() const { return icon && !artPath && !flagPath; }
    bool showDot() const { return kind == BetfairNodeKind::Market; }
    bool hasClock() const { return m_clock.has_value(); }
    bool hasDetail() const { return detail && !m_clock; }
    bool hasScore() const { return m_scoreText.has_value(); }
    bool isLoading() const { return kind == BetfairNodeKind::Placeholder; }

Q_SIGNALS:
    void isLiveChanged();
    void clockStoppedChanged();
    void volumeTextChanged();
    void clockChanged();
    void scoreTextChanged();
    void hasClockChanged();
    void hasDetailChanged();
    void hasScoreChanged();

protected:
    void expanding() override;

private:
    int kindValue() const { return int(kind); }
    const QString& nameText() const { return name; }
    QString detailText() const { return detail.value_or(QString()); }
    QString artPathText() const { return artPath.value_or(QString()); }
    QString iconText() const { return icon.value_or(QString()); }
    QString flagPathText() const { return flagPath.value_or(QString()); }
    QString volumeTextOrEmpty() const { return m_volumeText.value_or(QString()); }
    QString clockOrEmpty() const { return m_clock.value_or(QString()); }
    QString scoreTextOrEmpty() const { return m_scoreText.value_or(QString()); }

    bool m_isLive = false;
    bool m_clockStopped = false;
    std::optional<QString> m_volumeText;
    std::optional<QString> m_clock;
    std::optional<QString> m_scoreText;
};

} // namespace vexlane
