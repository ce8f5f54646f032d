// The program itself started twice over one data folder: the second start hands over and
// ends with status 0, the first raises its window, the settings stay as they were; and a
// program killed with its lock held is followed by a start that takes the folder over.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "app/SingleInstance.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AppSettingsJson.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    ~ProgramStartTest() override
    {
        for (QProcess* program : m_programs) {
            program->kill();
            program->waitForFinished(10'000);
            delete program;
        }
        // A killed program leaves its socket file behind.
        QLocalServer::removeServer(SingleInstance::serverName(folder()));
    }

    QString folder() const { return m_root.filePath(u"Vexlane.App"_s); }

    /// Starts the program over the test's data folder with `arguments`.
    QProcess& start(const QStringList& arguments = {})
    {
        auto* program = new QProcess;
        m_programs.append(program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_root.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"})
            env.remove(QString::fromLatin1(name));
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QString::fromUtf8(VEXLANE_PROGRAM), arguments);
        EXPECT_TRUE(program->waitForStarted(10'000));
        return *program;
    }

    /// Whether the data folder's logs hold a line containing `text`.
    bool logged(const QString& text) const
    {
        QDirIterator files(folder() + u"/logs"_s, {u"app_*.log"_s}, QDir::Files);
        while (files.hasNext())
            if (QString::fromUtf8(test::readFile(files.next())).contains(text))
                return true;
        return false;
    }

    /// Waits until `program` holds the data folder and listens for later starts; false when
    /// it ended first.
    bool listening(QProcess& program) const
    {
        const QString socket = SingleInstance::serverName(folder());
        const QString lock = folder() + u"/program.lock"_s;
        test::spinUntil(
            [&] {
                return (QFileInfo::exists(socket) && QFileInfo::exists(lock)) ||
                       program.state() == QProcess::NotRunning;
            },
            120'000);
        return program.state() == QProcess::Running;
    }

    QTemporaryDir m_root;
    QList<QProcess*> m_programs;
};

TEST_F(ProgramStartTest, ASecondStartRaisesTheFirstAndEndsWithoutTouchingTheSettings)
{
    // Debug lines reach the log file, so the first program's hand-over shows there. With an
    // installation id and an exchange picked, the first program's own start writes nothing.
    AppSettings settings;
    settings.writeLog = true;
    settings.installId = u"0a1b2c3d"_s;
    settings.lastStock = StockType::Polymarket;
    const QByteArray written = AppSettingsJson::write(settings);
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile file(folder() + u"/settings.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(written);
    }
    QProcess& first = start();
    ASSERT_TRUE(listening(first)) << first.readAll().toStdString();
    const QByteArray before = test::readFile(folder() + u"/settings.json"_s);
    const QDateTime writtenAt = QFileInfo(folder() + u"/settings.json"_s).lastModified();

    QProcess& second = start({u"--from-a-second-start"_s});
    ASSERT_TRUE(second.waitForFinished(60'000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return logged(u"Another start came (1 argument(s)); the connection window was "
                          u"brought to the front."_s);
        },
        60'000));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Not even written again with the same content.
    EXPECT_EQ(test::readFile(folder() + u"/settings.json"_s), before);
    EXPECT_EQ(QFileInfo(folder() + u"/settings.json"_s).lastModified(), writtenAt);

    // Killed, the first leaves its lock behind; the next start takes it over and runs.
    const qint64 killed = first.processId();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10'000));
    QProcess& third = start();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return logged(u"A lock on the data folder left by process "_s +
                          QString::number(killed)) ||
                   third.state() != QProcess::Running;
        },
        120'000));
    EXPECT_EQ(third.state(), QProcess::Running) << third.readAll().toStdString();
}

} // namespace
} // namespace vexlane
