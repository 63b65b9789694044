#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "api_contracts/values/Uuid.h"

namespace tavlin {

// Where an account's item database lives: "tavlin-" + server key + "-" + the id as 32 lower-case hex
// digits + ".db" in the application's data folder, which is created when missing. The composition
// root hands this to AccountDataScope as its path function.
class AccountDbPath {
public:
    // The API base address with "://" replaced by "_", then every ":" and "/" by "_".
    static std::string ServerKey(std::string_view apiBaseUrl);
    static std::string For(const std::filesystem::path& dataFolder, std::string_view apiBaseUrl, const Uuid& accountId);
};

}  // namespace tavlin
