#pragma once

#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>

#include "base/Decimal.h"

namespace vexlane::fakes::venue {

/// One side of an outcome's book: price → size.
using Levels = std::map<Decimal, Decimal>;

/// Levels from (price, size) texts.
inline Levels levels(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Levels out;
    for (const auto& [price, size] : list)
        out.emplace(Decimal::parse(std::string_view(price)), Decimal::parse(std::string_view(size)));
    return out;
}

/// Sets one level; a size of 0 removes it.
inline void setLevel(Levels& side, const Decimal& price, const Decimal& size)
{
    if (size.isZero())
        side.erase(price);
    else
        side[price] = size;
}

/// The element of `list` whose `member` is `id`; null when none.
template <typename T, typename Id> T* findBy(QList<T>& list, const Id& id, Id T::*member)
{
    for (T& item : list) {
        if (item.*member == id)
            return &item;
    }
    return nullptr;
}

/// What a bet risks: its stake backing, its stake times the odds less one laying.
inline Decimal liability(bool back, const Decimal& price, const Decimal& stake)
{
    return back ? stake : stake * (price - Decimal(1));
}

/// What a matched bet brings when `outcome` wins: `winsOwn` when it is the bet's outcome.
inline Decimal ifWin(bool back, bool winsOwn, const Decimal& price, const Decimal& matched)
{
    const Decimal won = matched * (price - Decimal(1));
    if (winsOwn)
        return back ? won : -won;
    return back ? -matched : matched;
}

/// A number on the wire.
inline QJsonValue number(const Decimal& d)
{
    return QJsonValue(d.toDouble());
}

/// A number from the wire: the shortest text that reads back as the same double is the text
/// that was sent.
inline Decimal decimalOf(const QJsonValue& v)
{
    if (v.isString())
        return Decimal::tryParse(v.toString()).value_or(Decimal());
    return Decimal::tryParse(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest))
        .value_or(Decimal());
}

/// A UTC time in ISO 8601 with milliseconds.
inline QString isoTime(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace vexlane::fakes::venue
