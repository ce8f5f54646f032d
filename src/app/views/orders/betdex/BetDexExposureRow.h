#pragma once

#include <QList>
#include <QString>

#include "app/mvvm/ObjectListModel.h"
#include "base/Decimal.h"

namespace vexlane {

/// One outcome line inside a BetDex position row or an open BetDex history group: the
/// outcome's title and the profit or loss if it wins, its text formatted once when the
/// line is made. A plain value row of an ObjectListModel.
struct BetDexExposureRow {
    QString title;
    Decimal amount;
    /// "+$2.35" or "-$3.00", the sign decided on the unrounded amount.
    QString amountText;
    /// The amount is 0 or more.
    bool isUp = true;

    /// A line of `title` and `amount` with its text.
    static BetDexExposureRow of(QString title, const Decimal& amount);
    /// Roles "title", "amountText", "isUp".
    static QList<ListRole<BetDexExposureRow>> listRoles();
};

/// The outcome lines of a BetDex row.
using BetDexExposureList = ObjectListModel<BetDexExposureRow>;

} // namespace vexlane
