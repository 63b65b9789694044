#pragma once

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

    // Whether the HTTP clients can be built on the address: an absolute http or https address
    // with a host.
    static bool IsUsable(const std::string& base);
    // The sentence the program prints and logs before it stops on an unusable address.
    static std::string UnusableMessage(const std::string& base);
};

}  // namespace tavlin
