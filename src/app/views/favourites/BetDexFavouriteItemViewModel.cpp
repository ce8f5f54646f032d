/*
 * Gives a favourite item its sport art, resolving code and name into a picture and an icon.
 */
#include "app/views/favourites/BetDexFavouriteItemViewModel.h"

#include "app/views/markets/BetDexSportIcon.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// The icon name is a starting value that holds until setSport() resolves another.
BetDexFavouriteItemViewModel::BetDexFavouriteItemViewModel(QString marketId, QTimeZone zone,
                                                           QObject* parent)
    : FavouriteItemViewModel(std::move(marketId), std::move(zone), parent),
      m_sportIcon(u"CircleDot"_s)
{
}

BetDexFavouriteItemViewModel::~BetDexFavouriteItemViewModel() = default;

void BetDexFavouriteItemViewModel::setSport(const QString& code, const std::optional<QString>& name)
{
    const BetDexSportIcon::Art art = BetDexSportIcon::resolve(code, name);
    // Picture and icon are compared separately, so a sport change that keeps the icon signals just
    // the picture.
    if (setIfChanged(m_sportPicture, art.picture))
        Q_EMIT sportPictureChanged();
    if (setIfChanged(m_sportIcon, art.icon))
        Q_EMIT sportIconChanged();
}

} // namespace vexlane
