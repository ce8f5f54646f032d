// The favourites kept in the settings, one list per exchange kind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AccountServiceFakes.h"
#include "app/services/FavouriteStore.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Drives the favourites store through a fake session and reads the results back from in-memory
// settings, checking return values, stored lists, the number of saves and the number of signals.
// Activating a stock type on the session picks the list that later calls work on; with none
// activated, the list named "none" is used. Members are built in declaration order, so the
// settings and the session exist before the store that takes them, and the signal spy comes last
// because it needs the store.
class FavouriteStoreTest : public ::testing::Test {
protected:
    const QStringList* stored(const QString& key) const
    {
        return settings.record.favourites.find(key);
    }

    test::MemorySettings settings;
    test::FakeSession fake;
    FavouriteStore store{settings, fake.session};
    QSignalSpy changed{&store, &IFavouriteStore::changed};
};

TEST_F(FavouriteStoreTest, ToggleAddsThenRemovesWithOneSaveAndOneSignalEach)
{
    fake.activate(StockType::Betfair);
    EXPECT_TRUE(store.toggle(u"1.234"_s));
    ASSERT_NE(stored(u"Betfair"_s), nullptr);
    EXPECT_EQ(*stored(u"Betfair"_s), QStringList{u"1.234"_s});
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(changed.count(), 1);

    EXPECT_FALSE(store.toggle(u"1.234"_s));
    EXPECT_TRUE(stored(u"Betfair"_s)->isEmpty());
    EXPECT_EQ(settings.saves, 2);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(FavouriteStoreTest, ChangesThatChangeNothingAreNotSaved)
{
    fake.activate(StockType::Betfair);
    store.add(u"1.234"_s);
    // The first add has already saved and signalled, so both counts go back to zero and the checks
    // below see only the calls that follow.
    settings.saves = 0;
    changed.clear();
    // A duplicate, then null, empty, blank and no-break-space ids: none may reach the list, a save
    // or a signal.
    for (const QString& id : {u"1.234"_s, QString(), u""_s, u"  \t"_s, u"\u00a0"_s})
        store.add(id);
    store.remove(u"1.999"_s);
    store.remove(QString());
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.bucket(), QStringList{u"1.234"_s});
}

TEST_F(FavouriteStoreTest, IdsCompareExactlyAndKeepTheirOrder)
{
    fake.activate(StockType::Polymarket);
    store.add(u"0xabc"_s);
    store.add(u"0xABC"_s);
    store.add(u"0x001"_s);
    EXPECT_EQ(store.bucket(), (QStringList{u"0xabc"_s, u"0xABC"_s, u"0x001"_s}));
    EXPECT_TRUE(store.contains(u"0xABC"_s));
    // This spelling matches neither stored id, so a compare that ignored case would fail here.
    EXPECT_FALSE(store.contains(u"0xAbc"_s));
    store.remove(u"0xABC"_s);
    EXPECT_EQ(store.bucket(), (QStringList{u"0xabc"_s, u"0x001"_s}));
}

TEST_F(FavouriteStoreTest, EachKindHasItsOwnListAndNoKindUsesNone)
{
    store.add(u"m1"_s);
    ASSERT_NE(stored(u"none"_s), nullptr);
    EXPECT_EQ(*stored(u"none"_s), QStringList{u"m1"_s});

    fake.activate(StockType::BetDex);
    EXPECT_FALSE(store.contains(u"m1"_s));
    store.add(u"m2"_s);
    EXPECT_EQ(*stored(u"BetDex"_s), QStringList{u"m2"_s});
    EXPECT_EQ(*stored(u"none"_s), QStringList{u"m1"_s});
}

TEST_F(FavouriteStoreTest, BucketMakesAnEmptyListInMemoryOnly)
{
    fake.activate(StockType::Betfair);
    // Must run before the next check: the read itself creates the entry that stored() then finds.
    EXPECT_TRUE(store.bucket().isEmpty());
    EXPECT_NE(stored(u"Betfair"_s), nullptr);
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FavouriteStoreTest, RemoveTakesOutEveryCopy)
{
    fake.activate(StockType::Betfair);
    // Written straight into the record, because add() refuses an id that is already there and
    // could not build this list.
    settings.record.favourites.insert(u"Betfair"_s, {u"1.1"_s, u"1.2"_s, u"1.1"_s});
    store.remove(u"1.1"_s);
    EXPECT_EQ(store.bucket(), QStringList{u"1.2"_s});
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace vexlane
