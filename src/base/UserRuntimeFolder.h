#pragma once

#include <optional>

#include <QString>

namespace vexlane {

/// The user's private runtime folder: a short folder only this user reaches, for what one
/// start of the program leaves for another (the hand-over socket, a lock kept while the data
/// folder cannot hold one). Every start of one user finds the same folder, whatever its
/// environment says: it is the program's own folder, "vexlane-" and the user's id, in the
/// system's temporary folder (/tmp on Linux and macOS, so the path stays short enough for a
/// Unix socket), never in or beside the data folder.
///
/// On Linux and macOS the folder is made 0700 when missing and is then checked: a folder
/// (not a link) owned by this user with mode 0700, in a parent where others cannot rename
/// it away (not writable by others, or sticky). Anything else is refused, never repaired:
/// another user may have made it first. On Windows it is the user's own temporary folder's
/// "Vexlane", which the profile's rights keep private.
///
/// $XDG_RUNTIME_DIR is never this folder (two starts may see different values, or none);
/// sessionFolder() checks it for use as a second place beside this one. Any thread.
class UserRuntimeFolder {
public:
    /// The folder, made when missing; none, with the reason in `whyNot` (English, for the
    /// log), when it cannot be made or fails the checks.
    static std::optional<QString> path(QString* whyNot = nullptr);

    /// As path(), with `base` in place of the system's temporary folder (tests).
    static std::optional<QString> pathIn(const QString& base, QString* whyNot = nullptr);

    /// $XDG_RUNTIME_DIR when it is set and passes checkedFolder(); none otherwise, and on
    /// Windows.
    static std::optional<QString> sessionFolder(QString* whyNot = nullptr);

    /// `folder` when it is a folder (not a link) owned by this user with mode 0700; none,
    /// with the reason in `whyNot`, otherwise. Makes nothing. On Windows: when it is a folder.
    static std::optional<QString> checkedFolder(const QString& folder, QString* whyNot = nullptr);

    /// The name of the program's own folder for this user: "vexlane-" and the user's id.
    static QString folderName();
};

} // namespace vexlane
