/*
 * Plain value helpers behind market browsing are checked here: the order of market lines, titles
 * and ranks of market types, the wire form of sorts and date windows, and the log text of records.
 * No server or running clock is involved; where a result depends on the time, the test passes in a
 * fixed local time with its UTC offset. rowsOf and titles turn strings into rows and back, so that
 * an expected order reads as one text joined by bars.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/Logger.h"
#include "polymarket/stock/PolyBrowseValues.h"
#include "polymarket/stock/PolyFills.h"
#include "polymarket/stock/PolyStockRecords.h"

using namespace vexlane;

namespace {

QString titles(const QList<StockMarketRow>& rows)
{
    QStringList out;
    for (const StockMarketRow& r : rows)
        out.append(r.title);
    return out.join(u'|');
}

QList<StockMarketRow> rowsOf(const QStringList& titles)
{
    QList<StockMarketRow> rows;
    // Market and volume stay empty because the expected orders follow from the titles alone.
    for (const QString& t : titles)
        rows.append(StockMarketRow{t, nullptr, Decimal()});
    return rows;
}

TEST(PolyBrowseValuesTest, LinesInNumericOrder)
{
    struct SplitCase {
        const char* text;
        QString prefix;
        std::optional<const char*> number;
    };
    // A minus sign belongs to the number, while a plus sign stays at the end of the prefix: "Alpha
    // +1.5" splits into "Alpha +" and 1.5. Text without one readable number at its end, such as
    // "Version 1.2.3", comes back whole as the prefix.
    const SplitCase splits[] = {
        {"Over 2.5 Goals", u"Over"_qs, "2.5"},
        {"Alpha -1.5", u"Alpha"_qs, "-1.5"},
        {"Alpha +1.5", u"Alpha +"_qs, "1.5"},
        {"No digits here", u"No digits here"_qs, std::nullopt},
        {"Version 1.2.3", u"Version 1.2.3"_qs, std::nullopt},
    };
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(c.text);
        const auto [prefix, number] = PolyLines::split(QString::fromLatin1(c.text));
        EXPECT_EQ(prefix, c.prefix);
        // Stops the test on a mismatch, since the comparison below reads both optionals.
        ASSERT_EQ(number.has_value(), c.number.has_value());
        if (number) {
            EXPECT_EQ(*number, Decimal::parse(QString::fromLatin1(*c.number)));
        }
    }
    // Rows with the same prefix come together and rise by number, so "Over 1.5" moves from last to
    // first.
    EXPECT_EQ(titles(PolyLines::sort(rowsOf({u"Over 2.5"_qs, u"Under 1.5"_qs, u"Over 1.5"_qs}))),
              u"Over 1.5|Over 2.5|Under 1.5"_qs);
    // Numbers compare by value and not as text: -1.5 comes before -0.5.
    EXPECT_EQ(
        titles(PolyLines::sort(rowsOf({u"Alpha -1.5"_qs, u"Alpha +1.5"_qs, u"Alpha -0.5"_qs}))),
        u"Alpha -1.5|Alpha -0.5|Alpha +1.5"_qs);
    // Prefixes match in any case, which puts "over 3" right after "Over 2", and a row without a
    // number follows the numbered rows of its prefix.
    EXPECT_EQ(titles(PolyLines::sort(rowsOf({u"Over"_qs, u"over 3"_qs, u"Over 2"_qs}))),
              u"Over 2|over 3|Over"_qs);
    // With no numbers to compare, the input order stays; the titles are not sorted alphabetically.
    EXPECT_EQ(titles(PolyLines::sort(rowsOf({u"B"_qs, u"A"_qs}))), u"B|A"_qs);
}

TEST(PolyBrowseValuesTest, MarketTypeTitlesAndRanks)
{
    EXPECT_EQ(PolyMarketTypes::title(u"moneyline"_qs), u"Match Odds"_qs);
    EXPECT_EQ(PolyMarketTypes::rank(u"soccer_first_corner"_qs), 20);
    EXPECT_EQ(PolyMarketTypes::title(u"Winner"_qs), u"Winner"_qs);
    // An unknown type gets the largest rank, so it sorts behind the ranked ones, and its title is
    // the type's own text.
    EXPECT_EQ(PolyMarketTypes::rank(u"Winner"_qs), std::numeric_limits<qint32>::max());
    EXPECT_EQ(PolyMarketTypes::title(u"tennis_set_handicap"_qs), u"Set Handicap"_qs);
    // The sport's name is dropped from the front in any case, and the doubled underscore leaves no
    // empty word in the title.
    EXPECT_EQ(PolyMarketTypes::title(u"Soccer__x_goals"_qs), u"X Goals"_qs);
    // Both words name a sport, so nothing is left and the general title stands in, as it does for
    // no type at all.
    EXPECT_EQ(PolyMarketTypes::title(u"soccer_football"_qs), u"Markets"_qs);
    EXPECT_EQ(PolyMarketTypes::title(std::nullopt), u"Markets"_qs);
    EXPECT_EQ(PolyMarketTypes::rank(u""_qs), std::numeric_limits<qint32>::max());
}

TEST(PolyBrowseValuesTest, SortsScopesAndDateWindows)
{
    EXPECT_EQ(PolySorts::wire(PolySort::EndingSoon), std::make_pair(u"endDate"_qs, true));
    EXPECT_EQ(PolySorts::wire(PolySort::Newest), std::make_pair(u"startDate"_qs, false));
    // A value outside the enum falls back to 24 h volume. The second member of the pair means
    // ascending, so this is largest first.
    EXPECT_EQ(PolySorts::wire(PolySort(42)), std::make_pair(u"volume24hr"_qs, false));
    EXPECT_TRUE(PolyScopes::appliesTo(PolyCategory{u"1"_qs, u"sports"_qs, u"Sports"_qs}));
    EXPECT_FALSE(PolyScopes::appliesTo(PolyCategory{u"1"_qs, u"Sports"_qs, u"Sports"_qs}));
    EXPECT_FALSE(PolyScopes::appliesTo(std::nullopt));

    // 23:30 at +02:00 is 21:30 UTC, which is the time Live sends. Today and Tomorrow send the
    // calendar date instead.
    const QDateTime now(QDate(2026, 3, 30), QTime(23, 30), Qt::OffsetFromUTC, 2 * 3600);
    EXPECT_EQ(PolyDateWindows::localFrom(PolyDates::Today, now), std::nullopt);
    const std::optional<QDateTime> after = PolyDateWindows::localFrom(PolyDates::After, now);
    ASSERT_TRUE(after);
    // After begins at local midnight two days on, past today and tomorrow: 30 March gives 1 April,
    // across the end of the month.
    EXPECT_EQ(after->date(), QDate(2026, 4, 1));
    EXPECT_EQ(after->time(), QTime(0, 0));
    EXPECT_EQ(after->offsetFromUtc(), 2 * 3600);
    using Pairs = QList<PolyDateWindows::Pair>;
    EXPECT_EQ(PolyDateWindows::wire(PolyDates::Live, now),
              (Pairs{{u"start_date_max"_qs, u"2026-03-30T21:30:00Z"_qs}}));
    EXPECT_EQ(PolyDateWindows::wire(PolyDates::Today, now),
              (Pairs{{u"event_date"_qs, u"2026-03-30"_qs}}));
    EXPECT_EQ(PolyDateWindows::wire(PolyDates::Tomorrow, now),
              (Pairs{{u"event_date"_qs, u"2026-03-31"_qs}}));
    // After has no query parameter of its own; its bound comes from localFrom.
    EXPECT_TRUE(PolyDateWindows::wire(PolyDates::After, now).isEmpty());
}

TEST(PolyBrowseValuesTest, RecordsPrintTheirMembersForLogs)
{
    // Terms of rate 0.02, not taker-only; a taker fill of 100 shares at 0.40.
    MarketTerms terms;
    terms.feeRate = Decimal::parse("0.02");
    terms.takerOnly = false;
    terms.isKnown = true;
    // Price prints as decimal odds, 1 / 0.40 = 2.5, and size as the stake, 100 x 0.40 = 40.00. The
    // fee is 0.02 x 100 x 0.40 x 0.60 = 0.48.
    const PolyFill fill = PolyFills::make(u"t1"_qs, u"o1"_qs, u"0xc1"_qs, u"11"_qs, u"Yes"_qs,
                                          u"BUY", Decimal::parse("0.40"), Decimal(100), true, terms,
                                          QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // Changed after the fill was made, so price, size and fee keep their computed values and just
    // the fields assigned here print differently.
    PolyFill maker = fill;
    maker.side = StockSide::Lay;
    maker.isMaker = true;
    maker.feeKnown = false;
    // A fill without a time prints nothing after the equals sign, which explains the two spaces in
    // the expected text.
    maker.matchedAt.reset();
    const struct {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"browse defaults", logValue(PolyBrowse{}),
         u"PolyBrowse { Sort = Volume24Hr, Scope = All, Dates = All, Pages = 1 }"_qs},
        {"browse",
         logValue(PolyBrowse{PolySort::EndingSoon, PolyScope::Futures, PolyDates::After, 3}),
         u"PolyBrowse { Sort = EndingSoon, Scope = Futures, Dates = After, Pages = 3 }"_qs},
        {"category", logValue(PolyCategory{u"2"_qs, u"politics"_qs, u"Politics"_qs}),
         u"PolyCategory { Id = 2, Slug = politics, Name = Politics }"_qs},
        {"unknown terms", logValue(MarketTerms{}),
         u"MarketTerms { FeeRate = 0, TakerOnly = True, RebateRate = 0, IsKnown = False }"_qs},
        {"terms", logValue(terms),
         u"MarketTerms { FeeRate = 0.02, TakerOnly = False, RebateRate = 0, IsKnown = True }"_qs},
        {"fill", logValue(fill),
         u"PolyFill { TradeId = t1, OrderId = o1, MarketId = 0xc1, RunnerId = 11, "
         u"OutcomeTitle = Yes, Side = Back, Price = 2.5, Size = 40.00, Shares = 100, Fee = 0.48, "
         u"FeeKnown = True, IsMaker = False, MatchedAt = 3/1/2026 10:00:00 AM +00:00 }"_qs},
        {"maker fill without a time", logValue(maker),
         u"PolyFill { TradeId = t1, OrderId = o1, MarketId = 0xc1, RunnerId = 11, "
         u"OutcomeTitle = Yes, Side = Lay, Price = 2.5, Size = 40.00, Shares = 100, Fee = 0.48, "
         u"FeeKnown = False, IsMaker = True, MatchedAt =  }"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

} // namespace
