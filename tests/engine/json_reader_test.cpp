/*
 * Checks that ParseJson yields the same value as nlohmann's own parser and that it refuses text
 * that is not JSON. The first test gives each text to both parsers and passes the two results to
 * SameValue, which walks them together and reports the path of the first difference. The second
 * starts from an output that already holds a value, so that a failed parse has something to clear.
 */
#include "engine/json_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

using engine::Json;
using engine::ParseJson;

namespace {

// type_name() says "number" for all three numeric kinds, so they are told apart here. Unsigned is
// asked first because is_number_integer() is true for unsigned values too.
std::string Kind(const Json& j) {
    if (j.is_number_unsigned()) return "unsigned";
    if (j.is_number_integer()) return "signed";
    if (j.is_number_float()) return "float";
    return j.type_name();
}

// Equal values of the same JSON kinds all the way down: nlohmann's == takes 5 (unsigned) and 5
// (signed) for equal, code that asks is_number_unsigned() does not.
::testing::AssertionResult SameValue(const Json& a, const Json& b, const std::string& at = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure()
               << at << ": " << Kind(a) << " " << a.dump() << " vs " << Kind(b) << " " << b.dump();
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = SameValue(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": key counts differ";
        // Both objects have the same number of keys here, so one end check serves both iterators.
        // Keys are compared pairwise, which makes a difference in their order a failure.
        auto ia = a.begin(), ib = b.begin();
        for (; ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key())
                return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
            if (auto r = SameValue(*ia, *ib, at + "." + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Scalars are compared by their text, which tells -0.0 from 0.0 where == does not.
    if (a.dump() != b.dump())
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

// Whatever the text, the value is the one nlohmann's own parse gives.
TEST(JsonReaderTest, ReadsEveryTextAsNlohmannDoes) {
    std::string large = "[";  // past the size the kept parser takes
    while (large.size() < (3u << 19)) large += "[1.25,-3,\"x\"],";
    // Each repeat ends in a comma, so a plain last element is needed before the bracket; ",]"
    // would not be JSON.
    large += "0]";
    const std::string texts[] = {
        // a template's shape: key order kept, numbers of every kind
        R"({"name":"Piece0","active":true,"layer":"Piece","transform":{"position":[0.0,-1.5,2]},
            "components":[{"type":"MeshRenderer","fields":{"polygon":[[1.1723,-2.4909],[0,1e-3]]}}],
            "children":[]})",
        R"([0, 5, -5, -0, -0.0, 18446744073709551615, 9223372036854775807, -9223372036854775808])",
        R"([18446744073709551616, -9223372036854775809, 1e308, 5e-324, 1.5e-320, 0.8510000109672546])",
        R"({"b":1,"a":2,"b":3})",  // a repeated key: its first place, its last value
        R"(["a\"b\\c\/\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "木"])",
        "\xEF\xBB\xBF{\"after\":\"a byte-order mark\"}",
        "  null ",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        R"({"text":"a -0 inside a string","n":-0.5})",
        "{}",
        large,
    };
    for (const std::string& text : texts) {
        // The trace is cut to 80 characters because one text is over 1.5 million bytes long.
        SCOPED_TRACE(text.substr(0, 80));
        Json ours;
        ASSERT_TRUE(ParseJson(text, ours));
        EXPECT_TRUE(SameValue(ours, Json::parse(text)));
    }
}

TEST(JsonReaderTest, NoJsonIsFalseWithTheReasonAndLeavesNull) {
    for (const char* text :
         {"", "   ", "{ not json", "[1,]", "{} trailing", "\"a\x01\"", "[1e400x]", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        // The old content proves that a failed parse resets the output and does not leave the
        // caller's earlier value in place.
        Json out = Json::object({{"stale", true}});
        std::string error;
        EXPECT_FALSE(ParseJson(text, out, &error));
        EXPECT_TRUE(out.is_null());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
