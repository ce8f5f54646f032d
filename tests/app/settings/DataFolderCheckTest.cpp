// DataFolderCheck: what stops the program from using its data folder or settings file; a
// missing folder that can be made and a missing settings file are a fresh start.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/localization/Loc.h"
#include "app/settings/DataFolderCheck.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using Reason = DataFolderCheck::Reason;

#if defined(Q_OS_UNIX)
TEST(DataFolderCheck, TellsWhatStopsTheProgramFromUsingItsFolder)
{
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* what;
        /// Makes the case inside `base`; the data folder is base/Vexlane.App.
        std::function<void(const QString& base)> make;
        std::optional<Reason> found;
        bool settingsFile = false; // the problem names the settings file, not the folder
        bool asRoot = true;        // root's rights ignore the modes
    } cases[] = {
        {"a fresh start", [](const QString&) {}, std::nullopt},
        {"a folder with its settings",
         [](const QString& base) {
             QDir().mkpath(base + u"/Vexlane.App"_s);
             QFile file(base + u"/Vexlane.App/settings.json"_s);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         std::nullopt},
        {"a file where the folder goes",
         [](const QString& base) {
             QFile file(base + u"/Vexlane.App"_s);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         Reason::NotAFolder},
        {"another user's folder",
         [](const QString& base) {
             QDir().mkpath(base + u"/Vexlane.App"_s);
             ASSERT_EQ(
                 ::chown(QFile::encodeName(base + u"/Vexlane.App"_s).constData(), 65534, 65534), 0);
         },
         Reason::OtherOwner, false, true},
        // Its owner's rights taken away: told as such even to root, whom the system lets
        // write anyway.
        {"a folder made read-only",
         [](const QString& base) {
             QDir().mkpath(base + u"/Vexlane.App"_s);
             QFile::setPermissions(base + u"/Vexlane.App"_s, QFile::ReadOwner | QFile::ExeOwner);
         },
         Reason::NoRights, false, true},
        {"a settings file made read-only",
         [](const QString& base) {
             QDir().mkpath(base + u"/Vexlane.App"_s);
             QFile file(base + u"/Vexlane.App/settings.json"_s);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{}");
             file.setPermissions(QFile::ReadOwner);
         },
         Reason::NoRights, true, true},
        {"a folder that cannot be made",
         [](const QString& base) {
             QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner);
         },
         Reason::Missing, false, false},
        {"a settings file this user may not read",
         [](const QString& base) {
             QDir().mkpath(base + u"/Vexlane.App"_s);
             QFile file(base + u"/Vexlane.App/settings.json"_s);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{}");
             file.setPermissions(QFile::WriteOwner);
         },
         Reason::FileUnreadable, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another owner needs root to make; a mode that stops the user stops root not.
        if (c.found == Reason::OtherOwner ? !root : (root && !c.asRoot))
            continue;
        QTemporaryDir dir;
        const QString base = dir.filePath(u"config"_s);
        ASSERT_TRUE(QDir().mkpath(base));
        c.make(base);
        const QString folder = base + u"/Vexlane.App"_s;
        const std::optional<DataFolderCheck::Problem> problem =
            DataFolderCheck::check(folder, folder + u"/settings.json"_s);
        EXPECT_EQ(problem.has_value(), c.found.has_value());
        if (problem && c.found) {
            EXPECT_EQ(problem->reason, *c.found);
            EXPECT_EQ(problem->path, QDir::toNativeSeparators(
                                         c.settingsFile ? folder + u"/settings.json"_s : folder));
        }
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
#endif

TEST(DataFolderCheck, EveryReasonIsATextOfTheStringFiles)
{
    const QJsonObject englishTexts =
        QJsonDocument::fromJson(Loc::readResourceFile(u"en"_s)).object();
    QStringList shown;
    for (const Reason reason : {Reason::Missing, Reason::NotAFolder, Reason::OtherOwner,
                                Reason::NoRights, Reason::ReadOnly, Reason::FileUnreadable}) {
        const QString key = DataFolderCheck::reasonKey(reason);
        // A key without a text reads as the key itself.
        EXPECT_NE(Loc::instance().t(key), key);
        shown.append(Loc::instance().t(key));
        // The standard error stream says it in the English file's words, read from that file
        // rather than kept twice.
        EXPECT_EQ(DataFolderCheck::englishReason(reason), englishTexts.value(key).toString());
    }
    shown.removeDuplicates();
    EXPECT_EQ(shown.size(), 6);
}

} // namespace
} // namespace vexlane
