// Build-time values: the version text and number, and which maker addresses count.
#include <gtest/gtest.h>

#include "app/AppInfo.h"
#include "app/MakerAddresses.h"
#include "base/Logger.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

// Checks how AppInfo turns version text into a three-part version with a number, and how
// MakerAddresses accepts, extends, lists and warns about addresses. Most tests run a table of
// inputs through one static function, with the input as trace text so that a failure names its
// row. Two others look at the values of the running build itself, its version and its address
// names. The last captures the log to read the warnings.
struct VersionCase {
    const char16_t* text;
    const char16_t* version;
    qint32 number;
};

TEST(AppInfo, VersionTextAndNumber)
{
    // The number is major * 10000 + minor * 100 + patch, so 2.10.7 gives 20000 + 1000 + 7 = 21007.
    // Missing parts count as 0 and a fourth part is dropped. Text that is empty, not numeric,
    // longer than four parts or too large in a part gives 1.0.0 as a whole.
    const VersionCase cases[] = {
        {u"1.6.0", u"1.6.0", 10600},      {u"1.6.0.0", u"1.6.0", 10600},
        {u"1.6.3.9", u"1.6.3", 10603},    {u"2.10.7", u"2.10.7", 21007},
        {u"0.1.0", u"0.1.0", 100},        {u"1.6", u"1.6.0", 10600},
        {u"3", u"3.0.0", 30000},          {u"1.2.345", u"1.2.345", 10545},
        {u"", u"1.0.0", 10000},           {u"abc", u"1.0.0", 10000},
        {u"1.6.0-beta", u"1.0.0", 10000}, {u"1.2.3.4.5", u"1.0.0", 10000},
        {u"300000.0.0", u"1.0.0", 10000},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const AppInfo::Version v = AppInfo::fromVersionText(text);
        EXPECT_EQ(v.text, QString::fromUtf16(c.version));
        EXPECT_EQ(v.number, c.number);
    }
}

TEST(AppInfo, ThisBuildHasAThreePartVersion)
{
    const QStringList parts = AppInfo::version().split(u'.');
    // Has to hold before the parts are indexed below.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(AppInfo::number(),
              parts[0].toInt() * 10000 + parts[1].toInt() * 100 + parts[2].toInt());
}

TEST(MakerAddresses, OnlyHttpsAddressesWithAHostCount)
{
    // A null second value means the address is refused. An accepted one comes back with scheme and
    // host in lower case.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", nullptr},
        {u"https://example.org", u"https://example.org"},
        {u"https://example.org/api/v1", u"https://example.org/api/v1"},
        {u"HTTPS://Example.org/x", u"https://example.org/x"},
        {u"http://example.org", nullptr},
        {u"ftp://example.org", nullptr},
        {u"wss://example.org", nullptr},
        {u"https://", nullptr},
        {u"https:///path", nullptr},
        {u"example.org", nullptr},
        {u"//example.org", nullptr},
        {u"https://exa mple.org", nullptr},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(QString::fromUtf16(value).toStdString());
        const auto url = MakerAddresses::accept(QString::fromUtf16(value));
        // A refusal is an empty optional, not an empty QUrl, so it is checked separately.
        if (!expected)
            EXPECT_EQ(url, std::nullopt);
        else
            EXPECT_EQ(url, QUrl(QString::fromUtf16(expected)));
    }
}

TEST(MakerAddresses, PagesBelowTheSite)
{
    // A slash at the end of the site is not doubled, and a path or port is kept. The query and
    // fragment are dropped.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"https://example.org", u"https://example.org/terms"},
        {u"https://example.org/", u"https://example.org/terms"},
        {u"https://example.org/app", u"https://example.org/app/terms"},
        {u"https://example.org/app/", u"https://example.org/app/terms"},
        {u"https://example.org:8443/?from=app#top", u"https://example.org:8443/terms"},
    };
    for (const auto& [site, page] : cases) {
        SCOPED_TRACE(QString::fromUtf16(site).toStdString());
        EXPECT_EQ(MakerAddresses::pageOf(QUrl(QString::fromUtf16(site)), u"/terms"),
                  QUrl(QString::fromUtf16(page)));
    }
    // Without a site there is no page either.
    EXPECT_EQ(MakerAddresses::pageOf(std::nullopt, u"/guide"), std::nullopt);
}

TEST(MakerAddresses, EveryAddressOfThisBuildIsListedOnce)
{
    QStringList names;
    for (const auto& e : MakerAddresses::all())
        names << e.name;
    // The comparison includes the order, so adding, removing or moving an address means changing
    // this list.
    EXPECT_EQ(names, (QStringList{u"VEXLANE_UPDATE_URL"_s, u"VEXLANE_TERMS_URL"_s,
                                  u"VEXLANE_TELEMETRY_URL"_s, u"VEXLANE_SITE_URL"_s,
                                  u"VEXLANE_WALLET_EXPORT_URL"_s, u"VEXLANE_CHAT_URL"_s,
                                  u"VEXLANE_COMMUNITY_URL"_s}));
}

TEST(MakerAddresses, WarnsForEverySetAddressThatIsNotHttps)
{
    // Has to exist before the call, or the warnings would not be captured.
    ScopedLogCapture log(LogLevel::Trace);
    // The empty value counts as not set and passes silently, as does the https one. That leaves
    // two warnings, in the order of the list.
    MakerAddresses::warnIgnored({
        {u"VEXLANE_UPDATE_URL"_s, QString()},
        {u"VEXLANE_TERMS_URL"_s, u"https://example.org"_s},
        {u"VEXLANE_CHAT_URL"_s, u"http://example.org/chat"_s},
        {u"VEXLANE_SITE_URL"_s, u"example.org"_s},
    });
    ASSERT_EQ(log->records().size(), 2u);
    EXPECT_EQ(log->records()[0].level, LogLevel::Warn);
    EXPECT_EQ(log->records()[0].logger, u"Vexlane.App.Program");
    EXPECT_EQ(log->messages(),
              (QStringList{u"VEXLANE_CHAT_URL is not an https address, so its feature is off: "
                           u"http://example.org/chat"_s,
                           u"VEXLANE_SITE_URL is not an https address, so its feature is off: "
                           u"example.org"_s}));
}

} // namespace
