// Links open in the browser only when they are https addresses; anything else is logged and
// left alone.
#include <gtest/gtest.h>

#include <QDesktopServices>

#include "BrowserStub.h"
#include "app/windows/CommunityLink.h"
#include "base/Logger.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

class CommunityLinkTest : public ::testing::Test {
protected:
    // Qt calls the named slot on the stub instead of starting a program. The refused schemes are
    // registered too, so an address that wrongly got through would be recorded in opened and fail
    // the test.
    void SetUp() override
    {
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }
    // URL handlers are registered for the whole process, so they are removed before the stub goes
    // away and other tests run.
    void TearDown() override
    {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    inline static const QStringList kSchemes = {u"https"_s, u"http"_s, u"file"_s, u"ftp"_s};
    test::BrowserStub m_browser;
};

TEST_F(CommunityLinkTest, OpensHttpsAddresses)
{
    ScopedLogCapture log;
    EXPECT_TRUE(CommunityLink::open(u"https://chat.example.com/invite/abc"_s));
    EXPECT_EQ(m_browser.opened, QStringList{u"https://chat.example.com/invite/abc"_s});
    EXPECT_TRUE(log->messages(LogLevel::Warn).isEmpty());
}

TEST_F(CommunityLinkTest, RefusesEverythingElseWithAWarning)
{
    // Covers other schemes, a bare path, an empty string, and https addresses with no host or with
    // a space in it: the right scheme alone is not enough.
    const char* refused[] = {"http://example.com/",
                             "file:///etc/passwd",
                             "ftp://example.com/x",
                             "/usr/bin/xterm",
                             "",
                             "https://",
                             "https:// bad host/"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        // A fresh capture for each address makes the single record checked below belong to this
        // attempt alone.
        ScopedLogCapture log;
        EXPECT_FALSE(CommunityLink::open(QString::fromLatin1(address)));
        EXPECT_EQ(log->messages(LogLevel::Warn),
                  QStringList{u"Could not open "_s + QString::fromLatin1(address)});
        ASSERT_EQ(log->records().size(), 1u);
        EXPECT_FALSE(log->records().front().exception.isEmpty()) << "with the reason";
    }
    EXPECT_TRUE(m_browser.opened.isEmpty());
}

} // namespace
} // namespace vexlane
