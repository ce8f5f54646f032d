pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vexlane.Themes

ApplicationWindow {
    id: root
    title: "Vexlane"
    width: 960
    height: 640
    visible: true
    color: Theme.brush("WindowDefaultBackground")
}
