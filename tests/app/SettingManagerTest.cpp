// The settings manager: one read at start, whole-file saves, and what it does with a file it
// cannot use or a save that fails.
#include <stdexcept>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "AppDataFolder.h"
#include "SettingsGolden.h"
#include "app/settings/AppSettingsJson.h"
#include "app/settings/SettingManager.h"
#include "base/Logger.h"
#include "base/async/Clock.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using vexlane::test::defaultSettingsFile;

namespace {

// Drives a settings manager against real files in a data folder and judges it by four things: the
// bytes on disk, the captured log records, the changed signal and the values still held in memory.
// Construction does the only read, so a test puts its file in place before making the manager, and
// makes a new manager to read again. A save writes all the settings; after a refused file it first
// needs a copy of the old bytes to exist. The fixture's clock fixes the time stamp in the names of
// those copies. Two parameterized suites run one body over tables of unusable files and of blocked
// writes.
const QString kReadFailed = u"Failed to read settings, using defaults."_s;
// Logged for each kind of failed save below: a write that cannot be done, a refused file with no
// copy yet, and a handler that throws. The record's exception text is what tells them apart.
const QString kSaveFailed = u"Failed to save settings."_s;

// The log capture and the clock are members, so both exist before a test body makes its manager;
// the manager already logs while it is being constructed.
class SettingManagerTest : public vexlane::test::AppDataFolder {
protected:
    QString settingsFile() const { return AppPaths::settingsFile(); }
    /// The `n`th copy of a refused file made at the clock's time.
    QString badCopy(int n = 1) const
    {
        // The stamp is the start time of m_clock, 2026-12-18 00:41:07, so this name only fits a
        // manager that was given m_clock and a clock not yet advanced.
        QString name = AppPaths::settingsFile() + u".bad-20261218-004107"_s;
        // The first copy has no number: n = 1 ends in -004107, n = 2 in -004107-2.
        if (n > 1)
            name += u'-' + QString::number(n);
        return name;
    }
    /// Every copy of a refused file in the data folder, by name.
    QStringList copies() const
    {
        // The pattern also matches a plain .bad file, and AllEntries takes in folders that merely
        // occupy a copy's name. Sorting by name lets a test compare against a fixed list.
        return QDir(dataFolder())
            .entryList({u"settings.json.bad*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // Captures from Trace up, so an empty record list also rules out warnings and lesser messages,
    // not just errors.
    ScopedLogCapture m_log{LogLevel::Trace};
    FakeClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(0, 41, 7), Qt::UTC)};
};

// A missing file is the normal first start, not a failure: no log line, no rejection, and reading
// must not create the folder.
TEST_F(SettingManagerTest, NoFileKeepsDefaultsSilentlyAndWritesNothing)
{
    SettingManager manager;
    // Comparing the written form with the expected default file checks every key at once instead
    // of field by field.
    EXPECT_EQ(AppSettingsJson::write(manager.settings()), defaultSettingsFile());
    EXPECT_TRUE(m_log->records().empty());
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));
    EXPECT_FALSE(manager.rejection());
}

TEST_F(SettingManagerTest, SaveCreatesTheFolderWritesTheFileAndSignalsOnce)
{
    SettingManager manager;
    QSignalSpy changed(&manager, &ISettingManager::changed);
    manager.settings().theme = AppTheme::Light;
    manager.save();

    EXPECT_EQ(changed.count(), 1);
    // Only the theme value is swapped in the expected default bytes, so key order, spacing and
    // line ends must match exactly as well.
    EXPECT_EQ(readBytes(settingsFile()),
              QByteArray(defaultSettingsFile()).replace("\"Dark\"", "\"Light\""));
    EXPECT_TRUE(m_log->records().empty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"settings.json"_s});
}

TEST_F(SettingManagerTest, LoadReadsTheFileOnceAndASaveDropsUnknownKeys)
{
    writeBytes(settingsFile(), R"({"Theme": "Light", "Extra": [1, 2], "GridDepth": 12})");
    SettingManager manager;
    EXPECT_EQ(manager.settings().theme, AppTheme::Light);
    EXPECT_EQ(manager.settings().gridDepth, 12);

    // A later change of the file is not seen; the next save writes the record's own keys.
    writeBytes(settingsFile(), R"({"Theme": "Dark"})");
    // The values in memory win over an edit made outside after the start; the save below
    // overwrites that edit.
    EXPECT_EQ(manager.settings().theme, AppTheme::Light);
    manager.save();
    const QByteArray saved = readBytes(settingsFile());
    EXPECT_FALSE(saved.contains("Extra"));
    // The literal pins the layout too: two spaces of indent and CR LF line ends.
    EXPECT_TRUE(saved.contains("  \"Theme\": \"Light\",\r\n"));
    EXPECT_TRUE(saved.contains("  \"GridDepth\": 12,\r\n"));
    EXPECT_TRUE(m_log->records().empty());
}

// A bare JSON null counts as a readable file without values, unlike an empty file, which is
// refused.
TEST_F(SettingManagerTest, NullFileKeepsDefaultsWithoutComplaint)
{
    writeBytes(settingsFile(), "null");
    SettingManager manager;
    EXPECT_EQ(AppSettingsJson::write(manager.settings()), defaultSettingsFile());
    EXPECT_TRUE(m_log->records().empty());
    EXPECT_EQ(copies(), QStringList());
    EXPECT_EQ(readBytes(settingsFile()), "null");
}

TEST_F(SettingManagerTest, Utf16FileWithByteOrderMarkIsRead)
{
    const QString text = uR"({"MarketCategory": "Caf\u00e9", "GridDepth": 8})"_s;
    QByteArray bytes("\xFF\xFE", 2);
    // Each UTF-16 unit takes two bytes, hence size() * 2.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeBytes(settingsFile(), bytes);
    SettingManager manager;
    EXPECT_EQ(manager.settings().marketCategory, QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(manager.settings().gridDepth, 8);
    EXPECT_TRUE(m_log->records().empty());
}

// Files the manager refuses. Each one also sets a valid Language first, which must not
// survive either.
struct RejectCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; it must also be unique in the table.
    const char* name;
    QByteArray content;
};

// One bad value refuses the whole file. Some limits are tight: 3.0 is refused for an integer
// although it is whole, 2147483648 is one above the largest 32-bit signed integer, 1e400 exceeds
// the largest double (about 1.8e308), and the byte FF never occurs in UTF-8.
const RejectCase kRejectCases[] = {
    {"Empty", ""},
    {"OnlyBlanks", " \r\n\t"},
    {"NotJson", "Theme=Light"},
    {"Comment", "{\"Language\": \"Italian\", // the theme\r\n \"Theme\": \"Light\"}"},
    {"BlockComment", "{\"Language\": \"Italian\" /* x */}"},
    {"TrailingComma", R"({"Language": "Italian", "Theme": "Light",})"},
    {"UnknownThemeName", R"({"Language": "Italian", "Theme": "Blue"})"},
    {"ThemeNull", R"({"Language": "Italian", "Theme": null})"},
    {"MarketPagesAsString", R"({"Language": "Italian", "MarketPages": "3"})"},
    {"GridDepthNull", R"({"Language": "Italian", "GridDepth": null})"},
    {"IntegerWithFraction", R"({"Language": "Italian", "MarketPages": 3.0})"},
    {"IntegerTooLarge", R"({"Language": "Italian", "MarketPages": 2147483648})"},
    {"DoubleTooLarge", R"({"Language": "Italian", "OrdersHeight": 1e400})"},
    {"FlagAsNumber", R"({"Language": "Italian", "OneClick": 1})"},
    {"TextAsNumber", R"({"Language": "Italian", "MarketCategory": 5})"},
    {"StakeAsString", R"({"Language": "Italian", "Stakes": {"Betfair": {"DefaultStake": "2"}}})"},
    {"UnknownExchangeKey", R"({"Language": "Italian", "Stakes": {"Bitfair": {}}})"},
    {"VolumeNull",
     R"({"Language": "Italian", "Sounds": {"Events": {"FundsIn": {"Volume": null}}}})"},
    {"UnknownSoundKey", R"({"Language": "Italian", "Sounds": {"Events": {"Beep": {}}}})"},
    {"FavouritesNotLists", R"({"Language": "Italian", "Favourites": {"Betfair": "1.2"}})"},
    {"DateNotIso", R"({"Language": "Italian", "AcceptedTermsAt": "yesterday"})"},
    {"TopLevelArray", R"([{"Language": "Italian"}])"},
    {"CutOff", R"({"Language": "Italian", "Theme": "Li)"},
    {"InvalidUtf8", "{\"Language\": \"Italian\", \"MarketCategory\": \"\xFF\"}"},
    {"SecondDocument", R"({"Language": "Italian"} {})"},
};

class SettingManagerReject : public SettingManagerTest,
                             public ::testing::WithParamInterface<RejectCase> {};

// Follows one refused file through load and save: defaults in memory, the bytes copied aside, and
// the original untouched until the save.
TEST_P(SettingManagerReject, KeepsDefaultsLogsOnceAndKeepsACopy)
{
    const RejectCase& c = GetParam();
    writeBytes(settingsFile(), c.content);
    SettingManager manager(nullptr, &m_clock);

    EXPECT_EQ(AppSettingsJson::write(manager.settings()), defaultSettingsFile());
    const QStringList errors = m_log->messages(LogLevel::Error);
    // Counts records of all levels, so a second message at a lower level fails too. It asserts
    // because the lines below index the first record.
    ASSERT_EQ(m_log->records().size(), 1u) << m_log->messages().join(u'\n').toStdString();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0],
              kReadFailed + u" The file is kept as " + QDir::toNativeSeparators(badCopy()) + u'.');
    EXPECT_EQ(m_log->records()[0].logger, u"Vexlane.App.Program");
    EXPECT_FALSE(m_log->records()[0].exception.isEmpty());
    EXPECT_EQ(readBytes(badCopy()), c.content);
    // The refused file is copied, not moved: both hold the same bytes until something is saved.
    EXPECT_EQ(readBytes(settingsFile()), c.content);

    // A save then replaces the file; the copy stays.
    manager.save();
    EXPECT_EQ(readBytes(settingsFile()), defaultSettingsFile());
    EXPECT_EQ(readBytes(badCopy()), c.content);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingManagerReject, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingManagerTest, EachRefusedFileKeepsACopyOfItsOwn)
{
    // A copy left by an earlier version, and three refusals: two in the same second, one an
    // hour later. No copy is written over; each log line names its own.
    writeBytes(AppPaths::settingsFile() + u".bad"_s, "from an earlier version");
    const struct {
        QByteArray content;
        // Added to the clock before this refusal, so the steps add up: 0, 0, then 3,600,000 ms
        // moves 00:41:07 to 01:41:07.
        qint64 laterMs;
        QString copy;
    } refusals[] = {
        {"{,}", 0, badCopy(1)},
        {"{broken", 0, badCopy(2)},
        {"third", 3'600'000, AppPaths::settingsFile() + u".bad-20261218-014107"_s},
    };
    for (const auto& refusal : refusals) {
        m_clock.advance(refusal.laterMs);
        // Drops the lines of the previous round, so the check below sees only this refusal.
        m_log.sink().clear();
        writeBytes(settingsFile(), refusal.content);
        // A new manager each round, because a file is read only at construction.
        SettingManager manager(nullptr, &m_clock);
        EXPECT_EQ(m_log->messages(LogLevel::Error),
                  QStringList{kReadFailed + u" The file is kept as " +
                              QDir::toNativeSeparators(refusal.copy) + u'.'});
        // What the start tells the trader names the same copy.
        ASSERT_TRUE(manager.rejection());
        EXPECT_EQ(manager.rejection()->file, QDir::toNativeSeparators(refusal.copy));
        EXPECT_TRUE(manager.rejection()->keptAside);
        // The copy was already made at load, so this save must not add another; the list after the
        // loop would show it.
        manager.save();
    }
    EXPECT_EQ(copies(), (QStringList{u"settings.json.bad"_s, u"settings.json.bad-20261218-004107"_s,
                                     u"settings.json.bad-20261218-004107-2"_s,
                                     u"settings.json.bad-20261218-014107"_s}));
    EXPECT_EQ(readBytes(AppPaths::settingsFile() + u".bad"_s), "from an earlier version");
    for (const auto& refusal : refusals)
        EXPECT_EQ(readBytes(refusal.copy), refusal.content);
    EXPECT_EQ(readBytes(settingsFile()), defaultSettingsFile());
}

TEST_F(SettingManagerTest, ACopyNameThatIsTakenIsLeftAndTheNextOneUsed)
{
    writeBytes(settingsFile(), "{broken");
    // A folder blocks the name just as a file would, so the search for a free name has to look for
    // anything there.
    ASSERT_TRUE(QDir().mkpath(badCopy(1))); // a folder where the copy would go
    SettingManager manager(nullptr, &m_clock);
    EXPECT_EQ(readBytes(badCopy(2)), "{broken");
    ASSERT_EQ(m_log->messages(LogLevel::Error).size(), 1);
    EXPECT_EQ(m_log->messages(LogLevel::Error)[0],
              kReadFailed + u" The file is kept as " + QDir::toNativeSeparators(badCopy(2)) + u'.');
    EXPECT_TRUE(QFileInfo(badCopy(1)).isDir());

    // The old bytes are safe, so the save goes through.
    QSignalSpy changed(&manager, &ISettingManager::changed);
    m_log.sink().clear();
    manager.settings().gridDepth = 9;
    manager.save();
    EXPECT_TRUE(m_log->records().empty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(readBytes(settingsFile()).contains("  \"GridDepth\": 9,\r\n"));
    EXPECT_EQ(readBytes(badCopy(2)), "{broken");
}

// With ten names taken the manager gives up on the copy, and protecting the only remaining bytes
// comes before saving new settings.
TEST_F(SettingManagerTest, RejectedFileThatCannotBeCopiedIsNotOverwritten)
{
    writeBytes(settingsFile(), "{broken");
    // Something under every name the copy may take.
    for (int n = 1; n <= 10; ++n)
        ASSERT_TRUE(QDir().mkpath(badCopy(n)));
    SettingManager manager(nullptr, &m_clock);
    ASSERT_EQ(m_log->messages(LogLevel::Error).size(), 1);
    EXPECT_EQ(m_log->messages(LogLevel::Error)[0],
              kReadFailed + u" It could not be kept as " + QDir::toNativeSeparators(badCopy()) +
                  u" (every name for the copy is taken); it stays in place until it can.");
    ASSERT_TRUE(manager.rejection());
    // Without a copy, the rejection names the settings file itself, where the refused bytes still
    // are.
    EXPECT_EQ(manager.rejection()->file, QDir::toNativeSeparators(settingsFile()));
    EXPECT_FALSE(manager.rejection()->keptAside);

    QSignalSpy changed(&manager, &ISettingManager::changed);
    m_log.sink().clear();
    manager.settings().gridDepth = 9;
    manager.save();
    EXPECT_EQ(m_log->messages(LogLevel::Error), QStringList{kSaveFailed});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(readBytes(settingsFile()), "{broken");

    // Once a copy can be written, the save writes it first and then the settings.
    ASSERT_TRUE(QDir(badCopy(4)).removeRecursively());
    m_log.sink().clear();
    // The same manager tries the names again: 1 to 3 are still folders, so the copy lands on 4.
    manager.save();
    EXPECT_TRUE(m_log->records().empty());
    // The spy has counted since before the failed save, so one signal in total belongs to this
    // save alone.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(readBytes(badCopy(4)), "{broken");
    EXPECT_TRUE(readBytes(settingsFile()).contains("  \"GridDepth\": 9,\r\n"));
}

// A folder has no bytes to keep, so the message is the bare text with no part about a copy.
TEST_F(SettingManagerTest, SettingsFileThatIsAFolderIsRejectedWithoutACopy)
{
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    SettingManager manager;
    EXPECT_EQ(m_log->messages(LogLevel::Error), QStringList{kReadFailed});
    EXPECT_EQ(copies(), QStringList());
}

// Ways the file cannot be written.
enum class Blocker { FolderIsAFile, SettingsFileIsAFolder, ReadOnlyFolder };

struct SaveFailCase {
    const char* name;
    Blocker blocker;
};

const SaveFailCase kSaveFailCases[] = {
    {"DataFolderIsAFile", Blocker::FolderIsAFile},
    {"SettingsFileIsAFolder", Blocker::SettingsFileIsAFolder},
    {"ReadOnlyFolder", Blocker::ReadOnlyFolder},
};

class SettingManagerSaveFails : public SettingManagerTest,
                                public ::testing::WithParamInterface<SaveFailCase> {
protected:
    // Gives the owner write access back before the base class tears down, since entries cannot be
    // removed from a folder that is read-only. It also runs after a skipped test.
    void TearDown() override
    {
        QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SettingManagerTest::TearDown();
    }
};

TEST_P(SettingManagerSaveFails, LogsKeepsTheValuesAndSignalsNothing)
{
    // Made before the obstacle is set up. Otherwise a folder in place of the settings file would
    // already log a failed read, and the count of one record below would not hold.
    SettingManager manager;
    switch (GetParam().blocker) {
    case Blocker::FolderIsAFile:
        writeBytes(dataFolder(), "not a folder");
        break;
    case Blocker::SettingsFileIsAFolder:
        ASSERT_TRUE(QDir().mkpath(settingsFile()));
        break;
    case Blocker::ReadOnlyFolder: {
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        // The execute right stays so that the folder can still be entered; only creating entries
        // in it is barred.
        ASSERT_TRUE(QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner));
        QFile probe(dataFolder() + u"/probe");
        if (probe.open(QIODevice::WriteOnly)) // the super-user writes anyway
            GTEST_SKIP() << "the folder stays writable for this user";
        break;
    }
    }
    QSignalSpy changed(&manager, &ISettingManager::changed);
    manager.settings().theme = AppTheme::Light;
    manager.save();

    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(m_log->records().size(), 1u);
    EXPECT_EQ(m_log->records()[0].level, LogLevel::Error);
    EXPECT_EQ(m_log->records()[0].message, kSaveFailed);
    EXPECT_FALSE(m_log->records()[0].exception.isEmpty());
    // A failed save does not roll back the change in memory.
    EXPECT_EQ(manager.settings().theme, AppTheme::Light);
    // isFile() is false both for a missing path and for a folder, so one check serves all three
    // obstacles.
    EXPECT_FALSE(QFileInfo(settingsFile()).isFile());
}

INSTANTIATE_TEST_SUITE_P(Blockers, SettingManagerSaveFails, ::testing::ValuesIn(kSaveFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingManagerTest, FailingHandlerIsLoggedAfterTheFileIsWritten)
{
    SettingManager manager;
    QStringList calls;
    // Qt calls directly connected handlers in the order they were connected, so the throw in the
    // second one keeps the third from running.
    QObject::connect(&manager, &ISettingManager::changed, [&] { calls << u"first"_s; });
    QObject::connect(&manager, &ISettingManager::changed, [&] {
        calls << u"failing"_s;
        throw std::runtime_error("handler broke");
    });
    QObject::connect(&manager, &ISettingManager::changed, [&] { calls << u"after"_s; });

    manager.settings().weightDepth = 10;
    manager.save();

    EXPECT_EQ(calls, (QStringList{u"first"_s, u"failing"_s}));
    ASSERT_EQ(m_log->records().size(), 1u);
    // The message is the same as for a failed write although the file was written; the exception
    // text holds the real cause.
    EXPECT_EQ(m_log->records()[0].message, kSaveFailed);
    EXPECT_TRUE(m_log->records()[0].exception.contains(u"handler broke"));
    EXPECT_TRUE(readBytes(settingsFile()).contains("  \"WeightDepth\": 10,\r\n"));

    // The manager goes on working: the next save calls the handlers again.
    calls.clear();
    manager.save();
    EXPECT_EQ(calls, (QStringList{u"first"_s, u"failing"_s}));
}

} // namespace
