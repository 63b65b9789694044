#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <iterator>
#include <optional>

#include "client_core/text/ReleaseNotesLine.h"

namespace tavlin {

// The lines of a release-notes text, produced one at a time as they are walked; every walk starts
// again from the text. Markdown-ish input: "- " or "* " starts a list item, an empty line or a
// "#" heading ends the current item (headings are dropped), other lines continue it.
class ReleaseNotes {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ReleaseNotesLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const ReleaseNotesLine*;
        using reference = const ReleaseNotesLine&;

        Iterator() = default;
        explicit Iterator(const QStringList* pieces);

        reference operator*() const { return *current_; }
        pointer operator->() const { return &*current_; }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.AtEnd() == b.AtEnd(); }

    private:
        bool AtEnd() const { return !current_.has_value(); }
        void Advance();

        const QStringList* pieces_ = nullptr;
        qsizetype next_ = 0;
        std::optional<ReleaseNotesLine> pending_;
        std::optional<ReleaseNotesLine> current_;
    };

    explicit ReleaseNotes(const QString& text);

    Iterator begin() const { return Iterator(&pieces_); }
    Iterator end() const { return Iterator(); }

    static ReleaseNotes Lines(const QString& text) { return ReleaseNotes(text); }

private:
    QStringList pieces_;
};

}  // namespace tavlin
