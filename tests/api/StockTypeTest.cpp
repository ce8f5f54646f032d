// Exchange kinds: the numbers and names that settings files store.
#include <gtest/gtest.h>

#include <QMetaEnum>

#include "api/StockType.h"

using namespace vexlane;

namespace {

// Checks that every listed exchange kind keeps one number and one spelling, whichever way it is
// read. One table drives the first and the last test, so a kind added to the enum without a row
// here fails on their size comparisons. The middle test feeds in values outside the table.
struct KindCase {
    StockType kind;
    qint32 number;
    const char16_t* name;
};

const KindCase kKinds[] = {
    {StockType::BetDex, 1, u"BetDex"},         {StockType::BetSx, 2, u"BetSx"},
    {StockType::Polymarket, 3, u"Polymarket"}, {StockType::Kraken, 4, u"Kraken"},
    {StockType::Betfair, 5, u"Betfair"},
};

TEST(StockType, NumbersAndNamesReadBothWays)
{
    const auto& names = enumNames(StockType{});
    for (const auto& c : kKinds) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(static_cast<qint32>(c.kind), c.number);
        EXPECT_EQ(names.toString(c.kind), name);
        EXPECT_EQ(names.tryParse(name), c.kind);
        EXPECT_EQ(names.tryParse(name.toLower()), c.kind);
        EXPECT_EQ(names.tryParse(name.toUpper()), c.kind);
        // The stored number reads back as well as the name: "5", "betfair" and "BETFAIR" all give
        // Betfair.
        EXPECT_EQ(names.tryParse(QString::number(c.number)), c.kind);
    }
    EXPECT_EQ(names.entries().size(), std::size(kKinds));
}

TEST(StockType, UndefinedValuesKeepTheirNumber)
{
    const auto& names = enumNames(StockType{});
    EXPECT_EQ(names.toString(static_cast<StockType>(0)), u"0");
    EXPECT_EQ(names.toString(static_cast<StockType>(9)), u"9");
    // Digits parse even without a matching name, so 9 goes out as "9" and comes back as 9. Text
    // that is neither a name nor a number gives nullopt instead.
    EXPECT_EQ(names.tryParse(u"9"), static_cast<StockType>(9));
    EXPECT_EQ(names.tryParse(u"Betfair2"), std::nullopt);
    EXPECT_EQ(names.tryParse(u""), std::nullopt);
}

// The meta-object that QML sees spells every member as the name table does.
TEST(StockType, MetaEnumAgreesWithTheNameTable)
{
    const QMetaEnum meta = QMetaEnum::fromType<StockType>();
    ASSERT_EQ(meta.keyCount(), qsizetype(std::size(kKinds)));
    for (int i = 0; i < meta.keyCount(); ++i) {
        const auto kind = static_cast<StockType>(meta.value(i));
        EXPECT_EQ(enumNames(kind).toString(kind), QString::fromLatin1(meta.key(i)));
    }
}

} // namespace
