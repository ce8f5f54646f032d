pragma Singleton
pragma ComponentBehavior: Bound
import QtQml
import Vexlane.App

// The program's texts for views: `Loc.t("Key")` and `Loc.t("Key", [args])`. Every look-up
// goes through `LocTable.texts`, which signals on each language switch, so every binding
// that shows a text follows a change of language.
QtObject {
    function t(key: string, args): string {
        const texts = LocTable.texts;
        return args === undefined ? texts.t(key) : texts.t(key, args);
    }

    function gridText(key: string): string {
        return LocTable.texts.gridText(key);
    }
}
