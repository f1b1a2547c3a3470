#include "common/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace orvane {
namespace {

struct Case {
    double value;
    const char* text;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.text;
}

class FormatDoubleTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatDoubleTable, MatchesLayout)
{
    EXPECT_EQ(format_double(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(RecordText, FormatDoubleTable,
                         ::testing::Values(Case{2.0, "2.0"}, Case{0.25, "0.25"}, Case{0.1 + 0.2, "0.30000000000000004"},
                                           Case{0.0001, "0.0001"}, Case{0.000099, "9.9e-05"}, Case{0.000015, "1.5e-05"},
                                           Case{1e15, "1000000000000000.0"}, Case{1e16, "1e+16"},
                                           Case{-104.74356283647074, "-104.74356283647074"}, Case{0.0, "0.0"},
                                           Case{-0.0, "-0.0"}, Case{123.0, "123.0"}, Case{1.5e300, "1.5e+300"},
                                           Case{5e-324, "5e-324"}, Case{-180.0, "-180.0"}, Case{2.78e-07, "2.78e-07"},
                                           Case{1234567890123456.7, "1234567890123456.8"},
                                           Case{std::numeric_limits<double>::infinity(), "inf"},
                                           Case{std::numeric_limits<double>::quiet_NaN(), "nan"}));

// Reading the text back gives the same bits, over a wide spread of values.
TEST(FormatDouble, RoundTripsBitForBit)
{
    const unsigned seed = 20261215;
    std::mt19937_64 random(seed);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        const std::string text = format_double(value);
        double back = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc{}) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value))
            << "seed " << seed << " text " << text;
    }
}

}  // namespace
}  // namespace orvane
