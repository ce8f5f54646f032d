#pragma once

#include <optional>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "app/views/markets/TreeNode.h"

namespace vexlane {

/// Which row file draws a row of the Orders tab; a derived row of an exchange brings its own.
enum class OrdersRowKind : qint32 {
    Position = 0,     ///< a plain position
    OpenOrder = 1,    ///< a plain open order
    HistoryGroup = 2, ///< a market of the trade history
    HistoryTrade = 3, ///< one fill under a market of the trade history
    // The exchanges' rows keep numbers of their own, clear of the plain kinds.
    BetfairPosition = 10,      ///< a Betfair market position, its runner lines below it
    BetfairExposure = 11,      ///< one runner line of a Betfair position
    BetfairHistoryGroup = 12,  ///< a history market made only of Betfair bets
    BetDexPosition = 20,       ///< a BetDex market position with its outcome lines inside
    BetDexOpenOrder = 21,      ///< a BetDex order under its market's node
    BetDexOpenOrderGroup = 22, ///< the node of one market's BetDex orders
    BetDexHistoryGroup = 23,   ///< a history market made only of BetDex trades
};

/// What every row of the Orders tab shows of its market: the market id it opens, its title
/// and subtitle, its icon and a stamp (date, and time unless it is exactly local midnight,
/// in the zone given). Texts from the exchange are shown as plain text. UI thread only.
class OrdersRow : public TreeNode {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Orders tab's sections")
    /// The row file that draws the row, as the number of an OrdersRowKind.
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    /// The market the row opens; empty when the row has none.
    Q_PROPERTY(QString marketId READ marketId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    /// Address of the market's icon; empty while unknown.
    Q_PROPERTY(QString iconUrl READ iconUrl NOTIFY iconUrlChanged)
    /// The icon; a null image until it is loaded.
    Q_PROPERTY(QImage icon READ icon NOTIFY iconChanged)
    /// The stamp's local date, "d MMM"; empty without a stamp.
    Q_PROPERTY(QString dateText READ dateText NOTIFY atChanged)
    /// The stamp's local time, "HH:mm"; empty without a stamp.
    Q_PROPERTY(QString timeText READ timeText NOTIFY atChanged)
    /// There is a stamp and its local time of day is not exactly midnight.
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY atChanged)

public:
    OrdersRow(OrdersRowKind kind, QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~OrdersRow() override;

    OrdersRowKind kind() const { return m_kind; }
    /// The zone the stamp is shown in.
    const QTimeZone& zone() const { return m_zone; }
    const QString& marketId() const { return m_marketId; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    const QString& iconUrl() const { return m_iconUrl; }
    void setIconUrl(const QString& iconUrl);
    const QImage& icon() const { return m_icon; }
    /// Stores a picture that is not the one held (compared by identity).
    void setIcon(const QImage& icon);

    const std::optional<QDateTime>& at() const { return m_at; }
    void setAt(const std::optional<QDateTime>& at);
    QString dateText() const;
    QString timeText() const;
    bool hasTime() const;

Q_SIGNALS:
    void titleChanged();
    void subtitleChanged();
    void iconUrlChanged();
    void iconChanged();
    /// The stamp changed, and with it the date, the time and whether the time shows.
    void atChanged();

private:
    int kindValue() const { return int(m_kind); }

    OrdersRowKind m_kind;
    QString m_marketId;
    QTimeZone m_zone;
    QString m_title;
    QString m_subtitle;
    QString m_iconUrl;
    QImage m_icon;
    std::optional<QDateTime> m_at;
};

} // namespace vexlane
