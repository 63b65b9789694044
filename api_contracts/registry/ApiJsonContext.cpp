/*
 * Keeps the process-wide table from C++ type to JSON metadata and answers lookups in it. Default
 * adds this library's types on its first call, while other libraries add theirs through Register
 * and AddEntries. Both paths end in the one Registry, whose mutex guards the map. The table holds
 * functions rather than finished metadata, so a type's metadata is built only when somebody asks
 * for it.
 */
#include "api_contracts/registry/ApiJsonContext.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "api_contracts/auth/AcceptTermsRequest.h"
#include "api_contracts/auth/AuthResponse.h"
#include "api_contracts/auth/AuthUserDto.h"
#include "api_contracts/auth/ForgotPasswordRequest.h"
#include "api_contracts/auth/LoginRequest.h"
#include "api_contracts/auth/RefreshRequest.h"
#include "api_contracts/auth/RegisterRequest.h"
#include "api_contracts/auth/ResendVerificationRequest.h"
#include "api_contracts/auth/ResetPasswordRequest.h"
#include "api_contracts/auth/VerifyEmailRequest.h"
#include "api_contracts/json/ApiJsonValues.h"
#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/market/TimeframeJson.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "api_contracts/storedcandles/StoredTierDto.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "api_contracts/support/SupportMessageDto.h"
#include "api_contracts/sync/SyncItemDto.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "api_contracts/sync/SyncPushResponse.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// The registry: every type that crosses the API, filled once with this library's types and by the
// registrations of the libraries built on it, which run before main.
class Registry {
public:
    // A function-local static is built on the first call, so registrations from other files'
    // initialisers find it ready whatever order those files start in.
    static Registry& Instance() {
        static Registry registry;
        return registry;
    }

    void Add(std::span<const ApiJsonContext::Entry> entries) {
        const std::lock_guard lock(mutex_);
        // A type added again replaces its earlier entry, so repeated registration does no harm.
        for (const auto& entry : entries) types_.insert_or_assign(entry.type, entry.typeInfo);
    }

    // Null for a type that isn't in the table.
    const ApiJsonTypeInfo* Find(std::type_index type) {
        const ApiJsonTypeInfo& (*typeInfo)() = nullptr;
        {
            // The lock covers only the lookup. typeInfo runs after its release, so metadata that
            // looks up further types while being built can't deadlock on this non-recursive mutex.
            const std::lock_guard lock(mutex_);
            const auto found = types_.find(type);
            if (found == types_.end()) return nullptr;
            typeInfo = found->second;
        }
        return &typeInfo();
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::type_index, const ApiJsonTypeInfo& (*)()> types_;
};

template <class... T>
void AddOwnTypes() {
    // The pack expands to one entry per type, each with the address of its own TypeInfoOf
    // function; nothing is called yet.
    const ApiJsonContext::Entry entries[] = {ApiJsonContext::Entry{typeid(T), &ApiJsonContext::TypeInfoOf<T>}...};
    Registry::Instance().Add(entries);
}

}  // namespace

const ApiJsonContext& ApiJsonContext::Default() {
    // The static's initialiser runs once, even when several threads arrive together, and the
    // others wait until the types are in. The constructor is private, so whoever holds a context
    // has been through here and this library's types are registered.
    static const ApiJsonContext context = [] {
        AddOwnTypes<
            // Authentication
            AcceptTermsRequest, AuthResponse, AuthUserDto, ForgotPasswordRequest, LoginRequest, RefreshRequest,
            RegisterRequest, ResendVerificationRequest, ResetPasswordRequest, VerifyEmailRequest,
            // Market data
            CandleDto, TickerDto, TickerKey, TickerTickDto, VersionInfoDto, TavlinTimeframe,
            // Stored candles
            StoredCandleLayoutDto, StoredCandlesPageDto, StoredHistoryChangeDto, StoredHistoryChangesDto, StoredTierDto,
            // Synchronisation
            SyncItemDto, SyncPullResponse, SyncPushRequest, SyncPushResponse,
            // Support, onboarding and activity
            FeatureUsedRequest, OnboardingDefaultsDto, SupportMessageDto,
            // Lists and arrays (a C++ list serves as both)
            std::vector<double>, std::vector<std::string>, std::vector<CandleDto>, std::vector<SyncItemDto>,
            std::vector<TickerDto>, std::vector<TickerKey>,
            // Read-only lists
            ReadOnlyList<std::vector<double>>, ReadOnlyList<StoredHistoryChangeDto>, ReadOnlyList<StoredTierDto>,
            // Values
            bool, double, std::int32_t, std::int64_t, std::optional<std::int64_t>, DateTime, std::optional<DateTime>,
            Uuid, std::string, json::Json>();
        return ApiJsonContext();
    }();
    return context;
}

const ApiJsonTypeInfo* ApiJsonContext::GetTypeInfo(std::type_index type) const {
    return Registry::Instance().Find(type);
}

// The lookup for a type known only at run time; the template of the same name decides at compile
// time and doesn't touch the table.
const ApiJsonTypeInfo& ApiJsonContext::RequireTypeInfo(std::type_index type) const {
    if (const ApiJsonTypeInfo* info = GetTypeInfo(type)) return *info;
    ThrowUnregistered(type);
}

// Goes straight to the registry without creating the default context, so it can run before main.
void ApiJsonContext::AddEntries(std::span<const Entry> entries) { Registry::Instance().Add(entries); }

std::string ApiJsonContext::SimpleName(std::type_index type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // When demangling fails, the raw type name still serves for the message.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespaces of the outer name; template arguments stay as they are.
    const std::size_t arguments = name.find('<');
    // Searches backwards from the first '<', so a scope inside the template arguments isn't taken
    // for the outer one: std::vector<tavlin::CandleDto> becomes vector<tavlin::CandleDto>. Without
    // a '<' the search starts at the end of the name.
    const std::size_t scope = name.rfind("::", arguments);
    if (scope != std::string::npos) name.erase(0, scope + 2);
    return name;
}

void ApiJsonContext::ThrowUnregistered(std::type_index type) {
    // The message names the type twice, so it's worked out once.
    const std::string name = SimpleName(type);
    throw NotSupportedError(name + " isn't in ApiJsonContext — declare its ApiJsonContract and list " + name +
                            " among the context's registered types.");
}

}  // namespace tavlin
