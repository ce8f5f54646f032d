/*
 * Turns the settings and window records into JSON text and back. One fields() list per record
 * pairs each key with its member and serves both directions, so reading and writing cannot drift
 * apart. The public functions pass through the shared options; reading starts from a
 * default-constructed record and overwrites what the document names.
 */
#include "app/settings/AppSettingsJson.h"

#include "base/json/JsonFields.h"

namespace vexlane {

namespace {

// A member that is never none: a null in the file keeps the start value (its default)
// instead of leaving the program a missing map, list or record.
template <typename T> struct KeepOnNull {
    // A const reference, because fields() takes its record as const for reading as well as
    // writing.
    const T& value;
};

} // namespace

template <typename T> struct JsonCodec<KeepOnNull<T>> {
    static void read(const JsonIn& in, KeepOnNull<T>& member)
    {
        // Casting const away is sound as long as the record being read is itself not const, as the
        // one made in readDocument() is.
        if (!in.isNull())
            JsonCodec<T>::read(in, const_cast<T&>(member.value));
    }
    static void write(JsonOut& out, const KeepOnNull<T>& member)
    {
        JsonCodec<T>::write(out, member.value);
    }
};

namespace {

template <typename T> KeepOnNull<T> keepOnNull(const T& value)
{
    return KeepOnNull<T>{value};
}

// The order here is the order of the keys in the file. Names are matched exactly, so a renamed key
// makes the value in an existing file count as unknown: it is skipped and the member keeps its
// default.
template <typename F> void fields(const F& f, const AppSettings& r)
{
    f("Theme", r.theme);
    f("Language", r.language);
    f("MarketCategory", r.marketCategory);
    f("MarketPages", r.marketPages);
    f("MarketSub", r.marketSub);
    f("MarketSort", r.marketSort);
    f("MarketScope", r.marketScope);
    f("MarketDates", r.marketDates);
    f("MarketSearch", r.marketSearch);
    f("BetDexSport", r.betDexSport);
    f("BetDexLeague", r.betDexLeague);
    f("BetDexDates", r.betDexDates);
    f("BetDexSearch", r.betDexSearch);
    f("BetfairJurisdiction", r.betfairJurisdiction);
    f("BetfairSport", r.betfairSport);
    f("BetfairInPlay", r.betfairInPlay);
    f("BetfairTurnInPlay", r.betfairTurnInPlay);
    f("BetfairPeriod", r.betfairPeriod);
    f("BetfairVolume", r.betfairVolume);
    f("BetfairSearch", r.betfairSearch);
    f("LastStock", r.lastStock);
    f("GridDepth", r.gridDepth);
    f("TradeDepth", r.tradeDepth);
    f("OrdersHeight", r.ordersHeight);
    // With "Stakes": null the map stays empty, and AppSettings::stakesFor() later fills in the
    // defaults for each kind asked for.
    f("Stakes", keepOnNull(r.stakes));
    f("LadderWidth", r.ladderWidth);
    f("LadderHeight", r.ladderHeight);
    f("WeightDepth", r.weightDepth);
    f("ShowTraded", r.showTraded);
    f("OneClick", r.oneClick);
    f("StakeAsLiability", r.stakeAsLiability);
    f("ShowStakePresets", r.showStakePresets);
    f("PinSpread", r.pinSpread);
    f("ShowOrderPanel", r.showOrderPanel);
    f("StayTopMain", r.stayTopMain);
    f("StayTopTrade", r.stayTopTrade);
    f("WriteLog", r.writeLog);
    f("HideWallet", r.hideWallet);
    f("HideBalance", r.hideBalance);
    f("InstallId", r.installId);
    f("Telemetry", r.telemetry);
    f("TelemetryMine", r.telemetryMine);
    f("ReportedCrashes", keepOnNull(r.reportedCrashes));
    f("Sounds", keepOnNull(r.sounds));
    f("Favourites", keepOnNull(r.favourites));
    f("AcceptedTerms", r.acceptedTerms);
    f("AcceptedTermsAt", r.acceptedTermsAt);
}

template <typename F> void fields(const F& f, const StockStakeSettings& r)
{
    f("DefaultStake", r.defaultStake);
    // A null here keeps the presets the record started with, while an empty list in the file is
    // not null and is read as given.
    f("StakePresets", keepOnNull(r.stakePresets));
}

template <typename F> void fields(const F& f, const SoundSettings& r)
{
    f("Enabled", r.enabled);
    f("Events", keepOnNull(r.events));
}

template <typename F> void fields(const F& f, const SoundOption& r)
{
    f("Enabled", r.enabled);
    f("Volume", r.volume);
}

template <typename F> void fields(const F& f, const WindowSettings& r)
{
    f("Width", r.width);
    f("Height", r.height);
    f("X", r.x);
    f("Y", r.y);
    f("ScreenIndex", r.screenIndex);
}

template <typename T> std::optional<T> readDocument(QByteArrayView json)
{
    // Settings are read once at start and window states once per window: a small reader
    // made for the call is enough.
    JsonReader reader(AppSettingsJson::options(), /*keepBytes=*/0);
    // Constructed in place so that all members hold their defaults before reading: a file without
    // "GridDepth" gives 5, one without "TradeDepth" gives 500.
    std::optional<T> value(std::in_place);
    // False stands for a document that is the literal null; content that does not fit leaves by
    // exception instead.
    if (!reader.read(json, *value))
        return std::nullopt;
    return value;
}

} // namespace

// These define the readJson and writeJson pairs declared in the header; a further record type
// needs a fields() list, a declaration there and a line here.
VEXLANE_JSON_FIELDS_CODEC(AppSettings)
VEXLANE_JSON_FIELDS_CODEC(StockStakeSettings)
VEXLANE_JSON_FIELDS_CODEC(SoundSettings)
VEXLANE_JSON_FIELDS_CODEC(SoundOption)
VEXLANE_JSON_FIELDS_CODEC(WindowSettings)

const JsonOptions& AppSettingsJson::options()
{
    // Built once and used for both directions. With writeNulls an unset member still appears in
    // the file, such as "MarketCategory": null, and reads back as none.
    static const JsonOptions options{
        .component = "Settings",
        .caseInsensitiveNames = false,
        .numbersFromStrings = false,
        .writeNulls = true,
        .escaping = JsonEscaping::Default,
        .indented = true,
        .dateTimes = JsonDateTimes::UtcZ,
    };
    return options;
}

QByteArray AppSettingsJson::write(const AppSettings& settings)
{
    return toJson(settings, options());
}

QByteArray AppSettingsJson::write(const WindowSettings& settings)
{
    return toJson(settings, options());
}

std::optional<AppSettings> AppSettingsJson::readSettings(QByteArrayView json)
{
    return readDocument<AppSettings>(json);
}

std::optional<WindowSettings> AppSettingsJson::readWindow(QByteArrayView json)
{
    return readDocument<WindowSettings>(json);
}

} // namespace vexlane
