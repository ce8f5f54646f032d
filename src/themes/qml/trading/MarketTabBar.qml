pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The ladder window's bar of market tabs (MarketTab), without padding.
TabBar {
    padding: 0
}
