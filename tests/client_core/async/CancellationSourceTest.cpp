#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "client_core/async/CancellationSource.h"
#include "client_core/async/OperationCanceledError.h"
#include "tavlin_testing/QtEventLoop.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

TEST(CancellationSourceTest, CancelRunsEachCallbackOnceAndLateRegistrationsAtOnce) {
    CancellationSource source;
    const CancellationToken token = source.Token();
    int calls = 0;
    auto registration = token.Register([&] { ++calls; });
    int dropped = 0;
    auto undone = token.Register([&] { ++dropped; });
    undone.Reset();

    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCanceledError);

    int late = 0;
    auto lateRegistration = token.Register([&] { ++late; });
    EXPECT_EQ(late, 1);

    const CancellationToken none;
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
}

TEST(CancellationSourceTest, ATimeOutCancelsAndDestroyingTheSourceStopsIt) {
    std::atomic<int> fired{0};
    CancellationSource timed(20ms);
    auto registration = timed.Token().Register([&] { ++fired; });
    CancellationToken orphan;
    {
        CancellationSource dropped(20ms);
        orphan = dropped.Token();
    }
    // The callbacks run on the deadline thread just after the flag is set.
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired.load() == 1; }, 5s));
    EXPECT_TRUE(timed.IsCancellationRequested());
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(orphan.IsCancellationRequested());

    // A later CancelAfter replaces the earlier time-out.
    CancellationSource moved(10ms);
    moved.CancelAfter(10s);
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(moved.IsCancellationRequested());
    moved.CancelAfter(0ms);
    EXPECT_TRUE(moved.IsCancellationRequested());
}

TEST(CancellationSourceTest, ALinkedSourceFollowsAnyOfItsTokensButNotTheOtherWay) {
    CancellationSource first;
    CancellationSource second;
    CancellationSource linked = CancellationSource::CreateLinked({first.Token(), second.Token()});
    linked.Cancel();
    EXPECT_FALSE(first.IsCancellationRequested());
    EXPECT_FALSE(second.IsCancellationRequested());

    CancellationSource again = CancellationSource::CreateLinked({first.Token(), second.Token()});
    second.Cancel();
    EXPECT_TRUE(again.IsCancellationRequested());

    // Linked to a token that is canceled already, or by a time-out: canceled at once, or in time.
    CancellationSource fromCanceled = CancellationSource::CreateLinked({second.Token()});
    EXPECT_TRUE(fromCanceled.IsCancellationRequested());
    CancellationSource timeOut(20ms);
    CancellationSource chained = CancellationSource::CreateLinked({timeOut.Token(), CancellationToken()});
    ASSERT_TRUE(ProcessEventsUntil([&] { return chained.IsCancellationRequested(); }, 5s));

    // A destroyed linked source no longer listens.
    CancellationSource parent;
    CancellationToken childToken;
    {
        CancellationSource child = CancellationSource::CreateLinked({parent.Token()});
        childToken = child.Token();
    }
    parent.Cancel();
    EXPECT_FALSE(childToken.IsCancellationRequested());
}

TEST(CancellationSourceTest, ACallbackWithAContextRunsOnTheContextsThread) {
    EnsureCoreApplication();
    QObject context;
    CancellationSource source;
    QThread* ranOn = nullptr;
    auto registration = source.Token().Register(&context, [&] { ranOn = QThread::currentThread(); });
    std::thread canceler([&] { source.Cancel(); });
    canceler.join();
    EXPECT_EQ(ranOn, nullptr);  // queued, not run on the canceling thread
    ASSERT_TRUE(ProcessEventsUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

}  // namespace
}  // namespace tavlin::testing
