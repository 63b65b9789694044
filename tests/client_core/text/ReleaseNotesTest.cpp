/*
 * Feeds short Markdown-like texts to ReleaseNotes and compares the lines it yields, each a text
 * with a flag that marks a bullet. Collect walks the notes into a vector, so that whole results
 * can be compared at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client_core/text/ReleaseNotes.h"

namespace tavlin::testing {
namespace {

std::vector<ReleaseNotesLine> Collect(const ReleaseNotes& notes) {
    std::vector<ReleaseNotesLine> lines;
    for (const auto& line : notes) lines.push_back(line);
    return lines;
}

TEST(ReleaseNotesTest, JoinsWrappedLinesAndDropsHeadings) {
    // The line "wrapped on" has no marker and joins the bullet above it, while the blank line ends
    // that item, so "Plain text" starts a new one.
    const QString text = QStringLiteral("# 1.2\n- **Faster** charts\nwrapped on\n\nPlain text");
    const std::vector<ReleaseNotesLine> expected = {{QStringLiteral("Faster charts wrapped on"), true},
                                                    {QStringLiteral("Plain text"), false}};
    const ReleaseNotes notes = ReleaseNotes::Lines(text);
    EXPECT_EQ(Collect(notes), expected);
    EXPECT_EQ(Collect(notes), expected);  // a second walk starts again from the text

    QString crlf = text;
    // The same text with Windows line ends must give the same result, with no carriage return left
    // in a line.
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(Collect(ReleaseNotes::Lines(crlf)), expected);
}

TEST(ReleaseNotesTest, BulletsEndTheItemBeforeThem) {
    struct Case {
        const char* text;
        std::vector<ReleaseNotesLine> expected;
    };
    // A hyphen needs a space and some text after it to make a bullet; a heading yields no line but
    // still ends the item before it.
    const Case cases[] = {
        {"* one\n- two\n  more", {{"one", true}, {"two more", true}}},
        {"- ", {{"-", false}}},  // trimmed to a lone hyphen: plain text, not an empty bullet
        {"intro\n- item\n## Fixes\nafter", {{"intro", false}, {"item", true}, {"after", false}}},
        {"", {}},
        {"\n\n# only a heading\n", {}},
        {"-item", {{"-item", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Collect(ReleaseNotes::Lines(QString::fromUtf8(c.text))), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tavlin::testing
