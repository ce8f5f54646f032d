#pragma once

#include <optional>

#include <QSize>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// A vector image from the program's assets (a "qrc:" address or a local file), scaled to
/// fit its box with its aspect kept. Its implicit size is the image's own. A missing or
/// unreadable file draws nothing: addresses can come from data (flags by country code).
/// A big file whose root element states its view box is read on a pool thread while the
/// window goes on being made; its first drawing waits for the read. Given the size it is shown
/// at (`sourceSize`), the pool thread also draws such a file at that size, and the item shows
/// that picture while its size stays the same.
class SvgImage : public SvgIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Address of the SVG file.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    /// The size the picture is shown at, when known ahead (invalid when not): a big file is
    /// then drawn at that size while it is read. Takes effect from the next source set: in
    /// QML give its width and height as numbers and the source by a binding, which QML sets
    /// after them.
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    /// Whether the file was read and drawn.
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY sourceChanged)

public:
    explicit SvgImage(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize& size);
    bool isLoaded() const { return hasDocument(); }

    /// From this size on a file with a stated view box is read aside.
    static constexpr qsizetype kReadAsideBytes = 16 * 1024;
    /// The size of the view box the root element of `svg` states as four plain numbers
    /// (what the renderer takes as the document's size); none when it states none.
    static std::optional<QSizeF> statedViewBox(const QByteArray& svg);

Q_SIGNALS:
    void sourceChanged();
    void sourceSizeChanged();

private:
    /// Reads the file of the current source.
    void read();

    QUrl m_source;
    QSize m_sourceSize;
};

} // namespace vexlane
