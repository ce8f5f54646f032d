#pragma once

#include <optional>

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/HistoryNodeViewModel.h"
#include "app/views/orders/SportArt.h"
#include "app/views/orders/betdex/BetDexExposureRow.h"

namespace vexlane {

/// A market of the trade history made only of BetDex trades: the sport's tile beside the
/// group's lines; once every trade is settled the sum of their settled results as its
/// value, until then one line per traded outcome with the result if that outcome wins.
/// UI thread only.
class BetDexHistoryGroupViewModel final : public HistoryNodeViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexHistoryRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPicture NOTIFY sportPictureChanged)
    /// The sport has a picture (else the icon shows).
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind; "CircleDot" when none is known.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)
    /// Every trade of the group carries a settled result: the value shows (and counts in the
    /// section's total).
    Q_PROPERTY(bool isSettled READ isSettled WRITE setIsSettled NOTIFY isSettledChanged)
    /// Not settled: the outcome lines show.
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isSettledChanged)
    /// The outcome lines (roles "title", "amountText", "isUp"), in the order the outcomes
    /// were first traded.
    Q_PROPERTY(QAbstractItemModel* exposures READ exposureModel CONSTANT)

public:
    BetDexHistoryGroupViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~BetDexHistoryGroupViewModel() override;

    /// Takes the picture, then the icon, of the sport with `id` and `name`.
    void setSport(const std::optional<QString>& id, const std::optional<QString>& name);
    /// Replaces the outcome lines with `lines`.
    void setExposures(QList<BetDexExposureRow> lines);

    const BetDexExposureList& exposures() const { return *m_exposures; }
    QAbstractItemModel* exposureModel() const { return m_exposures; }
    QString sportPicture() const { return m_sport.pictureText(); }
    bool hasSportPicture() const { return m_sport.hasPicture(); }
    const QString& sportIcon() const { return m_sport.icon; }
    bool isSettled() const { return m_isSettled; }
    void setIsSettled(bool isSettled);
    bool isOpen() const { return !m_isSettled; }
    /// Only a settled group shows its value: until then the outcome lines tell what each
    /// result would bring.
    bool showsValue() const override { return m_isSettled; }

Q_SIGNALS:
    void sportPictureChanged();
    void sportIconChanged();
    /// The group settled or opened again, and with it isOpen.
    void isSettledChanged();

private:
    SportArt m_sport;
    BetDexExposureList* m_exposures = nullptr;
    bool m_isSettled = false;
};

} // namespace vexlane
