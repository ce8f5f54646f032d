#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "app/diagnostics/ITelemetry.h"
#include "app/diagnostics/TelemetryRecords.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"

class QNetworkAccessManager;

namespace vexlane {

class AsyncMutex;
class Clock;
class ISettingManager;

/// Usage telemetry: start, login and exit events and the first crash of a kind each UTC
/// day, gathered into batches that are posted to the maker's telemetry address at start and
/// at exit. Batches that were not delivered wait in the queue file (telemetry.json, at most
/// 20) for the next flush.
///
/// Without a telemetry address nothing is recorded, stored or sent, and an old queue file
/// is left alone; the installation id is made all the same.
///
/// Lives on the thread that made it (the UI thread), where flushes run. track(), identify()
/// and report() may be called from any thread; report() changes and saves the settings
/// only on the service's own thread (from another it posts that step there), and a "fatal"
/// report, made while the process goes down, touches no setting at all.
class TelemetryService final : public QObject, public ITelemetry {
    Q_OBJECT

public:
    /// `endpoint`: the base address of the telemetry service (https, or http on a loopback
    /// host for tests); none or any other address turns telemetry off. Makes the
    /// installation id when the settings hold none.
    explicit TelemetryService(ISettingManager& settings,
                              std::optional<QUrl> endpoint = defaultEndpoint(),
                              Clock* clock = nullptr, QObject* parent = nullptr);
    ~TelemetryService() override;

    /// The address this build sends to, none when it has no telemetry address.
    static std::optional<QUrl> defaultEndpoint();

    bool enabled() const override;
    void setEnabled(bool on) override;
    void track(TelemetryKind kind) override;
    void identify(const QString& wallet) override;
    void report(const std::exception_ptr& error, const QString& origin) override;
    QCoro::Task<void> flushAsync(std::chrono::milliseconds timeout) override;
    void persist() override;

    /// Whether this service records and sends anything (it has an address).
    bool isActive() const { return m_endpoint.has_value(); }
    const QString& installId() const { return m_installId; }
    /// "ses_" and 16 Base32 characters, new for every run.
    const QString& sessionId() const { return m_sessionId; }

    /// The platform the batches name: "win-x64", "osx-x64", else "linux-x64".
    static QString platformSlug();
    /// The processor architecture by its usual enumeration name ("X64", "Arm64").
    static QString architecture();
    /// Removes the entries of `reported` dated more than 7 days before `utcNow`, and only
    /// when it holds more than 64 entries.
    static void prune(OrderedMap<QString, QString>& reported, const QDateTime& utcNow);

    /// Batches the queue file keeps at most (the newest).
    static constexpr qsizetype kMaxQueued = 20;
    /// Crash dates kept before old ones are pruned.
    static constexpr qsizetype kMaxReported = 64;
    /// The longest a single POST may take.
    static constexpr qint64 kRequestTimeoutMs = 10'000;

private:
    struct SettingsView {
        bool enabled = true;
        std::optional<QString> stock;
        bool mine = false;
    };

    bool onOwnThread() const;
    /// The settings telemetry reads: live on the service's thread (refreshing the copy
    /// kept for other threads), else that copy.
    SettingsView settingsView() const;
    void refreshView() const;
    void recordCrash(const std::exception_ptr& error, const QString& origin, const QDateTime& at,
                     bool remember);
    std::optional<PendingBatch> drain();
    QList<PendingBatch> load() const;
    void store(QList<PendingBatch> batches) const;
    QUrl addressOf(const PendingBatch& batch) const;
    static QCoro::Task<bool> sendAsync(QNetworkAccessManager* http, QUrl address, QByteArray body,
                                       Clock* clock, CancellationToken cancel);

    ISettingManager& m_settings;
    std::optional<QUrl> m_endpoint;
    Clock& m_clock;
    QNetworkAccessManager* m_http = nullptr;
    std::shared_ptr<AsyncMutex> m_gate;
    QString m_installId;
    QString m_sessionId;
    std::atomic<qint32> m_counter{0};

    mutable std::mutex m_mutex; // guards everything below
    QList<TelemetryEvent> m_events;
    QList<TelemetryCrash> m_crashes;
    std::optional<QString> m_wallet;
    mutable SettingsView m_view;
};

} // namespace vexlane
