#pragma once

#include <QGraphicsScene>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace orvane {

// One epoch of an atlas search as the curve shows it.
struct EpochPoint {
    int ybp = 0;                              // years before present
    std::size_t complete_records = 0;         // the specified search's count
    std::optional<double> best_rms_fraction;  // the first verified candidate's; none: no candidate
};

// Item data of the curve, beside those of result_scenes.h (kMarkKey holds
// the SceneMark): kEpochKey holds the index in `epochs` of the epoch a point
// or a bar stands for, so that a click can open that epoch's candidate.
inline constexpr int kEpochKey = 3;

// The epoch curve of an atlas search: the best verified candidate's
// rms_fraction (as a percentage of the pattern's size) against the epoch
// in years before present, present at the left; the best epoch ringed and
// named; the count of complete records as bars on a second axis at the
// right; epochs without a candidate marked on the time axis. Throws Error
// when `epochs` is empty.
std::unique_ptr<QGraphicsScene> make_epoch_scene(std::span<const EpochPoint> epochs);

// The epoch whose candidate fits best (the smallest rms_fraction, the
// earliest on a tie), as an index into `epochs`; none when no epoch has one.
std::optional<std::size_t> best_epoch(std::span<const EpochPoint> epochs);

}  // namespace orvane
