pragma Singleton
pragma ComponentBehavior: Bound
import QtQml
import Vexlane.App

// The program's texts for views: `Loc.t("Key")` and `Loc.t("Key", [args])`. Reading the
// language inside each call ties the calling binding to language switches, so every bound
// text follows a change of language.
QtObject {
    function t(key: string, args): string {
        const language = LocTable.language;
        return args === undefined ? LocTable.t(key) : LocTable.t(key, args);
    }

    function gridText(key: string): string {
        const language = LocTable.language;
        return LocTable.gridText(key);
    }
}
