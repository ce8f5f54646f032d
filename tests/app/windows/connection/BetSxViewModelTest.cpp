// The SX Bet card: two remembered keys shown masked, read back for the login, and a login
// that ends in the factory's refusal.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "app/windows/connection/BetSxViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The card is built with this logger name, and the tests hand the same name to lines() to pick out
// what it wrote.
const QString kBetSxLogger = u"Test.BetSx"_s;

class BetSxViewModelTest : public test::CardFixture {
protected:
    // Opening ends asynchronously, so the helper waits for it. Fill store.entries before calling,
    // because the card looks at the store while it opens.
    std::unique_ptr<BetSxViewModel> open()
    {
        auto card =
            std::make_unique<BetSxViewModel>(session, store, settings, Logger(kBetSxLogger), &host);
        EXPECT_TRUE(test::spinUntil([&]() { return card->isOpened(); }));
        return card;
    }
    static QCoro::Task<void> verifyOf(BetSxViewModel& card);
};

/// Reaches the protected verification the way a derived card does.
class VerifyingCard : public BetSxViewModel {
public:
    static QCoro::Task<void> run(BetSxViewModel& card)
    {
        // Protected access needs the member named through the derived class, yet the pointer still
        // has the base's type. That is why it can be applied to a plain BetSxViewModel; writing
        // &BetSxViewModel::verifyAsync here would not compile.
        return (card.*(&VerifyingCard::verifyAsync))();
    }
};

// Defined down here because the body needs VerifyingCard, which can only be declared once the
// fixture is complete or beside it.
QCoro::Task<void> BetSxViewModelTest::verifyOf(BetSxViewModel& card)
{
    return VerifyingCard::run(card);
}

TEST_F(BetSxViewModelTest, StoredKeysAreShownMaskedAndReadBackForTheLogin)
{
    store.entries = {{u"BetSx-apikey"_s, u" account "_s}, {u"BetSx-signer"_s, u"signer"_s}};
    std::unique_ptr<BetSxViewModel> card = open();
    EXPECT_TRUE(card->isStored());
    EXPECT_EQ(card->accountKey(), StockViewModel::kMask);
    EXPECT_EQ(card->signerKey(), StockViewModel::kMask);
    EXPECT_EQ(lines(kBetSxLogger),
              QStringList{u"INFO BetSx connect card opened (store=True, stored=True)"_s});
    // No adapter exists for the kind, so the session's factory refuses the login after the
    // card read both keys back from the store.
    store.calls.clear();
    test::await(verifyOf(*card));
    EXPECT_FALSE(card->keyBad()) << "no exchange refused the keys";
    EXPECT_FALSE(card->verified());
    EXPECT_EQ(host.toasts,
              QStringList{u"Could not log in | Check your connection and try again."_s});
    EXPECT_TRUE(lines(kBetSxLogger).contains(u"ERROR Login to BetSx failed"_s));
    // The refusal sits in a record's exception field, not in its message, so the records are
    // scanned directly.
    bool sawRefusal = false;
    for (const LogRecord& r : capture.sink().records())
        sawRefusal |=
            r.exception == u"ArgumentException: Stock type BetSx is not part of this build"_s;
    EXPECT_TRUE(sawRefusal);
    // The list of calls was emptied after opening, so these two loads belong to the login.
    EXPECT_TRUE(store.calls.contains(u"load BetSx-apikey"_s));
    EXPECT_TRUE(store.calls.contains(u"load BetSx-signer"_s));
}

TEST_F(BetSxViewModelTest, AnAccountKeyWithoutSignerIsNotStoredAndNeverShownInClear)
{
    store.entries = {{u"BetSx-apikey"_s, u"account"_s}};
    std::unique_ptr<BetSxViewModel> card = open();
    EXPECT_FALSE(card->isStored());
    EXPECT_TRUE(card->accountKey().isEmpty());
    EXPECT_TRUE(card->signerKey().isEmpty());
    EXPECT_FALSE(store.calls.contains(u"load BetSx-apikey"_s)) << "the key was not even read";
    // Half a pair is ignored, not tidied away: the lone entry survives the opening.
    EXPECT_EQ(store.entries.value(u"BetSx-apikey"_s), u"account"_s);
}

TEST_F(BetSxViewModelTest, EmptyingAFieldKeepsItsEntryOnlyForgetDeletes)
{
    store.entries = {{u"BetSx-apikey"_s, u"account"_s}, {u"BetSx-signer"_s, u"signer"_s}};
    std::unique_ptr<BetSxViewModel> card = open();
    // One field is emptied and the other set to blanks; neither edit may touch the store.
    card->setSignerKey(QString());
    card->setAccountKey(u"  "_s);
    EXPECT_EQ(store.entries.size(), 2);
    // The checks follow without a wait, so Forget has to finish inside execute() with this store.
    card->forgetCommand()->execute();
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_TRUE(card->accountKey().isEmpty());
    EXPECT_FALSE(card->isStored());
    QStringList deletes;
    for (const QString& call : store.calls) {
        if (call.startsWith(u"delete"_s))
            deletes.append(call);
    }
    // The exact list also proves that the two edits above deleted nothing, and it fixes the order:
    // account key first, then signer.
    EXPECT_EQ(deletes, (QStringList{u"delete BetSx-apikey"_s, u"delete BetSx-signer"_s}));
}

TEST_F(BetSxViewModelTest, EmptyKeysStillReachTheSession)
{
    std::unique_ptr<BetSxViewModel> card = open();
    // Empty keys draw no complaint from validate(), so the attempt goes on and fails at the login
    // itself, which the two log lines below show.
    EXPECT_EQ(card->validate(), std::nullopt);
    test::await(verifyOf(*card));
    EXPECT_FALSE(card->keyBad());
    EXPECT_TRUE(lines(kBetSxLogger).contains(u"INFO BetSx verify started (stored=False)"_s));
    EXPECT_TRUE(lines(kBetSxLogger).contains(u"ERROR Login to BetSx failed"_s));
}

} // namespace
} // namespace vexlane
