/*
 * Derives an account's database path from the server address and the account id, so the same id on
 * two servers normally gets two files.
 */
#include "client_core/account/AccountDbPath.h"

#include <system_error>

#include "client_core/storage/StorageError.h"

namespace tavlin {

std::string AccountDbPath::ServerKey(std::string_view apiBaseUrl) {
    std::string key;
    key.reserve(apiBaseUrl.size());
    for (std::size_t i = 0; i < apiBaseUrl.size(); ++i) {
        if (apiBaseUrl.substr(i, 3) == "://") {
            key.push_back('_');
            i += 2;
        } else {
            const char c = apiBaseUrl[i];
            key.push_back(c == ':' || c == '/' ? '_' : c);
        }
    }
    return key;
}

std::string AccountDbPath::For(const std::filesystem::path& dataFolder, std::string_view apiBaseUrl,
                               const Uuid& accountId) {
    std::error_code error;
    // A folder that already exists sets no error, so only a real failure throws.
    std::filesystem::create_directories(dataFolder, error);
    if (error) {
        throw StorageError("Couldn't create the folder " + dataFolder.string() + ": " + error.message(),
                           dataFolder.string(), 0);
    }
    return (dataFolder / ("tavlin-" + ServerKey(apiBaseUrl) + "-" + accountId.ToHexString() + ".db")).string();
}

}  // namespace tavlin
