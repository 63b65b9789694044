#include "desktop/crash/EmailScrubber.h"

#include <QRegularExpression>
#include <QString>

namespace tavlin {

std::string EmailScrubber::Scrub(const std::string& text) {
    // Cheap test first: almost no text carries an at sign.
    if (text.find('@') == std::string::npos) {
        return text;
    }
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"));
    QString value = QString::fromStdString(text);
    value.replace(pattern, QStringLiteral("[email]"));
    return value.toStdString();
}

std::optional<std::string> EmailScrubber::Scrub(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return Scrub(*text);
}

}  // namespace tavlin
