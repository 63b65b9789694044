#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "api_contracts/json/FunctionRef.h"
#include "core/json/Json.h"

namespace tavlin {

// The message kinds of the JSON hub protocol, by their numbers on the wire.
enum class HubMessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
    Ack = 8,
    Sequence = 9,
};

// The arguments of one server invocation, a view into the decoded record.
class HubArguments {
public:
    explicit HubArguments(const json::Json* array) : array_(array) {}
    std::size_t Count() const;
    const json::Json& At(std::size_t index) const;

private:
    const json::Json* array_;  // an array, or null for none
};

// One decoded record; the views point into the record and live only for the visitor's call.
struct HubIncoming {
    HubMessageType Type = HubMessageType::Ping;
    std::string_view InvocationId;  // empty when absent
    std::string_view Target;
    const json::Json* Arguments = nullptr;
    std::optional<std::string> Error;  // completion error, or the reason of a close
    bool AllowReconnect = false;       // close only
};

// Encoding and decoding of the JSON hub protocol's text records (each one ends with U+001E).
namespace HubProtocol {

// {"protocol":"json","version":1} and the separator.
std::string HandshakeRequest();
// The handshake answer without its separator: nothing when accepted, the server's reason when refused.
// HubTransportError when the text isn't a handshake answer at all, or a member has the wrong type.
std::optional<std::string> ReadHandshakeResponse(std::string_view record);

// An invocation that waits for a completion; argumentsJson is the JSON array of the arguments.
std::string Invocation(std::string_view invocationId, std::string_view target, std::string_view argumentsJson);
std::string Ping();

// Decodes one record (without its separator) and hands it to the visitor. HubTransportError for text
// that isn't a protocol message (not JSON, a NUL byte, no numeric "type", an invocation without a target,
// a member of the wrong type: an "invocationId" or "error" that isn't text, and so on). Unknown message
// types are handed on; the receiver ignores them.
void Decode(std::string_view record, FunctionRef<void(const HubIncoming&)> visitor);

}  // namespace HubProtocol

}  // namespace tavlin
