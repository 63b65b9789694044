/*
 * Checks when a cancellation source stops its token: by a direct call, by a time-out, or through
 * the tokens it is linked to. Time-outs fire on a thread of their own, so the tests poll with
 * ProcessEventsUntil for what must happen and sleep past the deadline for what must not. The last
 * test follows a callback bound to a QObject, which is queued to that object's thread and runs
 * once the event loop there turns.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "ProcessEvents.h"
#include "client_core/async/Cancellation.h"
#include "client_core/async/CancellationSource.h"
#include "client_core/async/OperationCanceledError.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

TEST(CancellationSourceTest, ATimeOutCancelsAndDestroyingTheSourceStopsIt) {
    // Atomic because the callback increments it on the deadline thread while this thread polls it.
    std::atomic<int> fired{0};
    CancellationSource timed(20ms);
    CancellationCallback onTimeOut(timed.Token(), [&] { ++fired; });
    std::stop_token orphan;
    {
        CancellationSource dropped(20ms);
        orphan = dropped.Token();
    }
    EXPECT_NO_THROW(ThrowIfCancellationRequested(timed.Token()));
    // The callbacks run on the deadline thread just after the token is stopped.
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired.load() == 1; }, 5s));
    EXPECT_TRUE(timed.IsCancellationRequested());
    EXPECT_THROW(ThrowIfCancellationRequested(timed.Token()), OperationCanceledError);
    // Sleeping 60 ms goes well past the 20 ms of the dropped source, so a time-out still armed
    // would have stopped the orphan token by now.
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(orphan.stop_requested());

    // A later CancelAfter replaces the earlier time-out; a moved source keeps its time-out.
    CancellationSource replaced(10ms);
    replaced.CancelAfter(10s);
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(replaced.IsCancellationRequested());
    // A time-out of zero cancels inside the call: nothing sleeps or runs the event loop before the
    // next check.
    replaced.CancelAfter(0ms);
    EXPECT_TRUE(replaced.IsCancellationRequested());

    CancellationSource original(20ms);
    CancellationSource moved = std::move(original);
    ASSERT_TRUE(ProcessEventsUntil([&] { return moved.IsCancellationRequested(); }, 5s));
}

TEST(CancellationSourceTest, ALinkedSourceFollowsAnyOfItsTokensButNotTheOtherWay) {
    CancellationSource first;
    CancellationSource second;
    CancellationSource linked = CancellationSource::CreateLinked({first.Token(), second.Token()});
    linked.Cancel();
    EXPECT_FALSE(first.IsCancellationRequested());
    EXPECT_FALSE(second.IsCancellationRequested());

    CancellationSource again = CancellationSource::CreateLinked({first.Token(), second.Token()});
    // The link is made before the move, so the later stop of second must find its way to the new
    // object and not to the emptied one.
    CancellationSource movedAgain = std::move(again);
    second.Cancel();
    EXPECT_TRUE(movedAgain.IsCancellationRequested());

    // Linked to a token that is stopped already, or to a time-out and a token that never stops.
    CancellationSource fromStopped = CancellationSource::CreateLinked({second.Token()});
    EXPECT_TRUE(fromStopped.IsCancellationRequested());
    CancellationSource timeOut(20ms);
    CancellationSource chained = CancellationSource::CreateLinked({timeOut.Token(), std::stop_token()});
    ASSERT_TRUE(ProcessEventsUntil([&] { return chained.IsCancellationRequested(); }, 5s));

    // A destroyed linked source no longer listens.
    CancellationSource parent;
    std::stop_token childToken;
    {
        CancellationSource child = CancellationSource::CreateLinked({parent.Token()});
        childToken = child.Token();
    }
    parent.Cancel();
    EXPECT_FALSE(childToken.stop_requested());
}

TEST(CancellationSourceTest, ACallbackWithAContextRunsOnTheContextsThread) {
    EnsureCoreApplication();
    QObject context;
    CancellationSource source;
    QThread* ranOn = nullptr;
    // The registration has to be held for as long as the callback is wanted; resetting it takes
    // the callback back, as the second half shows.
    auto registration = OnCancellation(source.Token(), &context, [&] { ranOn = QThread::currentThread(); });
    std::thread canceler([&] { source.Cancel(); });
    // After the join the cancellation is complete, and this thread has not turned its event loop
    // yet, so the callback can only be waiting in the queue.
    canceler.join();
    EXPECT_EQ(ranOn, nullptr);  // queued, not run on the canceling thread
    ASSERT_TRUE(ProcessEventsUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());

    // Undone before the stop: never runs.
    CancellationSource other;
    bool ran = false;
    auto undone = OnCancellation(other.Token(), &context, [&] { ran = true; });
    undone.reset();
    other.Cancel();
    // A condition that is never true makes this a plain 30 ms of event processing, time for a
    // callback queued by mistake to show up.
    ProcessEventsUntil([] { return false; }, 30ms);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tavlin::testing
