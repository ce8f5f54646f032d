// The store on this machine's real keychain. The probe always answers; where a keychain
// works (the test run's Secret Service with an unlocked keyring) entries make the whole
// round trip, where none does saving is refused, and where the keyring stays locked the
// refusal is checked and the round trip skipped. Either way no secret lands in QtKeychain's
// plaintext settings and every job ran with the plaintext fallback off.
#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QSettings>
#include <QUuid>

#include "app/services/QtKeychainBackend.h"
#include "app/services/SecretStore.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Passes every job to the real keychain and keeps what each answered.
class AnswerLog final : public IKeychainBackend {
public:
    QCoro::Task<KeychainAnswer> readAsync(QString service, QString key) override
    {
        QCoro::Task<KeychainAnswer> job = m_real.readAsync(std::move(service), std::move(key));
        KeychainAnswer answer = co_await std::move(job);
        co_return keep(std::move(answer));
    }
    QCoro::Task<KeychainAnswer> writeAsync(QString service, QString key, QString secret) override
    {
        QCoro::Task<KeychainAnswer> job =
            m_real.writeAsync(std::move(service), std::move(key), std::move(secret));
        KeychainAnswer answer = co_await std::move(job);
        co_return keep(std::move(answer));
    }
    QCoro::Task<KeychainAnswer> removeAsync(QString service, QString key) override
    {
        QCoro::Task<KeychainAnswer> job = m_real.removeAsync(std::move(service), std::move(key));
        KeychainAnswer answer = co_await std::move(job);
        co_return keep(std::move(answer));
    }

    QList<KeychainAnswer> answers;

private:
    KeychainAnswer keep(KeychainAnswer answer)
    {
        answers.append(answer);
        return answer;
    }
    QtKeychainBackend m_real;
};

/// Fails when QtKeychain's plaintext settings (its fallback's QSettings for the service, or
/// the application's own) hold any key of `entries` or the bytes of `secrets`.
void expectNoPlaintext(const QStringList& entries, const QStringList& secrets)
{
    QSettings fallback(u"Vexlane.App"_s);
    QSettings application;
    for (QSettings* settings : {&fallback, &application}) {
        SCOPED_TRACE(settings->fileName().toStdString());
        for (const QString& key : settings->allKeys())
            for (const QString& entry : entries)
                EXPECT_FALSE(key.contains(entry)) << key.toStdString();
        QFile file(settings->fileName());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            for (const QString& secret : secrets)
                EXPECT_FALSE(bytes.contains(secret.toUtf8()));
        }
    }
}

TEST(RealKeychainTest, TheProgramsStoreAnswersItsProbe)
{
    const std::unique_ptr<ISecretStore> store = SecretStore::create(Logger(u"App"_s));
    const bool usable = test::await(store->readyAsync());
    EXPECT_EQ(store->usable(), usable);
}

TEST(RealKeychainTest, EntriesRoundTripOrSavingIsRefusedAndNothingIsPlaintext)
{
    ScopedLogCapture log;
    auto keychain = std::make_shared<AnswerLog>();
    SecretStore store(keychain, Logger(u"App"_s));
    const bool usable = test::await(store.readyAsync());

    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString plain = u"VexlaneTest-plain-"_s + tag;
    const QString accented = u"VexlaneTest-accented-"_s + tag;
    const QString empty = u"VexlaneTest-empty-"_s + tag;
    const QString secret = u"s3cret-"_s + tag;
    const QString accents = u"Clé ünïcødé €𝄞 "_s + tag;

    if (!usable) {
        try {
            test::await(store.saveAsync(plain, secret));
            ADD_FAILURE() << "saved without a keychain";
        } catch (const PlatformNotSupportedException& e) {
            EXPECT_STREQ(e.what(), "No secure secret store on this OS.");
        }
        // The keychain itself, asked directly, refuses too rather than writing a file.
        QtKeychainBackend real;
        const KeychainAnswer refused =
            test::await(real.writeAsync(u"Vexlane.App"_s, plain, secret));
        EXPECT_NE(refused.error, QKeychain::NoError);
        EXPECT_FALSE(refused.insecureFallback);
        EXPECT_FALSE(refused.errorText.contains(secret));
    } else {
        try {
            test::await(store.saveAsync(plain, secret));
        } catch (const InvalidOperationException& e) {
            // A keychain that is there but locked, with nobody to unlock it, refuses writes.
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(u"Keychain save failed ("_s)) << e.what();
            EXPECT_FALSE(text.contains(secret));
            expectNoPlaintext({plain}, {secret});
            for (const KeychainAnswer& answer : std::as_const(keychain->answers))
                EXPECT_FALSE(answer.insecureFallback);
            GTEST_SKIP() << "the keychain here refuses writes: " << e.what();
        }
        test::await(store.saveAsync(accented, accents));
        test::await(store.saveAsync(empty, QString()));
        EXPECT_EQ(test::await(store.loadAsync(plain)).value(), secret);
        EXPECT_EQ(test::await(store.loadAsync(accented)).value(), accents);
        EXPECT_EQ(test::await(store.existsAsync(plain)), SecretPresence::Stored);
        EXPECT_EQ(test::await(store.existsAsync(empty)), SecretPresence::Stored);
        EXPECT_EQ(test::await(store.loadAsync(empty)).value(), std::nullopt);
        for (const QString& entry : {plain, accented, empty})
            test::await(store.deleteAsync(entry));
        EXPECT_EQ(test::await(store.existsAsync(plain)), SecretPresence::NotStored);
        EXPECT_EQ(test::await(store.loadAsync(accented)).value(), std::nullopt);
        test::await(store.deleteAsync(plain)); // already gone: silent
    }
    expectNoPlaintext({plain, accented, empty}, {secret, accents});
    EXPECT_EQ(log->messages(), QStringList());
    ASSERT_FALSE(keychain->answers.isEmpty());
    for (const KeychainAnswer& answer : std::as_const(keychain->answers))
        EXPECT_FALSE(answer.insecureFallback);
}

} // namespace
} // namespace vexlane
