#pragma once

#include <optional>

#include <QString>

namespace vexlane {

/// Why the program cannot use its data folder or its settings file: it then keeps nothing of
/// the session, and the start says so. Any thread.
class DataFolderCheck {
public:
    enum class Reason {
        /// The folder is not there and could not be made.
        Missing,
        /// Something else than a folder is there.
        NotAFolder,
        /// Another user owns the folder (a program once run as another user made it).
        OtherOwner,
        /// This user may not enter or write to the folder.
        NoRights,
        /// The folder is on a read-only disk.
        ReadOnly,
        /// This user may not read the settings file.
        FileUnreadable,
    };
    struct Problem {
        /// The folder or the settings file, with native separators.
        QString path;
        Reason reason = Reason::NoRights;
    };

    /// What stops the program from using `folder` and its settings file `settingsFile`; none
    /// when both can be used (a missing settings file can: it is a fresh start). A folder or
    /// settings file this user may not write to (made read-only) is a problem too. Makes and
    /// changes nothing.
    static std::optional<Problem> check(const QString& folder, const QString& settingsFile);
    /// The string key of `reason`'s text ("DataFolder_Reason_…").
    static QString reasonKey(Reason reason);
    /// `reason` in the English string file's words, for the standard error stream.
    static QString englishReason(Reason reason);
};

} // namespace vexlane
