// The sport tile of the exchange rows: Betfair finds a picture by event type id (decimal
// digits only) and else by name; BetDex goes by name, its code "FOOTBALL" (exactly) read as
// soccer; the line icon always by name, "CircleDot" when nothing matches. Every row kind
// that shows the tile takes the same artwork.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <QSignalSpy>

#include "OrdersRecords.h"
#include "app/views/orders/betdex/BetDexHistoryGroupViewModel.h"
#include "app/views/orders/betdex/BetDexOpenOrderRowViewModel.h"
#include "app/views/orders/betdex/BetDexPositionRowViewModel.h"
#include "app/views/orders/betfair/BetfairHistoryGroupViewModel.h"
#include "app/views/orders/betfair/BetfairPositionRowViewModel.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::kSport;

enum class Venue { Betfair, BetDex };

/// What a row shows after setSport: picture, whether it has one, icon.
struct Shown {
    QString picture;
    bool hasPicture;
    QString icon;
};

template <typename Row>
Shown show(Row& row, const std::optional<QString>& id, const std::optional<QString>& name)
{
    QSignalSpy pictures(&row, &Row::sportPictureChanged);
    row.setSport(id, name);
    row.setSport(id, name); // the same sport again raises nothing
    EXPECT_LE(pictures.count(), 1);
    return {row.sportPicture(), row.hasSportPicture(), row.sportIcon()};
}

/// The artwork each row kind of `venue` shows for the sport.
QList<Shown> shownBy(Venue venue, const std::optional<QString>& id,
                     const std::optional<QString>& name)
{
    if (venue == Venue::Betfair) {
        BetfairPositionRowViewModel position(u"m"_s, QString(), test::kOrdersZone);
        BetfairHistoryGroupViewModel group(u"m"_s, test::kOrdersZone);
        return {show(position, id, name), show(group, id, name)};
    }
    BetDexPositionRowViewModel position(u"m"_s, QString(), test::kOrdersZone);
    BetDexOpenOrderRowViewModel order(StockOrder(), test::kOrdersZone);
    BetDexHistoryGroupViewModel group(u"m"_s, test::kOrdersZone);
    return {show(position, id, name), show(order, id, name), show(group, id, name)};
}

TEST(ExchangeSportTest, PictureAndIcon)
{
    struct Case {
        const char* name;
        Venue venue;
        std::optional<QString> id;
        std::optional<QString> sport;
        std::optional<QString> picture;
        QString icon;
    };
    const Case cases[] = {
        {"BetfairByEventType", Venue::Betfair, u"1"_s, u"Soccer"_s, kSport + u"1.svg"_s, u"Goal"_s},
        {"BetfairIdWins", Venue::Betfair, u"7"_s, u"Tennis"_s, kSport + u"7.svg"_s,
         u"CircleDot"_s},
        {"BetfairNoAssetPictureByName", Venue::Betfair, u"900002"_s, u"Darts"_s,
         kSport + u"3503.svg"_s, u"CircleDot"_s},
        {"BetfairNoAssetIconByName", Venue::Betfair, u"900002"_s, u"Cycling"_s, std::nullopt,
         u"Bike"_s},
        {"BetfairNeither", Venue::Betfair, std::nullopt, std::nullopt, std::nullopt,
         u"CircleDot"_s},
        {"BetfairEmptyId", Venue::Betfair, QString(), u"Golf"_s, kSport + u"3.svg"_s,
         u"FlagTriangleRight"_s},
        // Only an id of decimal digits names a picture; anything else goes by the name.
        {"BetfairPathInId", Venue::Betfair, u"../1"_s, u"Tennis"_s, kSport + u"2.svg"_s,
         u"CircleDot"_s},
        {"BetfairBlankInId", Venue::Betfair, u"1 "_s, u"Cricket"_s, kSport + u"4.svg"_s,
         u"Fence"_s},
        {"BetDexFootball", Venue::BetDex, u"FOOTBALL"_s, u"Football"_s, kSport + u"1.svg"_s,
         u"Goal"_s},
        {"BetDexFootballNoName", Venue::BetDex, u"FOOTBALL"_s, std::nullopt, kSport + u"1.svg"_s,
         u"Goal"_s},
        {"BetDexOtherCase", Venue::BetDex, u"football"_s, u"Curling"_s, std::nullopt,
         u"CircleDot"_s},
        {"BetDexByName", Venue::BetDex, u"TENNIS"_s, u"Tennis"_s, kSport + u"2.svg"_s,
         u"CircleDot"_s},
        {"BetDexIconOnly", Venue::BetDex, u"CYCLING"_s, u"Cycling"_s, std::nullopt, u"Bike"_s},
        // No picture by id: "1" is no BetDex code.
        {"BetDexIdIsNoAsset", Venue::BetDex, u"1"_s, std::nullopt, std::nullopt, u"CircleDot"_s},
        {"BetDexNeither", Venue::BetDex, std::nullopt, std::nullopt, std::nullopt,
         u"CircleDot"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Shown& shown : shownBy(c.venue, c.id, c.sport)) {
            EXPECT_EQ(shown.hasPicture, c.picture.has_value());
            EXPECT_EQ(shown.picture, c.picture.value_or(QString()));
            EXPECT_EQ(shown.icon, c.icon);
        }
    }
}

} // namespace
} // namespace vexlane
