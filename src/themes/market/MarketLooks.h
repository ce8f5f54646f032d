#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "themes/ThemeData.h"
#include "themes/ThemeRegistry.h"
#include "themes/market/MarketLook.h"

namespace vexlane {

/// The main view and market browser looks for QML; each function hands its arguments to the
/// resolver of the same kind in MarketLook.h.
class MarketLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE qreal balanceBlur(bool hidden, bool insideMainView) const
    {
        return balanceBlurRadius(hidden, insideMainView);
    }
    Q_INVOKABLE QString onIcon(const QStringList& classes, bool insideMainView) const
    {
        return onIconColour(classes, insideMainView);
    }
    Q_INVOKABLE QString statusDot(const QStringList& classes, bool insideMainView) const
    {
        return statusDotFill(classes, insideMainView);
    }
    Q_INVOKABLE QString searchBorder(bool hovered, bool focused, bool focusWithin,
                                     bool insideMarketsPanel) const
    {
        return searchBoxBorder(hovered, focused, focusWithin, insideMarketsPanel);
    }
    Q_INVOKABLE QString searchCaret(bool focused, bool insideMarketsPanel) const
    {
        return searchBoxCaret(focused, insideMarketsPanel);
    }
    Q_INVOKABLE QString dateIcon(const QStringList& classes, bool insideMarketsPanel) const
    {
        return dateIconColour(classes, insideMarketsPanel);
    }
    Q_INVOKABLE QString liveText(const QStringList& classes, bool insideMarketsPanel) const
    {
        return liveTextColour(classes, insideMarketsPanel);
    }
    Q_INVOKABLE QString treeExpander(bool live, bool insideMarketsPanel) const
    {
        return treeExpanderColour(live, insideMarketsPanel);
    }
    Q_INVOKABLE QString typeFontSize(const QStringList& classes, bool insideMarketsPanel) const
    {
        return typeTextFontSize(classes, insideMarketsPanel);
    }
    /// The colour of a market state (by number, -1 for none) in `variant`; a missing theme
    /// brush gives transparent. Pass `ThemeRegistry.variant` so that a switch recolours.
    Q_INVOKABLE QColor stateColor(int state, bool inPlay, vexlane::ThemeVariant variant) const
    {
        const StateBrush brush = vexlane::stateColor(state, inPlay);
        return brush.key.isEmpty()
                   ? brush.color
                   : ThemeRegistry::instance().color(brush.key, variant, QColor(Qt::transparent));
    }
};

} // namespace vexlane
