#pragma once

#include <optional>

#include "client_core/logging/Logger.h"
#include "desktop/records/WindowBounds.h"

namespace tavlin {

class ILocalStorageService;

// The window's placement as the device's key-value store keeps it: "window_bounds", a device key (not
// per server or account), holding the record's JSON. A failed read or write is logged; nothing here throws.
class WindowBoundsStore {
public:
    static constexpr const char* Key = "window_bounds";

    explicit WindowBoundsStore(ILocalStorageService& store, Logger log = {});

    // Nothing when the key is missing, empty, "null", malformed JSON or unreadable.
    std::optional<WindowBounds> Load() const;
    void Save(const WindowBounds& bounds);

private:
    ILocalStorageService& store_;
    Logger log_;
};

}  // namespace tavlin
