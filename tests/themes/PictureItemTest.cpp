// A picture in its box: fitted inside it by default, filling it (cut) with `crop`, and cut
// to rounded corners with `radius`.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>

#include "common/QmlHarness.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

TEST(PictureItem, FitsCropsAndRoundsAWidePicture)
{
    const struct {
        const char* name;
        bool crop;
        qreal radius;
        QPoint blankAt; // white: the picture does not reach it
        QPoint paintedAt;
    } cases[] = {
        // 40 x 20 into 20 x 20: fitted it is 20 x 10, centred, with bands above and below.
        {"fit", false, 0, QPoint(10, 2), QPoint(10, 10)},
        {"crop", true, 0, QPoint(-1, -1), QPoint(10, 1)},
        {"crop rounded", true, 6, QPoint(0, 0), QPoint(10, 1)},
    };
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::QmlHarness qml;
        QObject* root =
            qml.loadText("import QtQuick\nimport Vexlane.Themes\n"
                         "Rectangle { width: 20; height: 20; color: \"white\"\n"
                         "  PictureItem { objectName: \"picture\"; anchors.fill: parent }\n"
                         "}\n");
        ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
        auto* picture = root->findChild<QQuickItem*>(u"picture"_s);
        ASSERT_NE(picture, nullptr);
        picture->setProperty("image", wide);
        picture->setProperty("crop", c.crop);
        picture->setProperty("radius", c.radius);
        const QImage image = qml.grab(QSize(20, 20));
        if (c.blankAt.x() >= 0) {
            EXPECT_EQ(image.pixelColor(c.blankAt), QColor(Qt::white));
        }
        EXPECT_EQ(image.pixelColor(c.paintedAt), QColor(Qt::red));
        if (c.crop) {
            EXPECT_EQ(image.pixelColor(19, 10), QColor(Qt::red));
        }
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

} // namespace
} // namespace vexlane
