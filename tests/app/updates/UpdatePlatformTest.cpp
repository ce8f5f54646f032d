// The pieces of the platform installers that every system can run: the manifest's
// publisher, the reading of tool output, the tool runner and the bundle swap script (run by
// bash with stand-ins for the macOS tools), and the system without an update path.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/updates/MacSwapScript.h"
#include "app/updates/ToolOutput.h"
#include "app/updates/ToolRun.h"
#include "app/updates/SignerName.h"
#include "app/updates/UpdateManifest.h"
#include "app/updates/UpdatePlatform.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Takes a callable so that plain calls and awaited tasks are checked the same way. A returned
// value is dropped, and exceptions that do not derive from Error pass through.
template <typename F> QString failureOf(F&& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.typeName() + u": "_s + e.message();
    }
    return u"no failure"_s;
}

// A manifest's root in the manifest namespace around `body`.
std::string inPackage(const char* body)
{
    // Unprefixed elements in the body fall into the default manifest namespace, while uap: names
    // belong to another one. The cases about namespaces depend on that difference.
    return std::string(R"(<Package xmlns="http://schemas.microsoft.com/appx/manifest/)"
                       R"(foundation/windows10" xmlns:uap="urn:uap" IgnorableNamespaces="uap">)") +
           body + "</Package>";
}

// The publisher as the installer reads it: the one Identity child of the Package root, both
// in the manifest namespace and named exactly, and that element's own Publisher attribute.
TEST(UpdateManifest, PublisherOfTheIdentityElement)
{
    // Where a case holds two candidates, they carry different publishers, so picking the wrong
    // element or attribute shows up as a wrong value and not just as a missing one.
    const struct {
        const char* name;
        std::string manifest;
        const char* publisher;
    } cases[] = {
        {"plain",
         inPackage(R"(<Identity Name="Vexlane.App" Publisher="CN=Vexlane Ltd, O=Vexlane Ltd, )"
                   R"(C=GB" Version="1.7.0.0"/>)"),
         "CN=Vexlane Ltd, O=Vexlane Ltd, C=GB"},
        {"blanks around =, after other elements",
         inPackage("<Properties><PublisherDisplayName>V</PublisherDisplayName></Properties>\n"
                   "  <Identity Name=\"Vexlane.App\"\n    Publisher = \"CN=Vexlane Ltd\" />"),
         "CN=Vexlane Ltd"},
        {"a comment before the element",
         inPackage(R"(<!-- <Identity Publisher="CN=Old"/> --><Identity Publisher="CN=New"/>)"),
         "CN=New"},
        {"the manifest namespace under a prefix",
         R"(<m:Package xmlns:m="http://schemas.microsoft.com/appx/manifest/foundation/windows10">)"
         R"(<m:Identity Publisher="CN=Vexlane Ltd"/></m:Package>)",
         "CN=Vexlane Ltd"},
        {"an escaped character is kept as written",
         inPackage(R"(<Identity Publisher="CN=Smith &amp; Sons, O=S&#38;S"/>)"),
         "CN=Smith &amp; Sons, O=S&#38;S"},
        {"a PublisherX is not the publisher",
         inPackage(R"(<Identity PublisherX="CN=Other" Publisher="CN=Ours"/>)"), "CN=Ours"},
        // The crafted forms of a manifest whose Identity says CN=Other: each reads CN=Other.
        {"a prefixed Publisher is another attribute",
         inPackage(R"(<Identity Name="Vexlane.App" uap:Publisher="CN=Vexlane Ltd" )"
                   R"(Publisher="CN=Other"/>)"),
         "CN=Other"},
        {"a lower-case publisher before Publisher",
         inPackage(R"(<Identity publisher="CN=Vexlane Ltd" Publisher="CN=Other"/>)"), "CN=Other"},
        {"an Identity of another namespace first",
         inPackage(R"(<uap:Identity Publisher="CN=Vexlane Ltd"/><Identity Publisher="CN=Other"/>)"),
         "CN=Other"},
        {"an Identity nested in another element first",
         inPackage(R"(<Properties><Identity Publisher="CN=Vexlane Ltd"/></Properties>)"
                   R"(<Identity Publisher="CN=Other"/>)"),
         "CN=Other"},
        {"an identity element first",
         inPackage(R"(<identity Publisher="CN=Vexlane Ltd"/><Identity Publisher="CN=Other"/>)"),
         "CN=Other"},
        {"an element whose name begins with Identity first",
         inPackage(R"(<IdentityHint Publisher="CN=Vexlane Ltd"/><Identity Publisher="CN=Other"/>)"),
         "CN=Other"},
        {"a full manifest: byte-order mark, declaration, namespaces, quotes and '>' in values",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 -->\n"
         "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\"\n"
         "  xmlns:uap=\"urn:uap\" IgnorableNamespaces=\"uap\">\n"
         "  <uap:Identity Publisher=\"CN=Prefixed\"/>\n"
         "  <Identity Name=\"a>b\" Version='1.7.0.0' Publisher='CN=Vexlane Ltd, O=\"V &amp; "
         "Co\"'/>\n"
         "</Package>\n",
         "CN=Vexlane Ltd, O=\"V &amp; Co\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is the attribute's source text, with references left undecoded:
        // `&amp;` comes back as five characters, not as one ampersand.
        EXPECT_EQ(UpdateManifest::publisherOf(QString::fromStdString(c.manifest)),
                  QString::fromUtf8(c.publisher));
    }
}

TEST(SignerName, TheSameSignerInAnyOrderAndSpacing)
{
    // The table fixes what makes two names equal. The pairs are compared without regard to order,
    // the blanks around them, the separator used or the case of the attribute name, but with the
    // exact case of the value. How often a pair occurs counts as well, so a repeated CN is a
    // different name, and text without any pair matches nothing here.
    const QString expected = u"CN=Vexlane Ltd, O=Vexlane Ltd, C=US"_s;
    const struct {
        const char* name;
        const char* subject;
        bool same;
    } cases[] = {
        {"as written", "CN=Vexlane Ltd, O=Vexlane Ltd, C=US", true},
        {"country first, as the system prints it", "C=US, O=Vexlane Ltd, CN=Vexlane Ltd", true},
        {"other order, no blanks, semicolons", "O=Vexlane Ltd;C=US;CN=Vexlane Ltd", true},
        {"blanks around names and values", "  cn = Vexlane Ltd ,c= US,  O =Vexlane Ltd ", true},
        {"a quoted value", R"(C=US, O="Vexlane Ltd", CN="Vexlane Ltd")", true},
        {"a different organisation", "C=US, O=Other Ltd, CN=Vexlane Ltd", false},
        {"a different country", "C=GB, O=Vexlane Ltd, CN=Vexlane Ltd", false},
        {"a value's letter case", "C=US, O=vexlane ltd, CN=Vexlane Ltd", false},
        {"a pair missing", "C=US, CN=Vexlane Ltd", false},
        {"a pair more", "C=US, O=Vexlane Ltd, CN=Vexlane Ltd, L=Denver", false},
        {"a pair twice", "C=US, O=Vexlane Ltd, CN=Vexlane Ltd, CN=Vexlane Ltd", false},
        {"empty", "", false},
        {"not a name", "Vexlane Ltd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both directions, because a comparison that only looked for the left side's
        // pairs in the right side would accept a name with one pair more.
        EXPECT_EQ(SignerName::same(QString::fromUtf8(c.subject), expected), c.same);
        EXPECT_EQ(SignerName::same(expected, QString::fromUtf8(c.subject)), c.same);
    }
    // A separator inside quotes or after a backslash belongs to the value.
    EXPECT_TRUE(
        SignerName::same(uR"(O="Smith, Sons" + CN=A ""B"")"_s, uR"(CN=A ""B"", O=Smith\, Sons)"_s));
    // The left side is one pair, O with the value `Smith, Sons`; the right side is two pairs,
    // O=Smith and CN=Sons. The comma inside the quotes must not split the value.
    EXPECT_FALSE(SignerName::same(uR"(O="Smith, Sons")"_s, u"O=Smith, CN=Sons"_s));
}

TEST(UpdateManifest, NoPublisherIsARefusal)
{
    // A complete, acceptable Identity. The cases that reuse it therefore fail because of what
    // surrounds it, not because of the element.
    const std::string identity = R"(<Identity Name="Vexlane.App" Publisher="CN=Vexlane"/>)";
    // The filler alone is 1 << 20 = 1,048,576 characters, exactly 1 MiB, so the tags around it
    // take the document past the limit. The table inserts the valid Identity ten characters before
    // the end, the length of `</Package>`, which makes it a proper child of the root and leaves
    // size as the reason to refuse.
    std::string longComment = inPackage(("<!--" + std::string(1 << 20, 'x') + "-->").c_str());
    // The attributes are named a0 to a99999. They have to differ, since a repeated attribute name
    // is not well-formed XML and would be refused for that reason instead.
    std::string manyAttributes = "<Identity Publisher=\"CN=Vexlane\"";
    for (int i = 0; i < 100000; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"\"";
    manyAttributes += "/>";
    // The elements are opened one inside the other and closed in the second loop, so the XML is
    // well-formed and the 50,000 prefixes p0 to p49999 are all in scope at the innermost element.
    std::string manyNamespaces;
    for (int i = 0; i < 50000; ++i)
        manyNamespaces += "<a xmlns:p" + std::to_string(i) + "=\"urn:p\">";
    for (int i = 0; i < 50000; ++i)
        manyNamespaces += "</a>";
    const struct {
        const char* name;
        std::string manifest;
    } cases[] = {
        {"no Identity",
         inPackage(R"(<Properties><PublisherDisplayName>Vexlane</PublisherDisplayName>)"
                   R"(</Properties>)")},
        {"a Publisher of another element", inPackage(R"(<Identity Name="Vexlane.App"/>)"
                                                     R"(<Other Publisher="CN=Vexlane"/>)")},
        {"an empty Publisher", inPackage(R"(<Identity Publisher=""/>)")},
        {"Publisher= in text", inPackage(R"(<IdentityX>Publisher="CN=Vexlane"</IdentityX>)")},
        {"only a prefixed Publisher",
         inPackage(R"(<Identity Name="Vexlane.App" uap:Publisher="CN=Vexlane"/>)")},
        {"only a lower-case publisher", inPackage(R"(<Identity publisher="CN=Vexlane"/>)")},
        {"only an identity element", inPackage(R"(<identity Publisher="CN=Vexlane"/>)")},
        {"only an Identity of another namespace",
         inPackage(R"(<uap:Identity Publisher="CN=Vexlane"/>)")},
        {"only an Identity nested deeper",
         inPackage(R"(<Properties><Identity Publisher="CN=Vexlane"/></Properties>)")},
        {"only an element whose name begins with Identity",
         inPackage(R"(<IdentityHint Publisher="CN=Vexlane"/>)")},
        {"two Identity children", inPackage((identity + identity).c_str())},
        {"a root that is no Package",
         R"(<Other xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10">)" +
             identity + "</Other>"},
        {"a Package outside the manifest namespace", "<Package>" + identity + "</Package>"},
        {"a package element", R"(<package xmlns="http://schemas.microsoft.com/appx/manifest/)"
                              R"(foundation/windows10">)" +
                                  identity + "</package>"},
        {"two roots", inPackage(identity.c_str()) + inPackage(R"(<Identity Publisher="CN=B"/>)")},
        {"no root around the Identity", identity},
        {"broken before the Identity", R"(<Package <Identity Publisher="CN=Vexlane"/></Package>)"},
        {"broken after the Identity", inPackage((identity + "<Capabilities>").c_str())},
        {"a document type declaration",
         R"(<!DOCTYPE Package [<!ENTITY v "Vexlane">]>)" + inPackage(identity.c_str())},
        // Refused before they are parsed: no real manifest comes near them.
        {"larger than 1 MiB", longComment.insert(longComment.size() - 10, identity)},
        {"a tag with 100000 attributes", inPackage(manyAttributes.c_str())},
        {"50000 namespace declarations", inPackage((identity + manyNamespaces).c_str())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each cause gives the same message, whether the XML is broken, too big or merely lacks
        // the attribute, so a caller cannot tell them apart by the text.
        EXPECT_EQ(
            failureOf([&] { UpdateManifest::publisherOf(QString::fromStdString(c.manifest)); }),
            u"InvalidOperationException: The update package declares no publisher."_s);
    }
}

TEST(ToolOutput, SummariseAndField)
{
    // The summary is the first piece between line feeds that is not empty, trimmed afterwards. For
    // "\n  first line  \nsecond" the leading empty piece is skipped and "first line" remains.
    // Because trimming comes after the choice, a first line of blanks is chosen and gives an empty
    // summary rather than moving on to "second".
    const struct {
        const char* output;
        const char* summary;
    } summaries[] = {
        {"", "no output"},   {"\n\n", "no output"}, {"\n  first line  \nsecond", "first line"},
        {"   \nsecond", ""}, // a blank piece is not an empty one
        {"only", "only"},
    };
    for (const auto& c : summaries) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ToolOutput::summarise(QString::fromUtf8(c.output)), QString::fromUtf8(c.summary));
    }

    // The sample covers the choice of line as well as the trimming: TeamIdentifier= occurs twice
    // and the first one wins, with its surrounding blanks removed.
    const QString display = u"Executable=/Volumes/Vexlane/Vexlane.app/Contents/MacOS/Vexlane\n"
                            u"Authority=Developer ID Application: Vexlane Ltd (AB12CD34EF)\n"
                            u"TeamIdentifier= AB12CD34EF \n"
                            u"TeamIdentifier=SECOND\n"_s;
    const struct {
        const char* prefix;
        std::optional<QString> value;
    } fields[] = {
        {"TeamIdentifier=", u"AB12CD34EF"_s},
        {"Authority=", u"Developer ID Application: Vexlane Ltd (AB12CD34EF)"_s},
        {"teamidentifier=", std::nullopt}, // exact case
        {"Identifier=", std::nullopt},     // lines begin with the prefix
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.prefix);
        // Comparing optionals keeps a field that is absent apart from one whose value is empty.
        // Identifier= does occur in the sample, but only inside TeamIdentifier=, so it has to
        // count as absent.
        EXPECT_EQ(ToolOutput::field(display, QString::fromLatin1(c.prefix)), c.value);
    }
    // The value is not interpreted: "not set" comes back as ordinary text, not as a missing field.
    EXPECT_EQ(ToolOutput::field(u"TeamIdentifier=not set"_s, u"TeamIdentifier="_s), u"not set"_s);
}

TEST(UnsupportedUpdatePlatform, HasNoUpdatePath)
{
    // The refusals arrive through the awaited tasks, so a caller that awaits handles them like a
    // failure of a real installer. supportsUpdates and slug answer without throwing.
    UnsupportedUpdatePlatform platform;
    EXPECT_FALSE(platform.supportsUpdates());
    EXPECT_TRUE(platform.slug().isEmpty());
    EXPECT_EQ(failureOf([&] { test::await(platform.verifyAsync(u"/tmp/p"_s)); }),
              u"PlatformNotSupportedException: No update path on this OS."_s);
    EXPECT_EQ(failureOf([&] { test::await(platform.installAsync(u"/tmp/p"_s)); }),
              u"PlatformNotSupportedException: No update path on this OS."_s);
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // On systems other than Windows and macOS the factory must still return an object, one that
    // reports no update path, so callers can ask it without a null check.
    EXPECT_FALSE(UpdatePlatform::create(Logger(u"App"_s))->supportsUpdates());
#endif
}

#if defined(Q_OS_UNIX)

TEST(ToolRun, OutputIsStandardOutputThenErrorTrimmedWithTheExitCode)
{
    // The argument after the script fills $0 and has no effect. The two streams give "  out\n" and
    // "err  \n"; joined and trimmed at the outer ends they become "out\nerr", and the line feed
    // between them stays.
    const ToolResult result = test::await(ToolRun::runAsync(
        u"/bin/sh"_s, {u"-c"_s, u"echo '  out'; echo 'err  ' >&2; exit 3"_s, u"ignored"_s}));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, u"out\nerr"_s);
    // Arguments travel as they are, never through a shell.
    const ToolResult echoed = test::await(ToolRun::runAsync(u"/bin/echo"_s, {u"$HOME; `id`"_s}));
    EXPECT_EQ(echoed.exitCode, 0);
    EXPECT_EQ(echoed.output, u"$HOME; `id`"_s);
}

TEST(ToolRun, AToolThatCannotStartIsNamed)
{
    // The message carries the full path as given, which tells a missing tool from one found
    // elsewhere.
    EXPECT_EQ(failureOf([] {
                  test::await(ToolRun::runAsync(u"/nonexistent/codesign"_s, {u"--verify"_s}));
              }),
              u"InvalidOperationException: Could not run /nonexistent/codesign."_s);
}

TEST(ToolRun, AToolPastItsLimitIsKilledWithEverythingItStarted)
{
    QTemporaryDir dir;
    // Reaches the script as $1, because the `sh` argument before it fills $0. `echo $!` then
    // writes the process id of the background sleep into it.
    const QString pidFile = dir.filePath(u"child.pid"_s);
    FakeClock clock;
    std::optional<ToolResult> value;
    std::exception_ptr error;
    bool done = false;
    // The tool starts a child of its own and waits for it.
    auto runner = test::detail::capture(
        ToolRun::runAsync(u"/bin/sh"_s,
                          {u"-c"_s, u"sleep 300 & echo $! > \"$1\"; wait"_s, u"sh"_s, pidFile},
                          ToolRun::kLimitMs, &clock),
        value, error, done);
    // Waits for content rather than existence, since the shell creates the file for the
    // redirection before echo writes to it.
    ASSERT_TRUE(test::spinUntil([&] { return QFile(pidFile).size() > 0; }));
    const pid_t child = QString::fromLatin1(test::readFile(pidFile)).trimmed().toInt();
    // A text that is no number converts to 0, and kill with 0 or a negative id addresses process
    // groups instead of one process, so the check below must not be reached with such a value.
    ASSERT_GT(child, 0);
    // One millisecond before the limit the tool must still be running. Settling first gives a
    // limit that fired too early the chance to show itself before done is read.
    clock.advance(ToolRun::kLimitMs - 1);
    FakeClock::settle();
    EXPECT_FALSE(done);
    clock.advance(1);
    // The limit passes on the fake clock, but ending the processes takes real time, so the result
    // has to be waited for.
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(error);
    // The message names the tool by its file name, sh, where the failure to start gives the whole
    // path.
    EXPECT_EQ(failureOf([&] { std::rethrow_exception(error); }),
              u"TimeoutException: sh did not finish in time."_s);
    // The grandchild is gone too (or only a zombie waiting for its reaper).
    const auto gone = [child] {
        QFile stat(u"/proc/%1/stat"_s.arg(child));
        // Without the file the process has either ended or the system has no /proc. Signal 0
        // delivers nothing and only tests whether the id exists, which settles both cases.
        if (!stat.open(QIODevice::ReadOnly))
            return ::kill(child, 0) != 0;
        const QByteArray line = stat.readAll();
        // The state letter follows the program name in parentheses. The name may itself contain
        // blanks or a parenthesis, so the last ")" is searched for: in "4711 (sleep) Z 1" it
        // stands at index 11, and index 13 holds the state Z.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(test::spinUntil(gone));
}

/// The swap script with stand-ins for the macOS tools: a folder on PATH whose ditto, xattr
/// and open (and a sleep that does not wait) log their calls.
class SwapScriptTest : public ::testing::Test {
protected:
    // The order matters: tool writes into bin and puts the path in calls into each fake tool, so
    // both must be set before the first tool is made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath(u"bin"_s);
        ASSERT_TRUE(QDir().mkpath(bin));
        calls = dir.filePath(u"calls.log"_s);
        // `cp -R` makes the destination a copy only while it does not exist; into an existing
        // folder it would copy the source as a subfolder. The new version can therefore show up at
        // the target only if the old bundle was moved away first.
        tool(u"ditto"_s, u"cp -R \"$1\" \"$2\""_s);
        tool(u"xattr"_s, u"exit 1"_s); // its failure is ignored
        tool(u"open"_s, u"true"_s);
        // Returning at once lets the script's 300 waits of 0.1 seconds pass without costing the
        // test half a minute.
        tool(u"sleep"_s, u"true"_s);
        script = dir.filePath(u"swap.sh"_s);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MacSwapScript::text().toUtf8());
        file.close();
        staged = bundle(u"staged/Vexlane.app"_s, "new");
        target = bundle(u"Applications/Vexlane.app"_s, "old");
    }

    // Writes an executable that logs its name and arguments and then runs the body. Opening for
    // writing truncates, so a test can replace a tool from SetUp by calling this again with the
    // same name.
    void tool(const QString& name, const QString& body)
    {
        QFile file(QDir(bin).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three values are filled in by a single arg call, which does not look for place
        // markers inside text it has already inserted. `$*` joins the arguments with blanks, so a
        // call with A and B is logged as "ditto A B".
        file.write(
            (u"#!/bin/sh\necho \"%1 $*\" >> \"%2\"\n%3\n"_s.arg(name, calls, body)).toUtf8());
        file.close();
        // Without the execute bit the search along PATH would pass over this file and could find
        // the system's own tool.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Builds the smallest folder that the tests can recognise as a bundle: one file whose content
    // tells old from new. The file is closed, and so flushed, when the function returns and before
    // the script can copy it.
    QString bundle(const QString& path, const QByteArray& version)
    {
        const QString folder = dir.filePath(path);
        QDir().mkpath(folder + u"/Contents"_s);
        QFile file(folder + u"/Contents/version"_s);
        file.open(QIODevice::WriteOnly);
        file.write(version);
        return folder;
    }

    /// Runs the script for `pid` and returns its exit status.
    int run(qint64 pid)
    {
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fake tools come first and hide the real ones of the same name, while other commands
        // the script uses are still found in the system folders.
        env.insert(u"PATH"_s, bin + u":/usr/bin:/bin"_s);
        bash.setProcessEnvironment(env);
        // The script takes its arguments by position: process id, staged bundle, target bundle.
        bash.start(u"/bin/bash"_s, {script, QString::number(pid), staged, target});
        EXPECT_TRUE(bash.waitForFinished(60'000));
        // Kept so that a failed expectation can print what the script said.
        output = QString::fromUtf8(bash.readAllStandardOutput() + bash.readAllStandardError());
        return bash.exitCode();
    }

    // One entry per tool call, in the order the calls were made. Empty pieces are dropped because
    // each line ends in a line feed, which would otherwise leave an empty last entry.
    QStringList logged() const
    {
        return QString::fromUtf8(test::readFile(calls)).split(u'\n', Qt::SkipEmptyParts);
    }

    QByteArray versionAt(const QString& folder) const
    {
        return test::readFile(folder + u"/Contents/version"_s);
    }

    /// A process id that is not running.
    static qint64 deadPid()
    {
        QProcess done;
        done.start(u"/bin/true"_s, {});
        done.waitForFinished();
        return done.processId() > 0 ? done.processId() : 999'999;
    }

    QTemporaryDir dir;
    QString bin, calls, script, staged, target, output;
};

TEST_F(SwapScriptTest, ReplacesTheBundleOnceTheProgramHasEnded)
{
    EXPECT_EQ(run(deadPid()), 0) << output.toStdString();
    EXPECT_EQ(versionAt(target), QByteArray("new"));
    // The staged copy is gone after each of the three outcomes tested here: success, giving up and
    // a failed copy.
    EXPECT_FALSE(QDir(staged).exists());
    EXPECT_TRUE(QDir(dir.filePath(u"Applications"_s))
                    .entryList({u"*.replaced-*"_s}, QDir::AllEntries)
                    .isEmpty())
        << "the backup is removed";
    // The whole log is compared, which proves more than the order. No sleep appears, since the
    // program had already ended at the first check, and open follows xattr although the fake xattr
    // exits with 1.
    EXPECT_EQ(logged(),
              (QStringList{u"ditto "_s + staged + u" "_s + target,
                           u"xattr -dr com.apple.quarantine "_s + target, u"open "_s + target}));
}

TEST_F(SwapScriptTest, AProgramStillRunningKeepsItsBundle)
{
    // This test's own process stays alive past the script's 300 checks.
    EXPECT_EQ(run(QCoreApplication::applicationPid()), 1);
    EXPECT_EQ(versionAt(target), QByteArray("old"));
    EXPECT_FALSE(QDir(staged).exists());
    const QStringList sleeps = logged();
    // The list holds the entire log, not just the sleeps, so a size of exactly 300 also means that
    // no other fake tool was called.
    EXPECT_EQ(sleeps.size(), 300);
    EXPECT_EQ(sleeps.first(), u"sleep 0.1"_s);
    EXPECT_EQ(sleeps.filter(u"ditto"_s), QStringList());
}

TEST_F(SwapScriptTest, AFailedCopyRestoresTheOldBundle)
{
    // The target folder exists again when the copy fails, without a version file. The script has
    // to clear it away before the backup can return to its old name, and reading "old" at the
    // target proves that it did.
    tool(u"ditto"_s, u"mkdir -p \"$2\"; exit 5"_s); // leaves a half copy behind
    // The script reports its own status 1, not the 5 that the copy ended with.
    EXPECT_EQ(run(deadPid()), 1);
    EXPECT_EQ(versionAt(target), QByteArray("old"));
    EXPECT_FALSE(QDir(staged).exists());
    EXPECT_TRUE(QDir(dir.filePath(u"Applications"_s))
                    .entryList({u"*.replaced-*"_s}, QDir::AllEntries)
                    .isEmpty());
    // A failed update does not start the program again.
    EXPECT_TRUE(logged().filter(u"open"_s).isEmpty());
}

TEST(MacSwapScript, IsBashWithLineFeedsOnly)
{
    const QString text = MacSwapScript::text();
    // A carriage return on the first line would become part of the interpreter's name, and the
    // system would look for a program that does not exist. The strict options on the second line
    // end the script at a failing command that it does not handle itself.
    EXPECT_TRUE(text.startsWith(u"#!/bin/bash\nset -euo pipefail\n"_s));
    EXPECT_FALSE(text.contains(u'\r'));
    EXPECT_TRUE(text.endsWith(u'\n'));
}

#endif

} // namespace
} // namespace vexlane
