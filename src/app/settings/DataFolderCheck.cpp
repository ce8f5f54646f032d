/*
 * Tests whether the data folder and settings file can be used, without creating or changing
 * anything. The folder is examined first and the file after it, and the first obstacle found is
 * returned with the path it concerns. Reasons become string keys, through which the English
 * wording is looked up too.
 */
#include "app/settings/DataFolderCheck.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <unistd.h>
#endif

#include "app/localization/StringFile.h"

using namespace Qt::StringLiterals;

namespace vexlane {

std::optional<DataFolderCheck::Problem> DataFolderCheck::check(const QString& folder,
                                                               const QString& settingsFile)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (!info.exists()) {
        // A fresh start makes it: it can when the nearest folder above lets this user.
        QString above = QFileInfo(folder).absolutePath();
        // Climbs to the nearest existing ancestor: for /home/u/a/b with just /home/u present it
        // tries /home/u/a, then stops at /home/u. The root is its own parent, which ends the loop
        // if nothing else does.
        while (!QFileInfo::exists(above) && QFileInfo(above).path() != above)
            above = QFileInfo(above).path();
        const QFileInfo parent(above);
        // Making an entry in a folder takes both the right to write to it and the right to enter
        // it.
        if (!parent.isDir() || !parent.isWritable() || !parent.isExecutable())
            return Problem{shown, Reason::Missing};
        return std::nullopt;
    }
    if (!info.isDir())
        return Problem{shown, Reason::NotAFolder};
#if defined(Q_OS_UNIX)
    // Tested before the rights, so another user's folder is reported as such even when its
    // permissions would let this user write.
    if (info.ownerId() != ::geteuid())
        return Problem{shown, Reason::OtherOwner};
    const QByteArray name = QFile::encodeName(folder);
    if (::access(name.constData(), R_OK | W_OK | X_OK) != 0)
        return Problem{shown, errno == EROFS ? Reason::ReadOnly : Reason::NoRights};
    // Made read-only by its owner: left so, even where the system lets this user write.
    if (!info.permissions().testFlag(QFile::WriteOwner))
        return Problem{shown, Reason::NoRights};
    const QByteArray file = QFile::encodeName(settingsFile);
    // Existence is asked first because a missing settings file is no problem. Reading comes before
    // writing, so a file that allows neither is reported as FileUnreadable.
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), R_OK) != 0)
        return Problem{QDir::toNativeSeparators(settingsFile), Reason::FileUnreadable};
    // A settings file made read-only (by the user, or on a read-only disk) is left so.
    if (::access(file.constData(), F_OK) == 0) {
        if (::access(file.constData(), W_OK) != 0)
            return Problem{QDir::toNativeSeparators(settingsFile),
                           errno == EROFS ? Reason::ReadOnly : Reason::NoRights};
        if (!QFileInfo(settingsFile).permissions().testFlag(QFile::WriteOwner))
            return Problem{QDir::toNativeSeparators(settingsFile), Reason::NoRights};
    }
#else
    // This branch does not tell owners or read-only disks apart: a folder or file that cannot be
    // written gives NoRights.
    if (!info.isWritable())
        return Problem{shown, Reason::NoRights};
    const QFileInfo file(settingsFile);
    if (file.exists() && !file.isReadable())
        return Problem{QDir::toNativeSeparators(settingsFile), Reason::FileUnreadable};
    if (file.exists() && !file.isWritable())
        return Problem{QDir::toNativeSeparators(settingsFile), Reason::NoRights};
#endif
    return std::nullopt;
}

QString DataFolderCheck::reasonKey(Reason reason)
{
    switch (reason) {
    case Reason::Missing:
        return u"DataFolder_Reason_Missing"_s;
    case Reason::NotAFolder:
        return u"DataFolder_Reason_NotAFolder"_s;
    case Reason::OtherOwner:
        return u"DataFolder_Reason_OtherOwner"_s;
    case Reason::NoRights:
        return u"DataFolder_Reason_NoRights"_s;
    case Reason::ReadOnly:
        return u"DataFolder_Reason_ReadOnly"_s;
    case Reason::FileUnreadable:
        return u"DataFolder_Reason_FileUnreadable"_s;
    }
    // Reached just for a value outside the enumerators; the switch has no default, so compilers
    // can warn when a new reason lacks a case.
    return u"DataFolder_Reason_NoRights"_s;
}

QString DataFolderCheck::englishReason(Reason reason)
{
    return StringFile::englishText(reasonKey(reason));
}

} // namespace vexlane
