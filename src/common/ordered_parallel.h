#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvane {

// Runs produce(i) for every i in [0, count) on `threads` threads and hands
// each result to consume(i, result) on the calling thread, in index order,
// so that the outcome is that of the serial loop. At most `window` results
// wait to be consumed at any time, which bounds the memory held.
//
// `produce` must be safe to call from several threads at once; `consume`
// runs on the calling thread only. The first exception thrown by either
// stops the work and is rethrown here once every thread has ended.
template <typename Result, typename Produce, typename Consume>
void ordered_parallel_for(std::size_t count, unsigned threads, std::size_t window, Produce produce, Consume consume)
{
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) consume(i, produce(i));
        return;
    }
    if (window < threads) window = threads;

    std::mutex mutex;
    std::condition_variable result_ready;
    std::condition_variable room_free;
    std::vector<std::optional<Result>> finished(window);
    std::size_t next = 0;
    std::size_t consumed = 0;
    bool stop = false;
    std::exception_ptr failure;

    const auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        if (!failure) failure = error;
        stop = true;
        result_ready.notify_all();
        room_free.notify_all();
    };

    const auto work = [&] {
        while (true) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex);
                room_free.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
                if (stop || next >= count) return;
                index = next++;
            }
            try {
                Result result = produce(index);
                std::lock_guard lock(mutex);
                finished[index % window] = std::move(result);
                result_ready.notify_all();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    };

    {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
        try {
            for (std::size_t i = 0; i < count; ++i) {
                Result result;
                {
                    std::unique_lock lock(mutex);
                    result_ready.wait(lock, [&] { return stop || finished[i % window].has_value(); });
                    if (stop) break;
                    result = std::move(*finished[i % window]);
                    finished[i % window].reset();
                    ++consumed;
                    room_free.notify_all();
                }
                consume(i, std::move(result));
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }  // joins the pool
    if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane
