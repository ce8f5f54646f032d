/*
 * Keeps a market window's order options and stakes in members that are read from the settings
 * record once, at construction. The setter of a saved switch changes the member first, stops if
 * the value is the same, then writes the record, saves it and signals last, so a slot that reads
 * back finds both updated. Stake buttons and the traded setting are not held here but read from
 * the settings at each call, so a settings change only has to signal them again. Which exchange's
 * stakes apply is asked of the currentKind hook at each use.
 */
#include "app/windows/market/MarketWindowOptions.h"

#include <utility>

#include "app/format/DisplayText.h"
#include "app/settings/AppSettings.h"
#include "app/settings/ISettingManager.h"
#include "base/SetIfChanged.h"

namespace vexlane {

MarketWindowOptions::MarketWindowOptions(ISettingManager* settings, Hooks hooks, QObject* parent)
    : QObject(parent), m_settings(settings), m_hooks(std::move(hooks))
{
    if (!m_settings)
        return;
    const AppSettings& record = m_settings->settings();
    m_oneClick = record.oneClick;
    m_pinSpread = record.pinSpread;
    m_showOrderPanel = record.showOrderPanel;
    m_stakeIsLiability = record.stakeAsLiability;
    m_showPresets = record.showStakePresets;
    m_settingsHook = connect(m_settings, &ISettingManager::changed, this,
                             &MarketWindowOptions::onSettingsChanged);
}

MarketWindowOptions::~MarketWindowOptions()
{
    close();
}

void MarketWindowOptions::close()
{
    // May run twice, from an explicit close and again from the destructor; disconnecting a
    // connection that is gone or was never made just returns false.
    disconnect(m_settingsHook);
}

void MarketWindowOptions::setKeepInPlay(bool value)
{
    if (setIfChanged(m_keepInPlay, value))
        Q_EMIT keepInPlayChanged();
}

void MarketWindowOptions::setCancelUnmatched(bool value)
{
    if (setIfChanged(m_cancelUnmatched, value))
        Q_EMIT cancelUnmatchedChanged();
}

void MarketWindowOptions::save(const std::function<void(AppSettings&)>& write)
{
    if (!m_settings)
        return;
    write(m_settings->settings());
    m_settings->save();
}

void MarketWindowOptions::setOneClick(bool value)
{
    if (!setIfChanged(m_oneClick, value))
        return;
    save([value](AppSettings& s) { s.oneClick = value; });
    Q_EMIT oneClickChanged();
}

void MarketWindowOptions::setStakeIsLiability(bool value)
{
    if (!setIfChanged(m_stakeIsLiability, value))
        return;
    save([value](AppSettings& s) { s.stakeAsLiability = value; });
    Q_EMIT stakeIsLiabilityChanged();
}

void MarketWindowOptions::setShowPresets(bool value)
{
    if (!setIfChanged(m_showPresets, value))
        return;
    save([value](AppSettings& s) { s.showStakePresets = value; });
    Q_EMIT showPresetsChanged();
}

void MarketWindowOptions::setPinSpread(bool value)
{
    if (!setIfChanged(m_pinSpread, value))
        return;
    save([value](AppSettings& s) { s.pinSpread = value; });
    // Runs after the save, so the hook finds the new pin both here and in the settings record.
    if (m_hooks.pinToggled)
        m_hooks.pinToggled();
    Q_EMIT pinSpreadChanged();
}

void MarketWindowOptions::setShowOrderPanel(bool value)
{
    if (!setIfChanged(m_showOrderPanel, value))
        return;
    save([value](AppSettings& s) { s.showOrderPanel = value; });
    Q_EMIT showOrderPanelChanged();
}

bool MarketWindowOptions::showTraded() const
{
    // An absent source counts as true: with neither settings nor a tradesVolume hook the column
    // shows.
    const bool setting = !m_settings || m_settings->settings().showTraded;
    return setting && (!m_hooks.tradesVolume || m_hooks.tradesVolume());
}

void MarketWindowOptions::venueChanged()
{
    Q_EMIT showTradedChanged();
}

StockStakeSettings* MarketWindowOptions::stakes() const
{
    if (!m_settings || !m_hooks.currentKind)
        return nullptr;
    const std::optional<StockType> kind = m_hooks.currentKind();
    if (!kind)
        return nullptr;
    // Points into the settings record itself: a write through it changes the record at once but
    // still needs a save, as in setLastStake.
    return &m_settings->settings().stakesFor(*kind);
}

void MarketWindowOptions::setLastStake(const Decimal& stake)
{
    if (stake.sign() <= 0 || stake == m_lastStake)
        return;
    // Set before the save, so that if the save raises changed, onSettingsChanged finds the same
    // stake and does not signal it again. Without a stake entry the value lives in this window
    // alone.
    m_lastStake = stake;
    Q_EMIT lastStakeChanged();
    if (StockStakeSettings* entry = stakes()) {
        entry->defaultStake = stake;
        m_settings->save();
    }
}

Decimal MarketWindowOptions::defaultStake() const
{
    if (m_lastStake.sign() > 0)
        return m_lastStake;
    if (const StockStakeSettings* entry = stakes())
        return entry->defaultStake;
    return {};
}

QList<Decimal> MarketWindowOptions::stakePresets() const
{
    if (const StockStakeSettings* entry = stakes())
        return entry->stakePresets;
    return {};
}

QStringList MarketWindowOptions::stakePresetTexts() const
{
    QStringList out;
    for (const Decimal& preset : stakePresets())
        out.append(sizeText(preset));
    return out;
}

void MarketWindowOptions::onSettingsChanged()
{
    if (const StockStakeSettings* entry = stakes()) {
        // A default of 0 does not displace the stake in use: with 5 kept, an incoming 8 is taken,
        // while an incoming 0 leaves 5.
        if (entry->defaultStake.sign() > 0 && entry->defaultStake != m_lastStake) {
            m_lastStake = entry->defaultStake;
            Q_EMIT lastStakeChanged();
        }
    }
    Q_EMIT showTradedChanged();
    Q_EMIT stakePresetsChanged();
    if (m_hooks.settingsSaved)
        m_hooks.settingsSaved();
}

} // namespace vexlane
