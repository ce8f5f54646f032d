#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// A line icon of the vendored icon set, named by its `kind` ("KeyRound", "Trash2"). The
/// stroke takes `color` (the theme's text colour while unset) and `strokeWidth` in the
/// icon's 24-unit grid. An unknown kind draws nothing and says nothing: names can come from
/// data (sport icons).
class LineIcon : public TintedIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Width and height of the icon's box (its implicit size); 16 by default.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    /// Stroke width in the icon's 24-unit grid; 2 by default.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit LineIcon(QQuickItem* parent = nullptr);

    qreal size() const { return m_size; }
    void setSize(qreal size);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    /// Every kind the vendored set has, in manifest order.
    static QStringList kinds();
    /// The SVG text of a kind, or empty when the set has no such kind.
    static QByteArray source(const QString& kind);

Q_SIGNALS:
    void sizeChanged();
    void strokeWidthChanged();

protected:
    QByteArray document(const QByteArray& svgColour) const override;

private:
    qreal m_size = 16;
    qreal m_strokeWidth = 2;
};

} // namespace vexlane
