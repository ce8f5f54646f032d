// The icon cache against a loopback web server and a temporary icon folder: file names,
// what is fetched, what is kept on disk, and what is refused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/services/IconCache.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

// Runs the icon cache against a local fake HTTP server and a folder inside a temporary directory,
// and judges it by the returned image, the files in the folder, the requests the server counted
// and the captured log. The first two tests need neither server nor folder: they check the static
// rules for which addresses are fetched and how a file is named. The others use a fixture that
// builds a cache at the start. Replacing that cache with a new one on the same folder stands for a
// restart: what was held in memory is gone, the files stay.
QByteArray pictureBytes(int width, int height, const QColor& color, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The header says PNG whatever body is passed in, so the cases with an HTML or SVG body show that
// an answer is judged by its bytes and not by its declared type.
FakeHttpResponse iconPicture(QByteArray bytes)
{
    FakeHttpResponse response;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "image/png"));
    response.body = std::move(bytes);
    return response;
}

TEST(IconCacheNames, AFileIsNamedByTheHashOfTheWholeAddressAndAPictureExtension)
{
    struct Case {
        const char* address;
        const char* name; // upper-case SHA-256 prefixes from Python's hashlib
    };
    // The name is 32 hex digits, plus an extension only when the path ends in a picture type that
    // is kept. Query and fragment do not hide it: c.JPG?x=1 gives .jpg in lower case and
    // x.png?v=2#top gives .png. A path ending in a slash, one without an extension and .svg all
    // give the bare digits.
    const Case cases[] = {
        {"https://cdn.example.com/icons/logo.png", "48706D390D4ACB2598DCEFB732D11D65.png"},
        {"https://other.example.org/logo.png", "85A6BF3BF6440666BF3FAB96EB1A7D0E.png"},
        {"https://cdn.example.com/a/b%20c.JPG?x=1", "0BE4D656DC84FBBE5C03F5EDA9A6660D.jpg"},
        {"https://cdn.example.com/images/", "0F94483BD9B3462A383AA9D5D5D94328"},
        {"https://cdn.example.com/icon.svg", "40A58B0BF4D21BB9B7C90AAB0C30FF48"},
        {"https://cdn.example.com/x.png?v=2#top", "FF3AE7D320EB7FF7B542D5B2EBE9B269.png"},
        {"https://cdn.example.com/noext", "E8CEBD4941771BCEDE6807187F5F17F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromLatin1(c.address);
        const QUrl url = IconCache::fetchableUrl(address);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(IconCache::fileNameFor(address, url), QString::fromLatin1(c.name));
    }
}

TEST(IconCacheNames, OnlyHttpsAndLoopbackHttpAddressesAreFetched)
{
    struct Case {
        const char* address;
        bool fetched;
    };
    // The scheme is compared without regard to case, plain http passes for the loopback hosts but
    // not for another host, and an address without a host is refused. The last three carry a raw
    // space, a non-ASCII letter and a backslash; they are refused rather than repaired into a
    // valid URL.
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true},
        {"HTTPS://cdn.example.com/a.png", true},
        {"http://127.0.0.1:8080/a.png", true},
        {"http://localhost/a.png", true},
        {"http://cdn.example.com/a.png", false},
        {"", false},
        {"/icons/a.png", false},
        {"a.png", false},
        {"file:///etc/passwd", false},
        {"qrc:/Vexlane/App/assets/a.png", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"ftp://cdn.example.com/a.png", false},
        {"https:///a.png", false},
        {"https://cdn.example.com/a b.png", false},
        {"https://cdn.example.com/\xC3\xA9.png", false},
        {"https://cdn.example.com/a\\b.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Read as UTF-8, since the bytes C3 A9 in one case stand for a single letter; Latin-1
        // would turn them into two.
        EXPECT_EQ(IconCache::fetchableUrl(QString::fromUtf8(c.address)).isValid(), c.fetched);
    }
}

class IconCacheTest : public ::testing::Test {
protected:
    // The folder is a path inside the temporary directory that does not exist yet, so a test can
    // tell whether the cache created it. The cache is made in the body because makeCache() reads
    // the folder member.
    IconCacheTest() : folder(dir.path() + u"/icons"_s) { cache = makeCache(); }

    std::unique_ptr<IconCache> makeCache()
    {
        return std::make_unique<IconCache>(Logger(u"App"_s), folder);
    }
    QString address(const FakeHttpServer& on, const QString& path) const
    {
        return on.baseUrl().resolved(QUrl(path)).toString();
    }
    QImage get(const QString& address) { return test::await(cache->getAsync(address)); }
    /// The files in the icon folder, by name.
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // Asks the cache for the name instead of spelling it out, because the hash depends on the
    // server's address. The exact naming is pinned by the IconCacheNames tests.
    QString fileFor(const QString& address) const
    {
        return IconCache::fileNameFor(address, IconCache::fetchableUrl(address));
    }

    // Members are destroyed in reverse order, so the cache goes first, while the server, the
    // folder and the log capture it may use still exist.
    ScopedLogCapture log;
    QTemporaryDir dir;
    QString folder;
    FakeHttpServer server;
    std::unique_ptr<IconCache> cache;
};

TEST_F(IconCacheTest, ADownloadedIconIsScaledKeptAndReadFromDiskOnTheNextRun)
{
    const QByteArray bytes = pictureBytes(128, 32, Qt::red);
    server.on(u"GET"_s, u"/icons/logo.png"_s, [&](const auto&) { return iconPicture(bytes); });
    const QString logo = address(server, u"/icons/logo.png"_s);

    const QImage image = get(logo);
    ASSERT_FALSE(image.isNull());
    // 128 by 32 is halved: the longer side becomes 64 and the proportions stay.
    EXPECT_EQ(image.size(), QSize(64, 16));
    EXPECT_EQ(QColor(image.pixel(10, 5)), QColor(Qt::red));
    EXPECT_EQ(files(), QStringList{fileFor(logo)});
    // The file holds the bytes as they were downloaded, not the scaled picture, so a picture read
    // back from disk has to be scaled again.
    EXPECT_EQ(test::readFile(folder + u'/' + fileFor(logo)), bytes);

    cache = makeCache(); // the next run
    EXPECT_EQ(get(logo).size(), QSize(64, 16));
    // Still the one request made before the restart, so the second picture came from the file.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(log->messages().isEmpty());
}

TEST_F(IconCacheTest, TwoHostsWithOneFileNameKeepTwoFiles)
{
    FakeHttpServer other;
    server.on(u"GET"_s, u"/logo.png"_s,
              [](const auto&) { return iconPicture(pictureBytes(64, 64, Qt::red)); });
    other.on(u"GET"_s, u"/logo.png"_s,
             [](const auto&) { return iconPicture(pictureBytes(64, 64, Qt::blue)); });
    const QString first = address(server, u"/logo.png"_s);
    const QString second = address(other, u"/logo.png"_s);

    EXPECT_EQ(QColor(get(first).pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(get(second).pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(other.requests().size(), 1);
    // Which of the two hashes sorts first is not known here. QDir lists by name, so the expected
    // names are sorted to match.
    QStringList expected{fileFor(first), fileFor(second)};
    expected.sort();
    EXPECT_EQ(files(), expected);
}

TEST_F(IconCacheTest, AnAddressThatMayNotBeFetchedGivesNothingWithoutARequest)
{
    // A readable picture outside the icon folder. A cache that opened file addresses would return
    // it, so a null image shows that the address was refused and not that the picture was bad. The
    // data address below holds a real picture for the same reason.
    QFile secret(dir.path() + u"/secret.png"_s);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(pictureBytes(8, 8, Qt::green));
    secret.close();
    const QString addresses[] = {
        QUrl::fromLocalFile(secret.fileName()).toString(),
        u"qrc:/Vexlane/App/assets/logo.png"_s,
        u"data:image/png;base64,"_s + QString::fromLatin1(pictureBytes(8, 8, Qt::green).toBase64()),
        u"http://example.invalid/logo.png"_s,
        u"logo.png"_s,
        QString(),
    };
    for (const QString& a : addresses) {
        SCOPED_TRACE(a.toStdString());
        EXPECT_TRUE(get(a).isNull());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // Neither building the cache nor a refused address creates the folder.
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(IconCacheTest, AnswersThatAreNotAcceptablePicturesAreNeitherShownNorKept)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString logLine;        // with "{0}" for the address
        QString exception = {}; // the logged failure, when the test names it
    };
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                           R"(<rect width="64" height="64" fill="red"/></svg>)";
    // 4097 is one pixel wider than the largest accepted picture, which the next test shows at
    // 4096. The size cap is 2 * 1024 * 1024 = 2097152 bytes; the 3 MiB body exceeds it and fails
    // while loading, before any decoding, which is why its log line differs from the other three.
    const Case cases[] = {
        {"HtmlPage", "<!DOCTYPE html><html><body>Not found</body></html>",
         u"Failed to decode icon"_s},
        {"Svg", svg, u"Failed to decode icon"_s},
        {"HugePicture", pictureBytes(4097, 2, Qt::red), u"Failed to decode icon"_s},
        // Refused as every answer past its cap is, naming the call.
        {"BodyOverTwoMebibytes", QByteArray(3 * 1024 * 1024, 'x'), u"Failed to load icon {0}"_s,
         u"HttpRequestException: Answer too large on GET /BodyOverTwoMebibytes.png: more than "
         u"2097152 bytes"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one record, so the one left by the case before has to go
        // first.
        log.sink().clear();
        const QString path = u"/"_s + QString::fromLatin1(c.name) + u".png"_s;
        // The handler holds the case by reference. That is enough because the request is answered
        // within this turn of the loop, and each case has its own path.
        server.on(u"GET"_s, path, [&](const auto&) { return iconPicture(c.body); });
        const QString a = address(server, path);
        EXPECT_TRUE(get(a).isNull());
        ASSERT_EQ(log->records().size(), 1u);
        EXPECT_EQ(log->records()[0].level, LogLevel::Debug);
        // Only a line with {0} gets the address put in; the decode failures are logged without it.
        EXPECT_EQ(log->records()[0].message, QString(c.logLine).replace(u"{0}"_s, a));
        EXPECT_FALSE(log->records()[0].exception.isEmpty());
        if (!c.exception.isEmpty()) {
            EXPECT_EQ(log->records()[0].exception, c.exception);
        }
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(IconCacheTest, APictureOfTheLargestAcceptedSizeIsShown)
{
    server.on(u"GET"_s, u"/wide.png"_s,
              [](const auto&) { return iconPicture(pictureBytes(4096, 4, Qt::red)); });
    // 4096 by 4 scales to 64 by 0.0625: still one row, not an empty picture.
    EXPECT_EQ(get(address(server, u"/wide.png"_s)).size(), QSize(64, 1));
}

TEST_F(IconCacheTest, ACorruptCachedFileGivesNothingAndNoDownload)
{
    server.on(u"GET"_s, u"/logo.png"_s,
              [](const auto&) { return iconPicture(pictureBytes(8, 8, Qt::red)); });
    const QString logo = address(server, u"/logo.png"_s);
    // The cache has not made the folder yet, so the test creates it before planting the file.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + u'/' + fileFor(logo));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first eight bytes are the PNG signature, so the file looks like a PNG from its start but
    // cannot be decoded.
    file.write("\x89PNG\r\n\x1a\n broken");
    file.close();

    EXPECT_TRUE(get(logo).isNull());
    EXPECT_TRUE(get(logo).isNull());
    // A cached file settles the lookup even when it is broken; the good picture on the server is
    // not asked for.
    EXPECT_TRUE(server.requests().isEmpty());
    // One line for two lookups: the failure is remembered, and the file is not decoded a second
    // time.
    EXPECT_EQ(log->messages(), QStringList{u"Failed to decode icon"_s});
}

TEST_F(IconCacheTest, TenCallersShareOneDownload)
{
    FakeHttpResponse slow = iconPicture(pictureBytes(32, 32, Qt::red));
    // Keeps the first download open for 50 ms, so that the other calls arrive while it is still
    // running.
    slow.delayMs = 50;
    server.on(u"GET"_s, u"/logo.png"_s, [&](const auto&) { return slow; });
    const QString logo = address(server, u"/logo.png"_s);
    std::vector<QCoro::Task<QImage>> callers;
    // All ten calls are started before the first is awaited. Awaiting inside this loop would run
    // them one after another and show only that a finished icon is reused.
    for (int i = 0; i < 10; ++i)
        callers.push_back(cache->getAsync(logo));
    // The 32 by 32 picture comes back as 64 by 64, so small icons are scaled up as well as large
    // ones down.
    for (QCoro::Task<QImage>& caller : callers)
        EXPECT_EQ(test::await(std::move(caller)).size(), QSize(64, 64));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(IconCacheTest, AFailedAddressIsNotAskedForAgainInThisRun)
{
    // The queued 404 is used up by the first request and the handler below answers later ones. A
    // second request would therefore succeed, so a second null image shows that the failure was
    // remembered.
    server.enqueue(u"GET"_s, u"/logo.png"_s, FakeHttpResponse::text("missing", 404));
    server.on(u"GET"_s, u"/logo.png"_s,
              [](const auto&) { return iconPicture(pictureBytes(8, 8, Qt::red)); });
    const QString logo = address(server, u"/logo.png"_s);
    EXPECT_TRUE(get(logo).isNull());
    EXPECT_TRUE(get(logo).isNull());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(log->messages(), QStringList{u"Failed to load icon "_s + logo});
    EXPECT_TRUE(files().isEmpty());

    cache = makeCache(); // a new run tries again
    EXPECT_FALSE(get(logo).isNull());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(IconCacheTest, AFolderThatCannotBeWrittenStillShowsTheIcon)
{
    // A file where the folder should be: nothing can be saved.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.on(u"GET"_s, u"/logo.png"_s,
              [](const auto&) { return iconPicture(pictureBytes(8, 8, Qt::red)); });
    const QString logo = address(server, u"/logo.png"_s);
    EXPECT_FALSE(get(logo).isNull());
    // The failed save costs only this log line, which names the full target path; the picture is
    // still returned to the caller.
    EXPECT_EQ(log->messages(),
              QStringList{u"Failed to cache icon "_s + folder + u'/' + fileFor(logo)});
}

} // namespace
} // namespace vexlane
