/*
 * Runs EmailRedactor over sample texts to show which parts count as an address and that everything
 * around them is kept.
 */
#include <gtest/gtest.h>

#include "client_core/text/EmailRedactor.h"

namespace tavlin::testing {
namespace {

TEST(EmailRedactorTest, ReplacesAddressesAndKeepsTheTextAround) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"mail anna.b+tag@example.co.uk now", "mail [email] now"},
        {"two: a_1@x-y.org, B%2@EXAMPLE.COM.", "two: [email], [email]."},
        {"meet me @ the station", "meet me @ the station"},
        {"user@localhost is local", "user@localhost is local"},
        {"one letter top level a@b.c", "one letter top level a@b.c"},
        {"GET /api/x?mail=x@y.io&z=1", "GET /api/x?mail=[email]&z=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmailRedactor::Redact(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;
    }
}

TEST(EmailRedactorTest, NullAndEmptyComeBackUnchanged) {
    // QString treats null and empty as equal in comparisons, so isNull is needed to tell them
    // apart.
    EXPECT_TRUE(EmailRedactor::Redact(QString()).isNull());
    const QString empty = QStringLiteral("");
    EXPECT_FALSE(EmailRedactor::Redact(empty).isNull());
    EXPECT_TRUE(EmailRedactor::Redact(empty).isEmpty());
}

}  // namespace
}  // namespace tavlin::testing
