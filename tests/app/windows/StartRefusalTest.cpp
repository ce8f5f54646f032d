// The window of a start that cannot become the program: in every language, over a long
// folder path, the whole message shows on its card above Close, and the holder its lock
// names is told in the trader's language.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/windows/StartRefusal.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

const QString kFolder = u"/home/maria.fernanda.albuquerque/.config/Vexlane.App"_s;
const LockFile::Holder kHolder{4242, u"vexlane"_s, u"office-laptop"_s};

class StartRefusalTest : public ::testing::Test {
protected:
    ~StartRefusalTest() override { Loc::instance().setLanguage(AppLanguage::English); }

    /// Shows `message` in the window; its root.
    QQuickWindow* show(const QString& message)
    {
        // Each kept while the harness may still hold the window of an earlier load.
        m_refusals.push_back(std::make_unique<StartRefusal>(message));
        const QVariantMap properties{
            {u"viewModel"_s, QVariant::fromValue<QObject*>(m_refusals.back().get())}};
        QObject* root = m_qml.load(qmlUrl(u"windows/dialogs/StartRefusedWindow"), properties);
        auto* window = qobject_cast<QQuickWindow*>(root);
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        QCoreApplication::processEvents();
        return window;
    }

    QQuickItem* part(QQuickWindow& window, const char* name)
    {
        return window.findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    /// The item's rectangle in the window.
    static QRectF placed(QQuickItem& item)
    {
        return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    }

    std::vector<std::unique_ptr<StartRefusal>> m_refusals;
    test::QmlHarness m_qml;
};

TEST_F(StartRefusalTest, TheWholeMessageShowsAboveCloseInEveryLanguage)
{
    struct Case {
        AppLanguage language;
        const char* holder; // the holder as the message names it
    };
    const Case cases[] = {
        {AppLanguage::English, "process 4242 on office-laptop"},
        {AppLanguage::PortugueseBrazil, "processo 4242 em office-laptop"},
        {AppLanguage::Italian, "processo 4242 su office-laptop"},
        {AppLanguage::Spanish, "proceso 4242 en office-laptop"},
    };
    for (const Case& c : cases) {
        Loc::instance().setLanguage(c.language);
        const QString holder = StartRefusal::holderText(kHolder);
        const std::pair<const char*, QString> messages[] = {
            {"no answer", StartRefusal::noAnswer(kFolder, holder)},
            {"unreached", StartRefusal::unreached(kFolder, holder)},
            {"other machine",
             StartRefusal::otherMachine(kFolder, holder, kFolder + u"/program.lock"_s)},
        };
        for (const auto& [kind, message] : messages) {
            SCOPED_TRACE(Loc::languageCode(c.language).toStdString() + ' ' + kind);
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.holder))) << message.toStdString();

            QQuickWindow* window = show(message);
            ASSERT_NE(window, nullptr) << m_qml.warningText().toStdString();
            QQuickItem* text = part(*window, "MessageText");
            QQuickItem* scroll = part(*window, "MessageScroll");
            QQuickItem* close = part(*window, "CloseButton");
            ASSERT_TRUE(text && scroll && close);
            // Every line of the message inside its card's view, none scrolled away, and the
            // card above Close, which is inside the window.
            EXPECT_LE(text->height(), scroll->height() + 0.5);
            EXPECT_LE(placed(*scroll).bottom(), placed(*close).top());
            EXPECT_LE(placed(*close).bottom(), window->height());
            EXPECT_EQ(window->width(), 420);
            EXPECT_GE(window->height(), 170);
            EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
        }
    }
}

TEST_F(StartRefusalTest, AMessageTallerThanTheScreenScrollsOnItsCard)
{
    QString folder = u"/home/trader"_s;
    for (int i = 0; i < 200; ++i)
        folder += u"/a-rather-long-folder-name-"_s + QString::number(i);
    QQuickWindow* window = show(StartRefusal::noAnswer(folder, StartRefusal::holderText(kHolder)));
    ASSERT_NE(window, nullptr) << m_qml.warningText().toStdString();
    QQuickItem* text = part(*window, "MessageText");
    QQuickItem* scroll = part(*window, "MessageScroll");
    QQuickItem* close = part(*window, "CloseButton");
    ASSERT_TRUE(text && scroll && close);
    EXPECT_GT(text->height(), scroll->height());
    EXPECT_EQ(scroll->property("contentHeight").toReal(), text->height()) << "all of it scrolls";
    EXPECT_LE(placed(*close).bottom(), window->height()) << "Close stays in reach";
    EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
}

TEST_F(StartRefusalTest, ALockThatNamesNoProcessIsToldInTheTradersLanguage)
{
    Loc::instance().setLanguage(AppLanguage::PortugueseBrazil);
    const QString message = StartRefusal::holderText(LockFile::Holder{});
    EXPECT_TRUE(message.contains(u"nenhum processo"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"no process"_s)) << message.toStdString();
}

} // namespace
} // namespace vexlane
