#pragma once

#include <QtQml/qqmlregistration.h>

#include "themes/SvgIconItem.h"

namespace vexlane {

/// The cancel glyph of an own bet (a disc with a diagonal cross cut out), scaled to the
/// item's box in `color`; `kind` is not used.
class CancelGlyph : public TintedIconItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CancelGlyph(QQuickItem* parent = nullptr);

protected:
    QByteArray document(const QByteArray& svgColour) const override;
};

} // namespace vexlane
