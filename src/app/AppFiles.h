#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace vexlane {

/// Writing the files of the data folder. What is written is private to the user on Linux
/// and macOS: files 0600, the folders made for them 0700, and the data folder itself closed
/// to others where an older version made it open to them (see PrivateFiles); a right the
/// user took from the folder is never given back. In a session that keeps nothing
/// (AppPaths::keepsNothing()) every call that would make or write something in the data
/// folder or the workspace folder throws IOException instead.
class AppFiles {
public:
    /// Makes `folder` with its missing parents, each new one private. When `folder` lies in
    /// the data folder, the data folder is made private too. Throws IOException naming the
    /// folder when it cannot be made.
    static void makeFolder(const QString& folder);

    /// Writes `bytes` as the whole content of `path`, creating its folder (with missing
    /// parents) first. The bytes go to a temporary file beside it that replaces `path` only
    /// once all of them are written, so a crash or a full disk leaves the previous file
    /// whole. Throws IOException naming the path and the reason.
    static void writeWhole(const QString& path, QByteArrayView bytes);

    /// Writes `bytes` as a new file at `path`, creating its folder first, as writeWhole()
    /// does, but never replaces anything: a file or folder already at `path` stays and the
    /// call throws IOException.
    static void writeNew(const QString& path, QByteArrayView bytes);

    /// Keeps `content`, the bytes of a file that could not be used, as a copy of its own:
    /// at `stem` ("settings.json.bad") followed by "-yyyyMMdd-HHmmss" of `at` in UTC, or, when
    /// that name is taken, the same with "-2", "-3"… (up to "-10"). An earlier copy, or
    /// anything else under a name, is never written over. The path written; none when no
    /// copy could be written, with the reasons in `reason`.
    static std::optional<QString> keepAside(const QString& stem, QByteArrayView content,
                                            const QDateTime& at, QString& reason);
    /// The first name keepAside() tries for `stem` at `at`.
    static QString asideName(const QString& stem, const QDateTime& at);

    /// The whole content of `path`. Throws IOException naming the path and the reason when
    /// it cannot be opened or read.
    static QByteArray readWhole(const QString& path);
};

} // namespace vexlane
