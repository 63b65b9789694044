/*
 * Splits the text once, then walks it holding one item back: a line waits in pending_ while later
 * lines may extend it, and moves to current_ when a bullet, blank line, heading or the end closes
 * it. An empty current_ marks the end. Iterators point into pieces_, so the ReleaseNotes object
 * must outlive a walk.
 */
#include "client_core/text/ReleaseNotes.h"

namespace tavlin {

ReleaseNotes::ReleaseNotes(const QString& text) : pieces_(text.split(QLatin1Char('\n'))) {}

ReleaseNotes::Iterator::Iterator(const QStringList* pieces) : pieces_(pieces) { Advance(); }

ReleaseNotes::Iterator& ReleaseNotes::Iterator::operator++() {
    Advance();
    return *this;
}

void ReleaseNotes::Iterator::Advance() {
    current_.reset();
    if (pieces_ == nullptr) {
        return;
    }
    while (next_ < pieces_->size()) {
        QString piece = (*pieces_)[next_++].trimmed();
        piece.remove(QStringLiteral("**"));
        const bool bullet = piece.startsWith(QStringLiteral("- ")) || piece.startsWith(QStringLiteral("* "));
        const bool lineBreak = piece.isEmpty() || piece.startsWith(QLatin1Char('#'));
        if (bullet || lineBreak) {
            // Taken out before a bullet refills pending_: at "- b" after "- a", a is returned and
            // b waits.
            std::optional<ReleaseNotesLine> finished = std::move(pending_);
            pending_.reset();
            if (bullet) {
                pending_ = ReleaseNotesLine{piece.mid(2).trimmed(), true};
            }
            if (finished) {
                current_ = std::move(finished);
                return;
            }
        } else if (pending_) {
            pending_->Text += QLatin1Char(' ') + piece;
        } else {
            pending_ = ReleaseNotesLine{piece, false};
        }
    }
    if (pending_) {
        current_ = std::move(pending_);
        pending_.reset();
    }
    // The next Advance then stops at once with current_ empty.
    pieces_ = nullptr;
}

}  // namespace tavlin
