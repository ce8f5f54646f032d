#pragma once

#include <optional>

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "stock/StockEnums.h"
#include "stock/StockMarket.h"

namespace vexlane {

/// One favourite market of the Favourites tab: made with its market id as title, then
/// filled from the exchange once the market has been read. Texts from the exchange are
/// shown as plain text. UI thread only.
class FavouriteItemViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by FavouritesViewModel")
    /// The favourite's market id.
    Q_PROPERTY(QString marketId READ marketId CONSTANT)
    /// The market id until the market is read; then its event name, or its short name when
    /// the event has none.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// The market's name; empty until the market is read.
    Q_PROPERTY(QString marketName READ marketName NOTIFY marketNameChanged)
    /// The market name is shown: it is not empty and differs from the title.
    Q_PROPERTY(bool showMarket READ showMarket NOTIFY showMarketChanged)
    /// The start's local date, "d MMM"; empty without a start.
    Q_PROPERTY(QString dateText READ dateText NOTIFY atChanged)
    /// The start's local time, "HH:mm"; empty without a start.
    Q_PROPERTY(QString timeText READ timeText NOTIFY atChanged)
    /// There is a start and its local time of day is not exactly midnight.
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY atChanged)
    /// The market's state by number (closed 0, open 1, suspended 2); -1 while unknown.
    Q_PROPERTY(int state READ stateNumber NOTIFY stateChanged)
    /// The state is known.
    Q_PROPERTY(bool hasState READ hasState NOTIFY stateChanged)
    /// The market's icon; a null image until it has been fetched.
    Q_PROPERTY(QImage icon READ icon NOTIFY iconChanged)

public:
    /// A row titled with `marketId`; dates and times are shown in `zone`.
    FavouriteItemViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~FavouriteItemViewModel() override;

    const QString& marketId() const { return m_marketId; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& marketName() const { return m_marketName; }
    void setMarketName(const QString& marketName);
    bool showMarket() const;

    const std::optional<QDateTime>& at() const { return m_at; }
    void setAt(const std::optional<QDateTime>& at);
    QString dateText() const;
    QString timeText() const;
    bool hasTime() const;

    const std::optional<StockMarketState>& state() const { return m_state; }
    void setState(std::optional<StockMarketState> state);
    int stateNumber() const { return m_state ? int(*m_state) : -1; }
    bool hasState() const { return m_state.has_value(); }

    const QImage& icon() const { return m_icon; }
    void setIcon(const QImage& icon);

    /// The market read from the exchange; null until then.
    const StockMarketPtr& market() const { return m_market; }
    void setMarket(StockMarketPtr market) { m_market = std::move(market); }

Q_SIGNALS:
    void titleChanged();
    void marketNameChanged();
    void showMarketChanged();
    void atChanged();
    void stateChanged();
    void iconChanged();

private:
    QString m_marketId;
    QTimeZone m_zone;
    QString m_title;
    QString m_marketName;
    std::optional<QDateTime> m_at;
    std::optional<StockMarketState> m_state;
    QImage m_icon;
    StockMarketPtr m_market;
};

} // namespace vexlane
