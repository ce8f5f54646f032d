#include "base/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace vexlane {

bool PrivateFiles::makeFolder(const QString& folder)
{
#if defined(Q_OS_UNIX)
    if (folder.isEmpty())
        return false;
    // The missing levels, outermost first; each is made with its rights, so none is ever
    // open to others, not even for a moment.
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    QDir dir;
    for (const QString& level : std::as_const(missing)) {
        // Another process may make it meanwhile: that is as good.
        if (!dir.mkdir(level, kFolder) && !QFileInfo(level).isDir())
            return false;
    }
    return QFileInfo(folder).isDir();
#else
    return QDir().mkpath(folder);
#endif
}

bool PrivateFiles::restrict(const QString& path)
{
#if defined(Q_OS_UNIX)
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return QFile::setPermissions(path, info.isDir() ? kFolder : kFile);
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool PrivateFiles::restrict(QFileDevice& file)
{
#if defined(Q_OS_UNIX)
    return file.setPermissions(kFile);
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool PrivateFiles::open(QFile& file, QIODevice::OpenMode mode)
{
#if defined(Q_OS_UNIX)
    if (!file.open(mode, kFile))
        return false;
    restrict(file);
    return true;
#else
    return file.open(mode);
#endif
}

} // namespace vexlane
