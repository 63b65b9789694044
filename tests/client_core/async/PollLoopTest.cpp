/*
 * Runs a poll loop against scripted passes and counts how often it comes round after pauses,
 * wakes, failures and stops. A Script is both the instructions for the next pass and the record of
 * earlier ones; StepsOf turns it into the callbacks that the loop calls. Each test starts a loop,
 * turns the event loop until the expected count appears, and waits for the loop to let go of
 * itself before its script goes out of scope.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ProcessEvents.h"
#include "client_core/async/AsyncSignal.h"
#include "client_core/async/PollLoop.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// What the passes of one loop saw, and how the next pass behaves.
struct Script {
    // Counted at the start of a pass, so one that is held or about to fail is already included.
    int passes = 0;
    std::vector<std::string> failures;
    // Far longer than the 60 ms of Settle, so with this default a further pass seen in a test
    // comes from a wake and not from the pause running out.
    std::chrono::milliseconds pause = 10s;
    int failFirst = 0;            // this many passes throw before the rest succeed
    AsyncSignal* hold = nullptr;  // when set, a pass waits for it before it ends
};

QCoro::Task<std::chrono::milliseconds> ScriptedPass(Script* script) {
    const int number = ++script->passes;
    // Read before the pass suspends, so a test may clear hold while this pass is waiting; only
    // later passes then skip the wait.
    if (script->hold != nullptr) {
        auto held = script->hold->WaitAsync();
        co_await held;
    }
    // With failFirst at 1, pass 1 throws "probe 1 failed" and pass 2 returns the pause.
    if (number <= script->failFirst) {
        throw std::runtime_error("probe " + std::to_string(number) + " failed");
    }
    co_return script->pause;
}

// Both lambdas keep a reference to the script, so it must stay alive until the loop has ended.
PollLoop::Steps StepsOf(Script& script, std::chrono::milliseconds afterFailure = 10s) {
    return {[&script](std::stop_token) { return ScriptedPass(&script); },
            [&script](const std::exception& error) { script.failures.emplace_back(error.what()); }, afterFailure};
}

// Lets the loop run for a while when the point is that nothing more happens.
void Settle() {
    ProcessEventsUntil([] { return false; }, 60ms);
}

// A running loop holds a share of itself, so a count of 1 means that only the test's pointer is
// left. The parameter is a reference because a copy would keep the count at 2 or more.
bool Ended(const std::shared_ptr<PollLoop>& loop) {
    return ProcessEventsUntil([&] { return loop.use_count() == 1; });
}

TEST(PollLoopTest, PassesRepeatAfterTheirPauseWhichAWakeEndsEarly) {
    EnsureCoreApplication();
    QObject owner;
    Script script;
    script.pause = 40ms;
    auto loop = std::make_shared<PollLoop>();
    PollLoop::Start(loop, &owner, StepsOf(script));
    EXPECT_EQ(script.passes, 1);  // the first pass runs at once

    EXPECT_TRUE(ProcessEventsUntil([&] { return script.passes >= 3; }));  // the pause ended by itself

    // The pause already under way keeps its 40 ms; the pass after it returns 10 s, so one more
    // pass after that needs the wake.
    script.pause = 10s;
    ASSERT_TRUE(ProcessEventsUntil([&] { return script.passes >= 4; }));
    const int before = script.passes;
    loop->Wake();
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.passes == before + 1; }));
    Settle();
    EXPECT_EQ(script.passes, before + 1);
    EXPECT_TRUE(script.failures.empty());

    loop->Stop();
    EXPECT_TRUE(Ended(loop));
}

TEST(PollLoopTest, WakesDuringAPassMakeOneMorePassAndWakesFromOtherThreadsArrive) {
    EnsureCoreApplication();
    QObject owner;
    AsyncSignal hold;
    Script script;
    script.hold = &hold;
    auto loop = std::make_shared<PollLoop>();
    PollLoop::Start(loop, &owner, StepsOf(script));
    ASSERT_EQ(script.passes, 1);

    // Pass 1 is still waiting on hold here, so the three wakes pile up behind it and merge into
    // one further pass.
    for (int i = 0; i < 3; ++i) loop->Wake();
    // Cleared before the set, or pass 2 would wait on hold as well and the loop would never get to
    // the third pass.
    script.hold = nullptr;
    hold.Set();
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.passes == 2; }));
    Settle();
    EXPECT_EQ(script.passes, 2);

    // The relay is fetched on this thread, in the capture; the other thread touches nothing but
    // the relay.
    std::thread other([relay = loop->Relay()] { relay->Set(); });
    other.join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.passes == 3; }));

    loop->Stop();
    EXPECT_TRUE(Ended(loop));
}

TEST(PollLoopTest, AFailedPassIsReportedAndItsPauseOutlastsWakes) {
    struct Case {
        const char* name;
        std::chrono::milliseconds afterFailure;
        bool passesAgain;  // within the test's patience
    };
    const Case cases[] = {
        {"a short failure pause, then the passes go on", 40ms, true},
        {"a long failure pause that a wake does not end", 10s, false},
    };
    EnsureCoreApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        Script script;
        script.failFirst = 1;
        auto loop = std::make_shared<PollLoop>();
        PollLoop::Start(loop, &owner, StepsOf(script, c.afterFailure));
        // The first pass runs inside Start, so its failure is reported before Start returns.
        EXPECT_EQ(script.failures, std::vector<std::string>{"probe 1 failed"});

        // This wake falls into the failure pause. In the second row the count still stands at 1
        // after Settle, because that pause is not cut short.
        loop->Wake();
        if (c.passesAgain) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return script.passes >= 2; }));
        } else {
            Settle();
            EXPECT_EQ(script.passes, 1);
        }
        EXPECT_EQ(script.failures.size(), 1U);

        loop->Stop();  // also ends a failure pause
        EXPECT_TRUE(Ended(loop));
    }
}

TEST(PollLoopTest, StopAndALostOwnerEndTheLoopWithoutAnotherStep) {
    EnsureCoreApplication();
    {
        QObject owner;
        Script script;
        auto loop = std::make_shared<PollLoop>();
        PollLoop::Start(loop, &owner, StepsOf(script));
        loop->Stop();
        EXPECT_TRUE(loop->IsStopped());
        loop->Relay()->Set();  // dropped
        loop->Wake();
        EXPECT_TRUE(Ended(loop));
        EXPECT_EQ(script.passes, 1);
    }
    {
        auto owner = std::make_unique<QObject>();
        Script script;
        auto loop = std::make_shared<PollLoop>();
        PollLoop::Start(loop, owner.get(), StepsOf(script));
        owner.reset();
        loop->Wake();  // the loop resumes, finds its owner gone and ends
        EXPECT_TRUE(Ended(loop));
        EXPECT_EQ(script.passes, 1);
        EXPECT_TRUE(script.failures.empty());
        // Losing the owner ends the loop without marking it as stopped, so the flag tells the two
        // endings apart.
        EXPECT_FALSE(loop->IsStopped());
    }
}

}  // namespace
}  // namespace tavlin::testing
