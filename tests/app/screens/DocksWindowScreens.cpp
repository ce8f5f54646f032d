/*
 * Builds the docks workspace over scripted data, once with a live worker selected and once with a
 * draft. makeScreen fills the automation and the log feed, puts the model and the workspace on top
 * and advances the clock so the stored tasks come in. The entry points then select something,
 * advance the clock again for what that selection loads, and wrap the screen up with setupOf. The
 * ids tie the data together: task 14, worker 31, market row 7 and runner 47972 recur across the
 * snapshot, the prices and the journal, so they have to be changed together.
 */
#include "DocksWindowScreens.h"

#include <cstdlib>

#include <QTimeZone>

#include "app/diagnostics/LogFeed.h"
#include "app/docks/ScriptedAutomation.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/window/DocksWorkspace.h"
#include "app/localization/Loc.h"
#include "base/async/Clock.h"
#include "base/format/DateTimeFormat.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/EngineJournalEntry.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

Decimal number(const char* text)
{
    return Decimal::parse(std::string_view(text));
}

std::shared_ptr<LimitTaskSetting> limit(const QString& name, const char* price, const char* size)
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = name;
    s->marketId = u"1.229874561"_s;
    s->runnerId = u"47972"_s;
    s->price = number(price);
    s->size = number(size);
    return s;
}

/// The workspace and everything it reads: the service's fake data, the log lines and the
/// model over them.
struct DocksWindowScreen : QObject {
    test::ScriptedAutomation automation;
    LogFeed feed;
    // Declared last so that it is destroyed first, while the automation and the feed that its
    // model reads still exist.
    std::unique_ptr<DocksWorkspace> workspace;
};

std::unique_ptr<DocksWindowScreen> makeScreen(ScreenContext& context)
{
    DockBrushes::apply(ThemeRegistry::instance());
    // On the heap from the start, because the model is given the address of the feed, which must
    // not change when the screen is passed on to the caller.
    auto screen = std::make_unique<DocksWindowScreen>();
    const QDateTime now = context.clock.utcNow();
    const qint64 nowMs = toUnixMilliseconds(now);

    TaskSnapshot live;
    live.id = 14;
    live.name = u"Leeds to win"_s;
    live.type = EngineTaskType::Limit;
    live.setting = limit(u"Leeds to win"_s, "2.5", "10");
    WorkerSnapshot worker;
    worker.id = 31;
    worker.taskId = 14;
    worker.marketRowId = 7;
    worker.marketId = u"1.229874561"_s;
    worker.scope.eventName = u"Leeds v Fulham"_s;
    worker.scope.runnerName = u"Leeds"_s;
    worker.scope.runnerId = u"47972"_s;
    // Twenty minutes ahead of the clock, in keeping with a market that is not in play.
    worker.scope.startTime = EngineDateTime::utc(now.addSecs(20 * 60));
    worker.marketStatus = EngineMarketStatus::Open;
    worker.inPlay = false;
    worker.pnl = number("1.25");
    // Two orders in different states. The first has key 7, was placed 4 s ago at 2.5 and has no
    // matched amount; the second has key 8, was placed 64 s ago at 2.48 and has 4.25 of its 10
    // matched.
    for (qint64 i = 0; i < 2; ++i) {
        OrderSnapshot order;
        order.key = quint64(7 + i);
        order.workerId = 31;
        order.role = EngineExecutorRole::Enter;
        order.side = StockSide::Back;
        order.placedAt = nowMs - (4 + i * 60) * 1000;
        order.price = number(i ? "2.48" : "2.5");
        order.size = number("10");
        order.matched = i ? std::optional(number("4.25")) : std::nullopt;
        order.status = i ? EngineOrderStatus::Traded : EngineOrderStatus::Executable;
        worker.orders.push_back(order);
    }
    live.workers = {worker};
    screen->automation.engine.generation = 1;
    screen->automation.engine.tasks = {live};

    TaskHistory done;
    done.id = 9;
    done.name = u"Arsenal v Chelsea"_s;
    done.type = EngineTaskType::Limit;
    done.status = EngineTaskStatus::Completed;
    done.setting = limit(u"Arsenal v Chelsea"_s, "1.91", "40");
    screen->automation.history = {done};
    // The draft with id 3 is the one docksWindowDraft selects.
    screen->automation.draftList = {
        TaskDraft{3, limit(u"Over 2.5 goals"_s, "1.85", "25"), {}},
        TaskDraft{4, limit(u"Tennis set 2"_s, "3.4", "12.5"), {}}};

    QList<StoredBook> books;
    // Half-minute books for the last 28 minutes, drifting between 2.44 and 2.48.
    for (qint64 step = 4; step < 60; ++step) {
        StoredBook book;
        book.stockMarketId = 7;
        book.runnerId = u"47972"_s;
        book.timePublish = nowMs - (60 - step) * 30'000;
        // The integer division holds each price for five steps, and the remainder and abs turn the
        // count into a wave in cents. Step 4 gives |0 - 4| = 4, so 2.48; step 20 gives |4 - 4| =
        // 0, so 2.44; from step 25 it climbs again. The lay price stays 0.02 above.
        book.backPrice = Decimal::fromScaled(244 + std::abs(step / 5 % 8 - 4), 2);
        book.layPrice = book.backPrice + Decimal::fromScaled(2, 2);
        book.state = qint32(StockMarketState::Open);
        books.append(book);
    }
    // The key repeats the worker's marketRowId and runnerId, which is what links these prices to
    // the selected worker.
    screen->automation.prices[{7, u"47972"_s}] = books;

    std::vector<EngineJournalEntry> journal;
    const char16_t* statuses[] = {u"Active", u"Placing", u"Executable", u"Traded"};
    // Entries lie 120, 90, 60 and 30 s back, oldest first. The first concerns the worker itself
    // and so has no role, price or size; the other three follow one order.
    for (int i = 0; i < 4; ++i) {
        EngineJournalEntry e;
        e.time = now.addSecs(-120 + i * 30);
        e.taskId = 14;
        e.workerId = 31;
        e.kind = i == 0 ? EngineJournalKind::Worker : EngineJournalKind::Order;
        e.status = QString::fromUtf16(statuses[i]);
        if (i > 0) {
            e.role = EngineExecutorRole::Enter;
            e.price = number("2.5");
            e.size = number("10");
        }
        journal.push_back(e);
    }
    screen->automation.journal().reset(journal);
    screen->feed.add(now.addSecs(-90), u"INFO"_s, u"Engine"_s,
                     u"[14][31][Order] Placed 10.00 at 2.50"_s);
    screen->feed.add(now.addSecs(-30), u"WARN"_s, u"Bot"_s,
                     u"[Bot] Task 12 left the engine without a final status in the database"_s);

    auto model = std::make_unique<DocksViewModel>(
        screen->automation, [] { return std::optional<LadderPick>(); }, context.clock,
        DocksViewModel::Sources{&Loc::instance(), &screen->feed, QTimeZone::utc()});
    screen->workspace = std::make_unique<DocksWorkspace>(std::move(model));
    context.clock.advance(250); // the stored tasks arrive
    return screen;
}

ScreenSetup setupOf(std::unique_ptr<DocksWindowScreen> screen)
{
    ScreenSetup setup;
    // The pointer is read before the move below empties `screen`.
    setup.properties = {
        {u"viewModel"_s, QVariant::fromValue<QObject*>(screen->workspace.get())}};
    setup.owned.push_back(std::move(screen));
    return setup;
}

} // namespace

ScreenSetup docksWindow(ScreenContext& context)
{
    std::unique_ptr<DocksWindowScreen> screen = makeScreen(context);
    DocksViewModel& model = *screen->workspace->model();
    // The live task's id. Drafts are selected through TableKey::draft instead, so a draft and a
    // task are told apart by the kind of key and not by number alone.
    model.select(TableKey(qint64(14)));
    TableModel& workers = *model.workers();
    // The workers are looked at only after the task is selected; its single worker, 31, is then
    // the row to pick. The check keeps the selection off an empty table.
    if (workers.rows().count() > 0)
        workers.setSelectedRow(0);
    context.clock.advance(250); // the chart's prices arrive
    context.clock.advance(250);
    return setupOf(std::move(screen));
}

ScreenSetup docksWindowDraft(ScreenContext& context)
{
    std::unique_ptr<DocksWindowScreen> screen = makeScreen(context);
    screen->workspace->model()->select(TableKey::draft(3));
    context.clock.advance(250);
    return setupOf(std::move(screen));
}

} // namespace vexlane::screens
