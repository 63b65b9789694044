#pragma once

#include <optional>
#include <string>

namespace tavlin {

// What every text of a crash report goes through before it leaves the machine: e-mail addresses
// become "[email]" (EmailScrubber) and the user's home folder becomes "~", so that a path names no
// account of the machine.
class ReportScrubber {
public:
    static std::string Scrub(const std::string& text);
    static std::optional<std::string> Scrub(const std::optional<std::string>& text);
    // The same with the home folder given: only whole path steps are replaced ("/home/ann" in
    // "/home/ann/x", not in "/home/anna"); a home of "/" or nothing replaces nothing.
    static std::string Scrub(const std::string& text, const std::string& home);

    // The home folder as this process knows it.
    static std::string HomeFolder();
};

}  // namespace tavlin
