/*
 * Keeps two short strings per server in local storage. The public pairs share Read and Store,
 * which build the key and turn a storage exception into a logged warning. After a failed read
 * Email is therefore empty and Bootstrapped is false, which leads callers to ask for access again.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAccessStore.h"

#include <QString>
#include <exception>

#include "client_core/storage/ILocalStorageService.h"

namespace tavlin {

DiscoveryAccessStore::DiscoveryAccessStore(ILocalStorageService& store, std::string apiBase, Logger log)
    : store_(store), apiBase_(std::move(apiBase)), log_(std::move(log)) {}

std::string DiscoveryAccessStore::Read(std::string_view literal) const {
    const std::string key = Key(literal);
    try {
        return store_.Get(key, std::string());
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", key);
        return {};
    }
}

void DiscoveryAccessStore::Store(std::string_view literal, const std::string& value) {
    const std::string key = Key(literal);
    try {
        store_.Set(key, value);
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not store {Key}", key);
    }
}

std::string DiscoveryAccessStore::Email() const { return Read(EmailKey); }

void DiscoveryAccessStore::SaveEmail(std::string_view email) {
    // The length is passed because a string_view need not end in a null character. QString's
    // trimming also removes Unicode white space.
    const QString text = QString::fromUtf8(email.data(), static_cast<qsizetype>(email.size())).trimmed();
    Store(EmailKey, text.toStdString());
}

bool DiscoveryAccessStore::Bootstrapped() const { return Read(BootstrappedKey) == "1"; }

void DiscoveryAccessStore::SaveBootstrapped(bool authorized) { Store(BootstrappedKey, authorized ? "1" : "0"); }

}  // namespace tavlin
