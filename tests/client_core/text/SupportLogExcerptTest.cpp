#include <gtest/gtest.h>

#include "client_core/text/SupportLogExcerpt.h"

namespace tavlin::testing {
namespace {

TEST(SupportLogExcerptTest, KeepsTheLast400Lines) {
    QStringList lines;
    for (int i = 0; i < 401; ++i) lines << QStringLiteral("line %1").arg(i);
    const auto excerpt = SupportLogExcerpt::Build(lines, QString());
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_TRUE(excerpt->startsWith(QStringLiteral("line 1\n")));
    EXPECT_TRUE(excerpt->endsWith(QStringLiteral("\nline 400")));
    EXPECT_EQ(excerpt->count(QLatin1Char('\n')), 399);
}

TEST(SupportLogExcerptTest, HidesTheHomeFolderAndAddresses) {
    struct Case {
        const char* home;
        const char* expected;
    };
    const QStringList lines = {QStringLiteral("open /home/anna/db for anna@example.com"),
                               QStringLiteral("C:\\Users\\anna\\x and /")};
    const Case cases[] = {
        {"/home/anna/", "open ~/db for [email]\nC:\\Users\\anna\\x and /"},
        {"/home/anna", "open ~/db for [email]\nC:\\Users\\anna\\x and /"},
        {"C:\\Users\\anna\\\\", "open /home/anna/db for [email]\n~\\x and /"},
        {"/", "open /home/anna/db for [email]\nC:\\Users\\anna\\x and /"},  // only a slash: nothing to hide
        {"", "open /home/anna/db for [email]\nC:\\Users\\anna\\x and /"},
    };
    for (const auto& c : cases) {
        const auto excerpt = SupportLogExcerpt::Build(lines, QString::fromUtf8(c.home));
        ASSERT_TRUE(excerpt.has_value()) << c.home;
        EXPECT_EQ(excerpt->toStdString(), c.expected) << c.home;
    }
}

TEST(SupportLogExcerptTest, BlankLogsGiveNothing) {
    EXPECT_FALSE(SupportLogExcerpt::Build({}, QString()).has_value());
    EXPECT_FALSE(SupportLogExcerpt::Build({QStringLiteral("  "), QStringLiteral("\t")}, QString()).has_value());
    // A log that was only the home folder still says something.
    EXPECT_EQ(SupportLogExcerpt::Build({QStringLiteral("/home/anna")}, QStringLiteral("/home/anna")),
              QStringLiteral("~"));
}

TEST(SupportLogExcerptTest, LongTextIsCutToWholeLines) {
    // 200,001 characters whose second character is a line feed: cut to the last 200,000, which then
    // start with the feed, so only what follows it stays.
    const QString tail(199'999, QLatin1Char('b'));
    auto excerpt = SupportLogExcerpt::Build({QStringLiteral("a"), tail}, QString());
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_EQ(*excerpt, tail);

    // Without any line feed in the kept part the cut stays where it fell.
    const QString one(200'010, QLatin1Char('c'));
    excerpt = SupportLogExcerpt::Build({one}, QString());
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_EQ(excerpt->size(), SupportLogExcerpt::MaxChars);

    // A cut through the middle of a line drops the rest of that line.
    const QString head(150'000, QLatin1Char('x'));
    const QString last(60'000, QLatin1Char('y'));
    excerpt = SupportLogExcerpt::Build({head, last}, QString());
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_EQ(*excerpt, last);
}

}  // namespace
}  // namespace tavlin::testing
