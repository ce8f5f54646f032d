#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

// Program-wide looks outside the trading views: tabs, community links, trees, the API
// statistics window, the login cards and the language flags. Colours are theme keys; an
// empty key leaves the control its own colour (transparent for a background).

/// The line icon of a radio button with the class "tab": the warning colour while checked.
QString tabIconColour(bool checked);

/// The path icon of a button with the class "telegram" or "discord": the service's brand
/// colour under the pointer.
QString brandIconColour(const QStringList& classes, bool hovered);

/// A tree row's background: no fill for the selection; the pointer's row is lit.
QString treeRowBackground(bool selected, bool hovered);

/// A text block of the API statistics window, by its class ("head", "cell", "num",
/// "section"); the classes mean nothing elsewhere.
struct StatsTextLook {
    Q_GADGET
    QML_VALUE_TYPE(statsTextLook)
    Q_PROPERTY(bool bold MEMBER bold)
    /// Font size key; empty: the inherited size.
    Q_PROPERTY(QString fontSize MEMBER fontSize)
    Q_PROPERTY(qreal leftMargin MEMBER leftMargin)
    Q_PROPERTY(qreal topMargin MEMBER topMargin)
    Q_PROPERTY(qreal rightMargin MEMBER rightMargin)
    Q_PROPERTY(qreal bottomMargin MEMBER bottomMargin)
    /// Cut with an ellipsis when too long.
    Q_PROPERTY(bool elide MEMBER elide)
    Q_PROPERTY(bool alignRight MEMBER alignRight)
    /// Font families to try in order; empty: the inherited font.
    Q_PROPERTY(QStringList fontFamilies MEMBER fontFamilies)
    /// The first installed one of `fontFamilies` (filled for QML).
    Q_PROPERTY(QString fontFamily MEMBER fontFamily)

public:
    bool bold = false;
    QString fontSize;
    qreal leftMargin = 0;
    qreal topMargin = 0;
    qreal rightMargin = 0;
    qreal bottomMargin = 0;
    bool elide = false;
    bool alignRight = false;
    QStringList fontFamilies;
    QString fontFamily;

    bool operator==(const StatsTextLook&) const = default;
};
StatsTextLook statsTextLook(const QStringList& classes, bool insideStatsWindow);

/// The bar between the row groups of the API statistics window: lit under the pointer.
QString statsSplitterBackground(bool hovered);

/// A status icon with the class "ok" or "bad" in a login card: the success or danger
/// colour; elsewhere its own.
QString statusIconColour(const QStringList& classes, bool insideLoginCard);

/// Blur radius of a text box with the class "hidden" in the prediction-market login card;
/// 0 (sharp) otherwise.
qreal hiddenTextBlurRadius(bool hidden, bool insidePredictionCard);

} // namespace vexlane
