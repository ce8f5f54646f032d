/*
 * Resolves style classes and pointer states to theme keys, margins and font choices for controls
 * outside the trading views. The functions are pure: the result depends on the arguments alone.
 * Where several classes match, later tests overwrite earlier ones, so the order of the if blocks
 * is part of the result.
 */
#include "themes/window/WindowLook.h"

namespace vexlane {

using namespace Qt::StringLiterals;

QString tabIconColour(bool checked)
{
    return checked ? u"SemiColorWarning"_s : QString();
}

QString brandIconColour(const QStringList& classes, bool hovered)
{
    if (!hovered)
        return {};
    // Declared in this order, so a button with both classes shows the second.
    QString key;
    if (classes.contains(u"telegram"_s))
        key = u"Brand.Telegram"_s;
    if (classes.contains(u"discord"_s))
        key = u"Brand.Discord"_s;
    return key;
}

QString treeRowBackground(bool selected, bool hovered)
{
    Q_UNUSED(selected); // a selected row gets no fill of its own
    return hovered ? u"SemiColorBackground3"_s : QString();
}

StatsTextLook statsTextLook(const QStringList& classes, bool insideStatsWindow)
{
    StatsTextLook look;
    // Outside the statistics window the classes are not read, and the text keeps the defaults.
    if (!insideStatsWindow)
        return look;
    if (classes.contains(u"head"_s)) {
        look.bold = true;
        look.fontSize = u"FontSizeSmall"_s;
        look.leftMargin = 6, look.topMargin = 4, look.rightMargin = 6, look.bottomMargin = 4;
        look.elide = true;
    }
    if (classes.contains(u"cell"_s)) {
        look.fontSize = u"FontSizeSmall"_s;
        look.leftMargin = 6, look.topMargin = 2, look.rightMargin = 6, look.bottomMargin = 2;
        look.elide = true;
    }
    // Touches only alignment and font, so it combines with "head" or "cell" without disturbing
    // their margins.
    if (classes.contains(u"num"_s)) {
        look.alignRight = true;
        // Candidates in order of preference; fontFamily stays empty here and is filled by
        // WindowLooks::statsText().
        look.fontFamilies = {u"Consolas"_s, u"Menlo"_s, u"monospace"_s};
    }
    // Comes last, so its margins win: "head" with "section" gives 4, 8, 4, 4 but keeps the small
    // font and the ellipsis set above.
    if (classes.contains(u"section"_s)) {
        look.bold = true;
        look.leftMargin = 4, look.topMargin = 8, look.rightMargin = 4, look.bottomMargin = 4;
    }
    return look;
}

QString statsSplitterBackground(bool hovered)
{
    return hovered ? u"SemiColorPrimary"_s : QString();
}

QString statusIconColour(const QStringList& classes, bool insideLoginCard)
{
    if (!insideLoginCard)
        return {};
    // Stays empty when neither class is present; with both, "bad" wins because it is tested
    // second.
    QString key;
    if (classes.contains(u"ok"_s))
        key = u"SemiColorSuccess"_s;
    if (classes.contains(u"bad"_s))
        key = u"SemiColorDanger"_s;
    return key;
}

qreal hiddenTextBlurRadius(bool hidden, bool insidePredictionCard)
{
    return hidden && insidePredictionCard ? 8 : 0;
}

} // namespace vexlane
