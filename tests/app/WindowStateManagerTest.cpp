// Window-state files: one per window, written only for a window in its normal state, and a
// restore that never fails the window.
#include <gtest/gtest.h>

#include "AppDataFolder.h"
#include "app/settings/WindowStateManager.h"
#include "base/Logger.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using vexlane::test::crlfLines;

namespace {

class WindowStateManagerTest : public vexlane::test::AppDataFolder {
protected:
    QString fileOf(const char* window) const
    {
        return dataFolder() + u"/WindowStates/" + QString::fromLatin1(window) + u".json";
    }

    ScopedLogCapture m_log{LogLevel::Trace};
};

TEST_F(WindowStateManagerTest, SaveCreatesTheFolderAndRestoreReadsItBack)
{
    const WindowSettings main{612, std::nullopt, std::nullopt, std::nullopt, 0};
    const WindowSettings connection{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1};
    WindowStateManager::save(Qt::WindowNoState, u"MainWindow"_s, main);
    WindowStateManager::save(Qt::WindowActive, u"ConnectionWindow"_s, connection);

    EXPECT_EQ(readBytes(fileOf("MainWindow")), crlfLines({
                                                   R"({)",
                                                   R"(  "Width": 612,)",
                                                   R"(  "Height": null,)",
                                                   R"(  "X": null,)",
                                                   R"(  "Y": null,)",
                                                   R"(  "ScreenIndex": 0)",
                                                   R"(})",
                                               }));
    EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s), main);
    EXPECT_EQ(WindowStateManager::restore(u"ConnectionWindow"_s), connection);
    EXPECT_TRUE(m_log->records().empty());
}

TEST_F(WindowStateManagerTest, OnlyANormalWindowIsSaved)
{
    const WindowSettings earlier{500, 400, 10, 20, 0};
    WindowStateManager::save(Qt::WindowNoState, u"MainWindow"_s, earlier);
    const QByteArray before = readBytes(fileOf("MainWindow"));

    const Qt::WindowStates states[] = {
        Qt::WindowMaximized,
        Qt::WindowMinimized,
        Qt::WindowFullScreen,
        Qt::WindowMaximized | Qt::WindowActive,
        Qt::WindowMinimized | Qt::WindowMaximized,
    };
    for (const Qt::WindowStates state : states) {
        WindowStateManager::save(state, u"MainWindow"_s, WindowSettings{1920, 1080, 0, 0, 0});
        WindowStateManager::save(state, u"ConnectionWindow"_s, WindowSettings{});
    }
    EXPECT_EQ(readBytes(fileOf("MainWindow")), before);
    EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s), earlier);
    EXPECT_FALSE(QFileInfo::exists(fileOf("ConnectionWindow")));
    EXPECT_TRUE(m_log->records().empty());
}

TEST_F(WindowStateManagerTest, MissingOrNullFileRestoresNothingSilently)
{
    EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s), std::nullopt);
    writeBytes(fileOf("MainWindow"), "null");
    EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s), std::nullopt);
    EXPECT_TRUE(m_log->records().empty());
}

TEST_F(WindowStateManagerTest, UnreadableFileRestoresNothingAndLogsOnce)
{
    const std::pair<const char*, QByteArray> files[] = {
        {"Empty", ""},
        {"CutOff", R"({"Width": 300,)"},
        {"WidthAsString", R"({"Width": "300"})"},
        {"ScreenIndexNull", R"({"ScreenIndex": null})"},
        {"Array", "[300]"},
        {"TrailingComma", R"({"Width": 300,})"},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        m_log.sink().clear();
        writeBytes(fileOf("MainWindow"), content);
        EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s), std::nullopt);
        ASSERT_EQ(m_log->records().size(), 1u);
        const LogRecord& line = m_log->records()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_EQ(line.logger, u"Vexlane.App.Program");
        EXPECT_TRUE(line.message.startsWith(u"Settings JSON: ")) << line.message.toStdString();
        EXPECT_TRUE(line.exception.endsWith(line.message)) << line.exception.toStdString();
    }
}

TEST_F(WindowStateManagerTest, FileWithOtherKeysKeepsTheDefaultsOfTheRest)
{
    writeBytes(fileOf("MainWindow"), R"({"Width": 300, "Left": 5, "width": 9})");
    EXPECT_EQ(WindowStateManager::restore(u"MainWindow"_s),
              (WindowSettings{300, std::nullopt, std::nullopt, std::nullopt, 0}));
}

TEST_F(WindowStateManagerTest, FailedSaveIsLoggedNotThrown)
{
    writeBytes(dataFolder() + u"/WindowStates", "a file where the folder should be");
    WindowStateManager::save(Qt::WindowNoState, u"MainWindow"_s, WindowSettings{});
    ASSERT_EQ(m_log->records().size(), 1u);
    EXPECT_EQ(m_log->records()[0].level, LogLevel::Error);
    EXPECT_TRUE(m_log->records()[0].message.startsWith(u"Could not create the folder"));
}

struct ScreenCase {
    const char* name;
    QPoint position;
    qint32 index;
};

TEST(WindowStateScreens, FirstScreenHoldingTheCornerElseZero)
{
    // Side by side, a smaller one to the right and one to the left of the first.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
                               QRect(-1280, 0, 1280, 1024)};
    const ScreenCase cases[] = {
        {"TopLeftOfFirst", {0, 0}, 0},         {"InsideFirst", {300, 200}, 0},
        {"LastPixelOfFirst", {1919, 1079}, 0}, {"FirstPixelOfSecond", {1920, 0}, 1},
        {"InsideSecond", {2500, 1000}, 1},     {"BelowSecond", {2500, 1030}, 0},
        {"InsideThird", {-5, 10}, 2},          {"AboveEveryScreen", {100, -40}, 0},
        {"FarAway", {10000, 10000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowStateManager::screenIndexOf(c.position, screens), c.index);
    }
    EXPECT_EQ(WindowStateManager::screenIndexOf(QPoint(5, 5), {}), 0);
}

} // namespace
