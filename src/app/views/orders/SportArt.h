#pragma once

#include <optional>
#include <utility>

#include <QObject>
#include <QString>

#include "app/views/markets/BetDexSportIcon.h"
#include "base/SetIfChanged.h"

namespace vexlane {

/// The sport artwork an exchange row of the Orders tab shows in its tile: a picture, else a
/// line icon ("CircleDot" until a sport is known).
struct SportArt {
    std::optional<QString> picture;
    QString icon = QStringLiteral("CircleDot");

    /// Which halves a take() changed.
    struct Changes {
        bool picture = false;
        bool icon = false;
    };

    /// Stores `art`, the picture first; an equal half is left alone.
    Changes take(BetDexSportIcon::Art art)
    {
        Changes changes;
        changes.picture = setIfChanged(picture, std::move(art.picture));
        changes.icon = setIfChanged(icon, std::move(art.icon));
        return changes;
    }

    /// take(), then `row`'s sportPictureChanged and sportIconChanged for the halves that
    /// changed.
    template <typename Row> void show(Row& row, BetDexSportIcon::Art art)
    {
        const Changes changes = take(std::move(art));
        if (changes.picture)
            Q_EMIT row.sportPictureChanged();
        if (changes.icon)
            Q_EMIT row.sportIconChanged();
    }

    /// The picture's address for QML; empty without one.
    QString pictureText() const { return picture.value_or(QString()); }
    /// Set, also when empty: only a missing picture shows the icon.
    bool hasPicture() const { return picture.has_value(); }
};

} // namespace vexlane
