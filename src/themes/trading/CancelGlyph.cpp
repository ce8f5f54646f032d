/*
 * Builds a small SVG document around the ladder's cancel path, filled with the colour it is given.
 */
#include "themes/trading/CancelGlyph.h"

#include "themes/trading/LadderLook.h"

namespace vexlane {

CancelGlyph::CancelGlyph(QQuickItem* parent) : TintedIconItem(parent)
{
    setImplicitSize(7, 7);
    // Called here because document() would not yet resolve to this class in the base constructor.
    rebuild();
}

QByteArray CancelGlyph::document(const QByteArray& svgColour) const
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
                      "<path fill-rule=\"evenodd\" fill=\"") +
           svgColour + "\" d=\"" + ladderlook::kCancelGlyph.toLatin1() + "\"/></svg>";
}

} // namespace vexlane
