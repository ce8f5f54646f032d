#pragma once

// The data folder of the file-reader programs: a temporary folder for the whole run, so
// that each input is read from a real file the way the program reads its own. The
// program's own file calls are what is tested; the checks around them use plain system
// calls, which cost a fraction of a QFile under the sanitizers.

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    /// What tells a file apart from a rewritten one: its inode, size and time of change.
    struct Stamp {
        ino_t inode = 0;
        off_t size = -1;
        timespec changed{};
    };

    /// Makes `bytes` the content of `path` (its folder made when missing), in place: the
    /// program's own writer replaces files through a temporary one, which costs more than
    /// the read it prepares. Returns the stamp of the file as written.
    static Stamp put(const QString& path, QByteArrayView bytes)
    {
        const QByteArray name = QFile::encodeName(path);
        int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                std::abort();
        }
        const char* at = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n <= 0)
                std::abort();
            at += n;
            left -= n;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || ::close(fd) != 0)
            std::abort();
        return Stamp{st.st_ino, st.st_size, st.st_ctim};
    }

    /// Removes `path` when it exists.
    static void remove(const QString& path)
    {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            std::abort();
    }

    /// The content of `path`; a null array when there is no such file.
    static QByteArray contentOf(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QByteArray();
        QByteArray content("");
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0)
                std::abort();
            if (n == 0)
                break;
            content.append(chunk, qsizetype(n));
        }
        ::close(fd);
        return content;
    }

    /// True when `path` still holds `bytes`: it has the stamp put() gave it, or (rewritten
    /// since) the same content.
    static bool holds(const QString& path, const Stamp& stamp, QByteArrayView bytes)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_ino == stamp.inode &&
            st.st_size == stamp.size && st.st_ctim.tv_sec == stamp.changed.tv_sec &&
            st.st_ctim.tv_nsec == stamp.changed.tv_nsec)
            return true;
        return contentOf(path) == bytes;
    }

private:
    QTemporaryDir m_root;
};

} // namespace vexlane::fuzz
