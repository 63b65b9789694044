#include <QByteArray>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client_core/http/ApiHttpHandler.h"

namespace tavlin {

namespace {

// The representable dates, 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z, in Unix seconds.
constexpr std::int64_t FirstSecond = -62135596800;
constexpr std::int64_t LastSecond = 253402300799;

// The "exp" claim in Unix seconds, or nothing when the token does not give one that can be read.
std::optional<std::int64_t> ExpiryOf(std::string_view token) {
    const auto firstDot = token.find('.');
    if (firstDot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto secondDot = token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string payload(token.substr(firstDot + 1, secondDot - firstDot - 1));
    for (char& c : payload) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    payload.append((4 - payload.size() % 4) % 4, '=');
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(payload.data(), static_cast<qsizetype>(payload.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const QByteArray& text = *decoded;
    // The parser would stop at a NUL and read what came before it as the whole text.
    if (text.contains('\0')) {
        return std::nullopt;
    }
    const auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto exp = json.find("exp");
    if (exp == json.end()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    if (exp->is_number_unsigned()) {
        const auto value = exp->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        seconds = static_cast<std::int64_t>(value);
    } else if (exp->is_number_integer()) {
        seconds = exp->get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    if (seconds < FirstSecond || seconds > LastSecond) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

bool ApiHttpHandler::JwtExpiry(std::string_view accessToken, std::chrono::seconds window,
                               std::chrono::system_clock::time_point now) {
    const auto expiry = ExpiryOf(accessToken);
    if (!expiry.has_value()) {
        return true;
    }
    // In microseconds: the clock's own nanoseconds cannot reach year 9999.
    using std::chrono::microseconds;
    const auto expiresAt = std::chrono::duration_cast<microseconds>(std::chrono::seconds(*expiry));
    const auto nowUs = std::chrono::duration_cast<microseconds>(now.time_since_epoch());
    return expiresAt.count() - nowUs.count() <= std::chrono::duration_cast<microseconds>(window).count();
}

}  // namespace tavlin
