// ordered_parallel_for: the serial loop's outcome on any number of threads.
#include "common/ordered_parallel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Results reach consume in index order, on the calling thread, whatever the
// threads and the window; one item and none work too.
TEST(OrderedParallelFor, ConsumesInIndexOrderOnTheCallingThread)
{
    for (const std::size_t count : {0u, 1u, 2u, 257u}) {
        for (const unsigned threads : {1u, 2u, 7u}) {
            std::vector<std::size_t> seen;
            const std::thread::id caller = std::this_thread::get_id();
            ordered_parallel_for<std::size_t>(
                count, threads, 3, [](std::size_t i) { return i * i; },
                [&](std::size_t i, std::size_t square) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(square, i * i);
                    seen.push_back(i);
                });
            ASSERT_EQ(seen.size(), count) << threads << " threads";
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], i);
        }
    }
}

// A failure thrown by consume stops the work and comes out of the call;
// one thrown by produce too, once every thread has ended.
TEST(OrderedParallelFor, RethrowsAFailure)
{
    for (const unsigned threads : {1u, 4u}) {
        std::size_t consumed = 0;
        EXPECT_THROW(ordered_parallel_for<int>(
                         100, threads, 8, [](std::size_t) { return 1; },
                         [&](std::size_t i, int) {
                             if (i == 10) throw std::runtime_error("consume");
                             ++consumed;
                         }),
                     std::runtime_error);
        EXPECT_EQ(consumed, 10u);
        EXPECT_THROW(ordered_parallel_for<int>(
                         100, threads, 8,
                         [](std::size_t i) {
                             if (i == 50) throw std::runtime_error("produce");
                             return 1;
                         },
                         [](std::size_t, int) {}),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace orvane
