#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>

namespace vexlane {

/// The venue's time texts and the sports channel's scores as the model's values.
namespace PolyLiveMap {

/// Unix milliseconds as a time; none when missing, zero or negative.
std::optional<QDateTime> venueTime(const std::optional<qint64>& unixMs);
/// "home-away" as two whole numbers, both or neither.
std::pair<std::optional<qint32>, std::optional<qint32>>
splitScore(const std::optional<QString>& score);
/// A game or end time as the venue writes it (en-US date and time); none when blank.
std::optional<QDateTime> parseGameTime(const std::optional<QString>& text);
/// Unix seconds above 0 in universal time, else the game-time parse.
std::optional<QDateTime> parseMatchTime(const std::optional<QString>& text);

} // namespace PolyLiveMap

} // namespace vexlane
