/*
 * Answers two questions about a raw response body: whether it is the bare JSON null, and which
 * error sentence it carries. Both work on the bytes alone, and malformed text gives false or
 * nothing instead of an exception.
 */
#include "client_core/api/ApiJsonExtensions.h"

#include <nlohmann/json.hpp>

namespace tavlin {

namespace {

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True for empty text too, since the loop then finds no other character.
bool IsBlank(const std::string& text) {
    for (const char c : text) {
        if (!(IsJsonWhiteSpace(c) || c == '\v' || c == '\f')) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The window shrinks from both ends: " null\n" goes from 0..6 to 1..5, and the four bytes left are
// compared. An empty or blank body leaves zero bytes, so it is not null.
bool ApiJsonExtensions::IsJsonNull(const QByteArray& body) {
    qsizetype begin = 0;
    qsizetype end = body.size();
    while (begin < end && IsJsonWhiteSpace(body[begin])) ++begin;
    while (end > begin && IsJsonWhiteSpace(body[end - 1])) --end;
    return end - begin == 4 && body.mid(begin, 4) == "null";
}

std::optional<std::string> ApiJsonExtensions::ReadApiError(const QByteArray& body) {
    // The parser would stop at a NUL byte and read what came before it as the whole text.
    if (body.contains('\0')) {
        return std::nullopt;
    }
    const nlohmann::json document = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr,
                                                          /*allow_exceptions=*/false);
    // With exceptions off, malformed text arrives as a discarded value.
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    const auto member = document.find("error");
    if (member == document.end() || !member->is_string()) {
        return std::nullopt;
    }
    std::string text = member->get<std::string>();
    if (IsBlank(text)) {
        return std::nullopt;
    }
    // Returned untrimmed: " Busy " keeps its spaces.
    return text;
}

QCoro::Task<std::optional<std::string>> ApiJsonExtensions::ReadApiErrorAsync(HttpResponse response) {
    co_return ReadApiError(response.Body);
}

}  // namespace tavlin
