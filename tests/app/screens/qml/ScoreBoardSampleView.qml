pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The score board as a market window shows it under its header: a football match in its
// second half and a tennis match in its third set. The boards come from the screen's set-up.
Rectangle {
    id: page

    required property GameBoardModel football
    required property GameBoardModel tennis

    implicitWidth: 640
    implicitHeight: 230
    color: Theme.brush("WindowDefaultBackground")

    component Caption: TextBlock {
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    Column {
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 4

        Caption {
            text: "Football, second half"
        }
        GameBoardView {
            width: parent.width
            viewModel: page.football
        }
        Item {
            width: 1
            height: 14
        }
        Caption {
            text: "Tennis, third set"
        }
        GameBoardView {
            width: parent.width
            viewModel: page.tennis
        }
    }
}
