#include "common/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

struct LinesCase {
    std::string_view text;
    std::vector<std::string> lines;
};

// Every line end a text-mode reader knows, alone and mixed; line numbers
// count from 1 without gaps.
TEST(ForEachLine, SplitsAtEveryKindOfLineEnd)
{
    const std::vector<LinesCase> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r", {"a"}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"one line\r\ntwo\rthree\nfour", {"one line", "two", "three", "four"}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        std::vector<std::string> lines;
        std::size_t expected_number = 1;
        for_each_line(c.text, [&](std::string_view line, std::size_t number) {
            EXPECT_EQ(number, expected_number++);
            lines.emplace_back(line);
        });
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
}  // namespace orvane
