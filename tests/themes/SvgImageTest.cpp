// A vector image from a file: its implicit size, whether it loaded, and what it draws, for
// small files (read at once) and big ones (read on a pool thread while the window is made).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include "common/QmlHarness.h"
#include "themes/SvgImage.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

/// A 40 by 20 picture, red on the left and blue on the right, with `padding` bytes of
/// comment that make the file big without changing the picture.
QByteArray halves(qsizetype padding, const QByteArray& root = R"(viewBox="0 0 40 20")")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">\n<!-- " +
           QByteArray(padding, 'x') +
           " -->\n<path fill=\"#ff0000\" d=\"M0 0h20v20H0z\"/>\n"
           "<path fill=\"#0000ff\" d=\"M20 0h20v20H20z\"/>\n</svg>\n";
}

class SvgImageTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& svg)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(svg);
        return QUrl::fromLocalFile(file.fileName()).toString();
    }

    /// Loads an image of `url` in a white 40 by 20 box, with `more` of its properties set
    /// before the source (which comes, as in the views, from a binding); null when it failed.
    QQuickItem* show(const QString& url, const QByteArray& more = {})
    {
        QObject* root =
            m_qml.loadText("import QtQuick\nimport Vexlane.Themes\n"
                           "Rectangle { width: 40; height: 20; color: \"white\"\n"
                           "  property url file: \"" +
                           url.toUtf8() +
                           "\"\n"
                           "  SvgImage { objectName: \"image\"; anchors.fill: parent; " +
                           more + " source: parent.file }\n}\n");
        EXPECT_NE(root, nullptr) << m_qml.warningText().toStdString();
        return root ? root->findChild<QQuickItem*>(u"image"_s) : nullptr;
    }

    QTemporaryDir m_dir;
    test::QmlHarness m_qml;
};

TEST_F(SvgImageTest, SmallAndBigFilesSizeAndDrawAlike)
{
    const struct {
        const char* name;
        QByteArray svg;
    } cases[] = {
        {"small", halves(0)},
        {"big", halves(SvgImage::kReadAsideBytes)},
        {"big, no view box", halves(SvgImage::kReadAsideBytes, R"(width="40" height="20")")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* image = show(write(u"halves.svg"_s, c.svg));
        ASSERT_NE(image, nullptr);
        // The size is known as soon as the source is set, before anything is drawn.
        EXPECT_EQ(image->implicitWidth(), 40);
        EXPECT_EQ(image->implicitHeight(), 20);
        EXPECT_TRUE(image->property("isLoaded").toBool());
        const QImage drawn = m_qml.grab(QSize(40, 20));
        EXPECT_EQ(drawn.pixelColor(5, 10), QColor(Qt::red));
        EXPECT_EQ(drawn.pixelColor(35, 10), QColor(Qt::blue));
        EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
    }
}

// A big file shown at the size given ahead is drawn from the picture the read made; shown at
// another size it is drawn from the document: sharp either way, a one-pixel line included.
TEST_F(SvgImageTest, ABigFileDrawnAheadLooksAsDrawnFromTheDocument)
{
    QByteArray lined = halves(SvgImage::kReadAsideBytes);
    lined.replace("</svg>", "<path fill=\"#00ff00\" d=\"M10 0h1v20H10z\"/>\n</svg>");
    const QString url = write(u"lined.svg"_s, lined);
    for (const char* size : {"", "sourceSize.width: 40; sourceSize.height: 20;",
                             "sourceSize.width: 4; sourceSize.height: 2;",
                             "sourceSize.width: 80; sourceSize.height: 20;"}) {
        SCOPED_TRACE(size);
        QQuickItem* image = show(url, size);
        ASSERT_NE(image, nullptr);
        const QImage drawn = m_qml.grab(QSize(40, 20));
        for (const int x : {0, 9, 11, 19})
            EXPECT_EQ(drawn.pixelColor(x, 10), QColor(Qt::red)) << x;
        EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::green));
        for (const int x : {20, 39})
            EXPECT_EQ(drawn.pixelColor(x, 10), QColor(Qt::blue)) << x;
    }
}

TEST_F(SvgImageTest, ABrokenBigFileDrawsNothing)
{
    QByteArray broken = halves(SvgImage::kReadAsideBytes);
    broken.replace("</svg>", "<path d=");
    QQuickItem* image = show(write(u"broken.svg"_s, broken));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->property("isLoaded").toBool());
    EXPECT_TRUE(test::isOneColour(m_qml.grab(QSize(40, 20))));
}

TEST_F(SvgImageTest, ASourceSetAgainBeforeTheReadEndsShowsTheLastOne)
{
    const QString red = write(u"red.svg"_s, halves(SvgImage::kReadAsideBytes));
    QByteArray blueSvg = halves(SvgImage::kReadAsideBytes);
    blueSvg.replace("#ff0000", "#0000ff");
    const QString blue = write(u"blue.svg"_s, blueSvg);
    QQuickItem* image = show(red);
    ASSERT_NE(image, nullptr);
    image->setProperty("source", QUrl(blue));
    image->setProperty("source", QUrl(red));
    image->setProperty("source", QUrl(blue));
    const QImage drawn = m_qml.grab(QSize(40, 20));
    EXPECT_EQ(drawn.pixelColor(5, 10), QColor(Qt::blue));
    EXPECT_EQ(drawn.pixelColor(35, 10), QColor(Qt::blue));
    // An item whose read is under way goes without waiting for anything but that read.
    image->setProperty("source", QUrl(red));
    m_qml.loadText("import QtQuick\nItem {}\n");
}

TEST(SvgImage, StatedViewBox)
{
    const struct {
        const char* name;
        QByteArray svg;
        std::optional<QSizeF> box;
    } cases[] = {
        {"plain", R"(<svg viewBox="0 0 640 480"/>)", QSizeF(640, 480)},
        {"fractions and spaces", R"(<svg viewBox=" -1 2.5  37.5 12 "/>)", QSizeF(37.5, 12)},
        {"after a declaration and a comment",
         "<?xml version=\"1.0\"?>\n<!-- flag -->\n<svg viewBox=\"0 0 4 3\"/>", QSizeF(4, 3)},
        {"commas", R"(<svg viewBox="0,0,640,480"/>)", std::nullopt},
        {"three numbers", R"(<svg viewBox="0 0 640"/>)", std::nullopt},
        {"zero width", R"(<svg viewBox="0 0 0 480"/>)", std::nullopt},
        {"not a number", R"(<svg viewBox="0 0 wide 480"/>)", std::nullopt},
        {"none", R"(<svg width="640" height="480"/>)", std::nullopt},
        {"another root", R"(<html viewBox="0 0 640 480"/>)", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SvgImage::statedViewBox(c.svg), c.box);
    }
}

} // namespace
} // namespace vexlane
