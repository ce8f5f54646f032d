/*
 * Reads and edits the list of favourite market ids for the session's current exchange kind,
 * directly inside the settings object. Every operation looks the list up again through list(), so
 * a change of session kind takes effect on the next call. Edits that alter the list end in
 * commit().
 */
#include "app/services/FavouriteStore.h"

#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"

namespace vexlane {

FavouriteStore::FavouriteStore(ISettingManager& settings, StockSession& session, QObject* parent)
    : IFavouriteStore(parent), m_settings(settings), m_session(session)
{
}

FavouriteStore::~FavouriteStore() = default;

QStringList& FavouriteStore::list()
{
    const auto kind = m_session.currentType();
    const QString key = kind ? enumNames(*kind).toString(*kind) : QStringLiteral("none");
    // A kind without favourites gets an empty entry here, even on a mere lookup.
    return m_settings.settings().favourites[key];
}

const QStringList& FavouriteStore::bucket()
{
    return list();
}

bool FavouriteStore::contains(const QString& marketId)
{
    return list().contains(marketId);
}

void FavouriteStore::add(const QString& marketId)
{
    if (marketId.trimmed().isEmpty())
        return;
    QStringList& ids = list();
    if (ids.contains(marketId))
        return;
    // The check above keeps each id in the list once.
    ids.append(marketId);
    commit();
}

void FavouriteStore::remove(const QString& marketId)
{
    // Removing an unknown id neither saves nor signals.
    if (list().removeAll(marketId) > 0)
        commit();
}

bool FavouriteStore::toggle(const QString& marketId)
{
    if (contains(marketId)) {
        remove(marketId);
        return false;
    }
    add(marketId);
    return true;
}

void FavouriteStore::commit()
{
    m_settings.save();
    Q_EMIT changed();
}

} // namespace vexlane
