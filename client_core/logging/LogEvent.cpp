/*
 * Splits a message template into literal text and holes with one shared scanner. Rendering and the
 * listing of hole names both run on it, so they agree on what counts as a hole and in which order.
 */
#include "client_core/logging/LogEvent.h"

namespace tavlin {

namespace {

// Calls onText for literal runs and onHole for each hole's name, in order.
template <typename OnText, typename OnHole>
void WalkTemplate(std::string_view text, OnText onText, OnHole onHole) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Doubled braces are tested before holes, otherwise "{{x}}" would be read as a hole. It
        // renders as "{x}".
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            onText(std::string_view(&text[i], 1));
            i += 2;
            continue;
        }
        if (c == '{') {
            const auto close = text.find('}', i + 1);
            if (close != std::string_view::npos) {
                onHole(text.substr(i + 1, close - i - 1), text.substr(i, close - i + 1));
                i = close + 1;
                continue;
            }
        }
        // An opening brace with no closing one also ends up here and is kept as text.
        onText(text.substr(i, 1));
        ++i;
    }
}

}  // namespace

std::string LogEvent::RenderMessage() const {
    std::string out;
    out.reserve(Template.size() + 16 * Properties.size());
    std::size_t next = 0;
    WalkTemplate(
        Template, [&](std::string_view literal) { out.append(literal); },
        [&](std::string_view, std::string_view written) {
            // Holes are filled by position, not by name: "{A} {A}" uses up two properties.
            if (next < Properties.size()) {
                out.append(Properties[next++].Value);
            } else {
                out.append(written);
            }
        });
    return out;
}

std::vector<std::string> LogEvent::HoleNames(std::string_view messageTemplate) {
    std::vector<std::string> names;
    WalkTemplate(
        messageTemplate, [](std::string_view) {},
        [&](std::string_view name, std::string_view) { names.emplace_back(name); });
    return names;
}

}  // namespace tavlin
