#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace tavlin {

// How often a registration's factory runs: once for the whole run, on first lookup (Shared), or on
// every lookup (PerLookup).
enum class ServiceLifetime { Shared, PerLookup };

// A small service container: services registered by type with a factory that may look up other
// services. Lookups of unregistered types give nothing; lookups are safe from any thread.
class ServiceProvider {
public:
    template <typename T>
    using Factory = std::function<std::shared_ptr<T>(ServiceProvider&)>;

    template <typename T>
    void Register(ServiceLifetime lifetime, Factory<T> factory) {
        auto entry = std::make_shared<Entry>();
        entry->Lifetime = lifetime;
        entry->Make = [factory = std::move(factory)](ServiceProvider& provider) -> std::shared_ptr<void> {
            return factory(provider);
        };
        std::lock_guard lock(mutex_);
        order_.push_back(std::type_index(typeid(T)));
        entries_[std::type_index(typeid(T))] = std::move(entry);
    }

    // An object that already exists, shared as it is.
    template <typename T>
    void RegisterInstance(std::shared_ptr<T> instance) {
        Register<T>(ServiceLifetime::Shared, [instance](ServiceProvider&) { return instance; });
    }

    template <typename T>
    std::shared_ptr<T> Get() {
        return std::static_pointer_cast<T>(Resolve(std::type_index(typeid(T))));
    }

    // The shared service registered for T when it has been made already; nothing otherwise (never makes it).
    template <typename T>
    std::shared_ptr<T> IfMade() {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(std::type_index(typeid(T)));
        if (found == entries_.end()) return nullptr;
        return std::static_pointer_cast<T>(found->second->Instance);
    }

    // The registered types in the order of registration.
    std::vector<std::type_index> RegisteredTypes() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

    std::optional<ServiceLifetime> LifetimeOf(std::type_index type) const {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(type);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return found->second->Lifetime;
    }

private:
    struct Entry {
        ServiceLifetime Lifetime = ServiceLifetime::Shared;
        std::function<std::shared_ptr<void>(ServiceProvider&)> Make;
        std::once_flag Once;
        std::shared_ptr<void> Instance;
    };

    std::shared_ptr<void> Resolve(std::type_index type) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            const auto found = entries_.find(type);
            if (found == entries_.end()) {
                return nullptr;
            }
            entry = found->second;
        }
        if (entry->Lifetime == ServiceLifetime::PerLookup) {
            return entry->Make(*this);
        }
        // The factory runs outside the registry's lock, so it may look up other services; a failed
        // factory leaves the entry unmade and the next lookup tries again.
        std::call_once(entry->Once, [&] { entry->Instance = entry->Make(*this); });
        return entry->Instance;
    }

    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<Entry>> entries_;
    std::vector<std::type_index> order_;
};

}  // namespace tavlin
