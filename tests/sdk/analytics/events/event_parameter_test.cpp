// How a parameter value becomes text: integers in decimal, floats in the general form with a '.'
// point whatever the locale says, extra-map values by their kind.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "sdk/analytics/events/event_parameter.h"

namespace vesk::analytics {
namespace {

TEST(EventParameterTest, NumbersTakeTheirInvariantTextForm) {
    const struct {
        EventParameter p;
        const char* expected;
    } cases[] = {
        {{"k", int32_t{12}}, "12"},
        {{"k", int32_t{-7}}, "-7"},
        {{"k", std::numeric_limits<int32_t>::min()}, "-2147483648"},
        {{"k", int64_t{7212345678901234567}}, "7212345678901234567"},
        {{"k", std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {{"k", 2.5f}, "2.5"},
        {{"k", 100.0f}, "100"},  // no trailing ".0"
        {{"k", 0.0f}, "0"},
        {{"k", -0.0f}, "0"},
        {{"k", 0.1f}, "0.1"},  // 7 digits hide the float's binary tail
        {{"k", 1234567.0f}, "1234567"},
        {{"k", 12345678.0f}, "1.234568E+07"},  // beyond 7 digits: scientific, rounded
        {{"k", 3.14159265f}, "3.141593"},
        {{"k", 0.0001f}, "0.0001"},
        {{"k", 0.00001f}, "1E-05"},
        {{"k", -1.0}, "-1"},
        {{"k", 100.0}, "100"},
        {{"k", 0.1}, "0.1"},
        {{"k", 1.0 / 3.0}, "0.333333333333333"},  // 15 digits
        {{"k", 123456789012345.0}, "123456789012345"},
        {{"k", 1234567890123456.0}, "1.23456789012346E+15"},
        {{"k", 19800.0}, "19800"},
        {{"k", std::numeric_limits<double>::quiet_NaN()}, "NaN"},
        {{"k", -std::numeric_limits<double>::infinity()}, "-Infinity"},
        {{"k", std::string("as is")}, "as is"},
        {{"k", "as is"}, "as is"},
        {{"k", static_cast<const char*>(nullptr)}, ""},
        {{"k", std::string_view("view")}, "view"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.p.Value, c.expected) << "expected " << c.expected;
}

TEST(EventParameterTest, ADecimalCommaLocaleDoesNotChangeThePoint) {
    // Only takes effect where the locale is installed; the C locale is checked either way.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(EventParameter("k", 2.5).Value, "2.5");
    EXPECT_EQ(FormatFloat(1234.5f), "1234.5");
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(EventParameterTest, ExtraValuesAreSentByTheirKind) {
    const struct {
        ExtraValue value;
        std::optional<std::string> expected;
    } cases[] = {
        {int32_t{3}, "3"},
        {2.5f, "2.5"},
        {int64_t{7}, "7"},
        {0.25, "0.25"},
        {true, "True"},
        {false, "False"},
        {std::string("x"), "x"},
        {std::monostate{}, std::nullopt},  // a null value is skipped
        // Plain literals take the kind they look like: a C string is text, not a flag.
        {"hud", "hud"},
        {3, "3"},
        {7L, "7"},
        {2.5, "2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtraText(c.value), c.expected);
}

}  // namespace
}  // namespace vesk::analytics

TEST(EventParameterTest, AFloatGoesOutAsTheDoubleItReadsAs) {
    const struct {
        float value;
        double expected;
    } cases[] = {{1.783f, 1.783}, {0.1f, 0.1},   {2.5f, 2.5},
                 {-3.0f, -3.0},   {1e-7f, 1e-7}, {16777216.0f, 16777216.0}};
    for (const auto& c : cases) EXPECT_EQ(vesk::analytics::WidenFloat(c.value), c.expected) << c.value;
    EXPECT_TRUE(std::isinf(vesk::analytics::WidenFloat(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(vesk::analytics::WidenFloat(std::numeric_limits<float>::quiet_NaN())));
}
