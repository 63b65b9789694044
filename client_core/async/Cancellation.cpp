/*
 * Turns a stopped token into an exception, or into a call posted to a Qt object's event loop.
 */
#include "client_core/async/Cancellation.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

#include "client_core/async/OperationCanceledError.h"

namespace tavlin {

void ThrowIfCancellationRequested(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledError();
    }
}

std::unique_ptr<CancellationCallback> OnCancellation(const std::stop_token& token, QObject* context,
                                                     std::function<void()> callback) {
    // QPointer turns null when the object is destroyed, which is how the callback notices that its
    // target is gone.
    QPointer<QObject> target(context);
    return std::make_unique<CancellationCallback>(token, [target, callback = std::move(callback)] {
        if (QObject* object = target.data()) {
            // Queued even when the stop comes from the object's own thread, so the callback runs
            // after the stopping call has returned to the event loop. A call already posted still
            // runs if the registration is destroyed afterwards.
            QMetaObject::invokeMethod(object, callback, Qt::QueuedConnection);
        }
    });
}

}  // namespace tavlin
