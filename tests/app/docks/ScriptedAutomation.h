#pragma once

// An automation service whose engine, drafts, history, prices and journal a test writes
// directly, and whose loads and starts it can hold until it releases them.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QList>
#include <QStringList>

#include "app/services/IAutomationService.h"
#include "base/Error.h"
#include "base/async/OneShot.h"

namespace vexlane::test {

class ScriptedAutomation final : public NullAutomationService {
public:
    /// What snapshot() gives: set the generation (0: no engine) and the tasks.
    EngineSnapshot engine;
    /// What drafts() gives, in order.
    QList<TaskDraft> draftList;
    /// What loadHistoryAsync gives (oldest first), read when the load returns.
    QList<TaskHistory> history;
    /// The books loadPricesAsync gives per market row and runner id.
    QHash<std::pair<qint64, QString>, QList<StoredBook>> prices;
    /// How many of the next loadPricesAsync calls fail (the store could not be read).
    int failingPriceLoads = 0;
    /// Whether createDraftAsync and copyToDraftAsync make drafts (an account is set).
    bool makesDrafts = true;
    /// What startDraftAsync gives for a draft; none when empty. The draft is removed from
    /// draftList when it gives a task.
    std::function<std::optional<TaskSnapshot>(const TaskDraft&)> startAnswer;
    /// Runs at every snapshot() (a rebuild takes one).
    std::function<void()> onSnapshot;
    /// Every call, in order: "createDraft", "saveDraft 3", "deleteDraft 3", "startDraft 3",
    /// "copyToDraft", "loadHistory 100", "loadPrices 7 r1".
    QStringList calls;

    /// Calls still held end as cancelled (on the event loop).
    ~ScriptedAutomation() override
    {
        for (Gate* gate : {&m_history, &m_prices, &m_start})
            if (*gate)
                (*gate)->trySetCanceled();
    }

    QList<TaskDraft> drafts() const override { return draftList; }
    EngineSnapshot snapshot() const override
    {
        if (onSnapshot)
            onSnapshot();
        return engine;
    }
    bool isRunning() const override { return engine.generation != 0; }

    QCoro::Task<std::optional<TaskDraft>>
    createDraftAsync(std::shared_ptr<EngineTaskSetting> setting) override
    {
        calls.append(QStringLiteral("createDraft"));
        lastCreated = setting;
        co_return addDraft(std::move(setting));
    }
    void saveDraft(const TaskDraft& draft) override
    {
        calls.append(QStringLiteral("saveDraft ") + QString::number(draft.id));
    }
    void deleteDraft(const TaskDraft& draft) override
    {
        calls.append(QStringLiteral("deleteDraft ") + QString::number(draft.id));
        removeDraft(draft.id);
    }
    QCoro::Task<std::optional<TaskSnapshot>> startDraftAsync(TaskDraft draft) override
    {
        calls.append(QStringLiteral("startDraft ") + QString::number(draft.id));
        QCoro::Task<void> wait = waitFor(m_start);
        co_await std::move(wait);
        std::optional<TaskSnapshot> task = startAnswer ? startAnswer(draft) : std::nullopt;
        if (task)
            removeDraft(draft.id);
        co_return task;
    }
    QCoro::Task<std::optional<TaskDraft>>
    copyToDraftAsync(std::shared_ptr<const EngineTaskSetting> setting) override
    {
        calls.append(QStringLiteral("copyToDraft"));
        std::shared_ptr<EngineTaskSetting> copy;
        if (const auto* limit = dynamic_cast<const LimitTaskSetting*>(setting.get()))
            copy = std::make_shared<LimitTaskSetting>(*limit);
        co_return addDraft(std::move(copy));
    }
    QCoro::Task<QList<TaskHistory>> loadHistoryAsync(qint32 limit) override
    {
        calls.append(QStringLiteral("loadHistory ") + QString::number(limit));
        QCoro::Task<void> wait = waitFor(m_history);
        co_await std::move(wait);
        const QList<TaskHistory> answer = history; // co_return of a member would move it
        co_return answer;
    }
    QCoro::Task<QList<StoredBook>> loadPricesAsync(qint64 rowId, QString runnerId) override
    {
        calls.append(QStringLiteral("loadPrices ") + QString::number(rowId) + u' ' + runnerId);
        QCoro::Task<void> wait = waitFor(m_prices);
        co_await std::move(wait);
        if (failingPriceLoads > 0) {
            --failingPriceLoads;
            throw Error(QStringLiteral("The prices could not be read"));
        }
        co_return prices.value({rowId, runnerId});
    }

    /// Later history loads, price loads or starts wait until the matching release.
    void holdHistory() { m_history = std::make_shared<OneShot<>>(); }
    void holdPrices() { m_prices = std::make_shared<OneShot<>>(); }
    void holdStart() { m_start = std::make_shared<OneShot<>>(); }
    /// Lets the held calls go on (their waiters resume on the event loop); later calls no
    /// longer wait.
    void releaseHistory() { release(m_history); }
    void releasePrices() { release(m_prices); }
    void releaseStart() { release(m_start); }

    /// How many calls start with `prefix`.
    qsizetype count(const QString& prefix) const
    {
        qsizetype n = 0;
        for (const QString& call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }

    /// The setting the last createDraftAsync was given.
    std::shared_ptr<EngineTaskSetting> lastCreated;

private:
    using Gate = std::shared_ptr<OneShot<>>;

    static QCoro::Task<void> waitFor(Gate gate)
    {
        if (!gate)
            co_return;
        QCoro::Task<void> wait = gate->wait();
        co_await std::move(wait);
    }
    static void release(Gate& gate)
    {
        if (gate)
            gate->trySetResult();
        gate.reset();
    }

    std::optional<TaskDraft> addDraft(std::shared_ptr<EngineTaskSetting> setting)
    {
        if (!makesDrafts)
            return std::nullopt;
        const TaskDraft draft{m_nextDraftId++, std::move(setting), {}};
        draftList.append(draft);
        return draft;
    }
    void removeDraft(qint64 id)
    {
        draftList.removeIf([id](const TaskDraft& d) { return d.id == id; });
    }

    qint64 m_nextDraftId = 101;
    Gate m_history;
    Gate m_prices;
    Gate m_start;
};

} // namespace vexlane::test
