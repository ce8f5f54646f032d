#include "app/diagnostics/LogTail_p.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QRegularExpression>
#include <QStringConverter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/diagnostics/DiagnosticsReport.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// Byte tables of the line test: ASCII lower case, hexadecimal digits, word characters, the
/// lowered drop words and the pairs of (lowered) bytes that start one.
struct LineTables {
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> hex{};
    std::array<bool, 256> word{}; // ASCII letters, digits and '_'
    std::array<quint64, 65536 / 64> startPairs{};
    std::array<std::array<char, 24>, kReportDropWords.size()> words{};
    std::array<unsigned char, kReportDropWords.size()> lengths{};
};

constexpr unsigned char asciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr LineTables makeTables()
{
    LineTables t;
    for (int c = 0; c < 256; ++c) {
        t.lower[size_t(c)] = asciiLower(static_cast<unsigned char>(c));
        t.hex[size_t(c)] =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        t.word[size_t(c)] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                            (c >= 'A' && c <= 'Z') || c == '_';
    }
    for (size_t w = 0; w < kReportDropWords.size(); ++w) {
        const std::string_view word = kReportDropWords[w];
        for (size_t i = 0; i < word.size(); ++i)
            t.words[w][i] = static_cast<char>(asciiLower(static_cast<unsigned char>(word[i])));
        t.lengths[w] = static_cast<unsigned char>(word.size());
        const unsigned pair = unsigned(static_cast<unsigned char>(t.words[w][0])) << 8 |
                              static_cast<unsigned char>(t.words[w][1]);
        t.startPairs[pair / 64] |= quint64(1) << (pair % 64);
    }
    return t;
}

constexpr LineTables kTables = makeTables();

static_assert([] {
    for (std::string_view word : kReportDropWords) {
        if (word.size() < 2 || word.size() > 24)
            return false;
        for (char c : word) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
    }
    return true;
}(), "the byte test needs ASCII drop words of 2 to 24 characters");

/// What one pass over a line's bytes found.
struct LineScan {
    bool dropWord = false; // the scan stops at the first one
    bool longHexRun = false;
    bool nonAscii = false;
};

/// Whether a drop word starts at `p[at]` (ignoring ASCII case).
bool dropWordAt(const unsigned char* p, qsizetype at, qsizetype n)
{
    const LineTables& t = kTables;
    const unsigned pair = unsigned(t.lower[p[at]]) << 8 | t.lower[p[at + 1]];
    if (!(t.startPairs[pair / 64] >> (pair % 64) & 1))
        return false;
    for (size_t w = 0; w < t.words.size(); ++w) {
        const qsizetype len = t.lengths[w];
        if (len > n - at)
            continue;
        qsizetype j = 0;
        while (j < len && t.lower[p[at + j]] == static_cast<unsigned char>(t.words[w][j]))
            ++j;
        if (j == len)
            return true;
    }
    return false;
}

#if defined(__SSE2__)
/// The distinct characters at `position` (0 or 1) of the lowered drop words.
template <size_t position>
struct WordChars {
    std::array<char, kReportDropWords.size()> chars{};
    size_t count = 0;
};

template <size_t position>
constexpr WordChars<position> wordChars()
{
    WordChars<position> out;
    auto& chars = out.chars;
    size_t& count = out.count;
    for (const auto& word : kTables.words) {
        bool seen = false;
        for (size_t i = 0; i < count; ++i)
            seen |= chars[i] == word[position];
        if (!seen)
            chars[count++] = word[position];
    }
    return out;
}

/// Bytes of `v` (and `lowered`, `v` with bit 5 set) that may lower to one of `chars`. Letters
/// compare with bit 5 set, which folds exactly their two cases; other characters exactly.
template <size_t position>
__m128i mayBeWordChar(__m128i v, __m128i lowered)
{
    static constexpr WordChars<position> chars = wordChars<position>();
    __m128i hits = _mm_setzero_si128();
    for (size_t k = 0; k < chars.count; ++k) {
        const char c = chars.chars[k];
        const bool letter = c >= 'a' && c <= 'z';
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(letter ? lowered : v, _mm_set1_epi8(c)));
    }
    return hits;
}

/// Bytes of `v` in [lo, lo + width).
__m128i inRange(__m128i v, char lo, int width)
{
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + width)));
}
#endif

LineScan scanLine(const unsigned char* p, qsizetype n)
{
    const LineTables& t = kTables;
    LineScan scan;
    int run = 0;
    unsigned char high = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: word starts are found as pairs of possible first and second
    // characters, hexadecimal digits as a bit mask whose runs carry over between blocks.
    const __m128i bit5 = _mm_set1_epi8(0x20);
    __m128i highBits = _mm_setzero_si128();
    for (; i + 17 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i lowered = _mm_or_si128(v, bit5);
        highBits = _mm_or_si128(highBits, v);
        unsigned starts =
            unsigned(_mm_movemask_epi8(_mm_and_si128(
                mayBeWordChar<0>(v, lowered), mayBeWordChar<1>(next, _mm_or_si128(next, bit5)))));
        while (starts != 0) {
            if (dropWordAt(p, i + std::countr_zero(starts), n)) {
                scan.dropWord = true;
                return scan;
            }
            starts &= starts - 1;
        }
        const auto hex = static_cast<std::uint16_t>(_mm_movemask_epi8(
            _mm_or_si128(inRange(v, '0', 10), inRange(lowered, 'a', 6))));
        if (hex == 0xFFFF) {
            run += 16;
        } else {
            scan.longHexRun |= run + std::countr_one(hex) >= 64;
            run = std::countl_one(hex);
        }
        scan.longHexRun |= run >= 64;
    }
    high = _mm_movemask_epi8(highBits) != 0 ? 0x80 : 0;
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        high |= c;
        run = t.hex[c] ? run + 1 : 0;
        scan.longHexRun |= run >= 64;
        if (i + 1 < n && dropWordAt(p, i, n)) {
            scan.dropWord = true;
            return scan;
        }
    }
    scan.nonAscii = high >= 0x80;
    return scan;
}

/// Sets `out` to the ASCII line `p` with its keys redacted as redactKeys does: there a key
/// stands alone as a word, so it is a run of letters, digits and '_' that is exactly 64
/// hexadecimal digits, or "0x" and 64 of them.
void redactAsciiKeys(const char* p, qsizetype n, std::string& out)
{
    const LineTables& t = kTables;
    const auto byte = [p](qsizetype i) { return static_cast<unsigned char>(p[i]); };
    out.clear();
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        if (!t.word[byte(i)]) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && t.word[byte(i)])
            ++i;
        qsizetype digits = start;
        if (i - start == 66 && p[start] == '0' && p[start + 1] == 'x')
            digits += 2;
        else if (i - start != 64)
            continue;
        while (digits < i && t.hex[byte(digits)])
            ++digits;
        if (digits < i)
            continue;
        out.append(p + copied, size_t(start - copied));
        out.append("[redacted]");
        copied = i;
    }
    out.append(p + copied, size_t(n - copied));
}

/// Whether the line holds a letter outside ASCII whose case folds onto an ASCII letter (the
/// long s and the Kelvin sign): the text filter decides such a line.
bool hasFoldingLetter(const char* p, qsizetype n)
{
    const std::string_view line(p, size_t(n));
    return line.find("\xC5\xBF") != std::string_view::npos ||
           line.find("\xE2\x84\xAA") != std::string_view::npos;
}

/// Whether the line starts a log event (see kLogEventStart).
bool startsEvent(const char* p, qsizetype n)
{
    if (n < qsizetype(kLogEventStart.size()))
        return false;
    for (size_t i = 0; i < kLogEventStart.size(); ++i) {
        const char want = kLogEventStart[i];
        const char have = p[i];
        if (want == '0' ? have < '0' || have > '9' : have != want)
            return false;
    }
    return true;
}

/// How many bytes at the end of `p` are an unfinished UTF-8 sequence (a lead byte followed
/// by fewer continuation bytes than it needs). A decoding stream holds such bytes back
/// waiting for the rest, so a file that ends in them is read without them.
qsizetype unfinishedUtf8(const char* p, qsizetype n)
{
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(p[n - k]);
        if (b >= 0x80 && b <= 0xBF)
            continue;
        if (b < 0xC2 || b > 0xF4)
            return 0;
        const qsizetype needs = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        return k < needs ? k : 0;
    }
    return 0;
}

/// The text of a line's UTF-8 bytes. A byte-order mark that starts a line after the first
/// stays a character of it, as a decoding stream keeps it.
QString lineText(const char* p, qsizetype n)
{
    // fromUtf8 skips one leading mark: put it back.
    if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(p, n);
    return QString::fromUtf8(p, n);
}

QString readError(const QFile& file)
{
    return file.errorString() + u" ("_s + file.fileName() + u')';
}

} // namespace

QString redactKeys(const QString& line)
{
    int run = 0;
    for (QChar c : line) {
        run = c.unicode() < 0x80 && kTables.hex[c.unicode()] ? run + 1 : 0;
        if (run >= 64)
            break;
    }
    if (run < 64)
        return line;
    static const QRegularExpression key(u"\\b(0x)?[0-9a-fA-F]{64}\\b"_s,
                                        QRegularExpression::UseUnicodePropertiesOption);
    QString out = line;
    out.replace(key, u"[redacted]"_s);
    return out;
}

void openLogForReading(QFile& file)
{
    if (file.open(QIODevice::ReadOnly))
        return;
    if (file.error() == QFileDevice::PermissionsError)
        throw UnauthorizedAccessException(readError(file));
    throw IOException(readError(file));
}

LogTail::LogTail(int capacity, qsizetype blockSize)
    : m_buffer(size_t(std::max<qsizetype>(blockSize, 1))), m_capacity(std::max(capacity, 0))
{
}

LogTail::Slot& LogTail::nextSlot()
{
    if (int(m_slots.size()) < m_capacity)
        return m_slots.emplace_back();
    Slot& slot = m_slots[size_t(m_next)];
    m_next = (m_next + 1) % m_capacity;
    return slot;
}

void LogTail::addLine(const QString& line)
{
    if (m_capacity == 0)
        return;
    Slot& slot = nextSlot();
    slot.text = line;
    slot.isText = true;
}

QStringList LogTail::take()
{
    QStringList out;
    out.reserve(qsizetype(m_slots.size()));
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[(size_t(m_next) + i) % m_slots.size()];
        if (slot.isText)
            out.append(std::move(slot.text));
        else
            out.append(lineText(slot.bytes.data(), qsizetype(slot.bytes.size())));
    }
    m_slots.clear();
    m_next = 0;
    return out;
}

void LogTail::addLineBytes(const char* data, qsizetype size, bool& dropping)
{
    const bool first = startsEvent(data, size);
    if (!first && dropping)
        return;
    const LineScan scan = scanLine(reinterpret_cast<const unsigned char*>(data), size);
    if (scan.dropWord) {
        // A dropped first line takes the rest of its event with it.
        dropping = first;
        return;
    }
    if (scan.nonAscii && hasFoldingLetter(data, size)) {
        std::optional<QString> shown =
            DiagnosticsReport::filterLine(lineText(data, size), dropping);
        if (shown)
            addLine(*shown);
        return;
    }
    dropping = false;
    if (scan.longHexRun && scan.nonAscii) {
        // Whether a letter outside ASCII ends a key's word takes the Unicode tables.
        addLine(redactKeys(lineText(data, size)));
        return;
    }
    if (m_capacity == 0)
        return;
    Slot& slot = nextSlot();
    if (scan.longHexRun)
        redactAsciiKeys(data, size, slot.bytes);
    else
        slot.bytes.assign(data, size_t(size));
    slot.isText = false;
    if (!slot.text.isNull())
        slot.text = QString();
}

void LogTail::addFile(const QString& path)
{
    QFile file(path);
    openLogForReading(file);
    bool dropping = false;

    // A byte-order mark of UTF-16 or UTF-32 (never written by our logger) sends the file
    // through the text reader; a UTF-8 one is skipped.
    const QByteArray start = file.peek(4);
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(start);
    if (encoding && *encoding != QStringConverter::Utf8) {
        file.close();
        DiagnosticsReport::readLines(path, [&](const QString& line) {
            if (std::optional<QString> shown = DiagnosticsReport::filterLine(line, dropping))
                addLine(*shown);
        });
        return;
    }
    if (start.startsWith("\xEF\xBB\xBF"))
        file.skip(3);

    char* buffer = m_buffer.data();
    qsizetype held = 0; // bytes of an unfinished line at the start of the buffer
    for (;;) {
        if (held * 2 > qsizetype(m_buffer.size())) {
            // An unfinished line fills most of the buffer: make room for the rest of it.
            m_buffer.resize(m_buffer.size() * 2);
            buffer = m_buffer.data();
        }
        const qint64 got = file.read(buffer + held, qint64(m_buffer.size()) - held);
        if (got < 0)
            throw IOException(readError(file));
        if (got == 0)
            break;
        const char* const end = buffer + held + got;
        const char* line = buffer;
        const char* scanFrom = buffer + held;
        while (const void* found = std::memchr(scanFrom, '\n', size_t(end - scanFrom))) {
            const char* newline = static_cast<const char*>(found);
            const char* lineEnd = newline > line && newline[-1] == '\r' ? newline - 1 : newline;
            addLineBytes(line, lineEnd - line, dropping);
            line = newline + 1;
            scanFrom = line;
        }
        held = end - line;
        if (held > 0 && line != buffer)
            std::memmove(buffer, line, size_t(held));
    }
    // The last line has no line feed; a carriage return at the very end still ends it.
    held -= unfinishedUtf8(buffer, held);
    if (held == 0)
        return;
    if (buffer[held - 1] == '\r')
        --held;
    addLineBytes(buffer, held, dropping);
}

} // namespace vexlane
