#include "client_core/hubs/protocol/HubMessage.h"

#include <nlohmann/json.hpp>

#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubRecordSplitter.h"

namespace tavlin {

std::size_t HubArguments::Count() const { return array_ != nullptr && array_->is_array() ? array_->size() : 0; }

const json::Json& HubArguments::At(std::size_t index) const { return (*array_)[index]; }

namespace HubProtocol {

namespace {

const json::Json* Member(const json::Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

json::Json ParseRecord(std::string_view record) {
    if (record.find('\0') != std::string_view::npos) {
        throw HubTransportError("The hub sent a message with a NUL byte.");
    }
    try {
        return json::Parse(record);
    } catch (const TavlinError& error) {
        throw HubTransportError(std::string("The hub sent a message that isn't JSON: ") + error.what());
    }
}

}  // namespace

std::string HandshakeRequest() {
    return std::string(R"({"protocol":"json","version":1})") + HubRecordSplitter::Separator;
}

std::optional<std::string> ReadHandshakeResponse(std::string_view record) {
    const json::Json answer = ParseRecord(record);
    if (!answer.is_object()) throw HubTransportError("The hub's handshake answer isn't a JSON object.");
    if (const auto* error = Member(answer, "error")) {
        return error->is_string() ? error->get<std::string>() : std::string("The hub refused the handshake.");
    }
    if (Member(answer, "type") != nullptr) {
        throw HubTransportError("The hub sent a message before answering the handshake.");
    }
    return std::nullopt;
}

std::string Invocation(std::string_view invocationId, std::string_view target, std::string_view argumentsJson) {
    std::string text;
    text.reserve(64 + target.size() + argumentsJson.size());
    text.append(R"({"type":1,"invocationId":)");
    text.append(json::Write(json::Json(std::string(invocationId))));
    text.append(R"(,"target":)");
    text.append(json::Write(json::Json(std::string(target))));
    text.append(R"(,"arguments":)");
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
    incoming.Type = static_cast<HubMessageType>(type->get<std::int64_t>());
    if (const auto* id = Member(message, "invocationId"); id != nullptr && id->is_string()) {
        incoming.InvocationId = id->get_ref<const std::string&>();
    }
    switch (incoming.Type) {
        case HubMessageType::Invocation: {
            const auto* target = Member(message, "target");
            if (target == nullptr || !target->is_string()) {
                throw HubTransportError("The hub sent an invocation without a target.");
            }
            incoming.Target = target->get_ref<const std::string&>();
            incoming.Arguments = Member(message, "arguments");
            if (incoming.Arguments != nullptr && !incoming.Arguments->is_array()) {
                throw HubTransportError("The hub sent an invocation whose arguments aren't an array.");
            }
            break;
        }
        case HubMessageType::Completion: {
            if (incoming.InvocationId.empty()) {
                throw HubTransportError("The hub sent a completion without an invocation id.");
            }
            if (const auto* error = Member(message, "error"); error != nullptr && !error->is_null()) {
                incoming.Error = error->is_string() ? error->get<std::string>() : json::Write(*error);
            }
            break;
        }
        case HubMessageType::Close: {
            if (const auto* error = Member(message, "error"); error != nullptr && error->is_string()) {
                incoming.Error = error->get<std::string>();
            }
            if (const auto* allow = Member(message, "allowReconnect"); allow != nullptr && allow->is_boolean()) {
                incoming.AllowReconnect = allow->get<bool>();
            }
            break;
        }
        default: break;
    }
    visitor(incoming);
}

}  // namespace HubProtocol

}  // namespace tavlin
