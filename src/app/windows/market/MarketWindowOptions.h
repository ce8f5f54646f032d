#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include "api/StockType.h"
#include "base/Decimal.h"

namespace vexlane {

class ISettingManager;
struct AppSettings;
struct StockStakeSettings;

/// The order options and stakes of one market window, kept in one place: the choices kept
/// with the settings (one-click, stake as liability, stake buttons shown, spread pinned,
/// orders panel shown, the exchange's default stake and stake buttons), each written
/// through to the settings when it changes, and the window's own choices for new orders
/// (keep in play, cancel unmatched), kept only while the window lives. Every view of the
/// window (its ladder columns included) reads and writes them here and follows the change
/// signals. A settings save made anywhere is followed. UI thread only.
class MarketWindowOptions : public QObject {
    Q_OBJECT

public:
    /// What the store asks of its window; every hook may be left empty.
    struct Hooks {
        /// The session's exchange kind; none while no session is active (no stake settings).
        std::function<std::optional<StockType>()> currentKind;
        /// The window's venue reports traded volume; unset: as if it did.
        std::function<bool()> tradesVolume;
        /// The spread pin was switched; runs before pinSpreadChanged.
        std::function<void()> pinToggled;
        /// The settings were saved, here or elsewhere, and the store has followed them.
        std::function<void()> settingsSaved;
    };

    /// The options of a window over `settings` (must outlive the store); without settings
    /// the options start as the settings' defaults and nothing is saved.
    MarketWindowOptions(ISettingManager* settings, Hooks hooks, QObject* parent = nullptr);
    ~MarketWindowOptions() override;

    /// Stops following the settings (the window closes).
    void close();

    /// Keep new orders in play (for this window only; not saved).
    bool keepInPlay() const { return m_keepInPlay; }
    void setKeepInPlay(bool value);
    /// Cancel what new orders leave unmatched (for this window only; not saved).
    bool cancelUnmatched() const { return m_cancelUnmatched; }
    void setCancelUnmatched(bool value);
    bool oneClick() const { return m_oneClick; }
    void setOneClick(bool value);
    bool stakeIsLiability() const { return m_stakeIsLiability; }
    void setStakeIsLiability(bool value);
    bool showPresets() const { return m_showPresets; }
    void setShowPresets(bool value);
    bool pinSpread() const { return m_pinSpread; }
    void setPinSpread(bool value);
    bool showOrderPanel() const { return m_showOrderPanel; }
    void setShowOrderPanel(bool value);
    /// The traded column shows: the setting (on without settings) and the venue reports it.
    bool showTraded() const;
    /// The window's venue changed: showTraded may read otherwise.
    void venueChanged();

    const Decimal& lastStake() const { return m_lastStake; }
    /// Keeps a stake the user typed (above 0) and saves it as the exchange's default stake;
    /// 0, a negative stake or the same stake again change nothing.
    void setLastStake(const Decimal& stake);
    /// The stake settings of the session's exchange; null without settings or session kind.
    StockStakeSettings* stakes() const;
    /// The last stake typed, else the exchange's default stake, else 0.
    Decimal defaultStake() const;
    /// The exchange's stake buttons; empty without stake settings.
    QList<Decimal> stakePresets() const;
    /// The stake buttons as they show ("0.##").
    QStringList stakePresetTexts() const;

Q_SIGNALS:
    void keepInPlayChanged();
    void cancelUnmatchedChanged();
    void oneClickChanged();
    void stakeIsLiabilityChanged();
    void showPresetsChanged();
    void pinSpreadChanged();
    void showOrderPanelChanged();
    void showTradedChanged();
    void lastStakeChanged();
    void stakePresetsChanged();

private:
    /// Writes one kept option through `write` and saves the settings.
    void save(const std::function<void(AppSettings&)>& write);
    void onSettingsChanged();

    ISettingManager* m_settings;
    Hooks m_hooks;
    QMetaObject::Connection m_settingsHook;
    bool m_keepInPlay = false;
    bool m_cancelUnmatched = false;
    bool m_oneClick = false;
    bool m_stakeIsLiability = true;
    bool m_showPresets = true;
    bool m_pinSpread = true;
    bool m_showOrderPanel = true;
    Decimal m_lastStake;
};

} // namespace vexlane
