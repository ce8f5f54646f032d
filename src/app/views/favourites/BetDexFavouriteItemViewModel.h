#pragma once

#include <optional>

#include <QString>

#include "app/views/favourites/FavouriteItemViewModel.h"

namespace vexlane {

/// A favourite of a BetDex session: a sport picture, or the sport's line icon, stands in
/// the place of the market icon. Until the market is read it shows "CircleDot".
class BetDexFavouriteItemViewModel final : public FavouriteItemViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexFavouriteRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPictureText NOTIFY sportPictureChanged)
    /// The sport has a picture.
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind, shown while there is no picture.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)

public:
    BetDexFavouriteItemViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~BetDexFavouriteItemViewModel() override;

    const std::optional<QString>& sportPicture() const { return m_sportPicture; }
    QString sportPictureText() const { return m_sportPicture.value_or(QString()); }
    bool hasSportPicture() const { return m_sportPicture.has_value(); }
    const QString& sportIcon() const { return m_sportIcon; }

    /// Takes the picture and the icon of the market's sport (`code` and `name` as the market
    /// reports them).
    void setSport(const QString& code, const std::optional<QString>& name);

Q_SIGNALS:
    void sportPictureChanged();
    void sportIconChanged();

private:
    std::optional<QString> m_sportPicture;
    QString m_sportIcon;
};

} // namespace vexlane
