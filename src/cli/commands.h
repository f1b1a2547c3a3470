#pragma once

#include <string>
#include <vector>

namespace orvane::cli {

// Each command takes the words after its name and returns the exit status;
// it throws UsageError for a bad command line and orvane::Error for a failure.
int run_atlas(const std::vector<std::string>& words);
int run_search(const std::vector<std::string>& words);
int run_pattern(const std::vector<std::string>& words);
int run_sweep(const std::vector<std::string>& words);
int run_trials(const std::vector<std::string>& words);
int run_dump(const std::vector<std::string>& words);
int run_compare_models(const std::vector<std::string>& words);
// The only command that draws: it makes its own QApplication, on the
// offscreen platform, and must be called without another application.
int run_render(const std::vector<std::string>& words);

}  // namespace orvane::cli
