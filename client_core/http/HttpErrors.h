#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "client_core/async/OperationCanceledError.h"
#include "core/errors/Errors.h"

namespace tavlin {

// A request that failed. With a status code the server answered outside 200 to 299; without one no
// usable answer came (the connection failed or broke off), and the cause is the inner error.
class HttpRequestError : public TavlinError {
public:
    explicit HttpRequestError(const std::string& message, std::optional<int> statusCode = std::nullopt)
        : TavlinError(message), statusCode_(statusCode) {}

    const std::optional<int>& StatusCode() const { return statusCode_; }

private:
    std::optional<int> statusCode_;
};

// A time limit ran out.
class TimeoutError : public TavlinError {
public:
    TimeoutError() : TavlinError("The operation has timed out.") {}
    using TavlinError::TavlinError;
};

// The connection could not be made or was lost: refused, host not found, reset, a socket time-out.
class SocketError : public TavlinError {
public:
    SocketError(const std::string& message, int code) : TavlinError(message), code_(code) {}
    // The network layer's own code (QNetworkReply::NetworkError).
    int Code() const { return code_; }

private:
    int code_ = 0;
};

// Reading or writing the transfer failed after the connection was made (a broken or garbled answer).
class IoError : public TavlinError {
public:
    using TavlinError::TavlinError;
};

// The error that caused this one (std::nested_exception), or null.
std::exception_ptr InnerErrorOf(const std::exception& error);

// The outer error with the inner one as its cause, ready to be thrown with std::rethrow_exception; the
// caught type stays TOuter.
template <class TOuter>
std::exception_ptr WithInnerError(TOuter outer, std::exception_ptr inner) {
    if (!inner) {
        return std::make_exception_ptr(std::move(outer));
    }
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        try {
            std::throw_with_nested(std::move(outer));
        } catch (...) {
            return std::current_exception();
        }
    }
}

}  // namespace tavlin
