/*
 * Reads, replaces and deletes the single file that holds the dock layout, leaving the conversion
 * to and from text to DockLayoutJson. Loading answers failure with no layout, while saving and
 * deleting throw. Those two also do nothing in a session that keeps nothing, whereas loading does
 * not ask about that.
 */
#include "app/docks/layout/LayoutStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/AppPaths.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "base/Error.h"
#include "base/PrivateFiles.h"

namespace vexlane {

QString LayoutStore::filePath()
{
    return AppPaths::docksLayoutFile();
}

std::shared_ptr<DockLayout> LayoutStore::load() const
{
    QFile file(filePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray text = file.readAll();
    // readAll() returns whatever it got even when reading fails, so the error state is what tells
    // a cut-off text from a whole one.
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    try {
        return DockLayoutJson::read(text);
    } catch (const std::exception&) {
        // Any unusable file means the default layout; the file stays for the next save.
        return nullptr;
    }
}

void LayoutStore::save(const RootDock& root) const
{
    if (AppPaths::keepsNothing())
        return; // a session that keeps nothing leaves the layout as it was
    const QByteArray text = DockLayoutJson::write(root);
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolder(folder))
        throw IOException(QStringLiteral("Could not create the folder '%1'.").arg(folder));
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    // Applied while the new file is still empty, before the layout text goes in.
    if (opened)
        PrivateFiles::restrict(file);
    // A short write counts as a failure. Without a successful commit(), QSaveFile drops its
    // temporary file and the old one remains.
    if (!opened || file.write(text) != text.size() || !file.commit())
        throw IOException(QStringLiteral("Could not write '%1': %2").arg(path, file.errorString()));
}

void LayoutStore::forget() const
{
    if (AppPaths::keepsNothing())
        return;
    QFile file(filePath());
    // A file that is already gone counts as deleted, so calling this twice is no error.
    if (file.exists() && !file.remove())
        throw IOException(
            QStringLiteral("Could not delete '%1': %2").arg(file.fileName(), file.errorString()));
}

} // namespace vexlane
