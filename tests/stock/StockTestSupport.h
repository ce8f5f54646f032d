#pragma once

#include <QString>
#include <QStringList>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "stock/StockBook.h"

namespace vexlane::test {

/// "B 2.5x10 3.0x5 | L 2.2x4": side 0 then side 1, each lowest price first.
inline QString bookText(const StockBook& book)
{
    QStringList parts;
    for (int side : {0, 1}) {
        QString s = side == 0 ? QStringLiteral("B") : QStringLiteral("L");
        for (const StockBook::Level& l : book.levels(side))
            s += u' ' + l.price.toString() + u'x' + l.size.toString();
        parts.append(s);
    }
    return parts.join(u" | ");
}

} // namespace vexlane::test
