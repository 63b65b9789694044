/*
 * Checks that the gate lets one holder in at a time, serves waiters in arrival order and drops
 * those that are cancelled or time out. The small coroutines start when called, so a wait on a
 * held gate is queued before the call returns; it resumes once RunTask or ProcessEventsUntil lets
 * events run. Entry through WaitAsync or TryWait needs a matching Release, while a Lease from
 * EnterAsync gives the gate back itself. The last test repeats this across threads.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ProcessEvents.h"
#include "client_core/async/AsyncGate.h"
#include "client_core/async/CancellationSource.h"
#include "client_core/async/OperationCanceledError.h"
#include "core/errors/Errors.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// Leaves the gate held after recording its id, so the test has to call Release for it.
QCoro::Task<> EnterAndRecord(AsyncGate* gate, std::vector<int>* order, int id) {
    auto waiting = gate->WaitAsync();
    co_await waiting;
    order->push_back(id);
}

// Turns a cancellation into a plain value that can be compared. After "entered" the gate is still
// held and the caller must release it.
QCoro::Task<std::string> EnterOrReport(AsyncGate* gate, std::stop_token token) {
    try {
        auto waiting = gate->WaitAsync(token);
        co_await waiting;
        co_return "entered";
    } catch (const OperationCanceledError&) {
        co_return "canceled";
    }
}

// True means the gate is now held and must be released; false means the time ran out and there is
// nothing to give back.
QCoro::Task<bool> EnterWithin(AsyncGate* gate, std::chrono::milliseconds timeout) {
    auto waiting = gate->WaitAsync(timeout);
    const bool entered = co_await waiting;
    co_return entered;
}

class AsyncGateTest : public ::testing::Test {
protected:
};

TEST_F(AsyncGateTest, HandsTheGateToWaitersInArrivalOrderWithoutOvertaking) {
    AsyncGate gate;
    // Holding the gate first forces all three coroutines to queue in the order they are called.
    ASSERT_TRUE(gate.TryWait());
    std::vector<int> order;
    std::vector<QCoro::Task<>> waiters;
    for (int id = 1; id <= 3; ++id) {
        waiters.push_back(EnterAndRecord(&gate, &order, id));
    }
    EXPECT_EQ(gate.WaitingCount(), 3u);

    gate.Release();
    // The slot belongs to the first waiter now, even before it has run: a newcomer cannot take it.
    EXPECT_FALSE(gate.TryWait());
    ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() == 1; }));
    EXPECT_EQ(order, (std::vector<int>{1}));

    // The first call gives up waiter 1's hold and hands the gate to 2; the second gives up 2's
    // hold before 2 has run and hands it to 3. The recorded order must still be 1, 2, 3, with 3
    // holding the gate.
    gate.Release();
    gate.Release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(gate.IsHeld());
    gate.Release();
    EXPECT_FALSE(gate.IsHeld());
}

TEST_F(AsyncGateTest, ReleasingAnOpenGateIsAnError) {
    AsyncGate gate;
    EXPECT_THROW(gate.Release(), InvalidOperationError);
    ASSERT_TRUE(gate.TryWait());
    // The failed attempt takes nothing, so a single Release opens the gate and the next one
    // throws.
    EXPECT_FALSE(gate.TryWait());
    gate.Release();
    EXPECT_THROW(gate.Release(), InvalidOperationError);
}

TEST_F(AsyncGateTest, ACanceledWaiterLeavesTheQueueAndTheNextOneGetsTheGate) {
    AsyncGate gate;
    ASSERT_TRUE(gate.TryWait());
    CancellationSource first;
    auto canceled = EnterOrReport(&gate, first.Token());
    // A default token has no stop state and can never be cancelled.
    auto second = EnterOrReport(&gate, std::stop_token());
    EXPECT_EQ(gate.WaitingCount(), 2u);

    first.Cancel();
    EXPECT_EQ(RunTask(std::move(canceled)), "canceled");
    // The cancelled waiter is out of the queue, down from 2 to 1, so the release below goes to the
    // second and is not lost on it.
    EXPECT_EQ(gate.WaitingCount(), 1u);

    gate.Release();
    EXPECT_EQ(RunTask(std::move(second)), "entered");
    EXPECT_TRUE(gate.IsHeld());
    gate.Release();

    // An already canceled token never takes the gate, even an open one.
    CancellationSource done;
    done.Cancel();
    EXPECT_EQ(RunTask(EnterOrReport(&gate, done.Token())), "canceled");
    EXPECT_FALSE(gate.IsHeld());
}

TEST_F(AsyncGateTest, AWaitWithATimeOutGivesUpOrEntersWhenReleasedInTime) {
    AsyncGate gate;
    ASSERT_TRUE(gate.TryWait());
    EXPECT_FALSE(RunTask(EnterWithin(&gate, 0ms)));
    EXPECT_FALSE(RunTask(EnterWithin(&gate, 30ms)));
    // Neither wait that gave up may stay queued, or a later release would hand the gate to nobody.
    EXPECT_EQ(gate.WaitingCount(), 0u);

    // Ten seconds is only an upper bound; the release on the next line ends the wait early.
    auto patient = EnterWithin(&gate, 10s);
    gate.Release();
    EXPECT_TRUE(RunTask(std::move(patient)));
    EXPECT_TRUE(gate.IsHeld());
    gate.Release();
}

// The lease lives in the coroutine, so unwinding from the throw destroys it and opens the gate.
QCoro::Task<> HoldThenThrow(AsyncGate* gate) {
    auto entering = gate->EnterAsync();
    AsyncGate::Lease lease = co_await entering;
    throw std::runtime_error("failed while holding");
}

TEST_F(AsyncGateTest, ALeaseReleasesTheGateWhenItsScopeEndsAlsoByAnError) {
    AsyncGate gate;
    EXPECT_THROW(RunTask(HoldThenThrow(&gate)), std::runtime_error);
    EXPECT_FALSE(gate.IsHeld());

    auto entering = gate.EnterAsync();
    AsyncGate::Lease lease = RunTask(std::move(entering));
    EXPECT_TRUE(lease.Holds());
    EXPECT_TRUE(gate.IsHeld());
    // A move hands over the duty to release; the emptied lease must not open the gate again when
    // it is destroyed.
    AsyncGate::Lease moved = std::move(lease);
    EXPECT_FALSE(lease.Holds());
    moved.Release();
    EXPECT_FALSE(gate.IsHeld());
    moved.Release();  // a second release of the same lease does nothing
}

// Each worker thread runs coroutines that enter the gate, check that they are alone, and give it
// back after a pause; every one must resume on the thread it started on.
QCoro::Task<> Contend(AsyncGate* gate, std::atomic<int>* inside, std::atomic<int>* overlaps,
                      std::atomic<int>* wrongThread, std::atomic<int>* finished, int rounds) {
    // Remembered before the first wait, to compare with the thread each wait resumes on.
    QThread* home = QThread::currentThread();
    for (int i = 0; i < rounds; ++i) {
        auto entering = gate->EnterAsync();
        AsyncGate::Lease lease = co_await entering;
        if (QThread::currentThread() != home) {
            ++*wrongThread;
        }
        // fetch_add returns the count before adding, so anything but 0 means that another
        // coroutine is inside too.
        if (inside->fetch_add(1) != 0) {
            ++*overlaps;
        }
        QThread::usleep(50);
        // Has to come before the lease ends with the loop body; otherwise the next holder could
        // still see 1 and report a false overlap.
        inside->fetch_sub(1);
    }
    // Counted after the last lease is gone, so once all have finished the gate must be open.
    ++*finished;
}

TEST_F(AsyncGateTest, ThreadsTakeTurnsAndEachWaiterResumesOnItsOwnThread) {
    AsyncGate gate;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> wrongThread{0};
    std::atomic<int> finished{0};
    constexpr int threadCount = 4;
    constexpr int rounds = 50;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<QObject>> anchors;
    for (int t = 0; t < threadCount; ++t) {
        auto thread = std::make_unique<QThread>();
        // A plain QThread runs an event loop, which the queued calls and the resuming coroutines
        // depend on.
        thread->start();
        auto anchor = std::make_unique<QObject>();
        anchor->moveToThread(thread.get());
        // Two coroutines per thread, so that waiters on one thread queue behind each other as well.
        for (int c = 0; c < 2; ++c) {
            // The anchor lives in the worker thread, so the call is queued and Contend starts
            // there. Its task is dropped while the coroutine runs on, which is why the finished
            // counter reports the end.
            QMetaObject::invokeMethod(anchor.get(),
                                      [&] { Contend(&gate, &inside, &overlaps, &wrongThread, &finished, rounds); });
        }
        threads.push_back(std::move(thread));
        anchors.push_back(std::move(anchor));
    }
    // Waits for 2 * 4 = 8 coroutines of 50 rounds, 400 entries in all. They use the locals of this
    // test, so the results are read only after all are done.
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.load() == 2 * threadCount; }, 60s));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_FALSE(gate.IsHeld());
    for (std::size_t t = 0; t < threads.size(); ++t) {
        // Ownership passes to a queued call, because a QObject should be deleted in the thread it
        // lives in.
        QObject* anchor = anchors[t].release();
        QMetaObject::invokeMethod(anchor, [anchor] { delete anchor; });
        threads[t]->quit();
        // A QThread must have ended before it is destroyed, or Qt aborts the program.
        threads[t]->wait();
    }
}

}  // namespace
}  // namespace tavlin::testing
