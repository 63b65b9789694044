/*
 * Reads the text of one candle page in a single forward pass, without building a JSON document.
 * The scanner holds the position, and the readers below consume from it in turn, so the first
 * failure ends the attempt and nothing is rewound. Values gather in locals and become a page only
 * after the whole text has been accepted, so a caller gets a complete page or nothing.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "api_contracts/json/ApiJsonScanner.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "core/text/TextCase.h"

namespace tavlin {

namespace {

// The page's members as its contract names them, matched without regard to case; a member given twice
// is left to the document reader, where which one wins depends on the spellings.
enum Member : std::uint32_t { TickerId, Rows, NextFromMs, Unknown };

// The exact spelling is compared first as the quick path; other casings, such as "TICKERID", are
// caught by the second test.
Member MemberNamed(std::string_view name) {
    if (name == "tickerId" || EqualsIgnoreCase(name, "tickerId")) return TickerId;
    if (name == "rows" || EqualsIgnoreCase(name, "rows")) return Rows;
    if (name == "nextFromMs" || EqualsIgnoreCase(name, "nextFromMs")) return NextFromMs;
    return Unknown;
}

bool ReadTickerId(ApiJsonScanner& scanner, std::int32_t& id) {
    std::int64_t value = 0;
    // Read as 64 bits and then checked, so that 2147483648 is refused instead of wrapping to a
    // negative id. The caller's id stays untouched on failure.
    if (!scanner.ApiInt64(value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    id = static_cast<std::int32_t>(value);
    return true;
}

// A row that is null reads as an empty one, a null list of rows as no list.
bool ReadRows(ApiJsonScanner& scanner, ReadOnlyList<std::vector<double>>& rows) {
    // The peek only chooses the branch; Literal then has to match the whole word.
    if (scanner.Peek() == 'n') {
        rows = nullptr;
        return scanner.Literal("null");
    }
    if (!scanner.Take('[')) return false;
    std::vector<std::vector<double>> list;
    // An immediate closing bracket gives an empty list, which is distinct from the null one above.
    if (!scanner.Take(']')) {
        do {
            // The row is added before its text is read, so null and [] both leave an empty row in
            // its place. The reference holds only for this pass, as the next emplace_back may move
            // the rows.
            std::vector<double>& row = list.emplace_back();
            if (scanner.Peek() == 'n') {
                if (!scanner.Literal("null")) return false;
                // Continue in a do-while goes to the condition, so the comma after this row is
                // still consumed.
                continue;
            }
            if (!scanner.Take('[')) return false;
            if (scanner.Take(']')) continue;
            // Seven numbers a row as the server writes them.
            row.reserve(7);
            // The reserved size is no limit: shorter and longer rows are accepted too. A comma
            // must be followed by another number.
            do {
                double value = 0;
                if (!scanner.ApiDouble(value)) return false;
                row.push_back(value);
            } while (scanner.Take(','));
            if (!scanner.Take(']')) return false;
        } while (scanner.Take(','));
        if (!scanner.Take(']')) return false;
    }
    rows = std::make_shared<const std::vector<std::vector<double>>>(std::move(list));
    return true;
}

}  // namespace

std::optional<StoredCandlesPageDto> ApiJsonDirectRead<StoredCandlesPageDto>::TryRead(std::string_view text) {
    ApiJsonScanner scanner(text);
    // The zero values of absent members, as the contract's reader starts from.
    std::int32_t tickerId = 0;
    ReadOnlyList<std::vector<double>> rows;
    std::optional<std::int64_t> nextFromMs;
    // One bit for each known member: after tickerId and rows it is 1 + 2 = 3, so a second "Rows"
    // finds bit 2 set and ends the attempt. Unknown names are not tracked and may repeat.
    std::uint32_t seen = 0;
    if (!scanner.Take('{')) return std::nullopt;
    if (!scanner.Take('}')) {
        do {
            std::string_view name;
            if (!scanner.String(name) || !scanner.Take(':')) return std::nullopt;
            const Member member = MemberNamed(name);
            if (member != Unknown) {
                if (seen & (1u << member)) return std::nullopt;
                seen |= 1u << member;
            }
            bool read = false;
            switch (member) {
                case TickerId: read = ReadTickerId(scanner, tickerId); break;
                case Rows: read = ReadRows(scanner, rows); break;
                case NextFromMs:
                    if (scanner.Peek() == 'n') {
                        nextFromMs.reset();
                        read = scanner.Literal("null");
                    } else {
                        std::int64_t value = 0;
                        read = scanner.ApiInt64(value);
                        nextFromMs = value;
                    }
                    break;
                // The page's own object already takes one level of nesting, so a skipped value
                // gets one less.
                case Unknown: read = scanner.Skip(ApiJsonScanner::MaxDepth - 1); break;
            }
            if (!read) return std::nullopt;
        } while (scanner.Take(','));
        if (!scanner.Take('}')) return std::nullopt;
    }
    // Anything left after the closing brace rejects the whole text.
    if (!scanner.AtEnd()) return std::nullopt;
    return StoredCandlesPageDto(tickerId, std::move(rows), nextFromMs);
}

}  // namespace tavlin
