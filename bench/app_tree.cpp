// links: vexlane_app
// The flattened market tree: a search pass over a fully loaded tree of about 10,000 nodes,
// applied as one model update, and opening a node of 1,000 children.
#include <benchmark/benchmark.h>

#include <QString>

#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/TreeListModel.h"

using namespace vexlane;

namespace {

BetfairNode* named(const QString& name, BetfairNodeKind kind)
{
    auto* node = new BetfairNode;
    node->kind = kind;
    node->name = name;
    return node;
}

// 10 sports of 20 events of 50 markets each, every level open: 10,210 rows.
void buildLoadedTree(BetfairNode& root)
{
    static const QString kMarkets[] = {
        QStringLiteral("Match Odds"),      QStringLiteral("Over/Under 2.5 Goals"),
        QStringLiteral("Correct Score"),   QStringLiteral("Both teams to Score?"),
        QStringLiteral("Half Time Score"), QStringLiteral("Asian Handicap"),
    };
    for (int s = 0; s < 10; ++s) {
        BetfairNode* sport = named(QStringLiteral("Sport %1").arg(s), BetfairNodeKind::Sport);
        for (int e = 0; e < 20; ++e) {
            BetfairNode* event = named(QStringLiteral("Home %1 v Away %2").arg(s * 20 + e).arg(e),
                                       BetfairNodeKind::Event);
            for (int m = 0; m < 50; ++m) {
                event->appendChild(
                    named(kMarkets[m % 6] + QStringLiteral(" %1").arg(m), BetfairNodeKind::Market));
            }
            event->setIsExpanded(true);
            sport->appendChild(event);
        }
        sport->setIsExpanded(true);
        root.appendChild(sport);
    }
}

// The browser's search rule: a node shows when its name or a descendant's holds the text;
// below a match everything shows.
bool show(BetfairNode& node, const QString& text)
{
    const bool match = text.isEmpty() || node.name.contains(text, Qt::CaseInsensitive);
    bool childMatch = false;
    for (TreeNode* child : node.childNodes())
        childMatch =
            show(static_cast<BetfairNode&>(*child), match ? QString() : text) || childMatch;
    node.setIsShown(match || childMatch);
    return match || childMatch;
}

} // namespace

// One search pass, alternating between a text that hides most markets and none, so every
// pass changes thousands of nodes and ends in one model update.
static void BM_SearchPassOver10000Nodes(benchmark::State& state)
{
    BetfairNode root;
    buildLoadedTree(root);
    TreeListModel model;
    model.setRoot(&root);
    const QString texts[] = {QStringLiteral("correct"), QString()};
    int pass = 0;
    for (auto _ : state) {
        const QString& text = texts[pass++ % 2];
        TreeListModel::Batch batch(model);
        for (TreeNode* child : root.childNodes())
            show(static_cast<BetfairNode&>(*child), text);
    }
    state.counters["rows"] = double(model.count());
}
BENCHMARK(BM_SearchPassOver10000Nodes)->Unit(benchmark::kMicrosecond);

// Opening one sport of 1,000 events under a few hundred other rows; the collapse that
// resets it is not timed.
static void BM_ExpandNodeOf1000Children(benchmark::State& state)
{
    BetfairNode root;
    for (int s = 0; s < 300; ++s)
        root.appendChild(named(QStringLiteral("Sport %1").arg(s), BetfairNodeKind::Sport));
    BetfairNode* big = named(QStringLiteral("Horse Racing"), BetfairNodeKind::Sport);
    for (int e = 0; e < 1000; ++e)
        big->appendChild(named(QStringLiteral("Race %1").arg(e), BetfairNodeKind::Race));
    root.appendChild(big);
    for (int s = 0; s < 100; ++s)
        root.appendChild(named(QStringLiteral("Other %1").arg(s), BetfairNodeKind::Sport));
    TreeListModel model;
    model.setRoot(&root);
    for (auto _ : state) {
        big->setIsExpanded(true);
        state.PauseTiming();
        big->setIsExpanded(false);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(model.count() + 1000);
}
BENCHMARK(BM_ExpandNodeOf1000Children)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
