#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "api/StockType.h"
#include "app/settings/AppEnums.h"
#include "app/settings/SoundSettings.h"
#include "app/settings/StockStakeSettings.h"
#include "base/OrderedMap.h"

namespace vexlane {

/// The user's settings: one record, owned by the settings manager, read and changed in place
/// by every part of the program, which then asks the manager to save. The members are
/// declared in the order of the keys of settings.json; a text, exchange kind or date that
/// is not set is none.
struct AppSettings {
    AppTheme theme = AppTheme::Dark;
    AppLanguage language = AppLanguage::English;

    // Polymarket market browser.
    std::optional<QString> marketCategory;
    qint32 marketPages = 3; ///< result pages to load; the browser clamps it to 1..5
    std::optional<QString> marketSub;
    qint32 marketSort = 0;  ///< sort order number; an undefined one is ignored by the browser
    qint32 marketScope = 1; ///< 0 all, 1 matches, 2 futures
    qint32 marketDates = 0; ///< date filter number
    bool marketSearch = false;

    // BetDex market browser.
    std::optional<QString> betDexSport;
    std::optional<QString> betDexLeague;
    qint32 betDexDates = 0;
    bool betDexSearch = false;

    // Betfair login card and market browser.
    qint32 betfairJurisdiction = 0;
    std::optional<QString> betfairSport;
    qint32 betfairInPlay = 0;     ///< read clamped to 0..2
    qint32 betfairTurnInPlay = 0; ///< read clamped to 0..2
    qint32 betfairPeriod = 0;     ///< read clamped to 0..6
    qint32 betfairVolume = 0;     ///< 0, 1000, 10000 or 100000; anything else reads as 0
    bool betfairSearch = false;

    /// Exchange tab last picked on the connection window.
    std::optional<StockType> lastStock;
    qint32 gridDepth = 5;    ///< price levels of the depth grid, kept within 5..20 there
    qint32 tradeDepth = 500; ///< trades asked for when the trade history is read
    double ordersHeight = 216;
    /// Stake settings per exchange kind; reach an entry through stakesFor().
    OrderedMap<StockType, StockStakeSettings> stakes;
    double ladderWidth = 460; ///< width of one outcome column of the ladder window
    double ladderHeight = 640;
    qint32 weightDepth = 3; ///< levels per side for the weight of money; 0 the whole book
    bool showTraded = true;
    bool oneClick = false;
    bool stakeAsLiability = true;
    bool showStakePresets = true;
    bool pinSpread = true;
    bool showOrderPanel = true;
    bool stayTopMain = false;
    bool stayTopTrade = false;
    bool writeLog = false;
    bool hideWallet = false;
    bool hideBalance = false;
    /// Installation id: 8 lower-case hexadecimal digits, made on first use.
    std::optional<QString> installId;
    bool telemetry = true;
    bool telemetryMine = false;
    /// Crash key to the UTC date ("yyyy-MM-dd") it was last reported on.
    OrderedMap<QString, QString> reportedCrashes;
    SoundSettings sounds;
    /// Favourite markets keyed by the exchange kind's member name.
    OrderedMap<QString, QStringList> favourites;
    /// Revision of the terms of use the user accepted, and when (UTC).
    std::optional<QString> acceptedTerms;
    std::optional<QDateTime> acceptedTermsAt;

    /// The stored stake settings of `kind`; when there are none, the kind's defaults
    /// (StockStakeSettings::defaultsFor) are stored first. Change the result in place, then
    /// save. The reference stays valid until another kind is added or `stakes` is replaced.
    StockStakeSettings& stakesFor(StockType kind);
};

} // namespace vexlane
