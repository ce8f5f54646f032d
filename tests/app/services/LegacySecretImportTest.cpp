// The import of secret files left by earlier versions, with a stand-in for the system's
// data protection: files written as "PROTECTED:" + secret unprotect, any other file fails.
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MemoryKeychain.h"
#include "app/services/LegacySecretImport.h"
#include "app/services/SecretStore.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Checks how secrets move from protected files into a secret store: a test writes files into a
// temporary folder, runs the import and looks at the store, the remaining files and the log. This
// class plays the system's data protection by stripping a fixed prefix and throwing for any other
// content. A file goes once its secret is stored, when the store already holds that entry, or when
// its content is blank; a failure leaves it for a later run. The last test reaches the import
// through SecretStore instead of calling it directly.
class PrefixUnprotect final : public IUnprotect {
public:
    QByteArray unprotect(const QByteArray& protectedBytes) override
    {
        if (!protectedBytes.startsWith("PROTECTED:"))
            throw CryptographicException(u"Key not valid for use in specified state."_s);
        // The prefix is 10 bytes long with its colon, so PROTECTED:alice gives alice.
        return protectedBytes.mid(10);
    }
};

class LegacySecretImportTest : public ::testing::Test {
protected:
    QString folder() const { return m_root.filePath(u"secrets"_s); }
    QString file(const QString& name) const { return folder() + u'/' + name; }
    // Creates the folder on first use, so a test that writes nothing runs without one. The file is
    // closed when f goes out of scope, before the import reads it. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LegacySecretImport import() const
    {
        return LegacySecretImport(folder(), std::make_shared<PrefixUnprotect>(), Logger(u"App"_s));
    }
    // Builds a new importer each time, so a second call acts like the next program start. It is a
    // named local so that it lives until the awaited task has ended.
    void run(const std::shared_ptr<ISecretStore>& store)
    {
        LegacySecretImport legacy = import();
        test::await(legacy.runAsync(store));
    }

    QTemporaryDir m_root;
    // Captures from Debug up, because the line about a folder left in place has that level.
    ScopedLogCapture m_log{LogLevel::Debug};
};

TEST_F(LegacySecretImportTest, TheRelayerKeyFileMovesIntoTheStoreAndFileAndFolderGo)
{
    write(u"Polymarket-RelayerKey.dat"_s, "PROTECTED:0b7c1a52-6f4e-4a8e-9d3f-2c1b5e7a9f10");
    auto store = std::make_shared<fakes::FakeSecretStore>();
    run(store);
    EXPECT_EQ(store->entries.value(u"Polymarket-RelayerKey"_s),
              u"0b7c1a52-6f4e-4a8e-9d3f-2c1b5e7a9f10"_s);
    EXPECT_EQ(m_log->messages(), QStringList{u"Moved Polymarket-RelayerKey from the DPAPI file to "
                                             u"Credential Manager"_s});
    EXPECT_FALSE(QDir(folder()).exists());

    run(store); // the next start: nothing left to do
    EXPECT_EQ(m_log->messages().size(), 1);
}

TEST_F(LegacySecretImportTest, EachFileEndsByItsOwnOutcomeAndOneFailureStopsNoOther)
{
    write(u"Betfair-user.dat"_s, "PROTECTED:alice");
    write(u"BetDex-ApiKey.dat"_s, "PROTECTED:from-file");  // the store's entry wins
    write(u"BetDex-AppId.dat"_s, "PROTECTED: \t\r\n");     // white space only
    write(u"Other-user.dat"_s, "written by another user"); // cannot be unprotected
    write(u"notes.txt"_s, "PROTECTED:not a secret file");
    // A subfolder among the files must not stop the import. The two files that stay are already
    // enough to keep the folder from being removed.
    QDir().mkpath(file(u"nested"_s));
    auto store = std::make_shared<fakes::FakeSecretStore>();
    store->entries.insert(u"BetDex-ApiKey"_s, u"from-store"_s);
    run(store);

    EXPECT_EQ(store->entries, (QMap<QString, QString>{{u"Betfair-user"_s, u"alice"_s},
                                                      {u"BetDex-ApiKey"_s, u"from-store"_s}}));
    EXPECT_FALSE(QFile::exists(file(u"Betfair-user.dat"_s)));
    EXPECT_FALSE(QFile::exists(file(u"BetDex-ApiKey.dat"_s)));
    EXPECT_FALSE(QFile::exists(file(u"BetDex-AppId.dat"_s)));
    EXPECT_TRUE(QFile::exists(file(u"Other-user.dat"_s))) << "kept to be tried again";
    EXPECT_TRUE(QFile::exists(file(u"notes.txt"_s)));

    QStringList lines;
    for (const LogRecord& r : m_log.sink().records())
        lines.append(logLevelName(r.level) + u' ' + r.message + u" | "_s + r.exception);
    // Sorted so that the check does not depend on the order in which the files are visited.
    lines.sort();
    // Deleting the file whose entry the store already had, deleting the blank one and passing over
    // notes.txt leave no line of their own.
    EXPECT_EQ(lines, (QStringList{
                         u"DEBUG Legacy secrets directory left in place | IOException: "
                         u"Directory not empty"_s,
                         u"INFO Moved Betfair-user from the DPAPI file to Credential Manager | "_s,
                         u"WARN Could not import legacy secret "_s + file(u"Other-user.dat"_s) +
                             u" | CryptographicException: Key not valid for use in specified "
                             u"state."_s}));
    // A secret must not show up in a message or in exception text, not even when its import
    // succeeded.
    for (const QString& line : std::as_const(lines))
        EXPECT_FALSE(line.contains(u"alice"_s)) << line.toStdString();
}

TEST_F(LegacySecretImportTest, AFileTheStoreRefusedIsKeptForTheNextStart)
{
    write(u"Betfair-user.dat"_s, "PROTECTED:alice");
    auto refusing = std::make_shared<fakes::FakeSecretStore>();
    // The store takes the save call but fails it, so the file must outlive the attempt.
    refusing->saveFailure = u"Keychain save failed (3): Denied"_s;
    run(refusing);
    EXPECT_TRUE(QFile::exists(file(u"Betfair-user.dat"_s)));
    EXPECT_TRUE(
        m_log->contains(u"Could not import legacy secret "_s + file(u"Betfair-user.dat"_s)));

    auto nowhere = std::make_shared<fakes::FakeSecretStore>(/*usable=*/false);
    run(nowhere);
    EXPECT_TRUE(QFile::exists(file(u"Betfair-user.dat"_s)));

    // A store that cannot tell whether it holds the entry may hold a newer one: nothing is
    // written over it, and the file waits.
    auto locked = std::make_shared<fakes::FakeSecretStore>();
    locked->entries.insert(u"Betfair-user"_s, u"newer"_s);
    locked->script(u"exists Betfair-user"_s, fakes::FakeSecretStore::Scripted::Fail);
    run(locked);
    EXPECT_EQ(locked->entries.value(u"Betfair-user"_s), u"newer"_s);
    // The calls are checked as well as the entry, because a save that was tried and failed would
    // also leave the entry unchanged.
    EXPECT_FALSE(locked->calls.contains(u"save Betfair-user"_s));
    EXPECT_TRUE(QFile::exists(file(u"Betfair-user.dat"_s)));

    // The file has been kept through three runs without success; a working store now takes the
    // secret, and the emptied folder goes too.
    auto store = std::make_shared<fakes::FakeSecretStore>();
    run(store);
    EXPECT_EQ(store->entries.value(u"Betfair-user"_s), u"alice"_s);
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(LegacySecretImportTest, NoFolderMeansNothingIsAsked)
{
    auto store = std::make_shared<fakes::FakeSecretStore>();
    run(store);
    // With no folder to read, the import ends before it puts any question to the store.
    EXPECT_EQ(store->calls, QStringList());
    EXPECT_EQ(m_log->messages(), QStringList());
}

TEST_F(LegacySecretImportTest, TheStoreImportsBeforeItAnswersAnything)
{
    write(u"Betfair-user.dat"_s, "PROTECTED:alice");
    auto keychain = std::make_shared<test::MemoryKeychain>();
    SecretStore::Options options;
    options.legacyImport = std::make_shared<LegacySecretImport>(import());
    SecretStore store(keychain, Logger(u"App"_s), options);
    // This is the first question put to the store and nothing was placed in the keychain, so the
    // value can only have come from the file.
    EXPECT_EQ(test::await(store.loadAsync(u"Betfair-user"_s)).value(), u"alice"_s);
    EXPECT_TRUE(store.usable());
    EXPECT_FALSE(QDir(folder()).exists());
}

} // namespace
} // namespace vexlane
