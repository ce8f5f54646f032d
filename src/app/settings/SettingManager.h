#pragma once

#include <optional>

#include <QByteArray>

#include "app/settings/ISettingManager.h"

namespace vexlane {
class Clock;
}

namespace vexlane {

/// Keeps the settings in settings.json of the data folder (AppPaths::settingsFile()).
///
/// The file is read once, by the constructor: a missing file or one holding null leaves
/// every default; a file that cannot be read or does not fit is logged ("Failed to read
/// settings, using defaults."), leaves every default, and is kept as settings.json.bad
/// (AppPaths::rejectedSettingsFile()) before anything is written over it. save() writes the
/// whole record through a temporary file, so the previous file survives a failed write.
/// When settings.json.bad cannot be written, the copy goes to a name stamped with the time
/// (settings.json.bad-yyyyMMdd-HHmmss, UTC) instead; only when neither can be written is the
/// file kept from being overwritten.
/// Not thread-safe: one save at a time, and no change to the record while it runs.
class SettingManager final : public ISettingManager {
    Q_OBJECT

public:
    /// `clock` stamps the name of a rejected file's second copy (none: the system clock).
    explicit SettingManager(QObject* parent = nullptr, Clock* clock = nullptr);
    ~SettingManager() override;

    AppSettings& settings() override { return m_settings; }
    /// Creates the data folder when missing, writes the file and emits changed(). Any
    /// failure, a failing changed() handler included, is logged as "Failed to save
    /// settings." and ends the save; the record keeps its values.
    void save() override;

private:
    void load();
    void reject(const std::optional<QByteArray>& content, const std::exception& error);
    /// Writes the rejected content to settings.json.bad, or else to the time-stamped name;
    /// the path written, or none with the reasons when neither could be written.
    std::optional<QString> keepRejected(const QByteArray& content, QString& reason);

    Clock& m_clock;
    AppSettings m_settings;
    /// Content of a rejected file that could not be copied yet: the next save copies it
    /// first, and does not overwrite the file when the copy fails again.
    std::optional<QByteArray> m_unsavedRejected;
};

} // namespace vexlane
