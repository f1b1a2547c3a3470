#include "chance_test_run.h"

#include "chance/null_model.h"
#include "common/error.h"
#include "common/ordered_parallel.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace orvane {
namespace {

constexpr double kNoCandidate = std::numeric_limits<double>::infinity();

void stop_if_cancelled(const VerifiedSettings& settings)
{
    if (settings.cancelled && settings.cancelled()) throw Cancelled("the chance test was stopped");
}

}  // namespace

double best_log10_expected(const VerifiedMatches& matches)
{
    double best = kNoCandidate;
    for (const VerifiedCandidate& candidate : matches.best) best = std::min(best, candidate.chance.log10_expected);
    return best;
}

void ChanceTestBests::take_better(const ChanceTestBests& other)
{
    if (other.trial_bests.size() != trial_bests.size()) throw Error("chance test: maps with different trial counts");
    observed = std::min(observed, other.observed);
    for (std::size_t i = 0; i < trial_bests.size(); ++i) {
        trial_bests[i] = std::min(trial_bests[i], other.trial_bests[i]);
    }
}

ChanceTrials::ChanceTrials(const MarkerTable& real, const std::string& pattern_name, ChanceTestRequest request,
                           VerifiedSettings settings)
    : real_(real), request_(request), settings_(std::move(settings))
{
    settings_.progress = {};
    for (std::size_t i = 0; i < request_.trials; ++i) {
        if (!request_.searches(i)) continue;
        indices_.push_back(i);
        patterns_.push_back(random_pattern(real_, request_.seed, i, pattern_name));
    }
}

ChanceTestRecord ChanceTrials::record(ChanceTestBests bests) const
{
    return chance_test_record(
        bests.observed, request_.seed,
        request_.searched_elsewhere ? *request_.searched_elsewhere : std::move(bests.trial_bests));
}

ChanceTestBests ChanceTrials::search(const Map& map, const std::function<void(std::size_t)>& trial_done,
                                     bool with_pattern) const
{
    // Trials, not anchors, are spread over the threads: each search then
    // runs alone on its thread with no hand-over between anchors (about 5 %
    // faster in chance_trials_benchmark). A trial's best is one double, so
    // every trial may finish ahead of its turn: a slow trial holds up no
    // thread.
    const unsigned threads = settings_.threads ? settings_.threads : std::max(1u, std::thread::hardware_concurrency());
    VerifiedSettings one_thread = settings_;
    one_thread.threads = 1;
    ChanceTestBests bests{
        with_pattern ? best_log10_expected(find_verified_matches(map, real_, one_thread)) : kNoCandidate,
        std::vector<double>(request_.trials, kNoCandidate)};
    ordered_parallel_for<double>(
        patterns_.size(), threads, patterns_.size(),
        [&](std::size_t trial) {
            stop_if_cancelled(settings_);
            return best_log10_expected(find_verified_matches(map, patterns_[trial], one_thread));
        },
        [&](std::size_t trial, double best) {
            bests.trial_bests[indices_[trial]] = best;
            if (trial_done) trial_done(trial + 1);
        });
    return bests;
}

ChanceTestRecord run_chance_test(const MarkerTable& real, const std::string& pattern_name,
                                 const std::vector<std::shared_ptr<const Map>>& maps, const VerifiedSettings& settings,
                                 ChanceTestRequest request, std::optional<double> observed,
                                 const std::function<void(std::size_t, std::size_t)>& progress)
{
    const ChanceTrials trials(real, pattern_name, request, settings);
    const std::size_t each_map = trials.searched_here();
    const std::size_t total = each_map * maps.size();
    ChanceTestBests bests{kNoCandidate, std::vector<double>(request.trials, kNoCandidate)};
    for (std::size_t m = 0; m < maps.size(); ++m) {
        if (!maps[m]) throw Error("the chance test needs a star map");
        const auto trial_done = [&](std::size_t done) {
            if (progress) progress(m * each_map + done, total);
        };
        bests.take_better(trials.search(*maps[m], trial_done, !observed.has_value()));
    }
    if (observed) bests.observed = *observed;
    return trials.record(std::move(bests));
}

}  // namespace orvane
