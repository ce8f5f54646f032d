#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"
#include "base/EnumNames.h"
#include "base/OrderedMap.h"
#include "base/json/JsonIn.h"
#include "base/json/JsonOptions.h"
#include "base/json/JsonOut.h"
#include "base/json/JsonRaw.h"
#include "base/json/JsonReader.h"
#include "base/json/JsonScan.h"
#include "base/json/JsonWriter.h"

// The JSON kit for record codecs. A component's ...Json.cpp gives each record a pair
//
//     void readJson(const JsonIn& in, RunnerCatalog& r);     // members by name
//     void writeJson(JsonOut& out, const RunnerCatalog& r);  // members in wire order
//
// found by argument-dependent lookup, and reads and writes whole documents with
// JsonReader / parseJson and toJson under its JsonOptions. A record that lists its members
// in a `fields` function (JsonFields.h) can also be read by JsonReader::readStreamed: each
// codec's `scan` reads the same values from a JsonScan as its `read` does from a JsonIn. Values of these types need no
// code of their own: bool, integers, double, Decimal, QString, QDateTime, JsonRaw, enums,
// std::optional, QList, std::vector and OrderedMap of any of them, and nested records.
// Enums are read and written by name when `enumNames(E)` (returning the enum's
// EnumNames table) is visible by argument-dependent lookup, else as numbers. A type with
// another JSON shape specialises JsonCodec.
namespace vexlane {

template <typename T>
struct JsonCodec;

namespace jsondetail {

/// "MarketBook" from the compiler's text of prettyFunction<ns::MarketBook>().
std::string_view shortTypeName(std::string_view prettyFunction) noexcept;

template <typename T>
std::string_view prettyFunction() noexcept
{
    return __PRETTY_FUNCTION__;
}

// The record a document holds: lists and optionals name their element.
template <typename T>
struct Unwrapped {
    using type = T;
};
template <typename T>
struct Unwrapped<std::optional<T>> : Unwrapped<T> {};
template <typename T>
struct Unwrapped<QList<T>> : Unwrapped<T> {};
template <typename T>
struct Unwrapped<std::vector<T>> : Unwrapped<T> {};

template <typename T>
std::string_view rootName()
{
    return shortTypeName(prettyFunction<typename Unwrapped<T>::type>());
}

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e).tryParse(QStringView()) } -> std::same_as<std::optional<E>>;
};

template <typename E>
void readEnum(const JsonIn& in, E& value)
{
    using U = std::underlying_type_t<E>;
    if constexpr (NamedEnum<E>) {
        if (in.kind() == JsonIn::Kind::String) {
            const QString text = in.toQString();
            if (const auto parsed = enumNames(E{}).tryParse(text)) {
                value = *parsed;
                return;
            }
            in.fail(QString(u"unknown name \"" + text + u'"').toStdString());
        }
        if (in.kind() != JsonIn::Kind::Number)
            in.fail("expected name or number");
    }
    if constexpr (std::is_signed_v<U>)
        value = static_cast<E>(in.toInteger(std::numeric_limits<U>::min(),
                                            std::numeric_limits<U>::max()));
    else
        value = static_cast<E>(in.toUnsigned(std::numeric_limits<U>::max()));
}

template <typename E>
bool scanEnum(JsonScan& s, E& value)
{
    if constexpr (NamedEnum<E>) {
        // Names only: an enum given by its number is left to the document read.
        QString text;
        if (!s.readText(text))
            return false;
        const auto parsed = enumNames(E{}).tryParse(text);
        if (!parsed)
            return s.fail();
        value = *parsed;
        return true;
    } else {
        std::underlying_type_t<E> number{};
        if (!JsonCodec<std::underlying_type_t<E>>::scan(s, number))
            return false;
        value = static_cast<E>(number);
        return true;
    }
}

template <typename E>
void writeEnum(JsonWriter& w, E value)
{
    if constexpr (NamedEnum<E>) {
        for (const auto& entry : enumNames(value).entries()) {
            if (entry.value == value) {
                w.writeStringValue(entry.name);
                return;
            }
        }
    }
    // An undefined value goes out as its number.
    w.writeNumberValue(static_cast<std::underlying_type_t<E>>(value));
}

/// Map keys: member names read into the key type and written back.
template <typename K>
struct JsonKey;
template <>
struct JsonKey<QString> {
    static QString read(const JsonIn&, std::string_view name)
    {
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    static bool scan(JsonScan&, std::string_view name, QString& key)
    {
        key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        return true;
    }
    static void write(JsonWriter& w, const QString& key) { w.writePropertyName(QStringView(key)); }
};
template <typename E>
    requires NamedEnum<E>
struct JsonKey<E> {
    static E read(const JsonIn& in, std::string_view name)
    {
        const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (const auto parsed = enumNames(E{}).tryParse(text))
            return *parsed;
        in.fail(QString(u"unknown name \"" + text + u'"').toStdString());
    }
    static bool scan(JsonScan& s, std::string_view name, E& key)
    {
        const auto parsed =
            enumNames(E{}).tryParse(QString::fromUtf8(name.data(), qsizetype(name.size())));
        if (!parsed)
            return s.fail();
        key = *parsed;
        return true;
    }
    static void write(JsonWriter& w, E key)
    {
        for (const auto& entry : enumNames(key).entries()) {
            if (entry.value == key) {
                w.writePropertyName(entry.name);
                return;
            }
        }
        w.writePropertyName(QString::number(static_cast<std::underlying_type_t<E>>(key)));
    }
};

} // namespace jsondetail

/// Reading and writing of one C++ type. This primary template serves records: a JSON
/// object read by the record's readJson (into a fresh record; null gives the default
/// record) and written by its writeJson between braces.
template <typename T>
struct JsonCodec {
    static void read(const JsonIn& in, T& value)
    {
        value = T{};
        if (in.isNull())
            return;
        in.expectObject();
        readJson(in, value);
    }
    /// Records that list their members in `fields` only.
    static bool scan(JsonScan& s, T& value);
    static void write(JsonOut& out, const T& value)
    {
        out.writer().writeStartObject();
        writeJson(out, value);
        out.writer().writeEndObject();
    }
};

template <>
struct JsonCodec<bool> {
    static void read(const JsonIn& in, bool& value) { value = in.toBool(); }
    static bool scan(JsonScan& s, bool& value) { return s.readBool(value); }
    static void write(JsonOut& out, bool value) { out.writer().writeBooleanValue(value); }
};

template <typename I>
    requires(std::integral<I> && !std::same_as<I, bool>)
struct JsonCodec<I> {
    static void read(const JsonIn& in, I& value)
    {
        if constexpr (std::is_signed_v<I>)
            value = static_cast<I>(
                in.toInteger(std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
        else
            value = static_cast<I>(in.toUnsigned(std::numeric_limits<I>::max()));
    }
    static bool scan(JsonScan& s, I& value)
    {
        if constexpr (std::is_signed_v<I>) {
            qint64 v = 0;
            if (!s.readInteger(std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), v))
                return false;
            value = static_cast<I>(v);
        } else {
            quint64 v = 0;
            if (!s.readUnsigned(std::numeric_limits<I>::max(), v))
                return false;
            value = static_cast<I>(v);
        }
        return true;
    }
    static void write(JsonOut& out, I value) { out.writer().writeNumberValue(value); }
};

template <typename F>
    requires std::floating_point<F>
struct JsonCodec<F> {
    static void read(const JsonIn& in, F& value) { value = static_cast<F>(in.toDouble()); }
    static bool scan(JsonScan& s, F& value)
    {
        double v = 0;
        if (!s.readDouble(v))
            return false;
        value = static_cast<F>(v);
        return true;
    }
    static void write(JsonOut& out, F value)
    {
        out.writer().writeNumberValue(static_cast<double>(value));
    }
};

template <>
struct JsonCodec<Decimal> {
    static void read(const JsonIn& in, Decimal& value) { value = in.toDecimal(); }
    static bool scan(JsonScan& s, Decimal& value) { return s.readDecimal(value); }
    static void write(JsonOut& out, const Decimal& value) { out.writer().writeNumberValue(value); }
};

template <>
struct JsonCodec<QString> {
    /// Null gives a null QString.
    static void read(const JsonIn& in, QString& value)
    {
        value = in.isNull() ? QString() : in.toQString();
    }
    static bool scan(JsonScan& s, QString& value)
    {
        if (s.readNull()) {
            value = QString();
            return true;
        }
        return s.readText(value);
    }
    static void write(JsonOut& out, const QString& value)
    {
        out.writer().writeStringValue(QStringView(value));
    }
};

template <>
struct JsonCodec<QDateTime> {
    /// Null gives an invalid QDateTime.
    static void read(const JsonIn& in, QDateTime& value)
    {
        value = in.isNull() ? QDateTime() : in.toDateTime();
    }
    static bool scan(JsonScan& s, QDateTime& value)
    {
        if (s.readNull()) {
            value = QDateTime();
            return true;
        }
        return s.readDateTime(value);
    }
    static void write(JsonOut& out, const QDateTime& value)
    {
        out.writer().writeDateTimeValue(value);
    }
};

template <>
struct JsonCodec<JsonRaw> {
    static void read(const JsonIn& in, JsonRaw& value) { value.json = in.toRawJson(); }
    /// Raw values are re-written from a document: left to the document read.
    static bool scan(JsonScan& s, JsonRaw&) { return s.fail(); }
    static void write(JsonOut& out, const JsonRaw& value)
    {
        if (value.json.isEmpty())
            out.writer().writeNullValue();
        else
            out.writer().writeRawValue(std::string_view(value.json.constData(),
                                                        size_t(value.json.size())));
    }
};

template <typename E>
    requires std::is_enum_v<E>
struct JsonCodec<E> {
    static void read(const JsonIn& in, E& value) { jsondetail::readEnum(in, value); }
    static bool scan(JsonScan& s, E& value) { return jsondetail::scanEnum(s, value); }
    static void write(JsonOut& out, E value) { jsondetail::writeEnum(out.writer(), value); }
};

template <typename T>
struct JsonCodec<std::optional<T>> {
    static void read(const JsonIn& in, std::optional<T>& value)
    {
        if (in.isNull()) {
            value.reset();
            return;
        }
        JsonCodec<T>::read(in, value.emplace());
    }
    static bool scan(JsonScan& s, std::optional<T>& value)
    {
        if (s.readNull()) {
            value.reset();
            return true;
        }
        return JsonCodec<T>::scan(s, value.emplace());
    }
    static void write(JsonOut& out, const std::optional<T>& value)
    {
        if (value)
            JsonCodec<T>::write(out, *value);
        else
            out.writer().writeNullValue();
    }
};

namespace jsondetail {

template <typename List>
struct ListCodec {
    using Element = typename List::value_type;
    static void read(const JsonIn& in, List& list)
    {
        if (!list.empty())
            list.clear();
        if (in.isNull())
            return;
        in.expectArray();
        const qsizetype n = in.size();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            JsonCodec<Element>::read(in.at(i), list.emplace_back());
    }
    static bool scan(JsonScan& s, List& list)
    {
        if (!list.empty())
            list.clear();
        return s.readNull() ||
               s.readArray([&] { return JsonCodec<Element>::scan(s, list.emplace_back()); });
    }
    static void write(JsonOut& out, const List& list)
    {
        out.writer().writeStartArray();
        for (const auto& element : list)
            JsonCodec<Element>::write(out, element);
        out.writer().writeEndArray();
    }
};

} // namespace jsondetail

template <typename T>
struct JsonCodec<QList<T>> : jsondetail::ListCodec<QList<T>> {};
template <typename T>
struct JsonCodec<std::vector<T>> : jsondetail::ListCodec<std::vector<T>> {};

template <typename K, typename V, typename H, typename Eq>
struct JsonCodec<OrderedMap<K, V, H, Eq>> {
    static void read(const JsonIn& in, OrderedMap<K, V, H, Eq>& map)
    {
        map = {};
        if (in.isNull())
            return;
        in.expectObject();
        const qsizetype n = in.memberCount();
        for (qsizetype i = 0; i < n; ++i) {
            const JsonIn item = in.memberValue(i);
            V value{};
            JsonCodec<V>::read(item, value);
            map.insert(jsondetail::JsonKey<K>::read(item, in.memberName(i)), std::move(value));
        }
    }
    static bool scan(JsonScan& s, OrderedMap<K, V, H, Eq>& map)
    {
        map = {};
        return s.readNull() || s.readObject([&](std::string_view name) {
            V value{};
            K key{};
            if (!JsonCodec<V>::scan(s, value) || !jsondetail::JsonKey<K>::scan(s, name, key))
                return false;
            map.insert(std::move(key), std::move(value));
            return true;
        });
    }
    static void write(JsonOut& out, const OrderedMap<K, V, H, Eq>& map)
    {
        out.writer().writeStartObject();
        for (const auto& [key, value] : map) {
            jsondetail::JsonKey<K>::write(out.writer(), key);
            JsonCodec<V>::write(out, value);
        }
        out.writer().writeEndObject();
    }
};

namespace jsondetail {

/// Reads the value of member `name` into the field of that name, if the record has one:
/// the visitor of a record's `fields` in the streamed read.
struct FieldScan {
    JsonScan& scan;
    std::string_view name;
    quint64 nameBit;
    bool& found;
    bool& ok;
    // Inlined so that the many names that are not this member cost a test each.
    template <typename T>
    [[gnu::always_inline]] void operator()(JsonName key, const T& value) const
    {
        if (found || (nameBit & key.bit()) == 0 || !scan.isMember(name, nameBit, key))
            return;
        found = true;
        // The record was handed in mutable; `fields` sees it const for the writer's sake.
        ok = JsonCodec<T>::scan(scan, const_cast<T&>(value));
    }
};

} // namespace jsondetail

template <typename T>
bool JsonCodec<T>::scan(JsonScan& s, T& value)
{
    value = T{};
    // Members are applied in document order, so the last of duplicate names wins as in the
    // document read.
    return s.readNull() || s.readObject([&](std::string_view name) {
        bool found = false;
        bool ok = true;
        fields(jsondetail::FieldScan{s, name, s.memberBit(), found, ok}, value);
        return found ? ok : s.skipValue();
    });
}

// ---- whole documents ----

/// Reads a whole document as T: nullopt for the literal null; JsonException for malformed
/// JSON or a value that does not fit. For a stream of messages keep one JsonReader instead.
template <typename T>
std::optional<T> parseJson(QByteArrayView json, const JsonOptions& options)
{
    JsonReader reader(options);
    std::optional<T> value(std::in_place);
    if (!reader.read(json, *value))
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> parseJson(QStringView json, const JsonOptions& options)
{
    return parseJson<T>(QByteArrayView(json.toUtf8()), options);
}

/// The UTF-8 bytes of `value` as one JSON document.
template <typename T>
QByteArray toJson(const T& value, const JsonOptions& options)
{
    JsonWriter writer(options);
    JsonOut out(writer);
    out.writeValue(value);
    return writer.take();
}

} // namespace vexlane
