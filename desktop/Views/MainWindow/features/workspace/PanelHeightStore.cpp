/*
 * Turns one panel height into text and back, and filters it on both ways. SaveHeight drops
 * unusable heights before FormatHeight sees them; ReadHeight trusts nothing in the store and
 * passes the text through ParseHeight and then the range check, answering nullopt for every
 * failure.
 */
#include "desktop/Views/MainWindow/features/workspace/PanelHeightStore.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "client_core/storage/ILocalStorageService.h"

namespace tavlin {

PanelHeightStore::PanelHeightStore(ILocalStorageService& store, std::string apiBase, Logger log)
    : store_(store), key_("bottom_panel_height::" + apiBase), log_(std::move(log)) {}

std::string PanelHeightStore::FormatHeight(double height) {
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices. No
    // terminator is written, hence the string ends at the returned pointer.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, height);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

std::optional<double> PanelHeightStore::ParseHeight(const std::string& text) {
    // The whole text is one number in the invariant form, optionally signed, nothing around it.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars takes a leading minus but no plus.
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // "300px" parses as 300 but stops at the p, so it is refused; "inf" and "nan" parse completely
    // and fail only the finite check.
    if (error != std::errc() || stop != end || begin == end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> PanelHeightStore::ReadHeight() const {
    std::string text;
    try {
        text = store_.Get(key_, std::string());
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", key_);
        return std::nullopt;
    }
    const std::optional<double> height = ParseHeight(text);
    if (!height || *height < MinimumHeight || *height > MaximumHeight) return std::nullopt;
    return height;
}

void PanelHeightStore::SaveHeight(double height) {
    if (!std::isfinite(height) || height < MinimumHeight) return;
    try {
        store_.Set(key_, FormatHeight(height));
    } catch (const std::exception& error) {
        // The height is a convenience: a failed save leaves the previous one and the window goes on.
        log_.Warning(error, "MainWindow: could not store {Key}", key_);
    }
}

}  // namespace tavlin
