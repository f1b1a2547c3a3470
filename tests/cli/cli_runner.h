#pragma once

#include "cli/cli_main.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs orvane-cli in-process with the given words after the program name;
// standard output goes to `out` when given (Outcome::out stays empty).
inline Outcome cli(std::vector<std::string> words, std::streambuf* out_buffer = nullptr)
{
    words.insert(words.begin(), "orvane-cli");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::ostringstream out;
    std::ostringstream err;
    auto* const old_out = std::cout.rdbuf(out_buffer ? out_buffer : out.rdbuf());
    auto* const old_err = std::cerr.rdbuf(err.rdbuf());
    const int status = cli::cli_main(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    std::cout.clear();  // a failed write must not fail the next call
    return {status, out.str(), err.str()};
}

}  // namespace orvane::testing
