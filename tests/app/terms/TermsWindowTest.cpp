// The terms window offscreen: the box waits for the end of the text, Accept for the box.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "../diagnostics/MemorySettings.h"
#include "app/QmlPaths.h"
#include "app/views/TermsViewModel.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class NoTerms final : public ITermsService {
public:
    QCoro::Task<TermsInfo> loadAsync(CancellationToken) override { co_return TermsInfo{}; }
};

TEST(TermsWindow, BoxEnablesAtTheEndAndAcceptWhenTicked)
{
    test::QmlHarness qml;
    NoTerms service;
    test::MemorySettings settings;
    TermsViewModel model(service, settings,
                         TermsInfo{u"r7"_s, u"A clause of the terms.\n"_s.repeated(400)});
    QObject* root = qml.load(qmlUrl(u"windows/TermsWindow"),
                             {{u"viewModel"_s, QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(root) << qml.warningText().toStdString();
    qml.grab(QSize(640, 560));
    auto* scroll = root->findChild<QQuickItem*>(u"TextScroll"_s);
    auto* check = root->findChild<QQuickItem*>(u"AcceptCheck"_s);
    auto* accept = root->findChild<QQuickItem*>(u"AcceptButton"_s);
    ASSERT_TRUE(scroll && check && accept);
    EXPECT_TRUE(model.scrollable());
    EXPECT_FALSE(check->isEnabled());
    scroll->setProperty("contentY",
                        scroll->property("contentHeight").toDouble() - scroll->height());
    EXPECT_TRUE(model.reachedEnd());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(accept->isEnabled());
    model.setAccepted(true);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
