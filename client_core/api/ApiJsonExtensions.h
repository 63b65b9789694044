#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/http/HttpRequest.h"
#include "client_core/http/HttpResponse.h"

namespace tavlin {

// A request body of JSON text.
struct JsonContent {
    static constexpr const char* ContentType = "application/json; charset=utf-8";
    QByteArray Body;

    // Puts the body and its Content-Type on the request.
    void ApplyTo(HttpRequest& request) const {
        request.Body = Body;
        request.Headers.Set("Content-Type", ContentType);
    }
};

// The JSON routines of the API client, shared with the authentication session.
class ApiJsonExtensions {
public:
    // The record as UTF-8 JSON through the API JSON context, described by its run-time type: a request
    // held by its base (a ResearchJobRequest) is written as its concrete record with all its members.
    // NotSupportedError for a type outside the registry.
    template <class T>
    static JsonContent ToJsonContent(const T& record) {
        if constexpr (ApiJsonRegistered<T>) {
            if (!std::is_polymorphic_v<T> || typeid(record) == typeid(T)) {
                return Content(ApiJsonContext::Write(record));
            }
        }
        if constexpr (std::is_polymorphic_v<T>) {
            const ApiJsonTypeInfo& info = ApiJsonContext::Default().RequireTypeInfo(typeid(record));
            return Content(info.Write(dynamic_cast<const void*>(&record)));
        } else {
            return Content(ApiJsonContext::Write(record));
        }
    }

    // Whether the whole body is the JSON literal null (white space around it allowed).
    static bool IsJsonNull(const QByteArray& body);

    // The body read as the record, or nothing when it is JSON null. JsonFormatError for anything that is
    // not valid JSON for the record (an empty body included).
    template <class T>
    static std::optional<T> ReadJsonOrNull(const QByteArray& body) {
        if (IsJsonNull(body)) {
            return std::nullopt;
        }
        return ApiJsonContext::Read<T>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    }

    // The server's error sentence of a refused call: the member "error" (exact spelling) of a JSON
    // object, when it is a string that is neither empty nor only white space; nothing in every other
    // case, an unreadable body included.
    static std::optional<std::string> ReadApiError(const QByteArray& body);
    static QCoro::Task<std::optional<std::string>> ReadApiErrorAsync(HttpResponse response);

private:
    static JsonContent Content(const std::string& text) {
        return JsonContent{QByteArray(text.data(), static_cast<qsizetype>(text.size()))};
    }
};

}  // namespace tavlin
