#pragma once

#include <string>

#include <QCoro/QCoroTask>

namespace tavlin {

// Where the session keeps its refresh token between runs. The empty text means no stored session.
class IRefreshTokenStore {
public:
    virtual ~IRefreshTokenStore() = default;

    // The stored token, or the empty text.
    virtual QCoro::Task<std::string> LoadAsync() = 0;
    // Remembers the token at once and stores it in the background, in call order, so that it can be
    // called while a lock is held; the last call wins.
    virtual void Save(const std::string& token) = 0;
};

}  // namespace tavlin
