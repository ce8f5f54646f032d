#pragma once

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// A line icon of the vendored icon set, named by its kind ("KeyRound", "Trash2"). The
/// stroke takes `color` (the theme's text colour while unset) and `strokeWidth` in the
/// icon's 24-unit grid. An unknown kind draws nothing and says nothing: names can come from
/// data (sport icons).
class LineIcon : public SvgIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Kind name of the icon, as in the icon manifest.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    /// Width and height of the icon's box (its implicit size); 16 by default.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    /// Stroke width in the icon's 24-unit grid; 2 by default.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    /// Stroke colour; unset (or reset) follows the theme's main text colour.
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)

public:
    explicit LineIcon(QQuickItem* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void resetColor();

    /// Every kind the vendored set has, in manifest order.
    static QStringList kinds();
    /// The SVG text of a kind, or empty when the set has no such kind.
    static QByteArray source(const QString& kind);

Q_SIGNALS:
    void kindChanged();
    void sizeChanged();
    void strokeWidthChanged();
    void colorChanged();

private:
    void rebuild();

    QString m_kind;
    qreal m_size = 16;
    qreal m_strokeWidth = 2;
    QColor m_color;
};

} // namespace vexlane
