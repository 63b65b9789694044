#pragma once

#include <optional>
#include <string>

namespace tavlin {

// Replaces every e-mail address in a text with "[email]" before the text leaves the machine in a
// crash report: the crash reporter's texts are standard strings, so this adapts EmailRedactor, the
// one pattern that the support excerpt uses too.
class EmailScrubber {
public:
    static std::string Scrub(const std::string& text);
    static std::optional<std::string> Scrub(const std::optional<std::string>& text);
};

}  // namespace tavlin
