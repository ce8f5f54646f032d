/*
 * Loads the settings record at construction and writes it back on request. Content that cannot be
 * parsed is replaced by defaults and copied aside; if the copy fails, its bytes stay in memory and
 * block saving until a copy succeeds. An unusable data folder turns saving off for the whole run.
 * Failures of loading and saving are logged, not thrown.
 */
#include "app/settings/SettingManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "app/AppFiles.h"
#include "app/AppPaths.h"
#include "app/AppShared_p.h"
#include "app/settings/AppSettingsJson.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"

namespace vexlane {

namespace {

using appshared::programLog;

// The file is UTF-8; a UTF-16 or UTF-32 byte-order mark (a file saved by an editor) is
// honoured as well. The UTF-8 one is skipped by the JSON reader.
QByteArray asUtf8(const QByteArray& content)
{
    const auto encoding = QStringConverter::encodingForData(content);
    // Without a recognised mark the bytes pass through unchanged, leaving the JSON reader to judge
    // them.
    if (!encoding || *encoding == QStringConverter::Utf8)
        return content;
    QStringDecoder decode(*encoding);
    const QString text = decode(content);
    // Thrown inside load()'s try block, so badly encoded text is rejected and kept aside like
    // malformed JSON.
    if (decode.hasError())
        throw JsonException(
            QStringLiteral("Settings JSON: the text is not valid %1")
                .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*encoding))));
    return text.toUtf8();
}

} // namespace

ISettingManager::~ISettingManager() = default;

SettingManager::SettingManager(QObject* parent, Clock* clock)
    : ISettingManager(parent), m_clock(clock ? *clock : Clock::system())
{
    load();
}

SettingManager::~SettingManager() = default;

void SettingManager::load()
{
    const QString path = AppPaths::settingsFile();
    // A folder that cannot be entered shows no settings file: that is no fresh start.
    m_unusable = DataFolderCheck::check(QFileInfo(path).path(), path);
    if (m_unusable)
        programLog().error(u"The program cannot use {Path} ({Reason}); nothing of this session "
                           u"will be kept.",
                           m_unusable->path, DataFolderCheck::englishReason(m_unusable->reason));
    // Reading goes on even when m_unusable is set: a read-only folder still supplies the user's
    // settings, and just save() is held back.
    if (!QFileInfo::exists(path))
        return;
    // Declared outside the try block so that reject() can tell a failed read (empty) from a failed
    // parse (holding the bytes).
    std::optional<QByteArray> content;
    try {
        content = AppFiles::readWhole(path);
        // A document that is the literal null leaves the defaults in place and is not treated as a
        // rejection.
        if (auto parsed = AppSettingsJson::readSettings(asUtf8(*content)))
            m_settings = std::move(*parsed);
    } catch (const std::exception& e) {
        reject(content, e);
    }
}

void SettingManager::reject(const std::optional<QByteArray>& content, const std::exception& error)
{
    m_settings = AppSettings();
    // No bytes were read, so there is nothing to copy, and no rejection is recorded.
    if (!content) {
        programLog().error(error, u"Failed to read settings, using defaults.");
        return;
    }
    // Taken once, so the name in the last message below is formed from the same time as the
    // attempted copy.
    const QDateTime now = m_clock.utcNow();
    QString reason;
    if (const std::optional<QString> kept =
            AppFiles::keepAside(AppPaths::rejectedSettingsFile(), *content, now, reason)) {
        m_rejection = Rejection{QDir::toNativeSeparators(*kept), true};
        programLog().error(error,
                           u"Failed to read settings, using defaults. The file is kept "
                           u"as {Copy}.",
                           QDir::toNativeSeparators(*kept));
        return;
    }
    // Without a copy the file must not be overwritten: the next save tries the copy again.
    m_unsavedRejected = *content;
    m_rejection = Rejection{QDir::toNativeSeparators(AppPaths::settingsFile()), false};
    programLog().error(
        error,
        u"Failed to read settings, using defaults. It could not be kept "
        u"as {Copy} ({Reason}); it stays in place until it can.",
        QDir::toNativeSeparators(AppFiles::asideName(AppPaths::rejectedSettingsFile(), now)),
        reason);
}

void SettingManager::save()
{
    if (m_unusable)
        return; // told at start
    try {
        if (m_unsavedRejected) {
            QString reason;
            // Throwing here skips the write below and leaves m_unsavedRejected set, so the old
            // file survives and the next save tries again.
            if (!AppFiles::keepAside(AppPaths::rejectedSettingsFile(), *m_unsavedRejected,
                                     m_clock.utcNow(), reason))
                throw IOException(
                    QStringLiteral("The rejected settings file could not be kept (%1)")
                        .arg(reason));
            // Cleared before the write: should that fail, a later save does not make a second
            // copy.
            m_unsavedRejected.reset();
        }
        AppFiles::writeWhole(AppPaths::settingsFile(), AppSettingsJson::write(m_settings));
        // An exception from any step above bypasses this, so listeners hear of completed saves.
        Q_EMIT changed();
    } catch (const std::exception& e) {
        programLog().error(e, u"Failed to save settings.");
    } catch (...) {
        // Catches what does not derive from std::exception, keeping the interface's promise that
        // save() never throws.
        programLog().error(u"Failed to save settings.");
    }
}

} // namespace vexlane
