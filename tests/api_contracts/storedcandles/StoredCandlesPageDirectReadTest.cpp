/*
 * Compares two ways of reading a candle page: the direct reader, which may decline a text by
 * returning nothing, and the reader that works on a parsed document and serves as the reference.
 * Describe turns a page into text so that results can be compared bit for bit, and
 * AgreesWithTheDocument runs both readers on one input. The tests cover texts that must be read
 * directly, texts that must be declined and then give the reference's result or error through
 * ApiJsonContext, and randomly damaged texts where declining is allowed but disagreeing is not.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonPath.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// Plain page text is read straight from the text, the rest through the parsed document; a page read
// directly must be the document reader's page, bit for bit.

std::string Describe(const StoredCandlesPageDto& page) {
    std::string text = "id ";
    text += std::to_string(page.TickerId());
    text += page.NextFromMs() ? " next " + std::to_string(*page.NextFromMs()) : std::string(" no next");
    // A null list is marked here, while an empty one adds nothing, so the two give different
    // descriptions.
    if (!page.Rows()) return text + " no rows";
    for (const auto& row : *page.Rows()) {
        text += " [";
        for (const double value : row) {
            // Comparing the bits tells -0 from 0 and lets a NaN match an identical NaN, neither of
            // which == on doubles would do.
            text += std::to_string(std::bit_cast<std::uint64_t>(value));
            text += ' ';
        }
        text += ']';
    }
    return text;
}

// Calls the contract's reader on a parsed document instead of going through ApiJsonContext, so the
// reference never depends on the direct reader.
StoredCandlesPageDto DocumentRead(const std::string& text) {
    return ApiJsonContract<StoredCandlesPageDto>::Read(json::Parse(text), ApiJsonPath::Root());
}

::testing::AssertionResult AgreesWithTheDocument(const std::string& text, bool mustReadDirectly) {
    const auto direct = ApiJsonDirectRead<StoredCandlesPageDto>::TryRead(text);
    // Declining is a valid answer unless the caller insists, because the text can still go to the
    // document reader.
    if (!direct) {
        if (mustReadDirectly) return ::testing::AssertionFailure() << "not read directly: " << text;
        return ::testing::AssertionSuccess();
    }
    std::string document;
    // The direct reader must not be more lenient than the document: a page it returns for text
    // that the document refuses counts as a failure.
    try {
        document = Describe(DocumentRead(text));
    } catch (const std::exception& error) {
        return ::testing::AssertionFailure()
               << "read directly, refused by the document (" << error.what() << "): " << text;
    }
    if (Describe(*direct) != document) {
        return ::testing::AssertionFailure()
               << Describe(*direct) << " read directly, " << document << " through the document: " << text;
    }
    return ::testing::AssertionSuccess();
}

const std::string ServerPage = R"({"tickerId":7,"rows":[[1714521600000,60,64000.5,64100.25,63900,64050.125,1234.5678],)"
                               R"([1714525200000,60,1,2,0.5,1.5,10]],"nextFromMs":1714528800000})";

TEST(StoredCandlesPageDirectReadTest, ReadsTheFormsTheApiAllowsAsTheDocumentReaderDoes) {
    // The numbers sit at the edges of their types: the lowest and highest 32-bit integers, the
    // lowest 64-bit one, and row values from the smallest positive double up to 1e308.
    // 18446744073709551616 is 2^64, too large for any 64-bit integer but valid as a double. The
    // other cases cover quoted numbers, names in other cases, null and empty rows, unknown members
    // to skip, and whitespace.
    const std::string cases[] = {
        ServerPage,
        R"({"tickerId":"7","rows":[["1","5","NaN","-Infinity","Infinity","1e-7","-0"]],"nextFromMs":"-12"})",
        R"({"TICKERID":-2147483648,"Rows":[null,[],[-0,0,1e308,4.9e-324,18446744073709551616]],"NEXTFROMMS":null})",
        R"({"rows":null,"extra":{"a":[1,{"b":null}]}})",
        R"({})",
        " {\n\t\"tickerId\" : 2147483647 , \"rows\" : [ [ 1 , 2 ] ] }\r\n",
        R"({"nextFromMs":-9223372036854775808})",
    };
    for (const auto& text : cases) EXPECT_TRUE(AgreesWithTheDocument(text, true));
}

TEST(StoredCandlesPageDirectReadTest, LeavesTheRestToTheDocumentReader) {
    // 2147483648 and 9223372036854775808 are each one above the highest value of their integer
    // type, and 1e400 is beyond a double. In the last case the null character is appended
    // separately, because constructing a string from a literal would stop at it.
    const std::string cases[] = {
        R"({"tickerId":1,"TickerId":2})",         // twice: the document decides which wins
        R"({"tickerId":7.0})",                    // integers as floating tokens, out of range, not integers
        R"({"tickerId":1e3})",                    //
        R"({"tickerId":2147483648})",             //
        R"({"nextFromMs":9223372036854775808})",  //
        R"({"nextFromMs":"1.5"})",                //
        R"({"tickerId":null})",                   //
        R"({"rows":[[1,null]]})",                 //
        R"({"rows":[[1,"x"]]})",                  //
        R"({"rows":[1]})",                        //
        R"({"rows":{}})",                         //
        R"([])",                                  //
        R"({"rows":[[1e400]]})",                  //
        R"({"x":"\u0041"})",                      // escapes
        R"({"tickerId":7,})",                     // not JSON
        std::string(R"({"tickerId":7})") + '\0',  //
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(ApiJsonDirectRead<StoredCandlesPageDto>::TryRead(text).has_value()) << text;
        // Each string holds either a page description or an error message, so one comparison
        // covers both outcomes: the same page, or a refusal in the same words.
        std::string expected, actual;
        try {
            expected = Describe(DocumentRead(text));
        } catch (const std::exception& error) {
            expected = error.what();
        }
        try {
            actual = Describe(ApiJsonContext::Read<StoredCandlesPageDto>(text));
        } catch (const JsonFormatError& error) {
            // Only JsonFormatError is caught here, so a refusal that reaches callers as another
            // exception type fails the test.
            actual = error.what();
        }
        EXPECT_EQ(actual, expected) << text;
    }
}

TEST(StoredCandlesPageDirectReadTest, GarbledTextIsNeverReadDifferently) {
    // The fixed seed gives the same edits on every run, so a failing text can be reproduced.
    std::mt19937 random(20261226);
    // Mostly characters that mean something in JSON or in the named numbers, so that many edits
    // land near valid text, plus a control character and a byte that UTF-8 never uses.
    const std::string alphabet = "{}[]\":,0123456789.eE+-tfnulNaIiy \\\x01\xff";
    const std::string sample = R"({"tickerId":"7","rows":[[1,"2.5",-0,1e5],null,[]],"nextFromMs":12,"x":[true]})";
    for (int round = 0; round < 4000; ++round) {
        std::string text = sample;
        const int edits = 1 + static_cast<int>(random() % 3);
        // Deletions can shorten the text, and the check for empty keeps the modulus below from
        // dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                // Removes one to three characters; near the end, erase stops at the last one.
                default: text.erase(at, 1 + random() % 3); break;
            }
        }
        EXPECT_TRUE(AgreesWithTheDocument(text, false));
    }
}

}  // namespace
}  // namespace tavlin
