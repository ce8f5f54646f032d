#pragma once

#include <optional>

#include <QString>

namespace vexlane {

/// The artwork of a BetDex sport: its picture and line icon, looked up by name as every
/// other venue's sports are. BetDex codes football "FOOTBALL" while the artwork knows it
/// as soccer; that one code (exactly as written) is looked up as "Soccer". Any thread.
class BetDexSportIcon {
public:
    struct Art {
        /// Address of the sport's picture; none when the artwork has no picture for it.
        std::optional<QString> picture;
        /// The sport's line icon kind ("CircleDot" when none matches).
        QString icon;
    };

    /// The picture and icon of the sport with `code` and `name`.
    static Art resolve(const QString& code, const std::optional<QString>& name);
};

} // namespace vexlane
