/*
 * Parses the build's version text once, on first use, and serves both its text and its number from
 * that result.
 */
#include "app/AppInfo.h"

#include <limits>

#include <QVersionNumber>

#include "app/BuildConfig.h"

namespace vexlane {

namespace {

const AppInfo::Version& current()
{
    static const AppInfo::Version version =
        AppInfo::fromVersionText(QStringView(buildconfig::kVersion));
    return version;
}

} // namespace

const QString& AppInfo::version()
{
    return current().text;
}

qint32 AppInfo::number()
{
    return current().number;
}

AppInfo::Version AppInfo::fromVersionText(QStringView text)
{
    qsizetype end = 0;
    const QVersionNumber parsed = QVersionNumber::fromString(text, &end);
    const Version none{QStringLiteral("1.0.0"), 10000};
    // `end` is where parsing stopped, so trailing text as in "1.6.0-beta" refuses the whole
    // version.
    if (parsed.isNull() || end != text.size() || parsed.segmentCount() > 4)
        return none;
    const qint64 major = parsed.majorVersion();
    const qint64 minor = parsed.minorVersion();
    const qint64 build = parsed.microVersion();
    const qint64 number = major * 10000 + minor * 100 + build;
    if (number > std::numeric_limits<qint32>::max())
        return none;
    return {QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build), qint32(number)};
}

} // namespace vexlane
