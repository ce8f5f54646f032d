#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// How one part of a trading view looks in one state: the outcome of the style rules that
/// match it, the later rule winning. Colours are brush keys of the theme, looked up by the
/// component so that a variant switch recolours it in place. Numbers that no rule sets for
/// the part keep the defaults below.
struct TradingLook {
    Q_GADGET
    QML_VALUE_TYPE(tradingLook)
    /// Fill; empty: transparent.
    Q_PROPERTY(QString background MEMBER background)
    /// Frame colour; empty: transparent (the frame keeps its width).
    Q_PROPERTY(QString border MEMBER border)
    /// Text or glyph colour; empty: the component's own colour (nothing set by these rules).
    Q_PROPERTY(QString foreground MEMBER foreground)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal opacity MEMBER opacity)
    /// Fixed height; 0: the component's own.
    Q_PROPERTY(qreal height MEMBER height)
    /// Space kept clear above and below.
    Q_PROPERTY(qreal verticalMargin MEMBER verticalMargin)
    /// Space kept clear on the left.
    Q_PROPERTY(qreal leftMargin MEMBER leftMargin)
    /// Inner space left and right.
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding)
    /// Inner space above.
    Q_PROPERTY(qreal topPadding MEMBER topPadding)
    /// Drawn this many pixels below its layout place.
    Q_PROPERTY(qreal shift MEMBER shift)
    /// Clockwise turn of the part's glyph, in degrees.
    Q_PROPERTY(qreal rotation MEMBER rotation)

public:
    QString background;
    QString border;
    QString foreground;
    qreal borderWidth = 0;
    qreal radius = 0;
    qreal opacity = 1;
    qreal height = 0;
    qreal verticalMargin = 0;
    qreal leftMargin = 0;
    qreal horizontalPadding = 0;
    qreal topPadding = 0;
    qreal shift = 0;
    qreal rotation = 0;

    bool operator==(const TradingLook&) const = default;
};

/// The card a part sits on: a draft order, a working (own) order or a fill.
enum class CardKind { Draft, Own, Fill };
/// The side of the card's order.
enum class CardSide { Back, Lay };
/// The card a part of an order card sits on; a part used outside any card (the stake field
/// of the orders and trades toolbar) has none.
struct CardPlace {
    CardKind kind = CardKind::Draft;
    CardSide side = CardSide::Back;
};
/// The market state a ladder tab's band shows; None when the view sets no state.
enum class BandState { None, Live, Open, Shut };

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::TradingLook)
