#pragma once

#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// One of the theme's filled icon outlines, named by its key in `kind` ("AccountPath",
/// "TelegramPath"), drawn on its 24-unit square scaled to the item's box in `color`.
/// "Empty" or an unknown key draws nothing; the item keeps the size it is given.
class PathIcon : public TintedIconItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PathIcon(QQuickItem* parent = nullptr);

    /// The SVG document of path markup `data` filled with `svgColour` ("F1 " first:
    /// non-zero filling, else even-odd); empty for empty markup.
    static QByteArray outline(const QString& data, const QByteArray& svgColour);

protected:
    QByteArray document(const QByteArray& svgColour) const override;
};

} // namespace vexlane
