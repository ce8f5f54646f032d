#pragma once

#include <QString>
#include <QStringView>

namespace vexlane {

/// The program's version, as the window titles, the update check, telemetry and the
/// support report show it.
class AppInfo {
public:
    /// "major.minor.build" of this build ("1.6.0").
    static const QString& version();
    /// major × 10000 + minor × 100 + build (10600 for 1.6.0).
    static qint32 number();

    struct Version {
        QString text;
        qint32 number = 0;
    };
    /// The version of a "major[.minor[.build[.revision]]]" text: missing parts count 0 and
    /// the revision is never shown; an empty or unreadable text gives "1.0.0" and 10000.
    static Version fromVersionText(QStringView text);
};

} // namespace vexlane
