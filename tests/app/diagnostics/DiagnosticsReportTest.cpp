// The support report: its header before login, which log files it reads, how many lines it
// keeps, and that secrets stay out.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/AppDataFolder.h"
#include "app/diagnostics/DiagnosticsReport.h"
#include "app/diagnostics/LogSetup.h"
#include "app/services/IBalanceService.h"
#include "app/services/StockSession.h"
#include "app/services/ServiceFakes.h"
#include "net/RawSecrets.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The tests put log files with chosen names, contents and ages into the fixture's log folder, then
// compare what the report functions return with exact lines. A first group checks the written
// report and its balance text, a second how tail() picks files and limits lines, and a third how
// single lines are masked, dropped or split. filterLine() takes a bool by reference, so the table
// tests hand it a fresh one per line, while the tail() tests show what happens across the lines of
// an event.
const QString kReportKey = u"ab"_s.repeated(32); // 64 hexadecimal digits

/// A balance service that only has a current balance.
class FixedBalance final : public IBalanceService {
public:
    // Empty until a test sets it, which the report shows as "-".
    std::optional<StockBalance> balance;
    void start() override {}
    void stop() override {}
    std::optional<StockBalance> current() const override { return balance; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return {}; }
    QString totalText() const override { return {}; }
    QString symbol() const override { return {}; }
    // The co_return makes this a coroutine that finishes without awaiting anything, so the caller
    // gets a valid task.
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override { co_return; }
};

/// A log line as the file writes it.
QString reportEvent(int n, const QString& message)
{
    // The remainder keeps the seconds in two digits: n = 299 gives 59. Times therefore repeat in
    // long files, and the message has to tell the lines apart. The blank at the end belongs to the
    // layout, which writes it even when no exception text follows.
    return u"2024-01-01 10:00:%1.0000 | INFO | Test | "_s.arg(n % 60, 2, 10, QLatin1Char('0')) +
           message + u' ';
}

// Starts with a session nobody has logged in to and no balance, so a test that changes nothing
// sees the state before login.
class DiagnosticsReportTest : public test::AppDataFolder {
protected:
    DiagnosticsReportTest() : telemetry(journal), automation(journal) {}

    QString logs() const { return LogSetup::directory(); }
    /// Writes a log file `name` with `lines` (LF ends) written `ageSeconds` ago.
    void logFile(const QString& name, const QStringList& lines, int ageSeconds)
    {
        // The folder is created here and not in the fixture's set-up, because one test needs it to
        // be missing. mkpath also succeeds when the folder exists, so a test can write several
        // files.
        QDir().mkpath(logs());
        const QString path = logs() + u'/' + name;
        writeBytes(path, (lines.join(u'\n') + u'\n').toUtf8());
        QFile file(path);
        // The time is set after the content is written, since writing would move it to now, and
        // setFileTime needs an open file. A failed ASSERT leaves just this helper; the calling
        // test runs on.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    }

    // Declared before the two fakes because members are built in declaration order and both take
    // the journal in their constructors; the session in turn needs both fakes.
    QStringList journal;
    test::JournalTelemetry telemetry;
    test::JournalAutomation automation;
    StockSession session{telemetry, automation, {}};
    FixedBalance balance;
};

TEST_F(DiagnosticsReportTest, BeforeLoginInAMissingFolderTheHeaderSaysSoAndTheReportIsWritten)
{
    // Makes sure that write() has to create the folder itself.
    ASSERT_FALSE(QDir(logs()).exists());
    const QString path = DiagnosticsReport::write(session, balance, u"1.2.3"_s);

    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QDir(logs()).absolutePath());
    // The digits come from the clock, so the name is checked for its shape alone.
    EXPECT_TRUE(QRegularExpression(u"^vexlane-report-\\d{8}-\\d{6}\\.txt$"_s)
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();

    const QByteArray bytes = readBytes(path);
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Every CRLF contains an LF, so equal counts mean that no line ends in a bare LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // Cutting the last CRLF first keeps split() from adding an empty twelfth entry. The eleven
    // lines are ten of header, up to the "last 400" heading, and one note in place of the log.
    const QStringList lines = QString::fromUtf8(bytes.chopped(2)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], u"Vexlane diagnostics"_s);
    EXPECT_TRUE(QRegularExpression(u"^written   \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(lines[1])
                    .hasMatch());
    EXPECT_EQ(lines[2], u"version   1.2.3"_s);
    EXPECT_TRUE(lines[3].startsWith(u"os        "_s));
    EXPECT_TRUE(lines[3].endsWith(u" ("_s + DiagnosticsReport::runtimeArch() + u')'));
    EXPECT_EQ(lines.mid(4, 6),
              (QStringList{u"venue     not logged in"_s, u"account   -"_s, u"wallet    -"_s,
                           u"balance   -"_s, QString(), u"--- last 400 log lines ---"_s}));
    // An unreadable log does not stop the report: the reason stands in brackets where the log
    // lines would be. Its wording is left open here.
    EXPECT_TRUE(lines[10].startsWith(u"(the log could not be read: "_s)) << lines[10].toStdString();
    EXPECT_TRUE(lines[10].endsWith(u')'));
}

TEST_F(DiagnosticsReportTest, BalanceTextTable)
{
    // Amounts get two decimals, so 1234.567 becomes 1234.57 and 0.004 becomes 0.00. With an empty
    // currency the blank after the amount stays.
    const struct {
        std::optional<StockBalance> balance;
        QString text;
    } cases[] = {
        {std::nullopt, u"-"_s},
        {StockBalance{u"USDC"_s, Decimal::parse(u"12.5"), {}}, u"12.50 USDC"_s},
        {StockBalance{QString(), Decimal::parse(u"0.004"), {}}, u"0.00 "_s},
        {StockBalance{u"EUR"_s, Decimal::parse(u"1234.567"), {}}, u"1234.57 EUR"_s},
    };
    for (const auto& c : cases) {
        balance.balance = c.balance;
        EXPECT_EQ(DiagnosticsReport::balanceText(balance), c.text);
    }
}

TEST_F(DiagnosticsReportTest, TheThreeNewestFilesAreReadOldestFirst)
{
    // By age the order is archive (10 s), third (100 s), second (200 s), first (400 s). The newest
    // three are taken and then turned round, so "first" drops out and "second" leads.
    logFile(u"app_2024-01-01.log"_s, {reportEvent(1, u"first"_s)}, 400);
    logFile(u"app_2024-01-03.log"_s, {reportEvent(3, u"third"_s)}, 100);
    logFile(u"app_2024-01-02.log"_s, {reportEvent(2, u"second"_s)}, 200);
    // Written most recently though its name sorts first: a size archive of today.
    logFile(u"app_2024-01-00.1.log"_s, {reportEvent(4, u"archive"_s)}, 10);
    // This is the newest file of all, so it would push out "second" if the name did not count.
    logFile(u"other.log"_s, {reportEvent(5, u"not a log of ours"_s)}, 0);
    EXPECT_EQ(DiagnosticsReport::tail(),
              (QStringList{reportEvent(2, u"second"_s), reportEvent(3, u"third"_s),
                           reportEvent(4, u"archive"_s)}));
}

TEST_F(DiagnosticsReportTest, OnlyTheLastFourHundredKeptLinesStay)
{
    // The newer file keeps 300 of its 600 lines, so 100 more come from the end of the older one:
    // old 200 to old 299. If the limit counted dropped lines too, the last 400 raw lines would
    // hold just 200 to keep.
    QStringList older, newer;
    for (int i = 0; i < 300; ++i)
        older.append(reportEvent(i, u"old %1"_s.arg(i)));
    for (int i = 0; i < 300; ++i) {
        newer.append(reportEvent(i, u"new %1"_s.arg(i)));
        newer.append(reportEvent(i, u"the secret %1"_s.arg(i))); // dropped, not counted
    }
    logFile(u"app_2024-01-01.log"_s, older, 100);
    logFile(u"app_2024-01-02.log"_s, newer, 50);

    const QStringList tail = DiagnosticsReport::tail();
    ASSERT_EQ(tail.size(), 400);
    EXPECT_EQ(tail.front(), reportEvent(200, u"old 200"_s));
    EXPECT_EQ(tail[99], reportEvent(299, u"old 299"_s));
    EXPECT_EQ(tail.back(), reportEvent(299, u"new 299"_s));
}

TEST_F(DiagnosticsReportTest, FilterTable)
{
    // One digit less and one digit more than a key, to pin the length from both sides.
    const QString k63 = kReportKey.left(63), k65 = kReportKey + u'a';
    // A run of exactly 64 hexadecimal digits is masked, along with a leading 0x, but not when a
    // letter, digit or underscore touches it. A 40-digit wallet address stays readable. nullopt
    // means the whole line is left out; RAW has to be a word of its own for that, while "secret"
    // also counts inside client_SECRET.
    const struct {
        QString line;
        std::optional<QString> shown;
    } cases[] = {
        {u"key "_s + kReportKey + u" end"_s, u"key [redacted] end"_s},
        {u"key 0x"_s + kReportKey.toUpper(), u"key [redacted]"_s},
        {u"keys "_s + kReportKey + u',' + kReportKey, u"keys [redacted],[redacted]"_s},
        {u"wallet 0x"_s + kReportKey.left(40), u"wallet 0x"_s + kReportKey.left(40)},
        {u"short "_s + k63, u"short "_s + k63},
        {u"long "_s + k65, u"long "_s + k65},
        {u"joined g"_s + kReportKey, u"joined g"_s + kReportKey},
        {u"joined "_s + kReportKey + u'_', u"joined "_s + kReportKey + u'_'},
        {u"joined "_s + kReportKey + u'9' + u" x"_s, u"joined "_s + kReportKey + u"9 x"_s},
        {u"plain line"_s, u"plain line"_s},
        {u"RAW → {\"a\":1}"_s, std::nullopt},
        {u"RAWDATA stays"_s, u"RAWDATA stays"_s},
        {u"the SeCrEt is out"_s, std::nullopt},
        {u"client_SECRET=1"_s, std::nullopt},
        {u"Password: x"_s, std::nullopt},
        {u"access TOKEN"_s, std::nullopt},
        {u"ssoid=1"_s, std::nullopt},
        {u"X-Authentication: a"_s, std::nullopt},
        {u"x-application: a"_s, std::nullopt},
        {u"ApiKey 1"_s, std::nullopt},
        {u"API_KEY=1"_s, std::nullopt},
        {u"POLY_API_KEY=1"_s, std::nullopt},
        {u"poly_signature"_s, std::nullopt},
        {u"Passphrase"_s, std::nullopt},
        {u"PrivateKey"_s, std::nullopt},
        {u"private_key"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Fresh for each row, so a dropped line cannot influence the next case.
        bool dropping = false;
        EXPECT_EQ(DiagnosticsReport::filterLine(c.line, dropping), c.shown);
    }
    // The headers whose values the masks hide keep their lines out of the report too, in
    // the spellings gateways and servers give them: any case, '-' for '_' and back, a CGI
    // gateway's HTTP_ prefix.
    for (const std::string_view header : RawSecrets::kSecretHeaders) {
        const QString name = QString::fromLatin1(header);
        QString swapped = name;
        // Both characters are exchanged in one pass: a-b_c becomes a_b-c. Two replace() calls in a
        // row would turn back what the first one changed.
        for (QChar& c : swapped)
            c = c == u'-' ? u'_' : c == u'_' ? u'-' : c;
        // replace() works in place, so it gets a copy and the name stays intact for the other
        // spellings.
        const QString cgi = u"HTTP_"_s + QString(name).replace(u'-', u'_');
        for (const QString& spelling :
             QStringList{name.toLower(), swapped, swapped.toUpper(), cgi}) {
            // The value is harmless on purpose: the header name alone must get the line dropped,
            // even in the middle of the text.
            const QString line = u"echo "_s + spelling + u": v"_s;
            SCOPED_TRACE(line.toStdString());
            bool dropping = false;
            EXPECT_EQ(DiagnosticsReport::filterLine(line, dropping), std::nullopt);
        }
    }
}

TEST_F(DiagnosticsReportTest, AMultiLineEventIsDroppedWholeAndOthersLineByLine)
{
    // The lines under the RAW event hold no forbidden word themselves, so they vanish because
    // their event was dropped. The next event line ends that. In its body the password line goes
    // alone, and the lines around it stay.
    logFile(u"app_2024-01-01.log"_s,
            {u"a stray line before any event"_s, reportEvent(1, u"RAW ← {"_s),
             u"  \"user\": \"someone\","_s, u"  \"balance\": 3"_s, u"}"_s,
             reportEvent(2, u"kept, with a body"_s), u"  first body line"_s,
             u"  \"password\": \"x\""_s, u"  last body line"_s, reportEvent(3, u"last"_s)},
            10);
    EXPECT_EQ(
        DiagnosticsReport::tail(),
        (QStringList{u"a stray line before any event"_s, reportEvent(2, u"kept, with a body"_s),
                     u"  first body line"_s, u"  last body line"_s, reportEvent(3, u"last"_s)}));
}

TEST_F(DiagnosticsReportTest, ReadLinesHonoursTheByteOrderMarkAndBothLineEnds)
{
    QDir().mkpath(logs());
    const QString path = logs() + u"/app_x.log"_s;
    // The literal is split after the mark because \xBF would otherwise take the "e" of "eins" as
    // another hexadecimal digit. The content also covers an empty line and a last line without an
    // end.
    writeBytes(path, "\xEF\xBB\xBF"
                     "eins\r\nzwei \xC3\xA4\n\ndrei");
    QStringList lines;
    DiagnosticsReport::readLines(path, [&](const QString& l) { lines.append(l); });
    EXPECT_EQ(lines, (QStringList{u"eins"_s, u"zwei ä"_s, QString(), u"drei"_s}));

    // The folder exists by now, so the missing file itself causes the exception.
    EXPECT_THROW(DiagnosticsReport::readLines(logs() + u"/gone.log"_s, [](const QString&) {}),
                 IOException);
}

} // namespace
} // namespace vexlane
