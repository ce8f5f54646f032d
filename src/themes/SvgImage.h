#pragma once

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// A vector image from the program's assets (a "qrc:" address or a local file), scaled to
/// fit its box with its aspect kept. Its implicit size is the image's own. A missing or
/// unreadable file draws nothing: addresses can come from data (flags by country code).
class SvgImage : public SvgIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Address of the SVG file.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    /// Whether the file was read and drawn.
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY sourceChanged)

public:
    explicit SvgImage(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool isLoaded() const { return m_loaded; }

Q_SIGNALS:
    void sourceChanged();

private:
    QUrl m_source;
    bool m_loaded = false;
};

} // namespace vexlane
