#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "app/settings/AppSettings.h"
#include "app/settings/WindowSettings.h"
#include "base/json/JsonCodec.h"

namespace vexlane {

/// The file form of the settings and of the window-state files.
///
/// Written: UTF-8 without a byte-order mark, indented by two spaces with CR LF line breaks
/// and ": " after names, no line break at the end; every member in declared order, one that
/// holds none as null; enums by member name; decimals with their scale ("2.50"); doubles in
/// their shortest form ("216"); dates in UTC ending in "Z"; text with the conservative
/// escaping (everything outside printable ASCII and the HTML-sensitive characters escaped).
///
/// Read strictly: names match exactly; no comments or trailing commas; numbers must be
/// JSON numbers; enums from a member name in any letter case or from an integer; unknown
/// names are skipped; a nested object replaces the start value whole and takes its own
/// type's defaults for what it leaves out; a null for a map, a list or the sound settings
/// keeps the default; any other misfit fails the whole read.
class AppSettingsJson {
public:
    static const JsonOptions& options();

    static QByteArray write(const AppSettings& settings);
    static QByteArray write(const WindowSettings& settings);

    /// The record in `json` (a leading UTF-8 byte-order mark is skipped); nullopt when the
    /// document is the literal null. Throws JsonException for anything that does not fit.
    static std::optional<AppSettings> readSettings(QByteArrayView json);
    static std::optional<WindowSettings> readWindow(QByteArrayView json);
};

// Codecs, found by argument-dependent lookup.
void readJson(const JsonIn& in, AppSettings& r);
void writeJson(JsonOut& out, const AppSettings& r);
void readJson(const JsonIn& in, StockStakeSettings& r);
void writeJson(JsonOut& out, const StockStakeSettings& r);
void readJson(const JsonIn& in, SoundSettings& r);
void writeJson(JsonOut& out, const SoundSettings& r);
void readJson(const JsonIn& in, SoundOption& r);
void writeJson(JsonOut& out, const SoundOption& r);
void readJson(const JsonIn& in, WindowSettings& r);
void writeJson(JsonOut& out, const WindowSettings& r);

} // namespace vexlane
