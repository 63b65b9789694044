/*
 * Turns a window placement into JSON and back under one fixed key. Both directions use the same
 * JSON context and catch exceptions at this boundary, so a caller sees a failed load as no
 * placement and is not told of a failed save.
 */
#include "desktop/Views/MainWindow/features/shell/WindowBoundsStore.h"

#include <exception>
#include <string>

#include "client_core/storage/ILocalStorageService.h"
#include "desktop/records/DesktopJsonContext.h"

namespace tavlin {

WindowBoundsStore::WindowBoundsStore(ILocalStorageService& store, Logger log) : store_(store), log_(std::move(log)) {}

std::optional<WindowBounds> WindowBoundsStore::Load() const {
    try {
        const std::string text = store_.Get(Key, "");
        // An empty text leaves before the parser, so having nothing stored is not logged as a
        // failure.
        if (text.empty()) return std::nullopt;
        return DesktopJsonContext::Default().WindowBounds.Deserialize(text);
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", std::string(Key));
        return std::nullopt;
    }
}

void WindowBoundsStore::Save(const WindowBounds& bounds) {
    try {
        store_.Set(Key, DesktopJsonContext::Default().WindowBounds.Serialize(bounds));
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not store {Key}", std::string(Key));
    }
}

}  // namespace tavlin
