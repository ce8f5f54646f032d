#pragma once

#include <optional>

#include <QString>

namespace vexlane {

/// Reading the output of the system tools the macOS installer runs.
class ToolOutput {
public:
    /// The first non-empty line of `output`, trimmed; "no output" when there is none.
    static QString summarise(const QString& output);
    /// The rest of the first line of `output` that begins with `prefix` (exact case),
    /// trimmed; none when no line does.
    static std::optional<QString> field(const QString& output, const QString& prefix);
};

} // namespace vexlane
