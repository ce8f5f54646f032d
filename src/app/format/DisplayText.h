#pragma once

#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringView>

#include "base/Decimal.h"

namespace vexlane {

// The number texts of the market windows, the cards and the Orders tab. All of them are
// culture-free (a point as decimal separator, no digit groups) and round the last kept
// digit half away from zero.

/// An amount of money or stake in a small box: empty at 0 or below, up to two decimals
/// without trailing zeros below 100 ("2.5", "2.35"), whole from 100 up ("101"); the 100
/// threshold is tested on the unrounded value (99.995 gives "100").
QString sizeText(const Decimal& size);

/// A book depth: empty at 0 or below, else rounded up to a whole number ("0.01" gives "1").
QString depthText(const Decimal& size);

/// Money on a card: "$" and up to two decimals without trailing zeros ("$6", "$5.26"); a
/// negative amount starts with "-$".
QString cardMoney(const Decimal& amount);

/// Money without its sign: "$" and the absolute amount with two decimals (-3.456 gives
/// "$3.46").
QString money(const Decimal& amount);

/// Signed money: "-$" and the absolute amount with two decimals when the amount is below
/// 0, else "+$" (so 0 gives "+$0.00" and -0.004 gives "-$0.00").
QString signedMoney(const Decimal& amount);

/// signedMoney without the "$": "+12.50", "-3.00".
QString signedPlain(const Decimal& amount);

/// The amount with two decimals: "2.50".
QString fixed2(const Decimal& amount);

/// A price in a list of prices: its value with at least two decimals and every further
/// digit it has, whatever scale it came with ("2.5" and "2.500" give "2.50", "0.455" and
/// "11.111111" stay), so that equal prices read alike and none is cut.
QString plainPrice(const Decimal& price);

/// A large amount in a narrow header: empty at 0 or below, whole below 1000 ("999.6" gives
/// "1000"), else thousands or millions with up to one decimal and "K" or "M" ("1.3K",
/// "3.5M"). The thresholds test the unrounded value, so 999,960 gives "1000K".
QString compact(const Decimal& value);

/// The localization key of a text that counts things, `counts` in the order of its
/// placeholders: `key` itself where no count is 1; else `key`, "_" and one mark per count,
/// "1" for a count of one and "N" for any other ("Bot_Summary_1N": one task, two workers).
/// Every language file holds each such variant beside its key.
QString countedKey(QStringView key, std::initializer_list<qint64> counts);

/// A number the user typed into a price or stake box: blanks around, a leading or trailing
/// sign, one '.' as the decimal point and ',' only as a separator between groups of three
/// digits before the point ("1,250.5"); no exponent, no currency sign. The written scale is
/// kept (" 2.50 " gives 2.50). nullopt for anything else, "2,5" and ",5" included, so that
/// a comma typed as a decimal point never reads as a tenfold amount, and for an amount of a
/// trillion (10^12) or more either way, which no box takes and whose products could overflow.
std::optional<Decimal> parseTypedDecimal(QStringView text);

} // namespace vexlane
