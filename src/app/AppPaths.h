#pragma once

#include <QString>

namespace vexlane {

/// The program's data folder and every file and folder in it. Nothing else composes these
/// paths: a component asks here, and tests point the whole tree at a temporary folder.
///
/// The data folder is the user's application-data folder plus "Vexlane.App":
/// %APPDATA% on Windows, ~/Library/Application Support on macOS, $XDG_CONFIG_HOME (or
/// ~/.config) elsewhere.
class AppPaths {
public:
    /// The data folder ("…/Vexlane.App"), without a trailing separator.
    static QString dataFolder();

    /// Points the data folder at `folder` (tests); an empty text restores the default.
    /// The workspace folder follows it, beside it as "Vexlane.App.Docks".
    static void setDataFolder(const QString& folder);

    static QString settingsFile();      // settings.json
    /// Stem of the copies of settings files that could not be read; a time stamp follows.
    static QString rejectedSettingsFile();
    static QString windowStatesFolder(); // WindowStates/
    /// The state file of the window called `name` ("WindowStates/MainWindow.json").
    static QString windowStateFile(QStringView name);
    static QString logsFolder();         // logs/
    static QString iconsFolder();        // icons/
    static QString telemetryFile();      // telemetry.json
    static QString secretsFolder();      // secrets/
    static QString engineDatabase();     // engine.db
    /// The lock the running program holds on the folder ("program.lock"): one program per
    /// data folder.
    static QString programLockFile();

    /// Whether this session keeps nothing: set once at start when the data folder or its
    /// settings file cannot be used (DataFolderCheck), before anything is written. Nothing
    /// is then made or written in the data folder or the workspace folder (AppFiles
    /// refuses; every writer of its own leaves its files alone), and the program's lock
    /// moves to the user's runtime folder (sessionLockFile()). Tests set it back.
    static void setKeepsNothing(bool keepsNothing);
    static bool keepsNothing();
    /// Whether `path` is the data folder, the workspace folder or lies in one of them.
    static bool isKept(const QString& path);
    /// The lock of a session that keeps nothing, in the runtime folder `runtimeFolder`:
    /// "Vexlane.App-" and 32 hex digits of the SHA-256 of the data folder's path, then
    /// "program.lock", so every start over one data folder finds the same lock.
    static QString sessionLockFile(const QString& runtimeFolder);

    /// The workspace's own folder beside the data folder ("…/Vexlane.App.Docks").
    static QString docksFolder();
    /// The workspace layout file in docksFolder() ("layout.json").
    static QString docksLayoutFile();

private:
    static QString in(QStringView name);
};

} // namespace vexlane
