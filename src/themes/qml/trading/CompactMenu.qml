pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The menu of a ModeButton: padding 2 and no minimum width, listing CompactMenuItems.
Menu {
    padding: 2
    // As wide as its widest entry.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < contentChildren.length; ++i)
            widest = Math.max(widest, contentChildren[i].implicitWidth)
        return widest
    }
    delegate: CompactMenuItem {}
    background.implicitWidth: 0
}
