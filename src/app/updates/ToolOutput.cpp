/*
 * Picks single lines out of a tool's text: summarise() for messages, field() for values to
 * compare.
 */
#include "app/updates/ToolOutput.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vexlane {

QString ToolOutput::summarise(const QString& output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return u"no output"_s;
    return lines.first().trimmed();
}

std::optional<QString> ToolOutput::field(const QString& output, const QString& prefix)
{
    const QStringList lines = output.split(u'\n');
    // With the prefix "TeamIdentifier=", the line "TeamIdentifier=AB12" gives "AB12"; later
    // matches are ignored.
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return std::nullopt;
}

} // namespace vexlane
