#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/async/CompletionSource.h"

namespace tavlin {

class IAuthSession;
class ILocalStorageService;
class MainWindow;
class SignInFlow;

// The window's front door: opens the sign-in overlay (required or optional), lets a second required
// request join the one shown, and remembers on this device that somebody signed in before.
class SignIn {
public:
    static constexpr const char* SignedInBeforeKey = "signed_in_before";

    SignIn(MainWindow& window, IAuthSession& session, ILocalStorageService& store);
    ~SignIn();
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;

    // True when the user ended up signed in, false when an optional overlay was dismissed. Raises
    // OperationCanceledError when the window closes first.
    QCoro::Task<bool> ShowSignInAsync(bool required, bool startup = false, std::optional<QString> notice = {});
    bool SignInShown() const { return signInShown_; }
    bool HasSignedInBefore() const;
    // Written by a completed sign-in and by the start-up restore.
    void RememberSignedIn();
    // Set by the account menu's sign-out just before the session is cleared: no session-ended notice.
    void MarkSignedOutByUser() { signedOutByUser_ = true; }

    // The overlay shown now (the newest), or none.
    SignInFlow* CurrentFlow() const;

    // Called by a flow as it completes, before its result is set.
    void OnFlowComplete(SignInFlow& flow, bool signedIn);

private:
    MainWindow& window_;
    IAuthSession& session_;
    ILocalStorageService& store_;
    bool signInShown_ = false;
    bool signedOutByUser_ = false;
    QPointer<SignInFlow> requiredSignIn_;
    std::optional<CompletionSource<bool>> requiredSignInResult_;
    std::vector<QPointer<SignInFlow>> flows_;
};

}  // namespace tavlin
