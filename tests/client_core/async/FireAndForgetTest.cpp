// A task started without waiting: what escapes it reaches the installed handler once, a cancellation
// does not, and a task that ends well reports nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

enum class Ending { Fine, Fails, Canceled };

QCoro::Task<> Work(Ending ending) {
    // Ends on a later turn, as real work does, after its starter has returned.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    if (ending == Ending::Fails) throw std::runtime_error("disk full");
    if (ending == Ending::Canceled) throw OperationCanceledError();
}

TEST(FireAndForgetTest, WhatEscapesGoesToTheHandlerOnce) {
    EnsureCoreApplication();
    std::vector<std::string> reported;
    SetUnobservedTaskHandler([&reported](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.emplace_back(e.what());
        }
    });
    const std::vector<std::pair<Ending, std::vector<std::string>>> cases{
        {Ending::Fine, {}}, {Ending::Fails, {"disk full"}}, {Ending::Canceled, {}}};
    for (const auto& [ending, expected] : cases) {
        reported.clear();
        FireAndForget(Work(ending));
        EXPECT_TRUE(reported.empty());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(reported, expected) << static_cast<int>(ending);
    }
    SetUnobservedTaskHandler({});
}

}  // namespace
}  // namespace tavlin::testing
