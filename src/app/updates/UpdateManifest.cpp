#include "app/updates/UpdateManifest.h"

#include <QRegularExpression>

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

QString UpdateManifest::publisherOf(const QString& manifest)
{
    static const QRegularExpression kPublisher(
        uR"re(<Identity[^>]*\bPublisher\s*=\s*"([^"]+)")re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = kPublisher.match(manifest);
    if (!match.hasMatch())
        throw InvalidOperationException(u"The update package declares no publisher."_s);
    return match.captured(1);
}

} // namespace vexlane
