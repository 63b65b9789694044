/*
 * Opens sign-in flows on the window and gives each caller a task that ends with the flow's result.
 * Required sign-ins share one flow: while it is open, later required callers wait on the same
 * result. OnFlowComplete clears that shared state, so the next required call opens a new flow.
 * Flows are held by QPointer, so a deleted one reads as null.
 */
#include "desktop/Views/MainWindow/features/shell/SignIn.h"

#include "client_core/async/FireAndForget.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"

#include <algorithm>

namespace tavlin {

SignIn::SignIn(MainWindow& window, IAuthSession& session, ILocalStorageService& store)
    : window_(window), session_(session), store_(store) {}

SignIn::~SignIn() {
    // Flows still open resume their awaiters cancelled.
    for (const QPointer<SignInFlow>& flow : flows_) delete flow.data();
}

bool SignIn::HasSignedInBefore() const {
    try {
        // An unreadable store counts as never having signed in.
        return store_.Get(SignedInBeforeKey, "") == "1";
    } catch (const std::exception&) {
        return false;
    }
}

void SignIn::RememberSignedIn() {
    try {
        store_.Set(SignedInBeforeKey, std::string("1"));
    } catch (const std::exception&) {
        // A device that cannot store it asks in create mode next time; nothing else depends on it.
    }
}

SignInFlow* SignIn::CurrentFlow() const {
    // Walks from the newest flow back, passing over entries whose flow is already deleted.
    for (auto it = flows_.rbegin(); it != flows_.rend(); ++it) {
        if (*it) return it->data();
    }
    return nullptr;
}

QCoro::Task<bool> SignIn::ShowSignInAsync(bool required, bool startup, std::optional<QString> notice) {
    // The signed-out flag is read here before being cleared below, so it holds back the notice for
    // one call only.
    if (!notice.has_value() && required && HasSignedInBefore() && !startup && !signedOutByUser_) {
        notice = QString::fromUtf8("Your session has ended. Please sign in again.");
    }
    signedOutByUser_ = false;
    if (required && requiredSignIn_ && requiredSignInResult_.has_value()) {
        // Awaits a copy, because OnFlowComplete resets the member while callers may still be
        // waiting. A joining caller's own startup and notice values are not used.
        const CompletionSource<bool> joined = *requiredSignInResult_;
        co_return co_await joined;
    }
    auto* flow = new SignInFlow(window_, *this, session_,
                                SignInFlow::Options{required, startup, std::move(notice), HasSignedInBefore()});
    flows_.erase(std::remove_if(flows_.begin(), flows_.end(), [](const auto& f) { return f.isNull(); }), flows_.end());
    flows_.emplace_back(flow);
    const CompletionSource<bool> result = flow->Show();
    if (required) {
        requiredSignIn_ = flow;
        requiredSignInResult_ = result;
    }
    signInShown_ = true;
    window_.Startup().ApplyFrontDoorChrome();
    co_return co_await result;
}

void SignIn::OnFlowComplete(SignInFlow& flow, bool signedIn) {
    // The splash covers the window until it shows the account just signed in to.
    if (signedIn) FireAndForget(window_.Startup().CoverUntilAccountShown());
    signInShown_ = false;
    for (const auto& other : flows_) {
        // The finishing flow is still in the list, so it is left out by address; the sign-in state
        // stays on while another flow lives.
        if (other && other.data() != &flow) signInShown_ = true;
    }
    window_.Startup().ApplyFrontDoorChrome();
    if (signedIn) RememberSignedIn();
    if (requiredSignIn_.data() == &flow) {
        requiredSignIn_.clear();
        requiredSignInResult_.reset();
    }
    // Deletion waits for the event loop, so the flow still exists when this call returns to it.
    flow.deleteLater();
}

}  // namespace tavlin
