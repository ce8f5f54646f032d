#pragma once

#include <chrono>
#include <exception>

#include <QString>

#include <QCoro/QCoroTask>

namespace vexlane {

/// The usage events the program records.
enum class TelemetryKind { Start = 0, Login = 1, Exit = 2 };

/// Usage telemetry and crash records. The service keeps what it records until a flush
/// delivers it; every member may be called from any thread.
class ITelemetry {
public:
    virtual ~ITelemetry() = default;

    /// Whether recording is on (the Telemetry setting). Setting a new value stores and saves
    /// the setting; setting the same value does nothing.
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    /// Records one usage event; nothing when recording is off.
    virtual void track(TelemetryKind kind) = 0;
    /// Remembers the account's wallet prefix for later batches, whether recording is on or not.
    virtual void identify(const QString& wallet) = 0;
    /// Records a crash caught at `origin` ("fatal", "background", "task", "ui"); nothing when
    /// recording is off.
    virtual void report(const std::exception_ptr& error, const QString& origin) = 0;
    /// Sends everything recorded so far. Never fails.
    virtual QCoro::Task<void> flushAsync(std::chrono::milliseconds timeout) = 0;
    /// Moves what is recorded into the queue file without any network traffic; used when the
    /// process is about to end.
    virtual void persist() = 0;
};

/// Records nothing: the stand-in until the real service is created.
class NullTelemetry final : public ITelemetry {
public:
    bool enabled() const override { return false; }
    void setEnabled(bool) override {}
    void track(TelemetryKind) override {}
    void identify(const QString&) override {}
    void report(const std::exception_ptr&, const QString&) override {}
    QCoro::Task<void> flushAsync(std::chrono::milliseconds) override { co_return; }
    void persist() override {}
};

} // namespace vexlane
