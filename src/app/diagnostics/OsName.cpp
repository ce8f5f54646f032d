/*
 * Assembles a one-line system description from what the platform offers. On Windows, describe()
 * feeds registry values and the running build number to windows(), which only formats its
 * arguments; an exception there, or any other platform, leads to runtime(), built from Qt's own
 * system queries. A second failure gives an empty string.
 */
#include "app/diagnostics/OsName.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#include <QSettings>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

#ifdef Q_OS_WIN
/// The registry's description; throws when the values cannot be read.
QString fromRegistry()
{
    const QSettings key(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"_s,
                        QSettings::NativeFormat);
    const auto text = [&key](const QString& name) -> std::optional<QString> {
        const QVariant value = key.value(name);
        // A missing value arrives as an invalid QVariant and fails this test just as a number
        // would, so windows() gets nullopt and applies its default.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    const int build = QOperatingSystemVersion::current().microVersion();
    return OsName::windows(text(u"ProductName"_s), text(u"DisplayVersion"_s), build);
}
#endif

} // namespace

QString OsName::describe()
{
#ifdef Q_OS_WIN
    try {
        return fromRegistry();
    } catch (...) {
        // The runtime's own text below.
    }
#endif
    try {
        return runtime().left(kMaxLength);
    } catch (...) {
        return QString();
    }
}

QString OsName::runtime()
{
    const QString product = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    if (kernel.isEmpty())
        return product;
    return product + u' ' + kernel;
}

QString OsName::windows(const std::optional<QString>& productName,
                        const std::optional<QString>& displayVersion, int build)
{
    QString name = productName.value_or(u"Windows"_s);
    // The registry keeps saying "Windows 10" on Windows 11, so the build decides: "Windows 10
    // Pro", "23H2" and 22631 give "Windows 11 Pro 23H2 (22631)".
    if (build >= 22000)
        name.replace(u"Windows 10"_s, u"Windows 11"_s, Qt::CaseSensitive);
    QString out = name;
    if (displayVersion && !displayVersion->isEmpty())
        out += u' ' + *displayVersion;
    out += u" ("_s + QString::number(build) + u')';
    return out.left(kMaxLength);
}

} // namespace vexlane
