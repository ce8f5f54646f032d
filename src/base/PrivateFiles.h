#pragma once

#include <QFile>
#include <QFileDevice>
#include <QString>

namespace vexlane {

/// The rights of what the program writes for its user: trading history, positions and
/// account names are for nobody else on the machine. On Linux and macOS a folder made here
/// is 0700 and a file 0600, whatever the process's umask would give; on Windows every call
/// leaves the rights to the user's profile, as a plain write would.
class PrivateFiles {
public:
    /// Rights of a file its owner alone reads and writes.
    static constexpr QFileDevice::Permissions kFile =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    /// Rights of a folder its owner alone lists, enters and writes.
    static constexpr QFileDevice::Permissions kFolder = kFile | QFileDevice::ExeOwner;

    /// Makes `folder` and every missing parent of it, each new one private. A folder already
    /// there keeps its rights. False when `folder` is not a folder afterwards.
    static bool makeFolder(const QString& folder);

    /// Makes what is at `path`, a file or a folder, private to its owner (a folder of an
    /// older version, a file it wrote). False when nothing is there or the rights cannot be
    /// set; true on Windows.
    static bool restrict(const QString& path);

    /// Makes the open `file` private; for a QSaveFile, the file it writes and commits. False
    /// when the rights cannot be set; true on Windows.
    static bool restrict(QFileDevice& file);

    /// Opens `file` as QFile::open(mode) does; a file it creates is private from the start,
    /// and one already there is made private.
    static bool open(QFile& file, QIODevice::OpenMode mode);
};

} // namespace vexlane
