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
/// Failures are set per job kind; a silent keychain never answers reads until it goes away.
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
        if (silent) {
            // Only the keychain holds the answer: its end cancels the wait, so no job is left.
            m_unanswered.push_back(std::make_shared<OneShot<void>>());
            QCoro::Task<void> wait = m_unanswered.back()->wait();
            co_await std::move(wait);
        }
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(readFailure);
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
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(writeFailure);
        if (answer.error == QKeychain::NoError)
            items.insert(item, secret.toUtf8());
        co_return answer;
    }

    QCoro::Task<KeychainAnswer> removeAsync(QString service, QString key) override
    {
        const QString item = service + u'/' + key;
        calls.append(QStringLiteral("remove ") + item);
        QCoro::Task<void> hop = queuedHop();
        co_await std::move(hop);
        KeychainAnswer answer = failed(removeFailure);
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
};

} // namespace vexlane::test
