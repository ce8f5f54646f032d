#pragma once

#include <QObject>

#include "app/settings/AppSettings.h"

namespace vexlane {

/// Owner of the one settings record. Users read and change settings() in place, then call
/// save(); nothing else writes the settings file.
class ISettingManager : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ISettingManager() override;

    /// The current record, for the whole run.
    virtual AppSettings& settings() = 0;
    /// Writes the whole record to the settings file. Never throws; a failure is logged.
    virtual void save() = 0;

Q_SIGNALS:
    /// After each successful save, synchronously on the saving thread.
    void changed();
};

} // namespace vexlane
