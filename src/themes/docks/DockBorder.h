#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "themes/docks/DockLook.h"

namespace vexlane {

/// A box with a border of its own thickness on each side and a radius of its own at each
/// corner (frames of the docking controls: open at one side, rounded at two corners). The
/// ground fills the inside of the border; a transparent colour draws nothing.
class DockBorder : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// Fill of the inside.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    /// Colour of the border.
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    /// Border width per side.
    Q_PROPERTY(vexlane::DockEdges borderThickness READ borderThickness WRITE setBorderThickness
                   NOTIFY changed)
    /// Outer radius per corner.
    Q_PROPERTY(vexlane::DockCorners corners READ corners WRITE setCorners NOTIFY changed)

public:
    explicit DockBorder(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    DockEdges borderThickness() const { return m_thickness; }
    void setBorderThickness(const DockEdges& thickness);
    DockCorners corners() const { return m_corners; }
    void setCorners(const DockCorners& corners);

    void paint(QPainter* painter) override;

    /// The outline of `rect` with radius `corners` per corner (each clamped to half the
    /// side it touches), inset by `inset` per side with the radii shrunk to match.
    static QPainterPath outline(const QRectF& rect, const DockCorners& corners,
                                const DockEdges& inset = {});

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T& member, const T& value);

    QColor m_color = Qt::transparent;
    QColor m_borderColor = Qt::transparent;
    DockEdges m_thickness;
    DockCorners m_corners;
};

} // namespace vexlane
