#pragma once

#include <cstring>
#include <string_view>

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include "base/json/JsonIn.h"
#include "base/json/JsonOptions.h"

namespace vexlane {

class Decimal;

/// One document read front to back into records as its text is scanned, without building
/// a document first: JsonReader::readStreamed's cursor, handed to the codecs' `scan`.
///
/// The scan takes only what it can settle quickly and surely: well-formed JSON whose
/// strings hold no escapes and whose numbers have no exponent, every value fitting its
/// member. Anything else — malformed text, an escape, a value that does not fit — stops
/// it (each call then returns false), and readStreamed reads the text again as a document,
/// which gives the result or the error the document read gives. Strings point into the
/// text; nothing is copied. One scan per document, on one thread.
class JsonScan {
public:
    /// `json` as given to the reader (a leading byte-order mark is skipped); `context`
    /// gives the options and the reader's text cache.
    JsonScan(QByteArrayView json, const jsondetail::ReadContext& context) noexcept;

    const JsonOptions& options() const noexcept { return *m_ctx->options; }
    /// The scan was stopped: by text it does not take, or by fail().
    bool failed() const noexcept { return m_failed; }
    /// Stops the scan; returns false for the caller to pass on.
    bool fail() noexcept
    {
        m_failed = true;
        m_pos = m_end;
        return false;
    }

    /// The next value is the literal null: takes it and returns true. Otherwise takes
    /// nothing and returns false (the scan goes on).
    bool readNull() noexcept
    {
        skipBlanks();
        if (m_end - m_pos >= 4 && std::memcmp(m_pos, "null", 4) == 0) {
            m_pos += 4;
            return true;
        }
        return false;
    }
    bool readBool(bool& out) noexcept;
    /// The exact text of a number, or the content of a string when the options allow
    /// numbers in strings (`quoted` tells which).
    bool readNumberText(std::string_view& text, bool& quoted) noexcept;
    /// The UTF-8 content of a string.
    bool readString(std::string_view& utf8) noexcept;

    /// The same conversions as JsonIn's, from the next value.
    bool readInteger(qint64 min, qint64 max, qint64& out) noexcept;
    bool readUnsigned(quint64 max, quint64& out) noexcept;
    bool readDouble(double& out) noexcept;
    bool readDecimal(Decimal& out) noexcept;
    bool readText(QString& out);
    bool readDateTime(QDateTime& out);

    /// Takes the '{' of an object; then nextMember() until it returns false.
    bool beginObject() noexcept;
    /// Takes the next member's name and its ':' and returns true, the value to be read or
    /// skipped next; false at the object's end (taken) or when the scan stopped.
    bool nextMember(std::string_view& name) noexcept;
    /// The JsonName look-up bit of the name nextMember took last (jsondetail::nameBit),
    /// worked out while the name was scanned.
    quint64 memberBit() const noexcept { return m_memberBit; }
    /// Takes the '[' of an array; then nextElement() until it returns false.
    bool beginArray() noexcept;
    /// True when an element follows, to be read next; false at the array's end (taken) or
    /// when the scan stopped.
    bool nextElement() noexcept;
    /// An object member by member: `readMember(name)` reads or skips each value and
    /// returns false to stop. True when the object was read whole.
    template <typename ReadMember>
    bool readObject(ReadMember&& readMember)
    {
        if (!beginObject())
            return false;
        std::string_view name;
        while (nextMember(name))
            if (!readMember(name))
                return false;
        return !m_failed;
    }
    /// An array element by element, as readObject.
    template <typename ReadElement>
    bool readArray(ReadElement&& readElement)
    {
        if (!beginArray())
            return false;
        while (nextElement())
            if (!readElement())
                return false;
        return !m_failed;
    }

    /// Takes the next value, whatever it holds, checking its form.
    bool skipValue() noexcept;
    /// The text from the next value on (the blanks before it taken).
    std::string_view rest() noexcept
    {
        skipBlanks();
        return std::string_view(m_pos, size_t(m_end - m_pos));
    }
    /// Where the scan is: the end of the value read last.
    const char* position() const noexcept { return m_pos; }
    /// Takes the next value when its text is `text`, the whole text of an object or an array
    /// read before at the same place of a document (such a text ends where it says): true
    /// then, else nothing is taken.
    bool takeSame(std::string_view text) noexcept
    {
        const std::string_view next = rest();
        if (text.empty() || (text.front() != '{' && text.front() != '[') ||
            next.size() < text.size() || std::memcmp(next.data(), text.data(), text.size()) != 0)
            return false;
        m_pos += text.size();
        return true;
    }
    /// Only blanks are left: the document was read whole.
    bool finish() noexcept;

    /// Whether a member named `name` (whose JsonName bit is `nameBit`) is `key` under the
    /// options' rule for names.
    [[gnu::always_inline]] bool isMember(std::string_view name, quint64 nameBit,
                                         const JsonName& key) const
    {
        if ((nameBit & key.bit()) == 0)
            return false;
        if (nameBit != jsondetail::kAnyNameBits && key.bit() != jsondetail::kAnyNameBits) {
            // Names mostly come spelt as the record spells them: settled here, in line.
            const std::string_view text = key.text();
            if (name.size() == text.size()) {
                size_t i = 0;
                while (i < text.size() && name[i] == text[i])
                    ++i;
                if (i == text.size())
                    return true;
            }
            return sameAsciiMember(name, text);
        }
        return sameMember(name, key.text());
    }

private:
    bool sameAsciiMember(std::string_view name, std::string_view key) const noexcept;
    bool sameMember(std::string_view name, std::string_view key) const;
    void skipBlanks() noexcept
    {
        // Compact text has no blanks: settle that without a call.
        if (m_pos != m_end && static_cast<unsigned char>(*m_pos) > ' ')
            return;
        skipSomeBlanks();
    }
    void skipSomeBlanks() noexcept;
    bool scanString(std::string_view& utf8) noexcept;
    bool scanNumber(std::string_view& text) noexcept;
    bool scanLiteral(std::string_view word) noexcept;
    bool open(char bracket) noexcept;
    bool nextItem(char close) noexcept;

    const char* m_pos;
    const char* m_end;
    const jsondetail::ReadContext* m_ctx;
    int m_depth = 0;
    // A '{' or '[' was just taken: its first member or element, or its end, comes next.
    bool m_opened = false;
    bool m_failed = false;
    // The string scanned last held only ASCII.
    bool m_ascii = true;
    quint64 m_memberBit = jsondetail::kAnyNameBits;
};

} // namespace vexlane
