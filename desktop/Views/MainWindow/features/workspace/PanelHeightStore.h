#pragma once

#include <optional>
#include <string>

#include "client_core/logging/Logger.h"

namespace tavlin {

class ILocalStorageService;

// The bottom panel's height as the device's key-value store keeps it, per server: the key
// "bottom_panel_height::" followed by the server address, its value the height in DIPs as text (the
// shortest text that reads back to the same number, invariant culture). Only heights from 120 to 1200
// are read; heights below 120 are never written. A failed read or write is logged; nothing here throws.
class PanelHeightStore {
public:
    static constexpr double MinimumHeight = 120;
    static constexpr double MaximumHeight = 1200;

    PanelHeightStore(ILocalStorageService& store, std::string apiBase, Logger log = {});

    const std::string& Key() const { return key_; }
    // The stored height when it is a number from 120 to 1200; a missing key reads as empty text.
    std::optional<double> ReadHeight() const;
    // Stores the height when it is at least 120 (and a finite number); anything else stores nothing.
    void SaveHeight(double height);

    // The text a height is stored as, and what a stored text reads as (before the range check).
    static std::string FormatHeight(double height);
    static std::optional<double> ParseHeight(const std::string& text);

private:
    ILocalStorageService& store_;
    std::string key_;
    Logger log_;
};

}  // namespace tavlin
