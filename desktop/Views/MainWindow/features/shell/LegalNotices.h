#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tavlin {

class MainWindow;
class TextBlock;

// The legal notices of the open-source components the program uses: a small link under About and a
// card that lists the document's paragraphs, only those in view laid out and painted.
class LegalNotices {
public:
    static constexpr const char* Unavailable = "The notices couldn't be loaded.";

    // Where the document is read from; the program's own resource unless a test names another.
    explicit LegalNotices(MainWindow& window, QString resource = {});

    // The link; a press runs `beforeOpening` first (About closes itself: the card's layer lies below its).
    TextBlock* LegalNoticesLink(std::function<void()> beforeOpening = {});
    void ShowLegalNotices();

    // The document's text, or the sentence above when it cannot be read.
    QString ReadNotices() const;
    // CRLF read as LF; split at every blank line, empty pieces dropped, line breaks inside kept.
    static QStringList SplitParagraphs(const QString& text);

private:
    MainWindow& window_;
    QString resource_;
};

}  // namespace tavlin
