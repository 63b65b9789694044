#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tavlin {

class MainWindow;

// The sign-in flow over the window. Its screens come with the account work; until then it shows
// nothing and reports that nobody signed in through it.
class SignIn {
public:
    explicit SignIn(MainWindow& window) : window_(window) {}

    // Shows the flow and completes when it closes: true when a sign-in completed. The required form
    // cannot be dismissed; `startup` is the form start-up opens.
    QCoro::Task<bool> ShowSignInAsync(bool required, bool startup = false, std::optional<QString> notice = {}) {
        (void)required;
        (void)startup;
        (void)notice;
        co_return false;
    }
    bool SignInShown() const { return false; }
    bool HasSignedInBefore() const { return false; }

private:
    [[maybe_unused]] MainWindow& window_;
};

}  // namespace tavlin
