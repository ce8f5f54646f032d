#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "themes/window/WindowLook.h"

namespace vexlane {

/// The window and login looks for QML; each function hands its arguments to the resolver
/// of the same name in WindowLook.h.
class WindowLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString tabIcon(bool checked) const { return tabIconColour(checked); }
    Q_INVOKABLE QString brandIcon(const QStringList& classes, bool hovered) const
    {
        return brandIconColour(classes, hovered);
    }
    Q_INVOKABLE QString treeRow(bool selected, bool hovered) const
    {
        return treeRowBackground(selected, hovered);
    }
    /// statsTextLook() with its font family resolved among the installed ones.
    Q_INVOKABLE vexlane::StatsTextLook statsText(const QStringList& classes,
                                                 bool insideStatsWindow) const;
    Q_INVOKABLE QString statsSplitter(bool hovered) const
    {
        return statsSplitterBackground(hovered);
    }
    Q_INVOKABLE QString statusIcon(const QStringList& classes, bool insideLoginCard) const
    {
        return statusIconColour(classes, insideLoginCard);
    }
    Q_INVOKABLE qreal hiddenTextBlur(bool hidden, bool insidePredictionCard) const
    {
        return hiddenTextBlurRadius(hidden, insidePredictionCard);
    }
};

} // namespace vexlane
