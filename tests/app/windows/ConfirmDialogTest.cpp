// The yes/no question: its window, and every way of answering it.
#include <gtest/gtest.h>

#include <optional>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/windows/ConfirmDialog.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// The title is also how dialogWindow() recognises the dialog among the open windows, so it must
// not match the title of another window in the test.
const QString kTitle = u"Close Vexlane"_s;

// Stores the answer where the test can poll it: the optional stays empty until the question has
// ended. The engine, owner and result are held as pointers and must outlive the task.
QCoro::Task<void> ask(QQmlEngine* engine, QWindow* owner, std::optional<bool>* result)
{
    QCoro::Task<bool> asking =
        ConfirmDialog::askAsync(*engine, owner, kTitle, u"Are you sure you want to close?"_s);
    *result = co_await std::move(asking);
}

// Null means that no visible dialog exists, which the tests use both as a failure and as proof
// that the dialog has gone. Checking visibility skips a closed window that Qt still lists.
QQuickWindow* dialogWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == kTitle && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

// Looks the part up by its QML objectName; the result is null when no child has that name and
// type.
template <typename T> T* dialogPart(QQuickWindow& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

void clickButton(QQuickWindow& window, const char* button)
{
    QQuickItem* item = dialogPart<QQuickItem>(window, button);
    ASSERT_NE(item, nullptr) << button;
    // The centre is mapped from the item's own coordinates to the scene, since the simulated click
    // takes a position in the window.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

struct AnswerCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // dialog as their argument.
    void (*answer)(QQuickWindow&);
    bool expected;
};

// The names become part of the test names, so they must be unique and contain only letters, digits
// or underscores.
const AnswerCase kAnswers[] = {
    {"Enter", [](QQuickWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
    {"KeypadEnter", [](QQuickWindow& w) { QTest::keyClick(&w, Qt::Key_Enter); }, true},
    {"Escape", [](QQuickWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
    {"YesButton", [](QQuickWindow& w) { clickButton(w, "YesButton"); }, true},
    {"NoButton", [](QQuickWindow& w) { clickButton(w, "NoButton"); }, false},
    {"CloseBox", [](QQuickWindow& w) { w.close(); }, false},
};

// The question asked over an owner window at (100, 100), 600 by 400.
class Asked {
public:
    Asked() : m_asking(start(m_qml, m_owner, m_result)) {}

    test::QmlHarness& qml() { return m_qml; }
    QWindow& owner() { return m_owner; }
    const std::optional<bool>& result() const { return m_result; }

private:
    static QCoro::Task<void> start(test::QmlHarness& qml, QQuickWindow& owner,
                                   std::optional<bool>& result)
    {
        // The owner is placed and shown before the question is asked, because the dialog takes its
        // position from it.
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        return ask(&qml.engine(), &owner, &result);
    }

    test::QmlHarness m_qml;
    QQuickWindow m_owner;
    std::optional<bool> m_result;
    // Declared last so that the harness, owner and result already exist when start() takes
    // references to them, and so that the task is destroyed before they are.
    QCoro::Task<void> m_asking;
};

class ConfirmAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConfirmAnswerTest, Answers)
{
    Asked asked;
    const std::optional<bool>& result = asked.result();
    test::QmlHarness& qml = asked.qml();
    QQuickWindow* window = dialogWindow();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    // Key presses reach QML items through the active focus, so the dialog must be active before an
    // answer is given.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    GetParam().answer(*window);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, GetParam().expected);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    EXPECT_TRUE(test::spinUntil([] { return dialogWindow() == nullptr; })) << "closed";
}

INSTANTIATE_TEST_SUITE_P(ConfirmDialog, ConfirmAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmDialog, SmallFixedModalWindowCentredOnItsOwner)
{
    Asked asked;
    QQuickWindow* window = dialogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(340, 120));
    EXPECT_EQ(window->minimumSize(), QSize(340, 120)) << "not resizable";
    EXPECT_EQ(window->maximumSize(), QSize(340, 120));
    // Centred on the owner: 100 + (600 - 340) / 2 = 230 across and 100 + (400 - 120) / 2 = 240
    // down.
    EXPECT_EQ(window->position(), QPoint(230, 240));
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->transientParent(), &asked.owner());
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowMinimizeButtonHint));

    auto* message = dialogPart<QQuickItem>(*window, "MessageText");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), u"Are you sure you want to close?"_s);
    EXPECT_EQ(message->property("wrapMode").toInt(), 4) << "Text.Wrap";
    EXPECT_EQ(dialogPart<QQuickItem>(*window, "YesButton")->property("text").toString(), u"Yes"_s);
    EXPECT_EQ(dialogPart<QQuickItem>(*window, "NoButton")->property("text").toString(), u"No"_s);
    EXPECT_TRUE(asked.qml().warnings().isEmpty()) << asked.qml().warningText().toStdString();

    // Ends the question and waits for its result, so that the coroutine is not still suspended
    // when asked is destroyed.
    window->close();
    ASSERT_TRUE(test::spinUntil([&] { return asked.result().has_value(); }));
}

} // namespace
} // namespace vexlane
