/*
 * Writes and reads the text records of the hub protocol. Outgoing handshakes, invocations and
 * pings are joined as text and end with the separator. Incoming records come without it: they pass
 * a shape check, are parsed, and then have their members checked one by one. Malformed text
 * surfaces as HubTransportError, so a caller can treat a broken peer in one way. The parsed
 * message is a local of Decode, so what the visitor wants to keep it must copy.
 */
#include "client_core/hubs/protocol/HubMessage.h"

#include <nlohmann/json.hpp>

#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubRecordSplitter.h"

namespace tavlin {

// A null pointer counts as zero arguments, so a message without the member needs no special case.
std::size_t HubArguments::Count() const { return array_ != nullptr && array_->is_array() ? array_->size() : 0; }

// Does no range check: the index must be below Count(), which also rules out the null array.
const json::Json& HubArguments::At(std::size_t index) const { return (*array_)[index]; }

namespace HubProtocol {

namespace {

const json::Json* Member(const json::Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

constexpr int MaximumDepth = 64;

// One pass over the text before parsing: a NUL byte would end the parser's input early, and nesting
// deeper than the limit could exhaust the stack. Checking here lets the parser run without a callback
// per token, which keeps the hot path of live candles fast.
void CheckShape(std::string_view record) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : record) {
        if (c == '\0') throw HubTransportError("The hub sent a message with a NUL byte.");
        if (inString) {
            // The character after a backslash is skipped, whatever it is. In "a\"[" the second
            // quote therefore doesn't end the string, and the bracket stays text instead of
            // raising the depth.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // 64 open brackets at once still pass; the 65th throws.
            if (++depth > MaximumDepth) throw HubTransportError("The hub sent a message nested too deeply.");
        } else if (c == '}' || c == ']') {
            // Unmatched closers may take the count below zero; that does no harm, since the parser
            // refuses such text.
            --depth;
        }
    }
}

json::Json ParseRecord(std::string_view record) {
    CheckShape(record);
    try {
        return json::Json::parse(record.begin(), record.end());
    } catch (const nlohmann::json::exception& error) {
        throw HubTransportError("The hub sent a message that isn't JSON: " + json::ParseErrorText(error));
    }
}

// A member that must be text when it is there; null counts as absent.
std::optional<std::string> OptionalText(const json::Json& object, std::string_view name, std::string_view where) {
    const auto* member = Member(object, name);
    if (member == nullptr || member->is_null()) return std::nullopt;
    if (!member->is_string()) {
        throw HubTransportError("The hub sent a " + std::string(where) + " whose \"" + std::string(name) +
                                "\" isn't text.");
    }
    return member->get<std::string>();
}

}  // namespace

std::string HandshakeRequest() {
    return std::string(R"({"protocol":"json","version":1})") + HubRecordSplitter::Separator;
}

std::optional<std::string> ReadHandshakeResponse(std::string_view record) {
    const json::Json answer = ParseRecord(record);
    if (!answer.is_object()) throw HubTransportError("The hub's handshake answer isn't a JSON object.");
    // A "type" marks an ordinary hub message, which must not be mistaken for an acceptance just
    // because it has no "error".
    if (Member(answer, "type") != nullptr) {
        throw HubTransportError("The hub sent a message before answering the handshake.");
    }
    if (const auto* minor = Member(answer, "minorVersion"); minor != nullptr && !minor->is_number_integer()) {
        throw HubTransportError("The hub's handshake answer has a minorVersion that isn't a whole number.");
    }
    const auto error = OptionalText(answer, "error", "handshake answer");
    // An empty error text is still a refusal, so it gets a general sentence and the caller has a
    // reason to report.
    if (error) return error->empty() ? std::string("The hub refused the handshake.") : *error;
    return std::nullopt;
}

std::string Invocation(std::string_view invocationId, std::string_view target, std::string_view argumentsJson) {
    std::string text;
    // The fixed pieces add up to 50 bytes, which leaves 14 for the id and the quotes; a longer id
    // only costs another allocation.
    text.reserve(64 + target.size() + argumentsJson.size());
    text.append(R"({"type":1,"invocationId":)");
    // Going through the JSON writer adds the quotes and escapes, so a quote or control character
    // in the id or target can't break the record.
    text.append(json::Write(json::Json(std::string(invocationId))));
    text.append(R"(,"target":)");
    text.append(json::Write(json::Json(std::string(target))));
    text.append(R"(,"arguments":)");
    // Pasted in unchecked: the caller must pass one complete JSON array with no raw separator byte
    // in it, or the peer would see the record cut short.
    text.append(argumentsJson);
    text.push_back('}');
    text.push_back(HubRecordSplitter::Separator);
    return text;
}

std::string Ping() { return std::string(R"({"type":6})") + HubRecordSplitter::Separator; }

void Decode(std::string_view record, FunctionRef<void(const HubIncoming&)> visitor) {
    const json::Json message = ParseRecord(record);
    if (!message.is_object()) throw HubTransportError("The hub sent a message that isn't a JSON object.");
    const auto* type = Member(message, "type");
    if (type == nullptr || !type->is_number_integer()) {
        throw HubTransportError("The hub sent a message without a numeric type.");
    }
    HubIncoming incoming;
    // A number outside the enum, say 42, is kept as it is, takes the default branch below and
    // still reaches the visitor.
    incoming.Type = static_cast<HubMessageType>(type->get<std::int64_t>());
    if (const auto* id = Member(message, "invocationId"); id != nullptr && !id->is_null()) {
        if (!id->is_string()) throw HubTransportError("The hub sent a message whose \"invocationId\" isn't text.");
        // get_ref refers to the string inside message; get would return a temporary copy and leave
        // the view dangling.
        incoming.InvocationId = id->get_ref<const std::string&>();
    }
    switch (incoming.Type) {
        case HubMessageType::Invocation: {
            const auto* target = Member(message, "target");
            if (target == nullptr || !target->is_string()) {
                throw HubTransportError("The hub sent an invocation without a target.");
            }
            incoming.Target = target->get_ref<const std::string&>();
            // A missing member stays null and means no arguments, while an explicit JSON null is
            // refused because it isn't an array.
            incoming.Arguments = Member(message, "arguments");
            if (incoming.Arguments != nullptr && !incoming.Arguments->is_array()) {
                throw HubTransportError("The hub sent an invocation whose arguments aren't an array.");
            }
            break;
        }
        case HubMessageType::Completion: {
            // A missing id, a null one and an empty text all end up here, since each leaves the
            // view empty.
            if (incoming.InvocationId.empty()) {
                throw HubTransportError("The hub sent a completion without an invocation id.");
            }
            incoming.Error = OptionalText(message, "error", "completion");
            break;
        }
        case HubMessageType::Close: {
            incoming.Error = OptionalText(message, "error", "close message");
            // Missing or null keeps the default of false, so a reconnect needs an explicit true
            // from the server.
            if (const auto* allow = Member(message, "allowReconnect"); allow != nullptr && !allow->is_null()) {
                if (!allow->is_boolean()) {
                    throw HubTransportError(
                        "The hub sent a close message whose \"allowReconnect\" isn't true or false.");
                }
                incoming.AllowReconnect = allow->get<bool>();
            }
            break;
        }
        default: break;
    }
    // Runs after all checks and before message is destroyed, so the visitor never sees a
    // half-checked record.
    visitor(incoming);
}

}  // namespace HubProtocol

}  // namespace tavlin
