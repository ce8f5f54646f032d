#include "app/AppFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "app/AppPaths.h"
#include "base/Error.h"
#include "base/PrivateFiles.h"

namespace vexlane {

namespace {

void makeFolderOf(const QString& path)
{
    AppFiles::makeFolder(QFileInfo(path).absolutePath());
}

/// A session that keeps nothing makes and writes nothing in the data folder.
void refuseWhenKeepingNothing(const QString& path)
{
    if (AppPaths::keepsNothing() && AppPaths::isKept(path))
        throw IOException(u"Nothing is kept in the data folder this session, so \"" +
                          QDir::toNativeSeparators(path) + u"\" is not written.");
}

/// Takes the group's and others' rights away from `folder` (an older version left it open
/// to them), never giving the owner a right the user took away (a folder made read-only
/// stays so). Best effort: a file system without these rights still takes the files.
void keepToOwner(const QString& folder)
{
#if defined(Q_OS_UNIX)
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Only the owner's own bits: Qt's "user" flags (this process's rights, which a root
    // process always has) would set the owner's bits too.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions now = QFile::permissions(folder);
    if (now & others)
        QFile::setPermissions(folder, now & owner);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

void AppFiles::makeFolder(const QString& folder)
{
    refuseWhenKeepingNothing(folder);
    if (!PrivateFiles::makeFolder(folder))
        throw IOException(u"Could not create the folder \"" + QDir::toNativeSeparators(folder) +
                          u"\".");
    const QString data = AppPaths::dataFolder();
    const QString made = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (made == data || made.startsWith(data + u'/'))
        keepToOwner(data);
}

void AppFiles::writeWhole(const QString& path, QByteArrayView bytes)
{
    refuseWhenKeepingNothing(path);
    makeFolderOf(path);
    QSaveFile file(path);
    const auto fail = [&]() -> IOException {
        return IOException(u"Could not write \"" + QDir::toNativeSeparators(path) + u"\": " +
                           file.errorString());
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // Before a byte is written; a file that replaces an older version's is private too.
    PrivateFiles::restrict(file);
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        throw fail();
    if (!file.commit())
        throw fail();
}

void AppFiles::writeNew(const QString& path, QByteArrayView bytes)
{
    refuseWhenKeepingNothing(path);
    makeFolderOf(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path))
        throw IOException(u"Could not write \"" + shown + u"\": it exists already");
    // Written whole beside it first; the rename never replaces what appeared meanwhile. A
    // temporary file is made private to its owner, and the rename keeps that.
    QTemporaryFile temp(path + u".XXXXXX");
    const auto fail = [&](const QString& reason) -> IOException {
        return IOException(u"Could not write \"" + shown + u"\": " + reason);
    };
    if (!temp.open())
        throw fail(temp.errorString());
    if (temp.write(bytes.data(), bytes.size()) != bytes.size() || !temp.flush())
        throw fail(temp.errorString());
    temp.close();
    if (!QFile::rename(temp.fileName(), path))
        throw fail(QFileInfo::exists(path) ? QStringLiteral("it exists already")
                                           : QStringLiteral("the rename failed"));
    temp.setAutoRemove(false);
}

QString AppFiles::asideName(const QString& stem, const QDateTime& at)
{
    return stem + u'-' + at.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

std::optional<QString> AppFiles::keepAside(const QString& stem, QByteArrayView content,
                                           const QDateTime& at, QString& reason)
{
    // A second copy in the same second gets a number instead of the first one's place.
    constexpr int kNames = 10;
    const QString first = asideName(stem, at);
    QStringList reasons;
    for (int attempt = 0; attempt < kNames; ++attempt) {
        const QString path = attempt == 0 ? first : first + u'-' + QString::number(attempt + 1);
        if (QFileInfo::exists(path))
            continue;
        try {
            writeNew(path, content);
            return path;
        } catch (const Error& e) {
            reasons.append(e.message());
        }
    }
    if (reasons.isEmpty())
        reasons.append(QStringLiteral("every name for the copy is taken"));
    reason = reasons.join(QStringLiteral("; "));
    return std::nullopt;
}

QByteArray AppFiles::readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(u"Could not open \"" + QDir::toNativeSeparators(path) + u"\": " +
                          file.errorString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOException(u"Could not read \"" + QDir::toNativeSeparators(path) + u"\": " +
                          file.errorString());
    return content;
}

} // namespace vexlane
