#include "app/AppFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/Error.h"

namespace vexlane {

void AppFiles::writeWhole(const QString& path, QByteArrayView bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw IOException(u"Could not create the folder \"" + QDir::toNativeSeparators(folder) +
                          u"\".");
    QSaveFile file(path);
    const auto fail = [&]() -> IOException {
        return IOException(u"Could not write \"" + QDir::toNativeSeparators(path) + u"\": " +
                           file.errorString());
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        throw fail();
    if (!file.commit())
        throw fail();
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
