#include "app/services/QtKeychainBackend.h"

#include <memory>

#include "base/async/Async.h"

namespace vexlane {

namespace {

/// Jobs are deleted only once they have finished: the keychain backends call back into a
/// job they were given and have no way to be told that it is gone.
struct DeleteLater {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
template <typename J> using JobPtr = std::unique_ptr<J, DeleteLater>;

template <typename J> JobPtr<J> makeJob(const QString& service, const QString& key)
{
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

/// Starts `job` and waits for its end; the answer carries its error and fallback state.
QCoro::Task<KeychainAnswer> runJob(QKeychain::Job* job)
{
    QCoro::Task<QKeychain::Job*> finished = waitForSignal(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    KeychainAnswer answer;
    answer.error = job->error();
    if (answer.error != QKeychain::NoError)
        answer.errorText = job->errorString();
    answer.insecureFallback = job->insecureFallback();
    co_return answer;
}

} // namespace

QCoro::Task<KeychainAnswer> QtKeychainBackend::readAsync(QString service, QString key)
{
    JobPtr<QKeychain::ReadPasswordJob> job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    QCoro::Task<KeychainAnswer> run = runJob(job.get());
    KeychainAnswer answer = co_await std::move(run);
    if (answer.error == QKeychain::NoError)
        answer.data = job->binaryData();
    co_return answer;
}

QCoro::Task<KeychainAnswer> QtKeychainBackend::writeAsync(QString service, QString key,
                                                          QString secret)
{
    JobPtr<QKeychain::WritePasswordJob> job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(secret);
    secret.clear();
    QCoro::Task<KeychainAnswer> run = runJob(job.get());
    co_return co_await std::move(run);
}

QCoro::Task<KeychainAnswer> QtKeychainBackend::removeAsync(QString service, QString key)
{
    JobPtr<QKeychain::DeletePasswordJob> job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    QCoro::Task<KeychainAnswer> run = runJob(job.get());
    co_return co_await std::move(run);
}

} // namespace vexlane
