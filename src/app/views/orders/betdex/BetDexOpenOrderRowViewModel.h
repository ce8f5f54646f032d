#pragma once

#include <optional>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/OpenOrderRowViewModel.h"
#include "app/views/orders/SportArt.h"

namespace vexlane {

/// A resting BetDex order, shown under its market's node: the side marker and word, the
/// outcome, the price, the size and the cancel button; its market's sport, date, event and
/// title stand in the node's header. Made anew on every build of the list. UI thread only.
class BetDexOpenOrderRowViewModel final : public OpenOrderRowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexOpenOrderRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPicture NOTIFY sportPictureChanged)
    /// The sport has a picture (else the icon shows).
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind; "CircleDot" when none is known.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)

public:
    /// A row of `order` filled as a plain row is, with the "CircleDot" icon.
    BetDexOpenOrderRowViewModel(const StockOrder& order, QTimeZone zone, QObject* parent = nullptr);
    ~BetDexOpenOrderRowViewModel() override;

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
};

} // namespace vexlane
