#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include "app/services/IKeychainBackend.h"
#include "base/async/OneShot.h"

namespace vexlane::test {

/// A keychain in memory under the store's backend seam. Items are kept per "service/key" as
/// the UTF-8 bytes of the text written. Each job is journaled ("read Vexlane.App/Probe",
/// "write …", "remove …") and answers after a queued hop, as a real keychain answers later.
/// Failures are set per job kind, or scripted per job; a silent keychain never answers reads
/// until it goes away.
class MemoryKeychain final : public IKeychainBackend {
public:
    struct Failure {
        QKeychain::Error error;
        QString text;
    };

    QCoro::Task<KeychainAnswer> readAsync(QString service, QString key) override
    {
        const QString item = service + u'/' + key;
        calls.append(QStringLiteral("read ") + item);
        const QString call = calls.last();
        if (silent) {
            // Only the keychain holds the answer: its end cancels the wait, so no job is left.
            m_unanswered.push_back(std::make_shared<OneShot<void>>());
            QCoro::Task<void> wait = m_unanswered.back()->wait();
            co_await std::move(wait);
        }
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(scriptedOr(call, readFailure));
        answer.insecureFallback = reportFallback;
        if (answer.error != QKeychain::NoError)
            co_return answer;
        const auto found = items.constFind(item);
        if (found == items.constEnd()) {
            answer.error = QKeychain::EntryNotFound;
            answer.errorText = QStringLiteral("Entry not found");
        } else {
            answer.data = *found;
        }
        co_return answer;
    }

    QCoro::Task<KeychainAnswer> writeAsync(QString service, QString key, QString secret) override
    {
        const QString item = service + u'/' + key;
        calls.append(QStringLiteral("write ") + item);
        const QString call = calls.last();
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(scriptedOr(call, writeFailure));
        if (answer.error == QKeychain::NoError)
            items.insert(item, secret.toUtf8());
        co_return answer;
    }

    QCoro::Task<KeychainAnswer> removeAsync(QString service, QString key) override
    {
        const QString item = service + u'/' + key;
        calls.append(QStringLiteral("remove ") + item);
        const QString call = calls.last();
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(scriptedOr(call, removeFailure));
        if (answer.error != QKeychain::NoError)
            co_return answer;
        if (!items.remove(item) && missingRemoveIsError) {
            answer.error = QKeychain::EntryNotFound;
            answer.errorText = QStringLiteral("Entry not found");
        }
        co_return answer;
    }

    QMap<QString, QByteArray> items;
    QStringList calls;
    std::optional<Failure> readFailure;
    std::optional<Failure> writeFailure;
    std::optional<Failure> removeFailure;
    /// Removing a missing item answers EntryNotFound (some keychains do, others succeed).
    bool missingRemoveIsError = true;
    /// Reads report that the plaintext fallback was used.
    bool reportFallback = false;
    /// Reads never answer.
    bool silent = false;

    /// The next job journaled as `call` ("read Vexlane.App/BetDex-appid") answers `answer`,
    /// whatever the keychain holds (EntryNotFound for an item it holds, say). Scripts are
    /// used once each, in the order given.
    void script(const QString& call, Failure answer) { m_scripts.append({call, answer}); }

    /// Ends the reads a silent keychain left waiting, as its going away does.
    void hangUp() { m_unanswered.clear(); }
    /// Answers the reads a silent keychain left waiting, late, and answers from now on.
    void answerLate()
    {
        silent = false;
        for (const auto& read : m_unanswered)
            read->trySetResult();
        m_unanswered.clear();
    }

private:
    /// The script for `call`, taken, or else `standing`.
    std::optional<Failure> scriptedOr(const QString& call, const std::optional<Failure>& standing)
    {
        for (qsizetype i = 0; i < m_scripts.size(); ++i) {
            if (m_scripts[i].first == call)
                return m_scripts.takeAt(i).second;
        }
        return standing;
    }

    static KeychainAnswer failed(const std::optional<Failure>& failure)
    {
        KeychainAnswer answer;
        if (failure) {
            answer.error = failure->error;
            answer.errorText = failure->text;
        }
        return answer;
    }

    static QCoro::Task<void> queuedHop()
    {
        auto done = std::make_shared<OneShot<void>>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done->trySetResult(); }, Qt::QueuedConnection);
        QCoro::Task<void> wait = done->wait();
        co_await std::move(wait);
    }

    std::vector<std::shared_ptr<OneShot<void>>> m_unanswered;
    QList<std::pair<QString, Failure>> m_scripts;
};

} // namespace vexlane::test
