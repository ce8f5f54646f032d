// Crash descriptions, their Base32 signatures, the installation id and the system line.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "MemorySettings.h"
#include "app/diagnostics/Base32.h"
#include "app/diagnostics/CrashSignature.h"
#include "app/diagnostics/Installation.h"
#include "app/diagnostics/OsName.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane::crashprobe {

// The name and the namespace are test data: the expected frame spells them out and the expected
// signature is hashed from them. Renaming or moving this function means computing both again.
[[noreturn]] void failActivation(const QString& why)
{
    throw InvalidOperationException(why);
}

// Throws the same type as failActivation from another function, so a difference in signature can
// come only from the place.
[[noreturn]] void failCommit()
{
    throw InvalidOperationException(u"commit"_s);
}

// Has no std::exception base, so its type name cannot be obtained by catching that base.
struct NotAnException {};

} // namespace vexlane::crashprobe

namespace vexlane {
namespace {

// Turns a throwing function into an exception pointer, or null if it did not throw. The parameter
// is a plain function pointer, so lambdas passed here cannot capture anything.
std::exception_ptr caught(void (*fn)())
{
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(Base32Test, EncodesTheRfcVectorsInLowerCaseWithoutPadding)
{
    // RFC 4648 section 10, lower-cased and without "=".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "my"},
        {"fo", "mzxq"},
        {"foo", "mzxw6"},
        {"foob", "mzxw6yq"},
        {"fooba", "mzxw6ytb"},
        {"foobar", "mzxw6ytboi"},
    };
    // Each character stands for five bits, and a short last group is filled with zero bits. "f" is
    // 01100110, which splits into 01100 and 11000, that is 12 and 24, the letters m and y.
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Base32::encode(QByteArrayView(in)), QString::fromLatin1(out));
    }
    // Ten bytes, as signatures and session ids use them: 16 characters.
    const char ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Base32::encode(QByteArrayView(ten, 10)), u"aaaqeayeaudaocaj"_s);
}

TEST(CrashSignatureTest, SignaturesOfTypeNamesAndFrames)
{
    // Expected values from Python: base32(sha256((type + "\n" + frames).encode())[:10]).
    struct Case {
        QString type;
        QString frames;
        QString signature;
    };
    // The line break between type and frames is hashed even when there are no frames, as in the
    // first case. The last case shows that letters outside ASCII go in as UTF-8, which is what
    // Python's encode() gives.
    const Case cases[] = {
        {u"InvalidOperationException"_s, u""_s, u"h2d65ax2wxk4rttj"_s},
        {u"InvalidOperationException"_s, u"vexlane::StockSession::activateAsync"_s,
         u"37iyuab4tare7bp2"_s},
        {u"TimeoutException"_s,
         u"Vexlane.App.Services.BalanceService.PollAsync\nVexlane.App.App.OnStartup"_s,
         u"7rhca74rxff7cmiu"_s},
        {u"Ünïcode"_s, u"ns::f"_s, u"exruk425itssglls"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " / " + c.frames.toStdString());
        EXPECT_EQ(CrashSignature::signature(c.type, c.frames), c.signature);
    }
}

TEST(CrashSignatureTest, FrameLinesAreCleaned)
{
    // A frame is limited to 160 characters: the two of "N." and 158 of the 200 that follow.
    const QString longName = u"at N."_s + QString(200, u'x') + u"(int a)"_s;
    // The arguments, the source path and the line number are cut off, so the same method gives the
    // same frame wherever it was built. A line counts as a frame only if it starts with a
    // lower-case "at" followed by something; other lines give an empty text.
    const std::pair<QString, QString> cases[] = {
        {u"   at Vexlane.App.Balance.PollAsync(CancellationToken ct) in C:\\src\\Balance.cs:line 42\r"_s,
         u"Vexlane.App.Balance.PollAsync"_s},
        {u"at Vexlane.App.Balance.PollAsync(CancellationToken ct)"_s,
         u"Vexlane.App.Balance.PollAsync"_s},
        {u"at Vexlane.App.Balance.PollAsync in /home/someone/Balance.cs:line 42"_s,
         u"Vexlane.App.Balance.PollAsync"_s},
        {u"--- End of stack trace from previous location ---"_s, u""_s},
        {u"at"_s, u""_s},
        {u"At Foo.Bar()"_s, u""_s},
        {u"   "_s, u""_s},
        // A parenthesis or " in " at the very start is no cut point.
        {u"at (Foo)"_s, u"(Foo)"_s},
        {longName, u"N."_s + QString(158, u'x')},
    };
    for (const auto& [line, frame] : cases) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(CrashSignature::frame(line), frame);
    }
}

TEST(CrashSignatureTest, FramesTakeTheFirstSixAndSkipOtherLines)
{
    QString trace;
    // Ten frames with a separator line after the second. The separator is dropped and takes up
    // none of the six places, so the result still reaches M6.
    for (int i = 1; i <= 10; ++i) {
        trace += u"   at N.T.M"_s + QString::number(i) + u"() in f.cs:line 1\r\n"_s;
        if (i == 2)
            trace += u"--- End of stack trace from previous location ---\r\n"_s;
    }
    EXPECT_EQ(CrashSignature::frames(trace), u"N.T.M1\nN.T.M2\nN.T.M3\nN.T.M4\nN.T.M5\nN.T.M6"_s);
    EXPECT_EQ(CrashSignature::frames(u""_s), u""_s);
    EXPECT_EQ(CrashSignature::frames(u"at A.B()\n\n"_s), u"A.B"_s);
}

TEST(CrashSignatureTest, SiteFramesKeepTheQualifiedFunctionName)
{
    // The return type, the calling convention and the arguments are removed. Spaces and commas
    // inside a template's angle brackets must not be taken for the end of the return type, and a
    // lambda is named after the function around it. The limit of 160 characters holds here too.
    const std::pair<QString, QString> cases[] = {
        {u"void ns::K::run(int)"_s, u"ns::K::run"_s},
        {u"void __cdecl ns::K::run(const class QString &)"_s, u"ns::K::run"_s},
        {u"QCoro::Task<std::pair<int, int> > ns::X::y(const QString&)"_s, u"ns::X::y"_s},
        {u"ns::K::run(int)::<lambda()>"_s, u"ns::K::run"_s},
        {u"run"_s, u"run"_s},
        {u""_s, u""_s},
        {u"void "_s + QString(200, u'f') + u"()"_s, QString(160, u'f')},
    };
    for (const auto& [function, frame] : cases) {
        SCOPED_TRACE(function.toStdString());
        EXPECT_EQ(CrashSignature::siteFrame(function), frame);
    }
}

TEST(CrashSignatureTest, DescribesTheInnermostError)
{
    // The same function throws both and only the message differs, so the two must share one
    // signature.
    const std::exception_ptr first = caught([] { crashprobe::failActivation(u"one"_s); });
    const std::exception_ptr second = caught([] { crashprobe::failActivation(u"two"_s); });
    const CrashDescription a = CrashSignature::describe(first);
    EXPECT_EQ(a.typeName, u"InvalidOperationException"_s);
    // The function that raised it is the one frame.
    EXPECT_EQ(a.frames, u"vexlane::crashprobe::failActivation"_s);
    // Python:
    // base32(sha256(b"InvalidOperationException\nvexlane::crashprobe::failActivation")[:10])
    EXPECT_EQ(a.signature, u"iqr7h6pkn3jjsim4"_s);
    // The message plays no part; the place does.
    EXPECT_EQ(CrashSignature::describe(second).signature, a.signature);
    const CrashDescription elsewhere =
        CrashSignature::describe(caught([] { crashprobe::failCommit(); }));
    EXPECT_EQ(elsewhere.frames, u"vexlane::crashprobe::failCommit"_s);
    EXPECT_EQ(elsewhere.signature, u"tfsl6i2cpatywpbt"_s);

    // Wrapped in another exception: the inner one is described.
    const std::exception_ptr wrapped = caught([] {
        // throw_with_nested attaches the caught error to a runtime_error. The outer type and its
        // throw site must leave no trace in the description.
        try {
            crashprobe::failActivation(u"inner"_s);
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    });
    const CrashDescription w = CrashSignature::describe(wrapped);
    EXPECT_EQ(w.typeName, a.typeName);
    EXPECT_EQ(w.signature, a.signature);
    // An exception with nothing nested inside is its own root, and the very same pointer comes
    // back.
    EXPECT_EQ(CrashSignature::root(first), first);
}

TEST(CrashSignatureTest, OtherExceptionsHaveTheirShortTypeNameAndNoFrames)
{
    // A standard exception does not record where it was raised, so there are no frames, and the
    // signature rests on the type name alone.
    const CrashDescription range =
        CrashSignature::describe(caught([] { throw std::out_of_range("index 7"); }));
    EXPECT_EQ(range.typeName, u"out_of_range"_s);
    EXPECT_EQ(range.frames, u""_s);
    // Python: base32(sha256(b"out_of_range\n")[:10])
    EXPECT_EQ(range.signature, u"ssxmrpzkggtskr2m"_s);

    // The type name is found even for a thrown object outside the std::exception hierarchy.
    const CrashDescription odd =
        CrashSignature::describe(caught([] { throw crashprobe::NotAnException(); }));
    EXPECT_EQ(odd.typeName, u"NotAnException"_s);

    // A null exception names no type of its own.
    EXPECT_EQ(CrashSignature::describe(nullptr).typeName, u"Exception"_s);
}

TEST(CrashSignatureTest, ShortTypeNamesOfEachCompilersSpelling)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // A leading "class" or "struct" and the outer namespaces are dropped. Only a "::" outside the
    // angle brackets counts: cutting at the last one of all would leave "B>>" of the Box example.
    const Case cases[] = {
        {"std::out_of_range", "out_of_range"},
        {"class std::out_of_range", "out_of_range"},             // typeid's name elsewhere
        {"struct crashprobe::NotAnException", "NotAnException"}, // a struct there
        {"class Plain", "Plain"},
        {"ns::Box<std::map<int, a::B>>", "Box<std::map<int, a::B>>"},
        {"  Exception ", "Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashSignature::shortTypeName(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(InstallationTest, KeepsAnIdOfEightCharactersAndReplacesAnyOther)
{
    test::MemorySettings kept;
    // Eight characters, but no hex digits: a stored id is judged by its length and not by its
    // alphabet, so this one is kept and nothing is saved.
    kept.record.installId = u"zzzzzzzz"_s;
    EXPECT_EQ(Installation::id(kept), u"zzzzzzzz"_s);
    EXPECT_EQ(kept.saves, 0);

    // No id, an empty one, and ids one character too short and one too long.
    const std::optional<QString> others[] = {std::nullopt, u""_s, u"abcdef0"_s, u"abcdef012"_s};
    for (const std::optional<QString>& stored : others) {
        SCOPED_TRACE(stored.value_or(u"(none)"_s).toStdString());
        test::MemorySettings settings;
        settings.record.installId = stored;
        const QString id = Installation::id(settings);
        EXPECT_EQ(id.size(), 8);
        EXPECT_EQ(id, id.toLower());
        bool hex = false;
        // Eight hex digits fill exactly 32 bits, so the conversion cannot overflow and fails only
        // on a character that is not hex.
        id.toUInt(&hex, 16);
        EXPECT_TRUE(hex) << id.toStdString();
        // The new id has to be stored, and saved once. Otherwise the next call would make another,
        // and the installation would change its identity.
        EXPECT_EQ(settings.record.installId, id);
        EXPECT_EQ(settings.saves, 1);
        // Asked again, the stored id stands.
        EXPECT_EQ(Installation::id(settings), id);
        EXPECT_EQ(settings.saves, 1);
    }
}

TEST(OsNameTest, WindowsDescriptionFromRegistryValues)
{
    struct Case {
        std::optional<QString> product;
        std::optional<QString> display;
        int build;
        QString expected;
    };
    // The build number decides between 10 and 11, whatever the product name says: 22000 is the
    // first build shown as 11, and 21999 stays 10. A missing or empty display version leaves no
    // double space, and a missing product becomes plain "Windows". In the last case the cut at 64
    // characters also removes the build number.
    const Case cases[] = {
        {u"Windows 10 Pro"_s, u"23H2"_s, 22631, u"Windows 11 Pro 23H2 (22631)"_s},
        {u"Windows 10 Pro"_s, u"22H2"_s, 22000, u"Windows 11 Pro 22H2 (22000)"_s},
        {u"Windows 10 Pro"_s, u"21H2"_s, 21999, u"Windows 10 Pro 21H2 (21999)"_s},
        {u"Windows 10 Home"_s, u""_s, 19045, u"Windows 10 Home (19045)"_s},
        {u"Windows 10 Home"_s, std::nullopt, 19045, u"Windows 10 Home (19045)"_s},
        {std::nullopt, u"23H2"_s, 22631, u"Windows 23H2 (22631)"_s},
        {QString(70, u'W'), std::nullopt, 1, QString(64, u'W')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(OsName::windows(c.product, c.display, c.build), c.expected);
    }
}

TEST(OsNameTest, DescriptionIsOneShortLine)
{
    // The text depends on the machine running the test, so only its limits are checked, not its
    // wording.
    const QString line = OsName::describe();
    EXPECT_FALSE(line.isEmpty());
    EXPECT_LE(line.size(), OsName::kMaxLength);
    EXPECT_FALSE(line.contains(u'\n'));
}

} // namespace
} // namespace vexlane
