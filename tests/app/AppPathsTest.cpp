// The data folder and the names of the files in it.
#include <gtest/gtest.h>

#include <QDir>

#include "app/AppPaths.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

// Checks that AppPaths derives its file and folder names from one data folder, which setDataFolder
// stores for the whole process. The first test sets a folder, compares the paths built from it and
// clears it again. The second, built only where neither Windows nor macOS is the platform, clears
// the folder itself before asking for the default, so it does not depend on running after the
// first.
TEST(AppPaths, EveryPathLiesInTheDataFolder)
{
    // The `x/..` step and the trailing slash both have to go before a name is appended.
    AppPaths::setDataFolder(u"/tmp/x/../data/Vexlane.App/"_s);
    const std::pair<QString, const char16_t*> paths[] = {
        {AppPaths::dataFolder(), u"/tmp/data/Vexlane.App"},
        {AppPaths::settingsFile(), u"/tmp/data/Vexlane.App/settings.json"},
        {AppPaths::rejectedSettingsFile(), u"/tmp/data/Vexlane.App/settings.json.bad"},
        {AppPaths::windowStatesFolder(), u"/tmp/data/Vexlane.App/WindowStates"},
        {AppPaths::windowStateFile(u"MainWindow"),
         u"/tmp/data/Vexlane.App/WindowStates/MainWindow.json"},
        {AppPaths::logsFolder(), u"/tmp/data/Vexlane.App/logs"},
        {AppPaths::iconsFolder(), u"/tmp/data/Vexlane.App/icons"},
        {AppPaths::telemetryFile(), u"/tmp/data/Vexlane.App/telemetry.json"},
        {AppPaths::secretsFolder(), u"/tmp/data/Vexlane.App/secrets"},
        {AppPaths::engineDatabase(), u"/tmp/data/Vexlane.App/engine.db"},
    };
    for (const auto& [actual, expected] : paths)
        EXPECT_EQ(actual, QString::fromUtf16(expected));
    // A null folder brings the default back for later tests in this process.
    AppPaths::setDataFolder(QString());
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
TEST(AppPaths, DefaultIsTheUsersConfigurationFolder)
{
    AppPaths::setDataFolder(QString());
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + u"/.config";
    EXPECT_EQ(AppPaths::dataFolder(), QDir::cleanPath(base + u"/Vexlane.App"));
}
#endif

} // namespace
