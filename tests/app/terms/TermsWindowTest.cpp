// The terms window offscreen: the box waits for the end of the text, Accept for the box.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "../diagnostics/MemorySettings.h"
#include "app/QmlPaths.h"
#include "app/views/TermsViewModel.h"
#include "app/windows/TermsGate.h"
#include "app/windows/WindowIcon.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "themes/ThemeRegistry.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The view model needs a service to be built, but these tests hand it the terms directly. The load
// finishes at once with empty terms, so text on screen can come only from what the test passed in.
class NoTerms final : public ITermsService {
public:
    QCoro::Task<TermsInfo> loadAsync(CancellationToken) override { co_return TermsInfo{}; }
};

TEST(TermsWindow, BoxEnablesAtTheEndAndAcceptWhenTicked)
{
    test::QmlHarness qml;
    NoTerms service;
    test::MemorySettings settings;
    // Four hundred lines are far more than a window 560 high can show, so there is an end to
    // scroll to and the box has a reason to start disabled.
    TermsViewModel model(service, settings,
                         TermsInfo{u"r7"_s, u"A clause of the terms.\n"_s.repeated(400)});
    QObject* root = qml.load(qmlUrl(u"windows/TermsWindow"),
                             {{u"viewModel"_s, QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(root) << qml.warningText().toStdString();
    // Grabbing at a fixed size comes before the scroll geometry is read, because contentHeight and
    // height are meaningful only once the items are laid out.
    qml.grab(QSize(640, 560));
    auto* scroll = root->findChild<QQuickItem*>(u"TextScroll"_s);
    auto* check = root->findChild<QQuickItem*>(u"AcceptCheck"_s);
    auto* accept = root->findChild<QQuickItem*>(u"AcceptButton"_s);
    // The pointers are used unchecked from here on, so a renamed item must stop the test at this
    // line.
    ASSERT_TRUE(scroll && check && accept);
    EXPECT_TRUE(model.scrollable());
    EXPECT_FALSE(check->isEnabled());
    // The largest contentY is the content's height less the visible height: content of 2000 in a
    // view of 500 ends at 1500.
    scroll->setProperty("contentY",
                        scroll->property("contentHeight").toDouble() - scroll->height());
    EXPECT_TRUE(model.reachedEnd());
    EXPECT_TRUE(check->isEnabled());
    // Reaching the end frees the box alone; Accept still waits for the tick. The tick is set
    // through the model here, while the dialog tests below go through real clicks.
    EXPECT_FALSE(accept->isEnabled());
    model.setAccepted(true);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

/// The terms window the gate shows: the one top-level window with a terms view model.
QQuickWindow* termsWindow()
{
    // Hidden windows are in this list too, so the visibility test keeps a closed terms window from
    // being found again. The owner window has no viewModel property; its value converts to a null
    // pointer, the cast yields null and the loop moves on.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() &&
            qobject_cast<TermsViewModel*>(window->property("viewModel").value<QObject*>()))
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

// Clicks the middle of a named item as a user would. It returns void because the ASSERT macros
// need that, and a failed assertion leaves this helper only, so the caller carries on.
void clickNamed(QQuickWindow& window, const char* name)
{
    auto* item = window.findChild<QQuickItem*>(QString::fromLatin1(name));
    ASSERT_TRUE(item) << name;
    // A click on a disabled item would simply do nothing, and the test would then wait for an
    // answer that does not come.
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name;
    // The mouse event takes window coordinates. The middle of an item 80 by 30 is (40, 15) in its
    // own space and is mapped from there to the scene.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

/// Shows the gate's terms window over an owner and answers how the user left it.
class TermsDialogTest : public ::testing::Test {
protected:
    TermsDialogTest()
    {
        owner.resize(650, 430);
        owner.show();
    }

    /// Asks, then lets `act` work on the shown window; the answer, or none while open.
    std::optional<bool> ask(const std::function<void(QQuickWindow&)>& act)
    {
        std::optional<bool> answer;
        // Everything the coroutine needs is a parameter, not a capture: captures live in the
        // lambda object, while parameters are held in the coroutine's own frame across each
        // suspension.
        auto asking = [](QQmlEngine& engine, ITermsService& service, ISettingManager& settings,
                         QWindow* owner, std::optional<bool>& out) -> QCoro::Task<void> {
            QCoro::Task<bool> task = TermsGate::askAsync(
                engine, service, settings,
                TermsInfo{u"r7"_s, u"A clause of the terms.\n"_s.repeated(400)}, owner);
            out = co_await std::move(task);
        }(qml.engine(), service, settings, &owner, answer);
        // The coroutine has already run up to its first suspension when the call above returns, so
        // the gate must have shown its window by then.
        QQuickWindow* window = termsWindow();
        EXPECT_TRUE(window);
        if (!window)
            return std::nullopt;
        // The clicks made by act need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        shown = window;
        act(*window);
        test::spinUntil([&] { return answer.has_value(); });
        return answer;
    }

    // Members are destroyed in reverse order: the owner window goes first and the QML engine last,
    // after the settings and the service that its windows work with.
    test::QmlHarness qml;
    NoTerms service;
    test::MemorySettings settings;
    QQuickWindow owner;
    QQuickWindow* shown = nullptr;
};

TEST_F(TermsDialogTest, IsADialogOfItsOwnerWithTheThemedIcon)
{
    const std::optional<bool> answer = ask([&](QQuickWindow& window) {
        EXPECT_EQ(window.transientParent(), &owner);
        EXPECT_EQ(window.modality(), Qt::WindowModal);
        EXPECT_TRUE(window.flags().testFlag(Qt::Dialog));
        EXPECT_FALSE(window.flags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(window.size(), QSize(640, 560));
        // QIcon has no equality operator, so the cache keys are compared. Equal keys mean both
        // icons share the same data.
        EXPECT_EQ(window.icon().cacheKey(),
                  WindowIcon::themedIcon(ThemeRegistry::instance().variant()).cacheKey());
        // Closing comes last because ask waits for an answer once this function returns.
        window.close();
    });
    // An empty optional is not equal to false, so this also proves that an answer arrived.
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(TermsDialogTest, DeclineAndTheCloseBoxAnswerNoAndLeaveTheSettings)
{
    // Two questions in a row on one fixture, so the gate must be able to show a fresh window after
    // a refusal. The settings checks below cover both refusals together.
    EXPECT_EQ(ask([](QQuickWindow& window) { clickNamed(window, "DeclineButton"); }), false);
    EXPECT_EQ(ask([](QQuickWindow& window) { window.close(); }), false);
    EXPECT_EQ(settings.saves, 0);
    EXPECT_FALSE(settings.record.acceptedTerms.has_value());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(TermsDialogTest, ReadTickedAndAcceptedAnswersYesAndStoresTheRevision)
{
    const std::optional<bool> answer = ask([](QQuickWindow& window) {
        auto* scroll = window.findChild<QQuickItem*>(u"TextScroll"_s);
        ASSERT_TRUE(scroll);
        // The order matters: the box is disabled until the end is reached and Accept until the box
        // is ticked, and clickNamed fails on a disabled item.
        scroll->setProperty("contentY",
                            scroll->property("contentHeight").toDouble() - scroll->height());
        clickNamed(window, "AcceptCheck");
        clickNamed(window, "AcceptButton");
    });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(settings.record.acceptedTerms, u"r7"_s);
    EXPECT_EQ(settings.saves, 1);
    // The window has to be hidden by the time the answer is delivered, not merely later.
    EXPECT_FALSE(termsWindow());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
