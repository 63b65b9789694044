#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "api_contracts/json/ApiRecordCodec.h"
#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubMessage.h"

namespace tavlin {

namespace detail {

template <class T>
T ReadHubArgument(const HubArguments& arguments, std::size_t index) {
    try {
        return ApiJsonValue<T>::Read(arguments.At(index), ApiJsonPath::Root().Element(index), ApiNumberForm::Standard);
    } catch (const TavlinError& error) {
        throw HubBindingError(error.what());
    }
}

template <class... Args, class F, std::size_t... I>
void CallWithHubArguments(const HubArguments& arguments, F& callback, std::index_sequence<I...>) {
    // Braced initialisation reads the arguments in order.
    std::tuple<Args...> values{ReadHubArgument<Args>(arguments, I)...};
    std::apply(callback, std::move(values));
}

}  // namespace detail

// A handler of a server method with typed arguments, read in the API's JSON form. Arguments that don't
// fit raise HubBindingError, which the connection logs before dropping the message.
template <class... Args, class F>
std::function<void(const HubArguments&)> BindHubHandler(std::string method, F callback) {
    return [method = std::move(method), callback = std::move(callback)](const HubArguments& arguments) mutable {
        if (arguments.Count() != sizeof...(Args)) {
            throw HubBindingError("'" + method + "' came with " + std::to_string(arguments.Count()) +
                                  " arguments; its handler takes " + std::to_string(sizeof...(Args)) + ".");
        }
        detail::CallWithHubArguments<Args...>(arguments, callback, std::index_sequence_for<Args...>{});
    };
}

// The JSON array of the arguments of an invocation, in the API's JSON form.
template <class... Args>
std::string WriteHubArguments(const Args&... args) {
    std::string text;
    ApiJsonWriter writer(text);
    writer.BeginArray();
    (ApiJsonValue<std::remove_cvref_t<Args>>::Write(writer, args, ApiNumberForm::Standard), ...);
    writer.EndArray();
    return text;
}

}  // namespace tavlin
