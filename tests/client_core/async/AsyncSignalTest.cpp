/*
 * Checks how a signal hands its sets to waiting coroutines: sets made while nobody waits are kept
 * up to a maximum, and a set made during a wait ends the wait of one coroutine. A wait ends with
 * false when its time runs out and with an exception when its token is stopped. The tests start
 * waits as tasks and then drive the event loop with RunTask, so the coroutines resume on the
 * test's own thread.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <thread>

#include <qcoro/qcorotask.h>

#include "ProcessEvents.h"
#include "client_core/async/AsyncSignal.h"
#include "client_core/async/CancellationSource.h"
#include "client_core/async/OperationCanceledError.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// A QCoro task starts as soon as it is called, so the wait is registered before RunTask sees the
// task. The coroutine keeps only the signal's address, so the signal must outlive it.
QCoro::Task<bool> WaitFor(AsyncSignal* signal, std::chrono::milliseconds timeout, std::stop_token token = {}) {
    auto waiting = signal->WaitAsync(timeout, token);
    const bool set = co_await waiting;
    co_return set;
}

class AsyncSignalTest : public ::testing::Test {
protected:
};

TEST_F(AsyncSignalTest, KeepsSetsForLaterWaitsUpToItsMaximum) {
    struct Case {
        const char* name;
        int maxPending;
        int sets;
        int wakeUps;
    };
    const Case cases[] = {
        {"max-one merges piled-up sets", 1, 3, 1},
        {"counting keeps every set", AsyncSignal::Unbounded, 3, 3},
        {"a maximum of two keeps two", 2, 5, 2},
        {"no set, no wake-up", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncSignal signal(c.maxPending);
        for (int i = 0; i < c.sets; ++i) {
            signal.Set();
        }
        int woken = 0;
        // A wait of 0 ms takes a kept set or gives false, so the loop counts what was kept. With a
        // maximum of 2 and five sets, two waits succeed and the third ends the loop.
        while (RunTask(WaitFor(&signal, 0ms))) {
            ++woken;
        }
        EXPECT_EQ(woken, c.wakeUps);
    }
}

TEST_F(AsyncSignalTest, ASetWakesOneWaiterAndTheRestTimeOut) {
    AsyncSignal signal;
    auto first = WaitFor(&signal, 10s);
    auto second = WaitFor(&signal, 50ms);
    EXPECT_EQ(signal.WaitingCount(), 2u);
    // The waiter that came first gets the set; the second runs out its 50 ms.
    signal.Set();
    EXPECT_TRUE(RunTask(std::move(first)));
    EXPECT_FALSE(RunTask(std::move(second)));
    EXPECT_EQ(signal.WaitingCount(), 0u);
    // A set that found no waiter is kept for the next one.
    signal.Set();
    EXPECT_EQ(signal.PendingCount(), 1);
    EXPECT_TRUE(RunTask(WaitFor(&signal, 0ms)));
}

TEST_F(AsyncSignalTest, ASetFromAnotherThreadWakesTheWaiterOnItsOwnThread) {
    AsyncSignal signal;
    QThread* waiterThread = nullptr;
    // The pointers are parameters, not captures: the closure dies at the end of this statement
    // while the coroutine is still suspended, and captures would be read through it.
    auto waiting = [](AsyncSignal* s, QThread** resumedOn) -> QCoro::Task<bool> {
        auto w = s->WaitAsync(10s);
        const bool set = co_await w;
        *resumedOn = QThread::currentThread();
        co_return set;
    }(&signal, &waiterThread);
    std::thread setter([&] { signal.Set(); });
    EXPECT_TRUE(RunTask(std::move(waiting)));
    setter.join();
    EXPECT_EQ(waiterThread, QThread::currentThread());
}

TEST_F(AsyncSignalTest, ACanceledWaitThrowsAndTakesNoSet) {
    AsyncSignal signal;
    CancellationSource source(30ms);
    EXPECT_THROW(RunTask(WaitFor(&signal, 10s, source.Token())), OperationCanceledError);
    EXPECT_EQ(signal.WaitingCount(), 0u);
    signal.Set();
    // Had the canceled wait stayed in the queue, it would have swallowed this set and left 0
    // pending.
    EXPECT_EQ(signal.PendingCount(), 1);
}

}  // namespace
}  // namespace tavlin::testing
