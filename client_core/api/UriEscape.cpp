/*
 * Builds the encoded copy one byte at a time, so a multi-byte UTF-8 character becomes several
 * escapes: "é" is C3 A9 and gives "%C3%A9". "%" is escaped too, so encoding twice turns "%20" into
 * "%2520".
 */
#include "client_core/api/UriEscape.h"

namespace tavlin {

std::string EscapeUriDataString(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // index outside the hex table.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        }
    }
    return escaped;
}

}  // namespace tavlin
