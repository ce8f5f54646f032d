// A guard for the build's compile lines. g++ 12's straight-line vectorizer miscompiles a
// coroutine loop that awaits over a cancellation token declared before the loop: on the
// loop's way back it builds a vector of the token's two words before it loads them. This
// program holds that loop and is compiled with the project's options and -fchecking=1, under
// which g++ rejects its own wrong output ("definition in block … does not dominate use"): a
// build whose compile lines lose -fno-tree-slp-vectorize fails here. Run, it drives the loop
// on a fake clock and checks that each turn read the token and the loop's state right.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <QCoreApplication>

#include "base/Error.h"
#include "base/async/Async.h"

using namespace vexlane;

namespace {

struct Attempts {
    int failuresLeft = 0;
    int made = 0;
    qint64 lastWaitMs = 0;
    bool tokenCancelledSeen = false;
};

QCoro::Task<void> attemptAsync(std::shared_ptr<Attempts> attempts, CancellationToken cancel,
                               qint64 waitMs)
{
    ++attempts->made;
    attempts->lastWaitMs = waitMs;
    attempts->tokenCancelledSeen = attempts->tokenCancelledSeen || cancel.isCancellationRequested();
    if (attempts->failuresLeft > 0) {
        --attempts->failuresLeft;
        throw std::runtime_error("not yet");
    }
    co_return;
}

// The shape that breaks: a token declared before the loop, awaits in every turn, a back-off
// carried from turn to turn, a failure that sends the loop round again.
QCoro::Task<void> retryAsync(std::shared_ptr<Attempts> attempts, std::shared_ptr<int> outcome,
                             CancellationSource& source, Clock& clock)
{
    const std::weak_ptr<Attempts> life = attempts;
    const CancellationToken stop = source.token();
    for (qint64 waitMs = 1;; waitMs = std::min<qint64>(waitMs * 2, 16)) {
        try {
            QCoro::Task<void> wait = delay(waitMs, stop, clock);
            co_await std::move(wait);
            if (life.expired())
                co_return;
            QCoro::Task<void> attempt = attemptAsync(attempts, stop, waitMs);
            co_await std::move(attempt);
            break;
        } catch (const OperationCanceledException&) {
            *outcome = -1;
            co_return;
        } catch (const std::exception&) {
            if (life.expired())
                co_return;
        }
    }
    *outcome = attempts->made;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeClock clock;
    CancellationSource source;
    auto attempts = std::make_shared<Attempts>();
    attempts->failuresLeft = 6;
    auto outcome = std::make_shared<int>(0);
    detach(retryAsync(attempts, outcome, source, clock), QStringLiteral("[Guard] retry"),
           Logger(QStringLiteral("Vexlane.Guard")));
    // Waits of 1, 2, 4, 8, 16, 16 and 16 ms: the seventh attempt succeeds.
    for (int step = 0; step < 80 && *outcome == 0; ++step)
        clock.advance(1);
    const bool right = *outcome == 7 && attempts->made == 7 && attempts->lastWaitMs == 16 &&
                       !attempts->tokenCancelledSeen && clock.pendingTimers() == 0;
    std::printf("coroutine loop: %d attempts, outcome %d, last wait %lld ms: %s\n", attempts->made,
                *outcome, static_cast<long long>(attempts->lastWaitMs), right ? "right" : "WRONG");
    return right ? 0 : 1;
}
