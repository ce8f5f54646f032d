#pragma once

// The data folder of the file-reader programs: a temporary folder for the whole run, so
// that each input is read from a real file the way the program reads its own.

#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "app/AppPaths.h"
#include "base/Logger.h"

namespace vexlane::fuzz {

class DataFolder {
public:
    DataFolder()
    {
        if (!m_root.isValid())
            std::abort();
        AppPaths::setDataFolder(m_root.filePath(QStringLiteral("Vexlane.App")));
        // Refused files are logged; the log of tens of millions of them is of no use.
        LogManager::setMinimumLevel(LogLevel::Off);
    }

    /// Makes `bytes` the content of `path` (its folder made when missing), in place: the
    /// program's own writer replaces files through a temporary one, which costs more than
    /// the read it prepares.
    static void put(const QString& path, QByteArrayView bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                std::abort();
        }
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            std::abort();
    }

    /// The content of `path`; a null array when there is no such file.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return QByteArray();
        QByteArray content = file.readAll();
        if (content.isNull())
            content = QByteArray("");
        return content;
    }

private:
    QTemporaryDir m_root;
};

} // namespace vexlane::fuzz
