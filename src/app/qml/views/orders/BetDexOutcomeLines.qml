pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The outcome lines inside a BetDex row: each outcome's title and the profit or loss if it
// wins, in the order of the model (roles "title", "amountText", "isUp").
ColumnLayout {
    id: lines

    /// The lines' model.
    required property var model

    spacing: 0

    Repeater {
        model: lines.model

        delegate: RowLayout {
            id: line
            objectName: "OutcomeLine"

            required property string title
            required property string amountText
            required property bool isUp

            Layout.fillWidth: true
            spacing: 0

            RowTitle {
                objectName: "OutcomeTitle"
                Layout.topMargin: 1
                Layout.bottomMargin: 1
                text: line.title
            }
            PnlFigure {
                objectName: "OutcomeAmount"
                up: line.isUp
                text: line.amountText
            }
        }
    }
}
