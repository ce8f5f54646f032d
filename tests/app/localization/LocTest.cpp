// Loc: look-up fallbacks, language switching, file failures and formatting.
#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>
#include <QSignalSpy>

#include "common/TestSupport.h"
#include "app/localization/Loc.h"
#include "app/mvvm/UiExceptionSinkScope.h"
#include "base/Error.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// String files kept in memory, with a count of reads per language code. A code without
/// a file fails to read.
struct FakeFiles {
    QMap<QString, QByteArray> files;
    QMap<QString, int> reads;

    // The returned function holds a pointer to this object, so the object must outlive each Loc
    // built from it and stay where it is. In return, changes made to files later are seen by the
    // next read.
    Loc::FileReader reader()
    {
        return [this](const QString& code) {
            // Counted before the look-up, so a failed read counts too.
            ++reads[code];
            // QMap::value would give an empty array for an unknown code, which is not the same as
            // a failed read.
            if (!files.contains(code))
                throw IOException(u"no file for "_s + code);
            return files.value(code);
        };
    }
    int totalReads() const
    {
        int n = 0;
        for (int r : reads)
            n += r;
        return n;
    }
};

// The gaps matter to the tests: Spanish has no Farewell or Total, Brazilian Portuguese has only
// Greeting, and Italian has no file, so those look-ups must fall back to English.
FakeFiles standardFiles()
{
    FakeFiles f;
    f.files[u"en"_s] = R"({"Greeting":"Hello","Farewell":"Goodbye","Count":"{0} rows",)"
                       R"("Grid_Search":"Find","Name":"Name","Grid_Name":"Sheet name",)"
                       R"("Total":"Total {0:N2}"})";
    f.files[u"es"_s] = R"({"Greeting":"Hola","Count":"{0} filas"})";
    f.files[u"pt-BR"_s] = R"({"Greeting":"Olá"})";
    return f;
}

TEST(Loc, LooksUpCurrentThenEnglishThenTheKey)
{
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    // Construction reads the English file and no other.
    EXPECT_EQ(files.reads, (QMap<QString, int>{{u"en"_s, 1}}));
    loc.setLanguage(AppLanguage::Spanish);

    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Greeting", "Hola"},    // the current language has it
        {"Farewell", "Goodbye"}, // only English has it
        {"Missing_Key", "Missing_Key"},
        {"greeting", "greeting"}, // keys match case and all
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(loc.t(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
    }
}

TEST(Loc, SwitchingReadsWhatItMustAndSignalsOnce)
{
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    QSignalSpy changed(&loc, &Loc::languageChanged);

    loc.setLanguage(AppLanguage::English); // the same language: nothing at all
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(files.totalReads(), 1);

    struct Step {
        AppLanguage language;
        int signals;
        QMap<QString, int> reads;
        const char* greeting;
    };
    // Signals and reads are running totals over all steps. English stays loaded, but the texts of
    // a language are dropped on leaving it, which is why the second visit to Spanish raises its
    // count to 2.
    const Step steps[] = {
        {AppLanguage::Spanish, 1, {{u"en"_s, 1}, {u"es"_s, 1}}, "Hola"},
        {AppLanguage::Spanish, 1, {{u"en"_s, 1}, {u"es"_s, 1}}, "Hola"},  // twice: nothing
        {AppLanguage::English, 2, {{u"en"_s, 1}, {u"es"_s, 1}}, "Hello"}, // English: no read
        {AppLanguage::Spanish, 3, {{u"en"_s, 1}, {u"es"_s, 2}}, "Hola"},  // read again
        {AppLanguage::PortugueseBrazil, 4, {{u"en"_s, 1}, {u"es"_s, 2}, {u"pt-BR"_s, 1}}, "Olá"},
        // A value without a file of its own reads the English file again.
        {AppLanguage(7), 5, {{u"en"_s, 2}, {u"es"_s, 2}, {u"pt-BR"_s, 1}}, "Hello"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.language));
        loc.setLanguage(s.language);
        EXPECT_EQ(loc.language(), s.language);
        EXPECT_EQ(changed.count(), s.signals);
        EXPECT_EQ(files.reads, s.reads);
        EXPECT_EQ(loc.t(u"Greeting"_s), QString::fromUtf8(s.greeting));
    }
}

TEST(Loc, TheTextsAreCurrentWhenTheSignalArrives)
{
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    QString seen;
    // If the signal came before the new texts were in place, seen would hold "Hello". Bound QML
    // texts rely on the same order.
    QObject::connect(&loc, &Loc::languageChanged, [&] { seen = loc.t(u"Greeting"_s); });
    loc.setLanguage(AppLanguage::Spanish);
    EXPECT_EQ(seen, u"Hola"_s);
}

TEST(Loc, AnUnreadableFileFallsBackToEnglishWithOneErrorLine)
{
    FakeFiles files = standardFiles();
    files.files[u"pt-BR"_s] = R"({"Greeting": "Olá")"; // cut short
    files.files[u"es"_s] = R"({"Greeting": 5})";       // not a text
    // "it" has no file at all.
    Loc loc(files.reader());

    struct Case {
        AppLanguage language;
        const char* message;
    };
    const Case cases[] = {
        {AppLanguage::Italian, "Failed to read the it string file."},
        {AppLanguage::PortugueseBrazil, "Failed to read the pt-BR string file."},
        {AppLanguage::Spanish, "Failed to read the es string file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh spy and log capture for each case, so the counts below are for one switch.
        QSignalSpy changed(&loc, &Loc::languageChanged);
        ScopedLogCapture logs;
        loc.setLanguage(c.language);
        // Stops here if there is no record, as the lines below index the first one.
        ASSERT_EQ(logs->records().size(), 1u);
        EXPECT_EQ(logs->records()[0].level, LogLevel::Error);
        EXPECT_EQ(logs->records()[0].logger, u"Vexlane.App.Program"_s);
        EXPECT_EQ(logs->records()[0].message, QString::fromUtf8(c.message));
        EXPECT_FALSE(logs->records()[0].exception.isEmpty());
        // A failed read does not undo the switch: the new language is current and signalled, and
        // its texts come from English.
        EXPECT_EQ(loc.language(), c.language);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(loc.t(u"Greeting"_s), u"Hello"_s);
    }
    // The look-ups after the failure did not try the file again; reading belongs to the switch.
    EXPECT_EQ(files.reads.value(u"it"_s), 1);
}

TEST(Loc, AnUnreadableEnglishFileShowsEveryKey)
{
    FakeFiles files = standardFiles();
    files.files.remove(u"en"_s);
    // Must stand before loc, because the constructor reads the English file and logs the failure.
    ScopedLogCapture logs;
    Loc loc(files.reader());
    EXPECT_EQ(logs->messages(LogLevel::Error),
              QStringList{u"Failed to read the en string file."_s});
    EXPECT_EQ(loc.t(u"Greeting"_s), u"Greeting"_s);
    // The key itself is used as the text, and as it has no placeholder the argument has no effect.
    EXPECT_EQ(loc.t(u"Count"_s, 3), u"Count"_s);
    // A missing English file does not keep another language from loading; only keys absent from
    // Spanish still show as themselves.
    loc.setLanguage(AppLanguage::Spanish);
    EXPECT_EQ(loc.t(u"Greeting"_s), u"Hola"_s);
    EXPECT_EQ(loc.t(u"Farewell"_s), u"Farewell"_s);
}

TEST(Loc, FormatsArgumentsInEnUsWhateverTheDefaultLocale)
{
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    // A default-constructed QLocale is the current default, kept here to be put back below.
    const QLocale previous;
    // German writes a decimal comma and groups with dots, so any use of the default locale would
    // show in the texts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(loc.t(u"Count"_s, 1234.5), u"1234.5 rows"_s);
    EXPECT_EQ(loc.t(u"Total"_s, 1234.5), u"Total 1,234.50"_s);
    // The half rounds away from zero: -0.005 to two decimals is -0.01.
    EXPECT_EQ(loc.t(u"Total"_s, test::dec("-0.005")), u"Total -0.01"_s);
    loc.setLanguage(AppLanguage::Spanish);
    EXPECT_EQ(loc.t(u"Count"_s, 12), u"12 filas"_s);
    QLocale::setDefault(previous);

    // Too few arguments for the text is the caller's fault, as in composite formatting.
    EXPECT_THROW(loc.t(u"Count"_s, QList<FormatArg>{}), FormatException);
}

TEST(Loc, TheScriptFormReportsABadFormatAndShowsTheText)
{
    // Catches what the script form reports, so that the test can count it.
    test::UiExceptionSinkScope sink;
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    // A QVariantList selects the overload that takes script values. Unlike the QList<FormatArg>
    // form, it does not throw on a bad format: with no argument for {0} it makes one report and
    // returns the text unformatted.
    EXPECT_EQ(loc.t(u"Count"_s, QVariantList{4}), u"4 rows"_s);
    EXPECT_EQ(loc.t(u"Total"_s, QVariantList{2.5}), u"Total 2.50"_s);
    EXPECT_EQ(loc.t(u"Count"_s, QVariantList{u"many"_s}), u"many rows"_s);
    EXPECT_TRUE(sink.reports().isEmpty());
    EXPECT_EQ(loc.t(u"Count"_s, QVariantList{}), u"{0} rows"_s);
    EXPECT_EQ(sink.reports().size(), 1);
}

TEST(Loc, PropertySheetLookUp)
{
    FakeFiles files = standardFiles();
    Loc loc(files.reader());
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Greeting", "Hello"},  // a text of its own
        {"Search", "Find"},     // through Grid_Search
        {"Name", "Sheet name"}, // its own text equals the key, so Grid_Name counts
        {"Expand", "Expand"},   // neither
    };
    // The order is the key's own text if it differs from the key, then the text under Grid_ plus
    // the key, then the key. Since a missing text also comes back as the key, "Name" with the text
    // "Name" is treated like a missing one and gives "Sheet name".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(loc.gridText(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
    }
}

TEST(Loc, TheProgramInstanceReadsTheProgramFiles)
{
    Loc& loc = Loc::instance();
    EXPECT_EQ(&loc, &Loc::instance());
    // The instance is shared by the tests of a process, so a test that left another language set
    // would show up here and not as a wrong text further down.
    ASSERT_EQ(loc.language(), AppLanguage::English);
    EXPECT_EQ(loc.t(u"Common_Yes"_s), u"Yes"_s);
    EXPECT_EQ(loc.gridText(u"Search"_s), u"Search"_s);
    EXPECT_EQ(loc.t(u"Ladder_StakeHint"_s, 8),
              u"Numbers above zero, separated by commas, up to 8 of them."_s);
    loc.setLanguage(AppLanguage::Spanish);
    EXPECT_EQ(loc.gridText(u"ExpandAll"_s), u"Expandir todo"_s);
    EXPECT_EQ(loc.t(u"Bot_Side_Back"_s), u"Back"_s);
    // Puts the shared instance back to English for the tests that follow.
    loc.setLanguage(AppLanguage::English);
    EXPECT_EQ(loc.t(u"Common_Yes"_s), u"Yes"_s);
}

} // namespace
} // namespace vexlane
