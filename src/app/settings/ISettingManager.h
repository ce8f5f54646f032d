#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "app/settings/AppSettings.h"
#include "app/settings/DataFolderCheck.h"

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

    /// A settings file that could not be used at start, so the defaults are in use.
    struct Rejection {
        /// Where the file's content is now: the copy it was kept as, or the settings file
        /// itself when no copy could be written (it then stays as it is until one can).
        QString file;
        bool keptAside = true;
    };
    /// What the start found wrong with the settings file; none when it was read (or absent).
    virtual std::optional<Rejection> rejection() const { return std::nullopt; }
    /// What stops the program from using its data folder or settings file, found at start:
    /// nothing of the session is then kept. None when both can be used.
    virtual std::optional<DataFolderCheck::Problem> unusable() const { return std::nullopt; }

Q_SIGNALS:
    /// After each successful save, synchronously on the saving thread.
    void changed();
};

} // namespace vexlane
