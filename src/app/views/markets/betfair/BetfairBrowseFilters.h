#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "betfair/stock/BetfairBrowseRecords.h"

namespace vexlane {

struct AppSettings;
class ISettingManager;
class Loc;

/// One entry of a fixed filter menu of the Betfair browser, texts already looked up.
struct BetfairFilterEntry {
    int value = 0;
    QString name;  ///< the entry's text in the menu
    QString icon;  ///< line icon name
    QString label; ///< what the menu button shows while the entry is chosen

    friend bool operator==(const BetfairFilterEntry&, const BetfairFilterEntry&) = default;
};

/// The in-play, turn-in-play, period and volume menus of the Betfair browser, how their
/// choices are kept in the settings, and the browse filter that goes with every list request.
/// Pure functions, except remember().
class BetfairBrowseFilters {
public:
    /// The volume thresholds; the menu's values are the amounts themselves.
    static constexpr std::array<int, 4> kVolumes{0, 1000, 10000, 100000};

    /// In-play menu: 0 either, 1 in play now, 2 not in play.
    static QList<BetfairFilterEntry> inPlayItems(const Loc& loc);
    /// Turn-in-play menu: 0 any market, 1 turns in play, 2 does not.
    static QList<BetfairFilterEntry> turnItems(const Loc& loc);
    /// Period menu in its order: next 2, 4, 8 and 12 hours (1-4), yesterday (5), today (0),
    /// tomorrow (6).
    static QList<BetfairFilterEntry> periodItems(const Loc& loc);
    /// Volume menu: any volume (0), then "Matched from" each other threshold.
    static QList<BetfairFilterEntry> volumeItems(const Loc& loc);

    /// A stored in-play or turn-in-play choice clamped to 0..2.
    static int clampTri(int stored);
    /// A stored period clamped to 0..6.
    static int clampPeriod(int stored);
    /// A stored volume when it is one of kVolumes, else 0.
    static int clampVolume(int stored);

    /// 1 → true, 2 → false, anything else none.
    static std::optional<bool> tri(int value);
    /// The filter of the choices at `nowUtc`. The hour windows and Yesterday begin 24 hours
    /// before now; Today and Tomorrow are UTC days; a period outside 1..6 is Today.
    static BetfairBrowse browse(int inPlay, int turnInPlay, int period, const QDateTime& nowUtc);

    /// Applies `change` to the live settings and saves them at once; nothing without a
    /// settings manager.
    static void remember(ISettingManager* settings,
                         const std::function<void(AppSettings&)>& change);
};

} // namespace vexlane
