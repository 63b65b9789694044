#pragma once

#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

namespace tavlin {

// Where a task started without waiting hands what escapes it. The program installs one at start
// (crash reporting's, which logs at error level); until then an escape is written to stderr.
using UnobservedTaskHandler = std::function<void(std::exception_ptr)>;
void SetUnobservedTaskHandler(UnobservedTaskHandler handler);

// Starts the task without waiting for it. An exception that escapes it goes to the unobserved-task
// handler, never lost; a cancellation (OperationCanceledError: its owner went away) is not a fault and
// goes nowhere.
void FireAndForget(QCoro::Task<> task);

}  // namespace tavlin
