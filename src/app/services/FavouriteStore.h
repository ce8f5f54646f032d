#pragma once

#include "app/services/IFavouriteStore.h"

namespace vexlane {

class ISettingManager;
class StockSession;

/// The favourites, kept under the `favourites` setting by exchange kind ("none" without a
/// session kind). Each change saves the settings, then emits changed().
class FavouriteStore final : public IFavouriteStore {
    Q_OBJECT

public:
    /// `settings` and `session` must outlive the store.
    FavouriteStore(ISettingManager& settings, StockSession& session, QObject* parent = nullptr);
    ~FavouriteStore() override;

    const QStringList& bucket() override;
    bool contains(const QString& marketId) override;
    void add(const QString& marketId) override;
    void remove(const QString& marketId) override;
    bool toggle(const QString& marketId) override;

private:
    QStringList& list();
    void commit();

    ISettingManager& m_settings;
    StockSession& m_session;
};

} // namespace vexlane
