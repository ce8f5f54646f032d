/*
 * Fakes for telemetry, automation and set-up steps that append what happens to them to a string
 * list. Given the same list, they let a test check the order of calls across all three. They hold
 * the list by reference, so it must outlive them. Automation and set-up can also be held in
 * mid-call: the hold has to be placed before the call, which then waits until release().
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include "api/StockType.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/services/IAutomationService.h"
#include "app/services/IStockSetup.h"
#include "base/async/OneShot.h"

namespace vexlane::test {

/// Telemetry that writes what it is told into a shared journal ("identify <id>",
/// "track <kind number>").
class JournalTelemetry final : public ITelemetry {
public:
    explicit JournalTelemetry(QStringList& journal, std::function<void()> onDestroy = {})
        : m_journal(journal), m_onDestroy(std::move(onDestroy))
    {
    }
    ~JournalTelemetry() override
    {
        // Calling an empty std::function throws, and an exception leaving a destructor ends the
        // program, so the callback is checked first.
        if (m_onDestroy)
            m_onDestroy();
    }
    bool enabled() const override { return true; }
    void setEnabled(bool) override {}
    void track(TelemetryKind kind) override
    {
        // Journals the enum's number, so reordering TelemetryKind changes the expected texts.
        m_journal.append(QStringLiteral("track ") + QString::number(int(kind)));
    }
    void identify(const QString& wallet) override
    {
        m_journal.append(QStringLiteral("identify ") + wallet);
    }
    void report(const std::exception_ptr&, const QString&) override {}
    QCoro::Task<void> flushAsync(std::chrono::milliseconds) override { co_return; }
    void persist() override {}

private:
    QStringList& m_journal;
    std::function<void()> m_onDestroy;
};

/// An automation service that journals "start <kind>" and "stop", and whose stop can be
/// held until release().
class JournalAutomation final : public NullAutomationService {
public:
    explicit JournalAutomation(QStringList& journal) : m_journal(journal) {}

    QCoro::Task<void> startAsync(std::shared_ptr<IStock> stock, StockType kind) override
    {
        // Keeps a share of the stock, so a test can compare it and the stock lives at least as
        // long as this reference.
        started = std::move(stock);
        m_journal.append(QStringLiteral("start ") + enumName(kind));
        co_return;
    }
    QCoro::Task<void> stopAsync() override
    {
        // Written before the wait, with "stopped" after it: a held stop shows as "stop" alone, and
        // entries between the two happened while it was pending.
        m_journal.append(QStringLiteral("stop"));
        if (m_heldStop) {
            QCoro::Task<void> wait = m_heldStop->wait();
            co_await std::move(wait);
        }
        m_journal.append(QStringLiteral("stopped"));
    }

    /// Later stops wait until release().
    void holdStop() { m_heldStop.emplace(); }
    void release()
    {
        // Without an earlier holdStop() there is nothing to release and the call does nothing.
        if (m_heldStop)
            m_heldStop->trySetResult();
    }

    std::shared_ptr<IStock> started;

private:
    QStringList& m_journal;
    std::optional<OneShot<void>> m_heldStop;
};

/// A set-up step that journals "setup <name>" when applied.
class JournalSetup final : public IStockSetup {
public:
    // The name tells several steps apart when they write to one journal.
    JournalSetup(QStringList& journal, QString name) : m_journal(journal), m_name(std::move(name))
    {
    }
    QCoro::Task<void> applyAsync(std::shared_ptr<IStock>) override
    {
        // Marks the start of the step. No entry marks its end, so a held step looks the same in
        // the journal before and after release().
        m_journal.append(QStringLiteral("setup ") + m_name);
        if (m_held) {
            QCoro::Task<void> wait = m_held->wait();
            co_await std::move(wait);
        }
    }

    /// Later applications wait until release().
    void hold() { m_held.emplace(); }
    void release()
    {
        if (m_held)
            m_held->trySetResult();
    }

private:
    QStringList& m_journal;
    QString m_name;
    std::optional<OneShot<void>> m_held;
};

} // namespace vexlane::test
