// A result that completes once, resumes every awaiter on a later turn of the event loop, and whose
// cancellation or abandonment reaches awaiters as OperationCanceledError.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "client_core/async/CompletionSource.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

struct Seen {
    std::vector<std::string> events;
};

// Copies of a source share one state, so completing the test's object resumes a coroutine that
// holds its own copy. The arguments come by value because the coroutine goes on after the call has
// returned.
QCoro::Task<> Await(CompletionSource<int> source, std::shared_ptr<Seen> seen, std::string name) {
    try {
        const int value = co_await source;
        seen->events.push_back(name + "=" + std::to_string(value));
    } catch (const OperationCanceledError&) {
        seen->events.push_back(name + " canceled");
    }
}

class CompletionSourceTest : public ::testing::Test {
protected:
    // Awaiters are resumed through the event loop, which needs an application object first.
    void SetUp() override { EnsureCoreApplication(); }
};

TEST_F(CompletionSourceTest, CompletesOnceAndResumesEveryAwaiterOnALaterTurn) {
    const CompletionSource<int> source;
    auto seen = std::make_shared<Seen>();
    // The returned task is dropped on purpose: a QCoro coroutine keeps running without it.
    Await(source, seen, "a");
    Await(source, seen, "b");
    EXPECT_EQ(source.WaitingCount(), 2u);

    EXPECT_TRUE(source.TrySetResult(7));
    // The first outcome stands, so the awaiters below see 7 and never 8.
    EXPECT_FALSE(source.TrySetResult(8));
    EXPECT_FALSE(source.TrySetCanceled());
    // Nobody resumed inside the call that completed it.
    EXPECT_TRUE(seen->events.empty());

    QCoreApplication::processEvents();
    // Awaiters resume in the order in which they began to wait.
    EXPECT_EQ(seen->events, (std::vector<std::string>{"a=7", "b=7"}));

    // A late awaiter gets the same value at once.
    Await(source, seen, "c");
    EXPECT_EQ(seen->events.back(), "c=7");
}

TEST_F(CompletionSourceTest, CancelAndAbandonReachAwaitersAsCancellation) {
    struct Case {
        const char* name;
        bool completeFirst;
        bool abandon;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"cancelled while waiting", false, false, {"w canceled"}},
        {"abandoned while waiting", false, true, {"w canceled"}},
        {"abandoned between completion and resumption", true, true, {"w canceled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompletionSource<int> source;
        auto seen = std::make_shared<Seen>();
        Await(source, seen, "w");
        if (c.completeFirst) {
            EXPECT_TRUE(source.TrySetResult(1));
        }
        if (c.abandon) {
            // Abandoning overrides a result not yet delivered: in the third row 1 is set, but the
            // awaiter resumes a turn later and sees the cancellation instead of "w=1".
            source.Abandon();
        } else {
            EXPECT_TRUE(source.TrySetCanceled());
        }
        EXPECT_TRUE(seen->events.empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(seen->events, c.expected);
        // An abandoned source counts as completed too.
        EXPECT_TRUE(source.IsCompleted());
    }
}

}  // namespace
}  // namespace tavlin::testing
