// The exchange tabs: the opening tab from LastStock and the catalogue, what a pick writes,
// when the strip shows and which login cards are made.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/diagnostics/MemorySettings.h"
#include "app/windows/connection/StockTabsModel.h"
#include "app/windows/connection/StockViewModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The order of this list is not the order of the strip, which shows Betfair, Polymarket and
// BetDex.
const QList<StockType> kTabKinds{StockType::BetDex, StockType::Polymarket, StockType::Betfair};
const QList<StockType> kNoBetfair{StockType::BetDex, StockType::Polymarket};

/// The tabs as "name kind chosen" lines, in order.
QStringList tabRows(const StockTabsModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        // The number is the one pick() takes. The chosen Polymarket tab, for example, reads
        // "PolymarketTab 3 *", and the same tab without the check has no star.
        out.append(at.data(StockTabsModel::NameRole).toString() + u' ' +
                   QString::number(at.data(StockTabsModel::KindRole).toInt()) +
                   (at.data(StockTabsModel::CheckedRole).toBool() ? u" *"_s : QString()));
    }
    return out;
}

TEST(StockTabsModel, OpensOnTheStoredExchangeWhenOfferedWithoutWriting)
{
    struct OpeningCase {
        const char* name;
        std::optional<StockType> lastStock;
        QList<StockType> catalogue;
        StockType opening;
    };
    // A stored exchange opens only if the catalogue offers it and it has a tab of its own.
    // Everything else falls back to Polymarket: nothing stored, a kind without a tab such as SX
    // Bet or Kraken, a number that is no known kind, or a tab missing from this catalogue.
    const OpeningCase cases[] = {
        {"NothingStored", std::nullopt, kTabKinds, StockType::Polymarket},
        {"Betfair", StockType::Betfair, kTabKinds, StockType::Betfair},
        {"BetDex", StockType::BetDex, kTabKinds, StockType::BetDex},
        {"Polymarket", StockType::Polymarket, kTabKinds, StockType::Polymarket},
        {"SxBet", StockType::BetSx, kTabKinds, StockType::Polymarket},
        {"Kraken", StockType::Kraken, kTabKinds, StockType::Polymarket},
        {"UnknownNumber", static_cast<StockType>(9), kTabKinds, StockType::Polymarket},
        {"BetfairNotOffered", StockType::Betfair, kNoBetfair, StockType::Polymarket},
        {"BetDexNotOffered", StockType::BetDex, QList<StockType>{StockType::Polymarket},
         StockType::Polymarket},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemorySettings settings;
        // Set before the model is built, because the opening tab is settled in its constructor.
        settings.record.lastStock = c.lastStock;
        StockTabsModel model(settings, c.catalogue);
        // Checks the model against Qt's rules for item models for as long as it lives, and aborts
        // the run on a breach.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(model.current(), c.opening);
        // Falling back to Polymarket is not a choice by the user, so the stored exchange stays and
        // can open again once it is offered.
        EXPECT_EQ(settings.saves, 0);
        EXPECT_EQ(settings.record.lastStock, c.lastStock); // nothing rewritten
    }
}

TEST(StockTabsModel, TabsFollowTheCatalogueAndTheStripShowsOnlyForAChoice)
{
    // Shared by all the blocks and never given an exchange, so Polymarket is the checked tab each
    // time.
    test::MemorySettings settings;
    {
        StockTabsModel model(settings, kTabKinds);
        EXPECT_EQ(tabRows(model),
                  QStringList({u"BetfairTab 5"_s, u"PolymarketTab 3 *"_s, u"BetDexTab 1"_s}));
        EXPECT_TRUE(model.hasChoice());
        EXPECT_EQ(model.index(0).data(StockTabsModel::ToolTipRole).toString(), u"Betfair"_s);
        EXPECT_EQ(model.index(2).data(StockTabsModel::ToolTipRole).toString(), u"BETDEX"_s);
        EXPECT_EQ(model.index(0).data(StockTabsModel::LogoRole).toString(),
                  u"qrc:/Vexlane/App/assets/Stocks/betfair-logo.svg"_s);
    }
    {
        StockTabsModel model(settings, kNoBetfair);
        EXPECT_EQ(tabRows(model), QStringList({u"PolymarketTab 3 *"_s, u"BetDexTab 1"_s}));
        EXPECT_TRUE(model.hasChoice());
    }
    {
        StockTabsModel model(settings, QList<StockType>{StockType::Polymarket});
        EXPECT_EQ(tabRows(model), QStringList({u"PolymarketTab 3 *"_s}));
        // With a single tab there is nothing to choose and the strip stays hidden.
        EXPECT_FALSE(model.hasChoice());
    }
    {
        // Kraken is never a choice of its own.
        StockTabsModel model(settings, QList<StockType>{StockType::Polymarket, StockType::Kraken});
        EXPECT_FALSE(model.hasChoice());
    }
}

TEST(StockTabsModel, APickWritesLastStockOnceAndTheNextStartOpensOnIt)
{
    test::MemorySettings settings;
    {
        StockTabsModel model(settings, kTabKinds);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy current(&model, &StockTabsModel::currentChanged);
        QSignalSpy rowsChanged(&model, &QAbstractItemModel::dataChanged);

        // Picking the tab that is already chosen ends early: no save and no signal.
        model.pick(int(StockType::Polymarket)); // the chosen tab again
        EXPECT_EQ(settings.saves, 0);
        EXPECT_EQ(current.count(), 0);

        model.pick(int(StockType::BetDex));
        EXPECT_EQ(settings.saves, 1);
        EXPECT_EQ(settings.record.lastStock, StockType::BetDex);
        EXPECT_EQ(current.count(), 1);
        EXPECT_EQ(rowsChanged.count(), 2); // the tab that lost the check and the new one
        EXPECT_EQ(tabRows(model),
                  QStringList({u"BetfairTab 5"_s, u"PolymarketTab 3"_s, u"BetDexTab 1 *"_s}));

        model.pick(int(StockType::BetDex));
        EXPECT_EQ(settings.saves, 1);
        // Neither number belongs to a tab, so both picks are ignored and the tab, like the file,
        // stays on BetDex.
        model.pick(int(StockType::BetSx)); // no such tab
        model.pick(0);
        EXPECT_EQ(settings.saves, 1);
        EXPECT_EQ(model.current(), StockType::BetDex);
    }
    // A second model over the same settings stands for the next start of the program.
    StockTabsModel next(settings, kTabKinds);
    EXPECT_EQ(next.current(), StockType::BetDex);
}

TEST(StockTabsModel, APickOfTheKindAlreadyStoredMovesTheTabWithoutSaving)
{
    // SX Bet stored: Polymarket opens, and picking it again is no change at all.
    test::MemorySettings settings;
    // The stored kind and the opening tab differ here. The pick is compared with the open tab
    // first, otherwise it would overwrite the stored SX Bet.
    settings.record.lastStock = StockType::BetSx;
    StockTabsModel model(settings, kTabKinds);
    model.pick(int(StockType::Polymarket));
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(settings.record.lastStock, StockType::BetSx);

    // Betfair picked, then back to a kind the file holds since.
    model.pick(int(StockType::Betfair));
    EXPECT_EQ(settings.saves, 1);
    settings.record.lastStock = StockType::Polymarket; // written meanwhile elsewhere
    // Two comparisons are at work: the open tab is Betfair, so the tab moves, but the record
    // already holds Polymarket, so nothing is saved and the count stays at 1.
    model.pick(int(StockType::Polymarket));
    EXPECT_EQ(model.current(), StockType::Polymarket);
    EXPECT_EQ(settings.saves, 1);
}

TEST(StockTabsModel, ABetfairPickIsRefusedWithoutItsTab)
{
    test::MemorySettings settings;
    // The catalogue decides, not the kind: Betfair has a tab in other catalogues, but without one
    // here a pick of its number must neither move the tab nor reach the settings.
    StockTabsModel model(settings, kNoBetfair);
    model.pick(int(StockType::Betfair));
    EXPECT_EQ(model.current(), StockType::Polymarket);
    EXPECT_EQ(settings.saves, 0);
    EXPECT_FALSE(settings.record.lastStock.has_value());
}

TEST(StockTabsModel, CardsAreMadeOncePerOfferedExchangeEachWithItsOwnRelay)
{
    struct Made {
        StockType kind;
        INotificationShow* host;
    };
    for (const bool betfair : {true, false}) {
        SCOPED_TRACE(betfair ? "WithBetfair" : "WithoutBetfair");
        test::MemorySettings settings;
        std::vector<Made> made;
        // Notes what the model asks for and returns no card, which the model has to accept. The
        // list is filled by the time the constructor returns.
        const StockTabsModel::CardMaker maker = [&made](StockType kind, INotificationShow* host) {
            made.push_back({kind, host});
            return std::unique_ptr<StockViewModel>();
        };
        StockTabsModel model(settings, betfair ? kTabKinds : kNoBetfair, maker);
        // Stops the test before the entries are indexed. The cards come in a third order,
        // Polymarket, BetDex, Betfair, which follows neither the catalogue nor the strip.
        ASSERT_EQ(made.size(), betfair ? 3u : 2u);
        EXPECT_EQ(made[0].kind, StockType::Polymarket);
        // Each card gets a relay of its own from the model, so the toasts of one card can be told
        // from those of another.
        EXPECT_EQ(made[0].host, model.polymarketRelay());
        EXPECT_EQ(made[1].kind, StockType::BetDex);
        EXPECT_EQ(made[1].host, model.betDexRelay());
        if (betfair) {
            EXPECT_EQ(made[2].kind, StockType::Betfair);
            EXPECT_EQ(made[2].host, model.betfairRelay());
        }
        // Null in both rounds: without Betfair no card is asked for, and with it the maker
        // returned none.
        EXPECT_EQ(model.betfairCard(), nullptr);
    }
}

} // namespace
} // namespace vexlane
