#pragma once

#include <QByteArray>

#include "AppDataFolder.h"

namespace vexlane::test {

/// settings.json of a record with every default, written out by hand key by key.
inline QByteArray defaultSettingsFile()
{
    return crlfLines({
        R"({)",
        R"(  "Theme": "Dark",)",
        R"(  "Language": "English",)",
        R"(  "MarketCategory": null,)",
        R"(  "MarketPages": 3,)",
        R"(  "MarketSub": null,)",
        R"(  "MarketSort": 0,)",
        R"(  "MarketScope": 1,)",
        R"(  "MarketDates": 0,)",
        R"(  "MarketSearch": false,)",
        R"(  "BetDexSport": null,)",
        R"(  "BetDexLeague": null,)",
        R"(  "BetDexDates": 0,)",
        R"(  "BetDexSearch": false,)",
        R"(  "BetfairJurisdiction": 0,)",
        R"(  "BetfairSport": null,)",
        R"(  "BetfairInPlay": 0,)",
        R"(  "BetfairTurnInPlay": 0,)",
        R"(  "BetfairPeriod": 0,)",
        R"(  "BetfairVolume": 0,)",
        R"(  "BetfairSearch": false,)",
        R"(  "LastStock": null,)",
        R"(  "GridDepth": 5,)",
        R"(  "TradeDepth": 500,)",
        R"(  "OrdersHeight": 216,)",
        R"(  "Stakes": {},)",
        R"(  "LadderWidth": 460,)",
        R"(  "LadderHeight": 640,)",
        R"(  "WeightDepth": 3,)",
        R"(  "ShowTraded": true,)",
        R"(  "OneClick": false,)",
        R"(  "StakeAsLiability": true,)",
        R"(  "ShowStakePresets": true,)",
        R"(  "PinSpread": true,)",
        R"(  "ShowOrderPanel": true,)",
        R"(  "StayTopMain": false,)",
        R"(  "StayTopTrade": false,)",
        R"(  "WriteLog": false,)",
        R"(  "HideWallet": false,)",
        R"(  "HideBalance": false,)",
        R"(  "InstallId": null,)",
        R"(  "Telemetry": true,)",
        R"(  "TelemetryMine": false,)",
        R"(  "ReportedCrashes": {},)",
        R"(  "Sounds": {)",
        R"(    "Enabled": true,)",
        R"(    "Events": {})",
        R"(  },)",
        R"(  "Favourites": {},)",
        R"(  "AcceptedTerms": null,)",
        R"(  "AcceptedTermsAt": null)",
        R"(})",
    });
}

} // namespace vexlane::test
