#pragma once

#include <optional>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/HistoryNodeViewModel.h"
#include "app/views/orders/SportArt.h"

namespace vexlane {

/// A market of the trade history made only of Betfair bets: the sport's tile beside the
/// group's lines, and once every bet is settled the settled result net of the market's
/// commission as its value (hidden until then). UI thread only.
class BetfairHistoryGroupViewModel final : public HistoryNodeViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetfairHistoryRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPicture NOTIFY sportPictureChanged)
    /// The sport has a picture (else the icon shows).
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind; "CircleDot" when none is known.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)
    /// Every bet of the group has a settled profit: the value shows.
    Q_PROPERTY(bool isSettled READ isSettled WRITE setIsSettled NOTIFY isSettledChanged)

public:
    BetfairHistoryGroupViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~BetfairHistoryGroupViewModel() override;

    /// Takes the picture, then the icon, of the event type `id` named `name`.
    void setSport(const std::optional<QString>& id, const std::optional<QString>& name);

    QString sportPicture() const { return m_sport.pictureText(); }
    bool hasSportPicture() const { return m_sport.hasPicture(); }
    const QString& sportIcon() const { return m_sport.icon; }
    bool isSettled() const { return m_isSettled; }
    void setIsSettled(bool isSettled);
    /// Only a settled group shows its value.
    bool showsValue() const override { return m_isSettled; }

Q_SIGNALS:
    void sportPictureChanged();
    void sportIconChanged();
    void isSettledChanged();

private:
    SportArt m_sport;
    bool m_isSettled = false;
};

} // namespace vexlane
