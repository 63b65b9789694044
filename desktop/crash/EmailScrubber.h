#pragma once

#include <optional>
#include <string>

namespace tavlin {

// Replaces every e-mail address in a text with "[email]" before the text leaves the machine in a
// crash report. The pattern is the one the support excerpt uses: a local part of letters, digits and
// . _ % + -, an at sign, a domain, a full stop and a top-level part of two or more letters.
class EmailScrubber {
public:
    static std::string Scrub(const std::string& text);
    static std::optional<std::string> Scrub(const std::optional<std::string>& text);
};

}  // namespace tavlin
