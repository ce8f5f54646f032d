#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "base/json/JsonOptions.h"

namespace vexlane {

class Decimal;
class JsonReader;
template <typename T>
struct JsonCodec;

namespace jsondetail {
class TextCache;

/// What every value of one read shares: the options and the name of the record read.
struct ReadContext {
    const JsonOptions* options = nullptr;
    /// Name of the top record for error texts; called only when a read fails.
    std::string_view (*rootName)() = nullptr;
    /// The reader's recent short texts, handed out again instead of made anew; may be null.
    TextCache* texts = nullptr;
};

constexpr char asciiLower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

/// Stands for a name outside ASCII, which may equal a name of another length ignoring case:
/// it may be any member and is found by comparing every one.
constexpr quint64 kAnyNameBits = ~quint64(0);

/// The look-up bit of a member name known to be ASCII (see nameBit).
constexpr quint64 asciiNameBit(std::string_view name) noexcept
{
    quint64 v = quint64(name.size());
    if (!name.empty())
        v |= quint64(quint8(asciiLower(name.front()))) << 32 |
             quint64(quint8(asciiLower(name.back()))) << 40;
    return quint64(1) << ((v * 0x9E3779B97F4A7C15ULL) >> 58);
}

/// The look-up bit of an ASCII member name, from its length and its first and last letters:
/// names equal ignoring case have the same bit. kAnyNameBits for a name outside ASCII.
constexpr quint64 nameBit(std::string_view name) noexcept
{
    for (const char c : name)
        if (c & 0x80)
            return kAnyNameBits;
    return asciiNameBit(name);
}
} // namespace jsondetail

/// A member name as a record codec spells it, with its look-up bit worked out once: while
/// compiling for a literal (`in.read("selectionId", r.selectionId)`).
class JsonName {
public:
    template <size_t N>
    consteval JsonName(const char (&text)[N]) noexcept : JsonName(std::string_view(text, N - 1))
    {
    }
    constexpr JsonName(std::string_view text) noexcept
        : m_text(text), m_bit(jsondetail::nameBit(text))
    {
    }

    constexpr std::string_view text() const noexcept { return m_text; }
    constexpr quint64 bit() const noexcept { return m_bit; }

private:
    std::string_view m_text;
    quint64 m_bit;
};

/// One value of a parsed JSON document, as a record codec sees it:
/// `void readJson(const JsonIn& in, Runner& r) { in.read("selectionId", r.selectionId); }`.
/// It remembers how it was reached, so a failure names the path
/// ("Betfair JSON: MarketBook.runners[3].handicap: expected number"); the path text is
/// built only on failure. Valid while its document (JsonReader) and its parents live.
/// The member templates read through the codecs of JsonCodec.h: include it to use them.
class JsonIn {
public:
    enum class Kind : quint8 { Null, Bool, Number, String, Object, Array };

    Kind kind() const noexcept { return m_kind; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    const JsonOptions& options() const noexcept { return *m_ctx->options; }

    /// Reads member `key` into `value` by its codec. An absent member leaves `value` as it
    /// is; null clears an optional, list, text or record and fails for a plain number,
    /// flag or enum. Names match per the options; the last of duplicate names wins.
    template <typename T> void read(JsonName key, T& value) const;
    /// As read, but an absent member fails ("missing member").
    template <typename T> void require(JsonName key, T& value) const;
    /// Member `key` holds JSON text inside a string ("[\"Yes\",\"No\"]"): reads that text
    /// into `value` with the same options. Absent: unchanged; null or the text "null":
    /// `value` reset to its default.
    template <typename T> void readEmbedded(JsonName key, T& value) const;

    /// Reads this value itself into `value` by its codec (an element of a frame, a value
    /// reached through member()).
    template <typename T>
    void readValue(T& value) const;

    /// The member named `key`, if present (for hand-written readers).
    std::optional<JsonIn> member(std::string_view key) const;
    /// The same, matching the name exactly whatever the options say (a routing key that
    /// must not match another spelling).
    std::optional<JsonIn> memberExact(std::string_view key) const;
    /// Members of an object in document order (0 for any other kind).
    qsizetype memberCount() const noexcept;
    std::string_view memberName(qsizetype i) const noexcept;
    JsonIn memberValue(qsizetype i) const;

    /// Elements of an array (0 for any other kind).
    qsizetype size() const noexcept;
    JsonIn at(qsizetype i) const;

    /// Scalar conversions; each fails with the path when the value does not fit.
    bool toBool() const;
    /// A whole number in [min, max]: a JSON number, or a string when the options allow;
    /// fractions and exponents fail ("3.0" is not an integer).
    qint64 toInteger(qint64 min, qint64 max) const;
    quint64 toUnsigned(quint64 max) const;
    double toDouble() const;
    /// Exact from the number text, keeping its scale.
    Decimal toDecimal() const;
    /// A JSON string only; any other kind fails.
    QString toQString() const;
    /// An ISO 8601 string as parseIsoDateTime reads it; no offset means local time.
    QDateTime toDateTime() const;
    /// The value as compact JSON text: numbers exactly as received, strings re-escaped
    /// minimally.
    QByteArray toRawJson() const;
    /// Exact text of a JSON number, or the content of a string when the options allow
    /// numbers in strings; fails ("expected number") otherwise.
    std::string_view numberText() const;
    /// Unescaped UTF-8 of a JSON string; fails ("expected string") otherwise.
    std::string_view stringUtf8() const;

    /// Fails ("expected object" / "expected array") unless the value has that kind.
    void expectObject() const;
    void expectArray() const;
    /// Throws JsonException: "<component> JSON: <record><path>: <problem>".
    [[noreturn]] void fail(std::string_view problem) const;

private:
    friend class JsonReader;
    JsonIn(const void* node, const jsondetail::ReadContext* ctx, const JsonIn* parent,
           std::string_view key, qsizetype index) noexcept;
    const void* findMember(const JsonName& key) const noexcept;
    const void* findMember(const JsonName& key, bool ignoreCase) const noexcept;
    void indexNames() const noexcept;
    /// readEmbedded's part that needs no codec: parses the text of member `key` and runs
    /// `apply` with the value it holds, or with none when the member or the text is null;
    /// does nothing when the member is absent.
    using EmbeddedApply = void (*)(const JsonIn* root, void* value);
    void readEmbeddedText(const JsonName& key, EmbeddedApply apply, void* value) const;
    /// False when `key` is surely absent: no member has its bit. Saves a call on the many
    /// look-ups of members a record may have but the object leaves out.
    bool mayHave(const JsonName& key) const noexcept { return (m_nameBits & key.bit()) != 0; }

    const void* m_node;                     // rapidjson value
    const jsondetail::ReadContext* m_ctx;
    const JsonIn* m_parent;                 // null for the top value
    std::string_view m_key;                 // member name that led here, or empty
    qsizetype m_index;                      // array index that led here, or -1
    mutable qsizetype m_hint = 0;           // where the next member look-up starts
    // An object's names, indexed at its first look-up: one bit per name's length and first
    // and last letters, so that most absent names are settled without reading any name.
    mutable quint64 m_nameBits = jsondetail::kAnyNameBits;
    mutable quint8 m_lookup = 0; // not indexed yet, by the bits, or by scanning all
    Kind m_kind;
};

template <typename T>
void JsonIn::read(JsonName key, T& value) const
{
    if (!mayHave(key))
        return;
    if (const void* found = findMember(key))
        JsonCodec<T>::read(JsonIn(found, m_ctx, this, key.text(), -1), value);
}

template <typename T>
void JsonIn::readValue(T& value) const
{
    JsonCodec<T>::read(*this, value);
}

template <typename T>
void JsonIn::require(JsonName key, T& value) const
{
    const void* found = findMember(key);
    if (!found)
        fail("missing member \"" + std::string(key.text()) + '"');
    JsonCodec<T>::read(JsonIn(found, m_ctx, this, key.text(), -1), value);
}

template <typename T>
void JsonIn::readEmbedded(JsonName key, T& value) const
{
    readEmbeddedText(
        key,
        [](const JsonIn* root, void* out) {
            T& target = *static_cast<T*>(out);
            if (root)
                JsonCodec<T>::read(*root, target);
            else
                target = T{};
        },
        &value);
}

} // namespace vexlane
