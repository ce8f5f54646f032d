#pragma once

#include <optional>

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/PositionRowViewModel.h"
#include "app/views/orders/SportArt.h"
#include "app/views/orders/betdex/BetDexExposureRow.h"

namespace vexlane {

namespace betdex {
struct BetDexExposure;
}

/// A BetDex position (one whole market): the sport's tile, the date, event and market of
/// the plain row, and inside the row one line per outcome with the profit or loss if it
/// wins. Kept by the positions list from build to build. UI thread only.
class BetDexPositionRowViewModel final : public PositionRowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexPositionRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPicture NOTIFY sportPictureChanged)
    /// The sport has a picture (else the icon shows).
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind; "CircleDot" when none is known.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)
    /// The outcome lines (roles "title", "amountText", "isUp"), in the exchange's order.
    Q_PROPERTY(QAbstractItemModel* exposures READ exposureModel CONSTANT)

public:
    BetDexPositionRowViewModel(QString marketId, QString runnerId, QTimeZone zone,
                               QObject* parent = nullptr);
    ~BetDexPositionRowViewModel() override;

    const BetDexExposureList& exposures() const { return *m_exposures; }
    QAbstractItemModel* exposureModel() const { return m_exposures; }
    /// Replaces the lines when a title, an amount (by value: 1.5 equals 1.50) or their
    /// order differs from the lines held; else the list is left untouched.
    void setExposures(const QList<betdex::BetDexExposure>& exposures);
    /// Takes the picture, then the icon, of the sport with `id` and `name`.
    void setSport(const std::optional<QString>& id, const std::optional<QString>& name);

    QString sportPicture() const { return m_sport.pictureText(); }
    bool hasSportPicture() const { return m_sport.hasPicture(); }
    const QString& sportIcon() const { return m_sport.icon; }

Q_SIGNALS:
    void sportPictureChanged();
    void sportIconChanged();

private:
    SportArt m_sport;
    BetDexExposureList* m_exposures = nullptr;
};

} // namespace vexlane
