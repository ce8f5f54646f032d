#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/services/IFavouriteStore.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/views/markets/BrowserFakes.h"
#include "base/Error.h"
#include "base/async/OneShot.h"
#include "betdex/stock/IBetDexBrowse.h"
#include "fakes/FakeStock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane::test {

/// A BetDex adapter in memory: the sports and the event pages are members the test fills;
/// every browse is recorded, may be made to throw the exchange's error text, and may be held
/// back (each held call on its own gate) so that overlapping loads can end in any order. The
/// market sections are FakeStock's (`sections`, FakeCall::Sections).
class FakeBetDexBrowse : public fakes::FakeStock, public betdex::IBetDexBrowse {
public:
    FakeBetDexBrowse() : fakes::FakeStock(StockType::BetDex) {}

    QList<betdex::BetDexSport> sports;
    /// The page of every events read; `answer` may compute one from the browse instead.
    betdex::BetDexEventPage page;
    std::function<betdex::BetDexEventPage(const betdex::BetDexBrowse&)> answer;

    /// Every events read's browse, in order.
    QList<betdex::BetDexBrowse> browses;
    int sportReads = 0;
    int eventReads = 0;
    int resets = 0;
    std::optional<QString> sportsFailure;
    std::optional<QString> eventsFailure;
    /// Later events reads wait on their own gate until released.
    bool holdEvents = false;

    /// Events reads waiting for a release.
    int heldEvents() const { return int(m_gates.size()); }
    /// Lets the held events read `i` (0: the oldest still held) go on.
    void releaseEvents(int i = 0)
    {
        std::shared_ptr<OneShot<void>> gate = m_gates.at(std::size_t(i));
        m_gates.erase(m_gates.begin() + i);
        gate->trySetResult();
    }

    QCoro::Task<QList<betdex::BetDexSport>> getSportsAsync(CancellationToken) override
    {
        ++sportReads;
        if (sportsFailure)
            throw InvalidOperationException(*sportsFailure);
        // A copy: a returned member would be moved from.
        QList<betdex::BetDexSport> answered = sports;
        co_return answered;
    }
    QCoro::Task<betdex::BetDexEventPage> getEventsAsync(betdex::BetDexBrowse browse,
                                                        CancellationToken cancel) override
    {
        ++eventReads;
        browses.append(browse);
        if (holdEvents) {
            auto gate = std::make_shared<OneShot<void>>();
            m_gates.push_back(gate);
            QCoro::Task<void> wait = gate->wait(cancel);
            co_await std::move(wait);
        }
        if (eventsFailure)
            throw InvalidOperationException(*eventsFailure);
        betdex::BetDexEventPage answered = answer ? answer(browse) : page;
        co_return answered;
    }
    void resetCatalog() override { ++resets; }

private:
    std::vector<std::shared_ptr<OneShot<void>>> m_gates;
};

} // namespace vexlane::test
