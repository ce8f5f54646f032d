#pragma once

#include <QString>

namespace vexlane {

/// The shell script that replaces the installed bundle once the program has ended, and
/// starts the new one. Run by /bin/bash with three arguments: the program's process id, the
/// staged bundle and the installed bundle. It waits at most 30 s for the program to end;
/// while it still runs it removes the staged copy and exits with status 1, touching nothing
/// else. A failed copy puts the old bundle back.
class MacSwapScript {
public:
    /// The script's text, lines ended by a single line feed.
    static QString text();
};

} // namespace vexlane
