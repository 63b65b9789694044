#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client_core/storage/SqliteTable.h"

namespace tavlin {

// The remembered answer of the icon call for one base asset.
struct CachedCoinIcon {
    std::string BaseAsset;            // upper case
    std::optional<SqliteBlob> Image;  // the image bytes when one was found
    bool NotFound = false;            // the last answer was not an image
    bool Pending = false;             // the last answer was "not yet"
    std::int64_t FetchedAtTicks = 0;  // UTC time of the last answer, 100 ns ticks since 0001-01-01
};

// The table "CachedCoinIcon", its columns named after the members.
inline auto CachedCoinIconTable() {
    return SqliteTable("CachedCoinIcon", SqliteColumn("BaseAsset", &CachedCoinIcon::BaseAsset, SqlitePrimaryKey),
                       SqliteColumn("Image", &CachedCoinIcon::Image),
                       SqliteColumn("NotFound", &CachedCoinIcon::NotFound),
                       SqliteColumn("Pending", &CachedCoinIcon::Pending),
                       SqliteColumn("FetchedAtTicks", &CachedCoinIcon::FetchedAtTicks));
}

}  // namespace tavlin
