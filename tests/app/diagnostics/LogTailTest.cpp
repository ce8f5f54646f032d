// The report's block reader against the plain line-by-line text reader: for awkward files
// (line ends, byte-order marks, letters outside ASCII, broken UTF-8, keys, long lines) and for
// every buffer size from one byte up, both must keep exactly the same lines.
#include <gtest/gtest.h>

#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/diagnostics/DiagnosticsReport.h"
#include "app/diagnostics/LogTail_p.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Reads the same log files in two ways and compares the lines kept. One side goes through the
// readLines and filterLine of DiagnosticsReport and cuts the list to capacity at the end; the
// other feeds the files to a LogTail and takes its result. The fixture writes bytes to a temporary
// folder and repeats the comparison for each buffer size, so awkward input needs no expected list
// written by hand. Some tests also name exact lines, since two readers could agree on a wrong
// answer.
const QByteArray kEvent = "2024-01-01 10:00:00.0000 | INFO | Test | ";
// Three times 22 digits make 66, cut to 64. Tests put other characters next to this run to probe
// where a key begins and ends.
const QByteArray kHex = QByteArray("0123456789abcdefABCDEF").repeated(3).left(64);
// With one byte, each line end, byte-order mark and multi-byte letter is split between buffers;
// the larger sizes move the split to other places.
constexpr qsizetype kBlockSizes[] = {1, 2, 3, 5, 16, 64, 4096, LogTail::defaultBlockSize};

/// The kept lines of `paths` read line by line as text, the last `capacity` of them.
QStringList textReader(const QStringList& paths, int capacity)
{
    QStringList all;
    for (const QString& path : paths) {
        // Set anew for each file, so an event being dropped at the end of one file does not
        // swallow the first lines of the next.
        bool dropping = false;
        DiagnosticsReport::readLines(path, [&](const QString& line) {
            if (std::optional<QString> shown = DiagnosticsReport::filterLine(line, dropping))
                all.append(*shown);
        });
    }
    // The clamp covers lists shorter than capacity: 3 lines with capacity 7 would otherwise start
    // at -4. Capacity 0 starts at the end and yields nothing.
    return all.mid(std::max<qsizetype>(0, all.size() - capacity));
}

QStringList blockReader(const QStringList& paths, int capacity, qsizetype blockSize)
{
    // One tail takes all the files, so capacity counts lines across them and not per file.
    LogTail tail(capacity, blockSize);
    for (const QString& path : paths)
        tail.addFile(path);
    return tail.take();
}

/// Log text from random pieces: event heads (some nearly right), drop words in any case,
/// hexadecimal runs around 64 digits, letters outside ASCII, broken UTF-8 and both line ends.
QByteArray randomLog(unsigned seed, int lines)
{
    // Some literals are split in two because a hexadecimal escape takes in as many digits as
    // follow: without the gap, the "e" of "ey" would become part of the escape. Pieces such as
    // "to" and "ken" form a drop word only when they happen to land side by side.
    const QByteArray pieces[] = {
        "plain words ", "order 12 at 2.5 ", "RAW", " ", "raw ", "Raw\xE2\x86\x92", "to", "ken",
        "ToKeN", "passWORD", "pa\xC5\xBFsword", "api\xE2\x84\xAA" "ey", "x-Application",
        "POLY_api_KEY", "secre", "t", "\xC3\xA4\xC3\xB6", "\xE2\x86\x90", "\xF0\x9F\x98\x80",
        "\xE2\x82", "\xC0\xAF", "\xFF", "\r", "0x", "_", "g", "\xC3\xA9", "\t", "\xEF\xBB\xBF",
        "ssoi", "d", "PrivateKey",
    };
    // The standard fixes the output of this generator for a given seed, and plain modulo keeps it
    // so; the library's distributions may differ between platforms. A failing seed can therefore
    // be repeated anywhere.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
        switch (pick(4)) {
        case 0:
            out += kEvent;
            break;
        case 1:
            // A head cut short by at least one character, possibly to nothing, so it looks like
            // the start of an event without being one.
            out += kEvent.left(pick(int(kEvent.size())));
            break;
        default:
            out += "  ";
        }
        for (int n = pick(8); n > 0; --n) {
            // Gives 60 to 69 hexadecimal digits, on both sides of the 64 of a key.
            if (pick(6) == 0)
                out += kHex.repeated(2).left(60 + pick(10));
            else
                out += pieces[pick(int(std::size(pieces)))];
        }
        out += pick(3) == 0 ? "\r\n" : "\n";
    }
    return out;
}

class LogTailTest : public ::testing::Test {
protected:
    // Truncates, so a test may reuse one name for case after case. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    // The default capacity is far above the line count of the files here, so nothing is cut unless
    // a test asks for it.
    void expectSameAsTextReader(const QStringList& paths, int capacity = 1'000'000)
    {
        const QStringList expected = textReader(paths, capacity);
        for (qsizetype blockSize : kBlockSizes) {
            SCOPED_TRACE("buffer of " + std::to_string(blockSize) + " bytes");
            EXPECT_EQ(blockReader(paths, capacity, blockSize), expected);
        }
    }

    QTemporaryDir dir;
};

TEST_F(LogTailTest, KeepsWhatTheTextReaderKeepsForAwkwardFiles)
{
    // 20,000 bytes, so even the 4096-byte buffer sees this line in several parts.
    const QByteArray longLine = QByteArray("long line ").repeated(2000);
    const struct {
        const char* name;
        // A byte array carries its length, which the zero-byte case needs: as a C string, its text
        // would end after the "a".
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"only line feeds", "\n\n"},
        {"only a carriage return", "\r"},
        {"line ends", kEvent + "one\r\n  more\r\n\r\nmid\rline\n\r\r\n" + kEvent + "last\r"},
        {"no line end at the end", kEvent + "a\n" + kEvent + "b"},
        {"byte-order marks", "\xEF\xBB\xBF" + kEvent + "a\n\xEF\xBB\xBFnot at the start\n"},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"letters outside ASCII",
         kEvent + "zwei \xC3\xA4 \xE2\x86\x92 \xC3\xBC\n" + kEvent + "RAW \xE2\x86\x90 {\n" +
             "  \"k\": 1\n}\n" + kEvent + "\xC4\xB0stanbul\n" + kEvent + "SECRET \xC3\xA4\n"},
        {"letters folding onto a drop word",
         kEvent + "to\xE2\x84\xAA" + "en 1\n  its body\n" + kEvent + "pa\xC5\xBFsword\n" +
             kEvent + "kept\n  \xC5\xBF and \xE2\x84\xAA alone\n"},
        {"keys",
         kEvent + "0x" + kHex + "\n  " + kHex + " in a body\n" + kEvent + kHex + "\xC3\xA9\n" +
             kEvent + kHex + "a\n" + kEvent + "g" + kHex + "\n" + kEvent + "k " + kHex + "," +
             kHex.toUpper() + "\n" + kEvent + "0X" + kHex + " 0x0x" + kHex + " _" + kHex + " " +
             kHex + "_ -" + kHex + "- 0x" + kHex + "0\n" + kHex + "\n0x" + kHex},
        {"broken UTF-8",
         kEvent + "bad \xE2\x82 seq\n\xC0\xAF\n\xFF\xFE x\n\xED\xA0\x80 surrogate\n" + kEvent +
             "ends unfinished \xE2\x82"},
        {"unfinished sequence after the last line", kEvent + "a\n\xF0\x9F\x98"},
        {"unfinished sequence before a carriage return", kEvent + "a\r\xE2"},
        {"drop words at the edges",
         "token at the start\nat the end: Token\nRAW\nraw \nx-authenticatio\n"},
        {"a zero byte", kEvent + QByteArray("a\0b", 3) + "\n"},
        {"long lines", kEvent + longLine + "password\n" + kEvent + longLine + kHex + longLine +
                           "\n  " + longLine + "\n"},
        {"random", randomLog(7, 3000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsTextReader({write(u"app.log"_s, c.bytes)});
    }
}

TEST_F(LogTailTest, KeepsTheLastLinesAcrossFiles)
{
    // The event dropped at the end of the first file does not reach into the second.
    const QStringList paths = {
        write(u"a.log"_s, randomLog(11, 500) + kEvent + "a secret\n"),
        write(u"b.log"_s, "  not part of the dropped event\n" + randomLog(12, 500)),
        write(u"c.log"_s, randomLog(13, 500)),
    };
    for (int capacity : {0, 1, 7, 400}) {
        SCOPED_TRACE(capacity);
        expectSameAsTextReader(paths, capacity);
    }
    // Names the outcome outright: the indented line opening the second file stays although the
    // first file ended inside a dropped event.
    const QStringList both = blockReader({paths[0], paths[1]}, 1'000'000, 64);
    EXPECT_TRUE(both.contains(u"  not part of the dropped event"_s));
    EXPECT_FALSE(both.contains(QString::fromUtf8(kEvent) + u"a secret"_s));
}

TEST_F(LogTailTest, AFileInUtf16IsReadAsText)
{
    const QString text = QString::fromUtf8(kEvent) + u"a\r\n"_s + QString::fromUtf8(kEvent) +
                         u"token\n  body\n"_s + QString::fromUtf8(kEvent) + u"\u00e4 "_s +
                         QString::fromLatin1(kHex) + u'\n';
    QByteArray utf16("\xFF\xFE");
    // Copies the string's units in host order, which matches the little-endian mark above only on
    // a little-endian machine. Each unit is two bytes, hence the doubled size.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = write(u"app.log"_s, utf16);

    expectSameAsTextReader({path});
    // Three events go in and two lines come out: the token event disappears with its body, the
    // carriage return is stripped and the 64 digits are redacted.
    EXPECT_EQ(blockReader({path}, 10, 16),
              (QStringList{QString::fromUtf8(kEvent) + u"a"_s,
                           QString::fromUtf8(kEvent) + u"\u00e4 [redacted]"_s}));
}

TEST_F(LogTailTest, AMissingFileThrowsAndAddedLinesStayInOrder)
{
    // With room for two, "one", "two", "three" and "four" shrink to the last two. The failed file
    // in between leaves the tail usable, and the first take empties it.
    LogTail tail(2);
    tail.addLine(u"one"_s);
    EXPECT_THROW(tail.addFile(dir.filePath(u"gone.log"_s)), IOException);
    tail.addFile(write(u"app.log"_s, "two\nthree\n"));
    tail.addLine(u"four"_s);
    EXPECT_EQ(tail.take(), (QStringList{u"three"_s, u"four"_s}));
    EXPECT_TRUE(tail.take().isEmpty());
}

} // namespace
} // namespace vexlane
