#include "client_core/async/ThreadResumer.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadStorage>

namespace tavlin {

namespace {

// One plain object per thread that receives the queued resumptions; deleted when its thread ends.
QThreadStorage<QObject*> anchors;

}  // namespace

ThreadResumer ThreadResumer::ForCurrentThread() {
    QThread* thread = QThread::currentThread();
    if (thread == nullptr || thread->eventDispatcher() == nullptr) {
        ThreadResumer resumer(nullptr);
        resumer.inline_ = true;
        return resumer;
    }
    if (!anchors.hasLocalData()) {
        anchors.setLocalData(new QObject());
    }
    return ThreadResumer(anchors.localData());
}

void ThreadResumer::Resume(std::coroutine_handle<> handle) const {
    if (inline_) {
        handle.resume();
        return;
    }
    QObject* anchor = anchor_.data();
    if (anchor == nullptr) {
        // The waiting thread is gone, and with it the loop that would have run the coroutine.
        return;
    }
    QMetaObject::invokeMethod(
        anchor, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace tavlin
