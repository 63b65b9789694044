#pragma once

#include <functional>
#include <memory>
#include <stop_token>

class QObject;

namespace tavlin {

// Cancellation travels as std::stop_token everywhere (the HTTP pipeline, the gate and the signal);
// CancellationSource adds time-outs and links on top of std::stop_source.
using CancellationCallback = std::stop_callback<std::function<void()>>;

// Throws OperationCanceledError once the token is stopped.
void ThrowIfCancellationRequested(const std::stop_token& token);

// Runs the callback on the context object's thread, through its event loop, when the token is
// stopped (also when it already is), and not at all when the object is gone by then. Destroying the
// returned callback undoes the registration.
std::unique_ptr<CancellationCallback> OnCancellation(const std::stop_token& token, QObject* context,
                                                     std::function<void()> callback);

}  // namespace tavlin
