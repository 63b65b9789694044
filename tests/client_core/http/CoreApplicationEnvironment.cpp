#include <gtest/gtest.h>

#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

// Qt's timers and sockets need the application object before the first task starts, and tasks start
// as soon as they are called.
class CoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureCoreApplication(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

}  // namespace
}  // namespace tavlin::testing
