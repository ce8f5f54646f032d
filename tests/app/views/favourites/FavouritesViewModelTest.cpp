// The Favourites tab's model over a fake opener, catalogue and icon cache and the real
// favourites store: reloads one market after the other, settled markets dropped from the
// list and the store, failures kept as rows, the row texts, BetDex artwork, the search,
// overlapping reloads, listening while attached, opening and removing.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "FavouriteFakes.h"
#include "app/services/AccountFixture.h"
#include "app/services/FavouriteStore.h"
#include "app/views/favourites/BetDexFavouriteItemViewModel.h"
#include "app/views/favourites/FavouritesViewModel.h"
#include "app/views/markets/BetDexSportIcon.h"
#include "base/Logger.h"
#include "betdex/stock/BetDexMarketState.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::favouriteMarket;

/// Five hours behind UTC all year: local midnight is 05:00 UTC.
const QTimeZone kFavouritesZone(-5 * 3600);

// A UTC instant in March 2026. Rows in kFavouritesZone show it five hours earlier, so utcAt(10,
// 19, 45) reads 14:45 on 10 March, and a UTC time before 05:00 falls on the previous local day.
QDateTime utcAt(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

// Real store and session, fake opener, catalogue and icon cache. The model returned by make() is a
// local of the test body, so it is destroyed before the members it was built on.
class FavouritesViewModelTest : public ::testing::Test {
protected:
    /// A session of `kind` whose favourites are `ids`, in that order.
    void connect(StockType kind, const QStringList& ids)
    {
        // The session is connected before any id is added, because the store is built over
        // account.session.
        account.connect(kind);
        for (const QString& id : ids)
            store.add(id);
    }

    std::unique_ptr<FavouritesViewModel> make()
    {
        // The exchange type is passed as a callable, so the model asks the session for it when
        // needed and is not tied to the type that was current when make() ran. The fixed zone
        // keeps the date and time texts independent of the machine's own zone.
        auto vm = std::make_unique<FavouritesViewModel>(
            store, opener, catalog, icons, [this] { return account.session.currentType(); },
            Logger(u"Test.Favourites"_s), nullptr, kFavouritesZone);
        // In Fatal mode the tester aborts the run at the first broken model rule, such as a row
        // inserted without its begin and end signals, so each test also checks the list model's
        // notifications while it reloads and filters.
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }

    /// The model's own log lines at `level` as "message | exception" (the exception part
    /// only when there is one).
    QStringList lines(LogLevel level)
    {
        // Records of other loggers are skipped, so a line logged by a service under another name
        // cannot upset the exact comparisons in the tests.
        QStringList out;
        for (const LogRecord& r : log.sink().records()) {
            if (r.level == level && r.logger == u"Test.Favourites"_s)
                out.append(r.exception.isEmpty() ? r.message : r.message + u" | "_s + r.exception);
        }
        return out;
    }

    // Follows vm.rows(), which is the list after the search filter, so hidden rows are missing
    // here although their ids are still in the store.
    static QStringList titles(const FavouritesViewModel& vm)
    {
        QStringList out;
        for (const FavouriteItemViewModel* row : vm.rows())
            out.append(row->title());
        return out;
    }

    // Declared first, so it is built before the services below and destroyed after them.
    ScopedLogCapture log{LogLevel::Info};
    test::AccountFixture account;
    test::QuietSettings settings;
    // Needs settings and account to be declared above it: members are initialised in declaration
    // order and the store takes both in its constructor.
    FavouriteStore store{settings, account.session};
    test::TableOpener opener;
    test::IconOnlyCatalog catalog;
    test::TableIcons icons;
    // Held by the fixture so that it goes on watching the model after make() has returned.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// One market in each of three states: open and suspended ones keep their rows, and only the closed
// one leaves both the list and the store.
TEST_F(FavouritesViewModelTest, SettledMarketIsDroppedAndRemovedFromTheStoreOnce)
{
    connect(StockType::Polymarket, {u"A"_s, u"B"_s, u"C"_s});
    opener.markets = {
        {u"A"_s, favouriteMarket(u"A"_s, u"Event A"_s, u"Winner"_s)},
        {u"B"_s, favouriteMarket(u"B"_s, u"Event B"_s, u"Winner"_s, StockMarketState::Closed)},
        {u"C"_s, favouriteMarket(u"C"_s, u"Event C"_s, u"Winner"_s, StockMarketState::Suspended)},
    };
    auto vm = make();
    // The spy starts after the three ids were added, so the single change it counts is the removal
    // of B.
    QSignalSpy changes(&store, &IFavouriteStore::changed);

    test::await(vm->onAttachedAsync());
    // Lets queued work run before anything is checked. A second reload started by the removal of B
    // would by then have added more ids to opener.fetched().
    FakeClock::settle();

    EXPECT_EQ(titles(*vm), (QStringList{u"Event A"_s, u"Event C"_s}));
    EXPECT_EQ(vm->rows().at(1)->stateNumber(), 2); // suspended stays
    // The removal keeps the order of the remaining ids, which is also the order of the rows.
    EXPECT_EQ(store.bucket(), (QStringList{u"A"_s, u"C"_s}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(lines(LogLevel::Info), QStringList{u"Dropping settled favourite B"_s});
    // The store's change made by the reload itself starts no second reload.
    EXPECT_EQ(opener.fetched(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_FALSE(vm->isLoading());
    EXPECT_FALSE(vm->isEmpty());
}

TEST_F(FavouritesViewModelTest, ABetDexMarketThatMayOpenAgainIsKeptAcrossReloads)
{
    // The adapter's reading of each status: only a final one closes the market.
    connect(StockType::BetDex, {u"locked"_s, u"new"_s, u"settled"_s, u"voided"_s});
    // Uses the adapter's own mapping instead of fixed states, so the test covers status to state
    // and state to row together. Locked and Initializing must not map to a closed market, since a
    // closed one is lost from the store for good.
    const auto state = [](betdex::Status status) {
        return betdex::marketState(status, std::nullopt);
    };
    opener.markets = {
        {u"locked"_s,
         favouriteMarket(u"locked"_s, u"Locked"_s, u"m"_s, state(betdex::Status::Locked))},
        {u"new"_s,
         favouriteMarket(u"new"_s, u"New"_s, u"m"_s, state(betdex::Status::Initializing))},
        {u"settled"_s,
         favouriteMarket(u"settled"_s, u"Settled"_s, u"m"_s, state(betdex::Status::Settled))},
        {u"voided"_s,
         favouriteMarket(u"voided"_s, u"Voided"_s, u"m"_s, state(betdex::Status::Voided))},
    };
    auto vm = make();
    // The first pass drops "settled" and "voided"; the two reloads below then find only the ids
    // that were kept.
    test::await(vm->onAttachedAsync());
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        vm->reloadCommand()->execute();
        // The command returns without handing back anything to await, so the end of the reload is
        // seen through isLoading().
        ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
        FakeClock::settle();
        EXPECT_EQ(titles(*vm), (QStringList{u"Locked"_s, u"New"_s}));
        EXPECT_EQ(vm->rows().at(0)->stateNumber(), 2); // suspended
        EXPECT_EQ(store.bucket(), (QStringList{u"locked"_s, u"new"_s}));
    }
    // Three passes in all, yet one line for each dropped id: after the first pass the ids are no
    // longer in the store and are not read again.
    EXPECT_EQ(lines(LogLevel::Info), (QStringList{u"Dropping settled favourite settled"_s,
                                                  u"Dropping settled favourite voided"_s}));
}

// Three ways to end up without full data: "gone" is in no table of the opener, "broken" fails when
// it is fetched, and "half" is fetched but fails at its icon. None of them is a settled market, so
// none may be removed from the store.
TEST_F(FavouritesViewModelTest, UnknownAndFailingMarketsKeepTheirRows)
{
    connect(StockType::Polymarket, {u"gone"_s, u"broken"_s, u"half"_s});
    opener.failing = {u"broken"_s};
    // "half" is filled, then its icon lookup fails: what was filled stays.
    opener.markets = {{u"half"_s, favouriteMarket(u"half"_s, u"Half Event"_s, u"Totals"_s)}};
    catalog.failing = {u"half"_s};
    auto vm = make();

    test::await(vm->onAttachedAsync());

    EXPECT_EQ(titles(*vm), (QStringList{u"gone"_s, u"broken"_s, u"Half Event"_s}));
    // A row whose market was not found has only its id as title; the state, date and market name
    // stay unset.
    const FavouriteItemViewModel* gone = vm->rows().at(0);
    EXPECT_FALSE(gone->hasState());
    EXPECT_EQ(gone->dateText(), QString());
    EXPECT_EQ(gone->marketName(), QString());
    EXPECT_EQ(vm->rows().at(2)->marketName(), u"Totals"_s);
    EXPECT_EQ(store.bucket(), (QStringList{u"gone"_s, u"broken"_s, u"half"_s}));

    // There is no line for "gone": a market that is not found is not treated as a failure. The two
    // errors are logged in list order, and the one for "broken" did not stop the reload from
    // reaching "half".
    EXPECT_EQ(
        lines(LogLevel::Warn),
        (QStringList{
            u"Failed to hydrate favourite broken | InvalidOperationException: venue down"_s,
            u"Failed to hydrate favourite half | InvalidOperationException: catalogue down"_s}));
    // An info line would mean that a favourite had been dropped.
    EXPECT_TRUE(lines(LogLevel::Info).isEmpty());
}

// The title is the event name, else the market's short name, else the id. The icon is the market's
// own address, else the one from the catalogue, else none.
TEST_F(FavouritesViewModelTest, RowsTakeNamesStateAndIconFromTheMarketOrTheCatalogue)
{
    connect(StockType::Polymarket, {u"own"_s, u"listed"_s, u"bare"_s});
    StockMarketPtr own = favouriteMarket(u"own"_s, u"Home v Away"_s, u"Match Odds"_s,
                                         StockMarketState::Open, utcAt(10, 19, 45));
    own->iconUrl = u"https://img/own.png"_s;
    // No event name: the title is the short name, which equals the name.
    StockMarketPtr listed = favouriteMarket(u"listed"_s, QString(), u"Will it rain?"_s);
    // Neither names nor icon: the short name falls back to the id.
    StockMarketPtr bare = favouriteMarket(u"bare"_s, QString(), QString());
    opener.markets = {{u"own"_s, own}, {u"listed"_s, listed}, {u"bare"_s, bare}};
    // Only "listed" gets an address from the catalogue; "bare" has none anywhere, so its icon must
    // stay null.
    catalog.icons = {{u"listed"_s, u"https://img/listed.png"_s}};
    // The two pictures differ in size and colour, so the comparisons below fail if the rows swap
    // them.
    QImage ownIcon(4, 4, QImage::Format_ARGB32);
    ownIcon.fill(Qt::red);
    QImage listedIcon(8, 4, QImage::Format_ARGB32);
    listedIcon.fill(Qt::blue);
    icons.pictures = {{u"https://img/own.png"_s, ownIcon},
                      {u"https://img/listed.png"_s, listedIcon}};
    auto vm = make();

    test::await(vm->onAttachedAsync());

    // Stops the test here if a row is missing, because the at() calls below need indexes 0 to 2.
    ASSERT_EQ(vm->rows().size(), 3);
    const FavouriteItemViewModel* a = vm->rows().at(0);
    EXPECT_EQ(a->title(), u"Home v Away"_s);
    EXPECT_EQ(a->marketName(), u"Match Odds"_s);
    EXPECT_TRUE(a->showMarket());
    // 19:45 UTC less five hours is 14:45 on the same day.
    EXPECT_EQ(a->dateText(), u"10 Mar"_s);
    EXPECT_EQ(a->timeText(), u"14:45"_s);
    // The row hands out the market object that the opener returned, which is what opening the row
    // later relies on.
    EXPECT_EQ(a->market(), own);
    EXPECT_EQ(a->icon(), ownIcon);

    const FavouriteItemViewModel* b = vm->rows().at(1);
    EXPECT_EQ(b->title(), u"Will it rain?"_s);
    EXPECT_FALSE(b->showMarket());
    EXPECT_EQ(b->icon(), listedIcon);

    const FavouriteItemViewModel* c = vm->rows().at(2);
    EXPECT_EQ(c->title(), u"bare"_s);
    EXPECT_TRUE(c->icon().isNull());
    // An address is looked up once per row that has none; nothing is asked for an empty one.
    EXPECT_EQ(icons.asked, (QStringList{u"https://img/own.png"_s, u"https://img/listed.png"_s}));
}

TEST(FavouriteItemViewModel, DateAndTimeInTheLocalZone)
{
    // A time of exactly 00:00:00.000 local counts as a date without a time. 05:00 UTC is local
    // midnight, so hasTime is false although timeText still reads "00:00". One millisecond later
    // the text is the same but hasTime is true, so the text cannot be used to tell the two apart.
    const struct {
        const char* name;
        std::optional<QDateTime> at;
        const char* date;
        const char* time;
        bool hasTime;
    } cases[] = {
        {"none", std::nullopt, "", "", false},
        {"local midnight", utcAt(10, 5, 0), "10 Mar", "00:00", false},
        {"a minute past", utcAt(10, 5, 1), "10 Mar", "00:01", true},
        {"a millisecond past", utcAt(10, 5, 0).addMSecs(1), "10 Mar", "00:00", true},
        {"previous local day", utcAt(10, 4, 59), "9 Mar", "23:59", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FavouriteItemViewModel row(u"m"_s, kFavouritesZone);
        QSignalSpy spy(&row, &FavouriteItemViewModel::atChanged);
        row.setAt(c.at);
        // A new row has no date, so setting none again is no change and emits nothing.
        EXPECT_EQ(spy.count(), c.at ? 1 : 0);
        EXPECT_EQ(row.dateText(), QString::fromUtf8(c.date));
        EXPECT_EQ(row.timeText(), QString::fromUtf8(c.time));
        EXPECT_EQ(row.hasTime(), c.hasTime);
    }
}

// The market name is shown when it is not empty and differs from the title. At first the title is
// the id "1.23" and the name is empty: they differ, and still nothing is shown.
TEST(FavouriteItemViewModel, MarketNameShowsOnlyWhenItDiffersFromTheTitle)
{
    FavouriteItemViewModel row(u"1.23"_s, kFavouritesZone);
    QSignalSpy shows(&row, &FavouriteItemViewModel::showMarketChanged);
    EXPECT_EQ(row.title(), u"1.23"_s);
    EXPECT_FALSE(row.showMarket());
    row.setMarketName(u"Winner"_s);
    EXPECT_TRUE(row.showMarket());
    row.setTitle(u"Winner"_s);
    EXPECT_FALSE(row.showMarket());
    row.setTitle(u"winner"_s); // case counts
    EXPECT_TRUE(row.showMarket());
    // Each of the three setter calls flips the value, to true, to false and to true again, and
    // each flip is announced once.
    EXPECT_EQ(shows.count(), 3);
}

TEST(BetDexSportIcon, FootballCodeIsAskedAsSoccer)
{
    const QString soccer = u"qrc:/Vexlane/App/assets/Sport/1.svg"_s;
    // The picture depends on the code alone and the code is matched by case: "FOOTBALL" gets the
    // soccer picture with or without a name, "football" gets none. The icon can also come from the
    // name, so "football" named "Football" still gives "Goal", and without a name it falls back to
    // "CircleDot".
    const struct {
        const char* code;
        std::optional<QString> name;
        std::optional<QString> picture;
        const char* icon;
    } cases[] = {
        {"FOOTBALL", u"Football"_s, soccer, "Goal"},
        {"FOOTBALL", std::nullopt, soccer, "Goal"},
        {"football", u"Football"_s, std::nullopt, "Goal"},
        {"football", std::nullopt, std::nullopt, "CircleDot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const BetDexSportIcon::Art art =
            BetDexSportIcon::resolve(QString::fromUtf8(c.code), c.name);
        EXPECT_EQ(art.picture, c.picture);
        EXPECT_EQ(art.icon, QString::fromUtf8(c.icon));
    }
}

// The artwork is checked twice on the same list: while the row still waits for its market, and
// after the market has supplied the sport.
TEST_F(FavouritesViewModelTest, BetDexRowsShowTheSportArtwork)
{
    connect(StockType::BetDex, {u"m1"_s, u"m2"_s});
    StockMarketPtr football = favouriteMarket(u"m1"_s, u"Arsenal v Chelsea"_s, u"Full Time"_s);
    football->sportId = u"FOOTBALL"_s;
    football->sportName = u"Football"_s;
    opener.markets = {{u"m1"_s, football}};
    // Holds back the answer for m1, so attach() returns with the first row made but not yet
    // filled. The row for m2 is not there yet, as the reload takes one market after the other.
    opener.close(u"m1"_s);
    auto vm = make();
    vm->attach();

    ASSERT_EQ(vm->rows().size(), 1);
    auto* first = qobject_cast<BetDexFavouriteItemViewModel*>(vm->rows().at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sportIcon(), u"CircleDot"_s);
    EXPECT_FALSE(first->hasSportPicture());
    // Roles are looked up by name, as QML does. The "betDex" role is already true before the
    // market arrives, so it rests on the kind of the row and not on its data.
    const int betDexRole = static_cast<ObjectListModelBase*>(vm->items())->roleId("betDex");
    EXPECT_TRUE(vm->items()->data(vm->items()->index(0, 0), betDexRole).toBool());

    opener.open(u"m1"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    ASSERT_EQ(vm->rows().size(), 2);
    // The pointer is read again after the reload instead of relying on the one taken while the
    // market was held back.
    first = qobject_cast<BetDexFavouriteItemViewModel*>(vm->rows().at(0));
    EXPECT_EQ(first->sportPicture(), u"qrc:/Vexlane/App/assets/Sport/1.svg"_s);
    EXPECT_EQ(first->sportIcon(), u"Goal"_s);
    // The unknown market keeps the placeholder icon.
    auto* second = qobject_cast<BetDexFavouriteItemViewModel*>(vm->rows().at(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sportIcon(), u"CircleDot"_s);
}

TEST_F(FavouritesViewModelTest, OtherExchangesMakePlainRows)
{
    connect(StockType::Betfair, {u"1.1"_s});
    auto vm = make();
    test::await(vm->onAttachedAsync());
    ASSERT_EQ(vm->rows().size(), 1);
    // qobject_cast gives null for a row that is not of the BetDex class. The opener knows no
    // market here, which does not matter: the class is chosen from the session's type.
    EXPECT_EQ(qobject_cast<BetDexFavouriteItemViewModel*>(vm->rows().at(0)), nullptr);
}

TEST_F(FavouritesViewModelTest, SearchFiltersByTitleIgnoringCase)
{
    connect(StockType::Polymarket, {u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    opener.markets = {{u"1"_s, favouriteMarket(u"1"_s, u"xABy"_s, u"m"_s)},
                      {u"2"_s, favouriteMarket(u"2"_s, u"Other"_s, u"m"_s)},
                      {u"3"_s, favouriteMarket(u"3"_s, u"abc"_s, u"m"_s)},
                      {u"4"_s, favouriteMarket(u"4"_s, u"a b"_s, u"m"_s)}};
    auto vm = make();
    test::await(vm->onAttachedAsync());
    // Created after the rows are loaded, so it counts only the changes that the searches cause.
    QSignalSpy empties(vm.get(), &FavouritesViewModel::isEmptyChanged);

    // The search text is trimmed at its ends, but inner spaces count: "  ab " finds "xABy" and
    // "abc" but not "a b", while "a b" finds only that one. Text made of blanks alone filters
    // nothing. Cases run on one model, so each also shows that the filter before it was fully
    // replaced.
    const struct {
        const char* search;
        QStringList shown;
    } cases[] = {
        {"  ab ", {u"xABy"_s, u"abc"_s}},
        {"AB", {u"xABy"_s, u"abc"_s}},
        {"a b", {u"a b"_s}},
        {"zzz", {}},
        {"   ", {u"xABy"_s, u"Other"_s, u"abc"_s, u"a b"_s}},
        {"", {u"xABy"_s, u"Other"_s, u"abc"_s, u"a b"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        vm->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(titles(*vm), c.shown);
        // isEmpty() speaks of the filtered list: "zzz" makes it true while four favourites are
        // still stored.
        EXPECT_EQ(vm->isEmpty(), c.shown.isEmpty());
    }
    EXPECT_GE(empties.count(), 2); // into and out of the empty list

    vm->setShowSearch(true);
    vm->setSearch(u"other"_s);
    EXPECT_EQ(titles(*vm), QStringList{u"Other"_s});
    // Closing the search box also clears its text; otherwise the list would stay filtered with no
    // visible reason.
    vm->setShowSearch(false);
    EXPECT_EQ(vm->search(), QString());
    EXPECT_EQ(titles(*vm).size(), 4);
}

// Two reloads overlap at the same market. If the first one went on after the second had taken
// over, rows would appear twice or in the wrong order.
TEST_F(FavouritesViewModelTest, ReloadAskedDuringAReloadLeavesEveryRowOnce)
{
    connect(StockType::Polymarket, {u"A"_s, u"B"_s, u"C"_s});
    opener.markets = {{u"A"_s, favouriteMarket(u"A"_s, u"Alpha"_s, u"m"_s)},
                      {u"B"_s, favouriteMarket(u"B"_s, u"Beta"_s, u"m"_s)},
                      {u"C"_s, favouriteMarket(u"C"_s, u"Gamma"_s, u"m"_s)}};
    // The first reload gets through A, makes the row for B and stops there, so C has no row yet.
    opener.close(u"B"_s);
    auto vm = make();
    // Records the order of the signals and not only their number.
    QStringList order;
    QObject::connect(vm.get(), &FavouritesViewModel::isEmptyChanged,
                     [&order] { order.append(u"isEmptyChanged"_s); });
    QObject::connect(vm.get(), &FavouritesViewModel::isBusyChanged,
                     [&order] { order.append(u"isBusyChanged"_s); });
    QObject::connect(vm.get(), &FavouritesViewModel::isLoadingChanged,
                     [&order] { order.append(u"isLoadingChanged"_s); });

    vm->attach(); // waits on B
    EXPECT_TRUE(vm->isLoading());
    EXPECT_TRUE(vm->isBusy());
    EXPECT_FALSE(vm->isEmpty());
    // Only the first three entries are compared, since later steps append more. The list reports
    // that it is no longer empty before the busy and loading flags are announced.
    EXPECT_EQ(order.mid(0, 3),
              (QStringList{u"isEmptyChanged"_s, u"isBusyChanged"_s, u"isLoadingChanged"_s}));
    // A search typed while the reload runs applies to rows made before and after it.
    vm->setSearch(u"a"_s);
    EXPECT_EQ(titles(*vm), QStringList{u"Alpha"_s}); // "B" is still titled with its id

    vm->reloadCommand()->execute(); // takes over; also waits on B
    // Lets go of both reloads at once, the one taken over and the current one.
    opener.open(u"B"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    FakeClock::settle();

    // Without a filter any duplicate row would be visible here.
    vm->setSearch(QString());
    EXPECT_EQ(titles(*vm), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    // All three titles contain an "a", and "mm" is only in "Gamma", so the filter is seen to work
    // on the filled titles and no longer on the ids.
    vm->setSearch(u"a"_s);
    EXPECT_EQ(titles(*vm), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    vm->setSearch(u"mm"_s);
    EXPECT_EQ(titles(*vm), QStringList{u"Gamma"_s});
    EXPECT_TRUE(vm->reloadCommand()->canExecute());
}

// The opener knows no markets in this test, so the rows are titled with their ids, which is enough
// to follow what was read.
TEST_F(FavouritesViewModelTest, OutsideChangesReloadOnlyWhileAttached)
{
    connect(StockType::Polymarket, {u"A"_s});
    auto vm = make();
    vm->attach();
    vm->attach(); // hooked once however often the view attaches
    FakeClock::settle();
    // Forgets the fetches of the first load, so the next check sees only what the store's change
    // caused.
    opener.calls.clear();

    // B is not a favourite yet, so toggling adds it. Being hooked twice could show up as ids
    // fetched more than once.
    store.toggle(u"B"_s); // a star set in a market tree
    FakeClock::settle();
    EXPECT_EQ(opener.fetched(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(titles(*vm), (QStringList{u"A"_s, u"B"_s}));

    vm->detach();
    opener.calls.clear();
    // A is a favourite, so this removes it from the store. The list still shows it, as nothing
    // listens after detach().
    store.toggle(u"A"_s);
    FakeClock::settle();
    EXPECT_TRUE(opener.fetched().isEmpty());
    EXPECT_EQ(titles(*vm), (QStringList{u"A"_s, u"B"_s})); // the rows stay while hidden
}

// B is added when the running reload is already past its start and held at A. It must still get a
// row, although that reload began with A alone in the store.
TEST_F(FavouritesViewModelTest, AStarSetWhileAReloadRunsIsNotLost)
{
    connect(StockType::Polymarket, {u"A"_s});
    opener.close(u"A"_s);
    auto vm = make();
    vm->attach(); // waits on A
    store.add(u"B"_s);
    opener.open(u"A"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    FakeClock::settle();
    EXPECT_EQ(titles(*vm), (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(FavouritesViewModelTest, RemovingAFavouriteReloadsWithoutIt)
{
    connect(StockType::Polymarket, {u"A"_s, u"B"_s});
    auto vm = make();
    test::await(vm->onAttachedAsync());
    opener.calls.clear();

    // The row travels as a QObject pointer inside a QVariant, the form in which QML passes an
    // object to a command.
    vm->removeFavouriteCommand()->execute(QVariant::fromValue<QObject*>(vm->rows().at(0)));
    FakeClock::settle();
    EXPECT_EQ(store.bucket(), QStringList{u"B"_s});
    EXPECT_EQ(titles(*vm), QStringList{u"B"_s});
    // The list was brought up to date by a reload, and that reload no longer asked for the removed
    // market.
    EXPECT_EQ(opener.fetched(), QStringList{u"B"_s});

    vm->removeFavouriteCommand()->execute(QVariant()); // no row: nothing
    EXPECT_EQ(store.bucket(), QStringList{u"B"_s});
}

TEST_F(FavouritesViewModelTest, OpenUsesTheFetchedMarketElseTheId)
{
    connect(StockType::Polymarket, {u"known"_s, u"gone"_s});
    opener.markets = {{u"known"_s, favouriteMarket(u"known"_s, u"Event"_s, u"m"_s)}};
    auto vm = make();
    test::await(vm->onAttachedAsync());
    opener.calls.clear();

    // The flag picks the target: true opens the ladder, false the grid.
    test::await(vm->openAsync(vm->rows().at(0), true));
    test::await(vm->openAsync(vm->rows().at(1), false));
    // A row that has its market passes the object on; a row without one can only pass its id. The
    // full list is compared, so a fetch made again before opening would fail the test.
    EXPECT_EQ(opener.calls, (QStringList{u"open known ladder"_s, u"openById gone grid"_s}));

    // Loading is over by now, so isBusy() can only become true through the opener. The flag is set
    // before the signal, because the model reads it in answer to the signal.
    QSignalSpy busy(vm.get(), &FavouritesViewModel::isBusyChanged);
    opener.busy = true;
    Q_EMIT opener.openingChanged();
    EXPECT_EQ(busy.count(), 1);
    EXPECT_TRUE(vm->isBusy());
}

} // namespace
} // namespace vexlane
