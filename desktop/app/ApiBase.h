#pragma once

#include <QString>
#include <optional>
#include <string>

namespace tavlin {

// The server this run talks to: TAVLIN_API when it is set (taken unchanged, the empty text
// included), else the built-in public server.
class ApiBase {
public:
    static std::string BuiltIn();
    static std::string Resolve(const std::optional<std::string>& environmentValue);
    static std::string FromEnvironment();

    // Whether the program may talk to the address: an absolute https address with a host, or an http
    // one whose host is this computer. Decided from the text alone: no name is looked up.
    static bool IsUsable(const std::string& base);
    // localhost, or an address literal of the loopback network (127.0.0.0/8, ::1).
    static bool IsLoopbackHost(const QString& host);
    // The sentence the program prints and logs before it stops on an unusable address.
    static std::string UnusableMessage(const std::string& base);
};

}  // namespace tavlin
