#pragma once

#include <QPointer>
#include <coroutine>

class QObject;

namespace tavlin {

// Remembers the thread a coroutine suspended on, so that whoever completes its wait (another
// thread, the deadline thread) resumes it back there through that thread's event loop. A thread
// without an event loop is resumed inline by the completing thread.
class ThreadResumer {
public:
    // Captures the calling thread.
    static ThreadResumer ForCurrentThread();

    // Resumes the coroutine on the captured thread through its event loop, never inside this call, so
    // a releasing caller never runs the waiter's code on its own stack. Only a thread without an event
    // loop is resumed inline.
    void Resume(std::coroutine_handle<> handle) const;

private:
    explicit ThreadResumer(QObject* anchor) : anchor_(anchor) {}
    QPointer<QObject> anchor_;
    bool inline_ = false;
};

}  // namespace tavlin
