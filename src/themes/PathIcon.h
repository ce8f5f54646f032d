#pragma once

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// One of the theme's filled icon outlines ("AccountPath", "TelegramPath"), drawn on its
/// 24-unit square scaled to the item's box in `color`. "Empty" or an unknown key draws
/// nothing; the item keeps the size it is given.
class PathIcon : public SvgIconItem {
    Q_OBJECT
    QML_ELEMENT
    /// Theme key of the outline.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    /// Fill colour; unset (or reset) follows the theme's main text colour.
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)

public:
    explicit PathIcon(QQuickItem* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void resetColor();

    /// The SVG document of path markup `data` filled with `color` ("F1 " first: non-zero
    /// filling, else even-odd); empty for empty markup.
    static QByteArray document(const QString& data, const QColor& color);

Q_SIGNALS:
    void kindChanged();
    void colorChanged();

private:
    void rebuild();

    QString m_kind;
    QColor m_color;
};

} // namespace vexlane
