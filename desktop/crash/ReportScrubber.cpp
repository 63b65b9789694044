/*
 * Replaces the home folder in a text with "~" and then hands the text to EmailScrubber. The home
 * is tried as given and in its canonical form, and the other overloads lead to the one that takes
 * a home.
 */
#include "desktop/crash/ReportScrubber.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>

#include "desktop/crash/EmailScrubber.h"

namespace tavlin {

namespace {

bool EndsAPathStep(const std::string& text, std::size_t at) {
    // The end of the text closes a name too. Bytes from 0x80 up belong to multi-byte UTF-8
    // characters and count as part of the name.
    if (at >= text.size()) return true;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // Anything that could continue a folder name ("/home/anna" for "/home/ann") is not a boundary.
    return !(std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c >= 0x80);
}

std::string ReplaceHome(const std::string& text, const std::string& home) {
    if (home.size() < 2 || text.find(home) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
        if (!EndsAPathStep(text, at + home.size())) {
            ++at;
            continue;
        }
        // With home "/home/ann", "open /home/ann/x" becomes "open ~/x"; from marks the first
        // character not yet copied.
        out.append(text, from, at - from).push_back('~');
        at += home.size();
        from = at;
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

std::string ReportScrubber::HomeFolder() { return QDir::homePath().toStdString(); }

std::string ReportScrubber::Scrub(const std::string& text, const std::string& home) {
    std::string result = text;
    if (!home.empty() && home != "/") {
        // With its slash kept, "/home/ann/" would make the boundary test look at the x of
        // "/home/ann/x" and find no match.
        std::string plain = home;
        while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
        result = ReplaceHome(result, plain);
        // A home reached through a link shows in paths by either name.
        const std::string canonical = QFileInfo(QString::fromStdString(plain)).canonicalFilePath().toStdString();
        if (!canonical.empty() && canonical != plain) result = ReplaceHome(result, canonical);
    }
    // Runs last, so a home folder whose name holds an address is still matched whole.
    return EmailScrubber::Scrub(result);
}

std::string ReportScrubber::Scrub(const std::string& text) { return Scrub(text, HomeFolder()); }

std::optional<std::string> ReportScrubber::Scrub(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Scrub(*text);
}

}  // namespace tavlin
