#include "desktop/crash/EmailScrubber.h"

#include <QString>

#include "client_core/text/EmailRedactor.h"

namespace tavlin {

std::string EmailScrubber::Scrub(const std::string& text) {
    // Cheap test first: almost no text carries an at sign.
    if (text.find('@') == std::string::npos) {
        return text;
    }
    return EmailRedactor::Redact(QString::fromStdString(text)).toStdString();
}

std::optional<std::string> EmailScrubber::Scrub(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return Scrub(*text);
}

}  // namespace tavlin
