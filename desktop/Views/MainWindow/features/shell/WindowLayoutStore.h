#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client_core/logging/Logger.h"

namespace tavlin {

class ILocalStorageService;

// The window's layout as the device's key-value store keeps it, per server: every key, the text form of
// every value, and what a missing, malformed or unreadable value reads as. A failed write or read is
// logged and leaves the layout as it was; nothing here throws.
class WindowLayoutStore {
public:
    // Library sections, in the order their values are stored: watchlist, strategies, portfolios, discovery.
    static constexpr int SectionCount = 4;
    // Narrower than this the library cannot be, so a smaller stored width is not one the user dragged to.
    static constexpr double MinimumLibraryWidth = 170;
    // Stored sizes beyond this are not a layout anyone dragged to; they are skipped like other bad values.
    static constexpr double LargestStoredSize = 10000;

    // Per section: collapsed, expanded, or not named by the stored value.
    using SectionFlags = std::array<std::optional<bool>, SectionCount>;
    // Per section: the stored star height, or none where the stored part is not a usable height.
    using SectionHeights = std::array<std::optional<double>, SectionCount>;

    // `apiBase` is the server address exactly as the program read it; every key ends with it.
    WindowLayoutStore(ILocalStorageService& store, std::string apiBase, Logger log = {});

    // A server-scoped key: the literal (ending "::") followed by the server address.
    std::string ServerKey(std::string_view literal) const;

    // "library_open::": "1" or "0". Only exactly "0" reads as closed.
    void SaveLibraryOpen(bool open);
    bool LibraryClosed() const;

    // "library_collapsed::": "watch=", "strategy=", "discovery=" and, when it has a value, "portfolio=", each
    // with 1 (collapsed) or 0, joined by "," in that order. A watchlist, strategies or discovery entry
    // without a value is written as expanded. Reading keeps the entries of one "=" whose value is "1"
    // (collapsed) or anything else (expanded); a name given twice takes its last value.
    void SaveCollapsedSections(const SectionFlags& collapsed);
    SectionFlags ReadCollapsedSections() const;

    // "library_sections::": the four star heights with at most one decimal ("0.#"), joined by ",".
    // Reading gives nothing unless there are exactly four parts; a part that is not a number above 0 and
    // at most LargestStoredSize has no height.
    void SaveSectionHeights(const std::array<double, SectionCount>& heights);
    std::optional<SectionHeights> ReadSectionHeights() const;

    // "library_width::": the width in DIPs as a whole number. Reading gives only a width between
    // MinimumLibraryWidth and LargestStoredSize.
    void SaveLibraryWidth(double width);
    std::optional<double> ReadLibraryWidth() const;

private:
    void Store(std::string_view literal, const std::string& value);
    std::string Read(std::string_view literal) const;

    ILocalStorageService& store_;
    std::string apiBase_;
    Logger log_;
};

}  // namespace tavlin
