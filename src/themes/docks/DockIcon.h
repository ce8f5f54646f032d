#pragma once

#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// One of the docking controls' icon outlines, named by its theme key in `kind`
/// ("DockToolIconCloseGeometry"), drawn as lines in `color` and, while `filled`, filled in
/// it too. The outline is fitted to the item's box (its own bounds, line width included),
/// aspect kept. An unknown key or an empty outline draws nothing.
class DockIcon : public TintedIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the closed parts of the outline are filled.
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
    /// Width of the lines, in the outline's own units.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit DockIcon(QQuickItem* parent = nullptr);

    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    /// The SVG document of path markup `data`: lines of `strokeWidth` in `svgColour`,
    /// filled in it when `filled`, its view box the drawing's bounds. Empty when the
    /// markup draws nothing.
    static QByteArray outline(const QString& data, const QByteArray& svgColour, bool filled,
                              qreal strokeWidth);

Q_SIGNALS:
    void filledChanged();
    void strokeWidthChanged();

protected:
    QByteArray document(const QByteArray& svgColour) const override;

private:
    bool m_filled = false;
    qreal m_strokeWidth = 1;
};

} // namespace vexlane
