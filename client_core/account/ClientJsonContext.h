#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client_core/account/SavedPortfolio.h"
#include "client_core/account/SavedStrategyDto.h"
#include "client_core/account/SyncSettings.h"

namespace tavlin {

// The stored JSON of the client's own values: member names exactly as declared and matched
// case-sensitively, unknown members skipped, absent ones at their defaults, enums and all numbers as
// JSON numbers, nulls written, compact. Reads give nothing for a document that is null and raise
// JsonFormatError for anything else that is not the record. Writes raise ArgumentError for a
// non-finite number.
class ClientJsonContext {
public:
    static std::string Write(const SavedStrategyDto& value);
    static std::optional<SavedStrategyDto> ReadSavedStrategy(std::string_view text);

    static std::string Write(const SavedPortfolio& value);
    static std::optional<SavedPortfolio> ReadSavedPortfolio(std::string_view text);

    static std::string Write(const SyncSettings& value);
    static std::optional<SyncSettings> ReadSyncSettings(std::string_view text);

    static std::string WriteTickerIds(const std::vector<std::int32_t>& ids);
    static std::optional<std::vector<std::int32_t>> ReadTickerIds(std::string_view text);
};

}  // namespace tavlin
