// The faults a loopback venue shows on request: messages of the order stream sent twice or
// the other way round, and work that meets a change made as the request arrived.
#include <gtest/gtest.h>

#include <QObject>

#include "common/TestSupport.h"
#include "fakes/venues/VenueFaults.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::VenueFaults;
using test::spinUntil;

TEST(VenueFaultsTest, StreamMessagesGoAsTheFaultSays)
{
    struct Case {
        const char* name;
        std::function<void(VenueFaults&)> fault;
        QStringList sent; ///< what goes, "a" then "b" streamed
        // Equal to the immediate list in all three cases: a fault may repeat or reorder messages,
        // but nothing more may trickle in later.
        QStringList afterAWhile;
    };
    const Case cases[] = {
        {"NoFault", [](VenueFaults&) {}, {u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}},
        {"Duplicated", [](VenueFaults& f) { f.duplicateNextMessage(); },
         {u"a"_s, u"a"_s, u"b"_s}, {u"a"_s, u"a"_s, u"b"_s}},
        {"Swapped", [](VenueFaults& f) { f.swapNextMessages(); }, {u"b"_s, u"a"_s},
         {u"b"_s, u"a"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject venue;
        VenueFaults faults;
        QStringList sent;
        const auto send = [&sent](const QString& m) { sent.append(m); };
        c.fault(faults);
        faults.stream(&venue, u"a"_s, send);
        faults.stream(&venue, u"b"_s, send);
        // Checked before the event loop runs again, so both messages must already have gone out
        // inside the stream calls. In the swapped case the call for "a" sends nothing and the call
        // for "b" sends "b", then "a".
        EXPECT_EQ(sent, c.sent);
        // The condition is never true, so this spins for the whole span and gives a late or
        // repeated send the chance to show up.
        spinUntil([] { return false; }, 60);
        EXPECT_EQ(sent, c.afterAWhile);
    }
}

TEST(VenueFaultsTest, AMessageHeldForASwapGoesAloneWhenNoSecondComes)
{
    QObject venue;
    VenueFaults faults;
    QStringList sent;
    // The hold of 30 is far shorter than the 2000 allowed below, so the wait ends by the message's
    // release and not by running out.
    faults.swapNextMessages(30);
    faults.stream(&venue, u"a"_s, [&sent](const QString& m) { sent.append(m); });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return sent == QStringList{u"a"_s}; }, 2000));
    // The lone release used up the swap: "b" is not held, and the list is checked without another
    // spin.
    faults.stream(&venue, u"b"_s, [&sent](const QString& m) { sent.append(m); });
    EXPECT_EQ(sent, (QStringList{u"a"_s, u"b"_s}));
}

TEST(VenueFaultsTest, WorkMeetsWhatChangedAsItsRequestArrived)
{
    VenueFaults faults;
    QStringList log;
    // Both hooks are armed once under the same key as the work. The first apply runs this one
    // ahead of its work and the other after it.
    faults.beforeWork(u"cancel"_s, [&log] { log.append(u"filled"_s); });
    faults.beforeAnswer(u"cancel"_s, [&log] { log.append(u"streamed"_s); });
    faults.apply(u"cancel"_s, [&log] {
        log.append(u"cancelled"_s);
        return fakes::FakeHttpResponse::text(QByteArray());
    });
    faults.apply(u"cancel"_s, [&log] {
        log.append(u"cancelled"_s);
        return fakes::FakeHttpResponse::text(QByteArray());
    });
    // The first apply gives filled, cancelled, streamed; the second adds only cancelled, which
    // shows that neither hook fires twice.
    EXPECT_EQ(log, (QStringList{u"filled"_s, u"cancelled"_s, u"streamed"_s, u"cancelled"_s}));
}

} // namespace
} // namespace vexlane
