#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vexlane {

/// Writing the files of the data folder.
class AppFiles {
public:
    /// Writes `bytes` as the whole content of `path`, creating its folder (with missing
    /// parents) first. The bytes go to a temporary file beside it that replaces `path` only
    /// once all of them are written, so a crash or a full disk leaves the previous file
    /// whole. Throws IOException naming the path and the reason.
    static void writeWhole(const QString& path, QByteArrayView bytes);

    /// Writes `bytes` as a new file at `path`, creating its folder first, as writeWhole()
    /// does, but never replaces anything: a file or folder already at `path` stays and the
    /// call throws IOException.
    static void writeNew(const QString& path, QByteArrayView bytes);

    /// The whole content of `path`. Throws IOException naming the path and the reason when
    /// it cannot be opened or read.
    static QByteArray readWhole(const QString& path);
};

} // namespace vexlane
