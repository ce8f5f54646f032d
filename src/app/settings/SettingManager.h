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
/// settings, using defaults." and the copy's name), leaves every default, and is copied
/// aside before anything is written over it, to a name of its own stamped with the time:
/// settings.json.bad-yyyyMMdd-HHmmss (UTC; AppPaths::rejectedSettingsFile() and the stamp),
/// with "-2", "-3"… when that name is taken (AppFiles::keepAside()). No copy replaces an
/// earlier one. save() writes the whole record through a temporary file, so the previous
/// file survives a failed write. Only when no copy can be written is the file kept from
/// being overwritten.
/// Not thread-safe: one save at a time, and no change to the record while it runs.
class SettingManager final : public ISettingManager {
    Q_OBJECT

public:
    /// `clock` stamps the names of a rejected file's copies (none: the system clock).
    explicit SettingManager(QObject* parent = nullptr, Clock* clock = nullptr);
    ~SettingManager() override;

    AppSettings& settings() override { return m_settings; }
    /// Creates the data folder when missing, writes the file and emits changed(). Any
    /// failure, a failing changed() handler included, is logged as "Failed to save
    /// settings." and ends the save; the record keeps its values.
    void save() override;
    /// The copy the constructor kept a rejected file as (native separators), or the file
    /// itself when no copy could be written.
    std::optional<Rejection> rejection() const override { return m_rejection; }
    std::optional<DataFolderCheck::Problem> unusable() const override { return m_unusable; }

private:
    void load();
    void reject(const std::optional<QByteArray>& content, const std::exception& error);

    Clock& m_clock;
    AppSettings m_settings;
    /// Content of a rejected file that could not be copied yet: the next save copies it
    /// first, and does not overwrite the file when the copy fails again.
    std::optional<QByteArray> m_unsavedRejected;
    std::optional<Rejection> m_rejection;
    /// The data folder or settings file cannot be used: saves write nothing, so an
    /// unreadable file is never replaced.
    std::optional<DataFolderCheck::Problem> m_unusable;
};

} // namespace vexlane
