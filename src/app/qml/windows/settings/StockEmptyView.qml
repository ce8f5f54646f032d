pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The page of an exchange that has nothing to set.
SettingsPage {
    Card {
        id: card
        Layout.fillWidth: true

        TextBlock {
            width: card.availableWidth
            role: "Secondary"
            text: Loc.t("Settings_Stock_Empty")
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
    }
}
