#pragma once

#include <memory>

namespace tavlin {

// The window's lifetime as its asynchronous flows see it: a flow takes a token before it waits and,
// once it resumes, stops when the token has expired. The window ends it first thing when it goes, so
// no resumption and no posted event reaches a feature being torn down.
class WindowLifetime {
public:
    using Token = std::weak_ptr<const void>;

    Token Watch() const { return alive_; }
    bool Ended() const { return alive_ == nullptr; }
    void End() { alive_.reset(); }

private:
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace tavlin
