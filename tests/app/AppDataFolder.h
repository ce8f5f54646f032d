#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/AppPaths.h"

namespace vexlane::test {

/// Points the program's data folder at a fresh temporary folder for one test.
class AppDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        AppPaths::setDataFolder(dataFolder());
    }
    void TearDown() override { AppPaths::setDataFolder(QString()); }

    /// The data folder; it does not exist until something creates it.
    QString dataFolder() const { return m_root.filePath(QStringLiteral("Vexlane.App")); }
    QString rootFolder() const { return m_root.path(); }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

private:
    QTemporaryDir m_root;
};

/// Lines joined by CR LF, without a line end after the last one: the layout of the
/// program's JSON files.
inline QByteArray crlfLines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    bool first = true;
    for (const char* line : lines) {
        if (!first)
            out += "\r\n";
        out += line;
        first = false;
    }
    return out;
}

} // namespace vexlane::test
