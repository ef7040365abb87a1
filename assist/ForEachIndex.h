#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace pidterm {

/// Calls `work` for every index below `count`, on up to four threads (the caller's one of them),
/// for the analysis's independent runs and searches: each call must write only what its index
/// owns. Where no thread can be had, the caller's does the work. An exception thrown by any call
/// is thrown here once all are done.
template <typename Work>
inline void ForEachIndex(std::size_t count, const Work& work) {
    constexpr std::size_t kMostThreads = 4;
    const std::size_t threads = std::min(
        {count, kMostThreads, std::max<std::size_t>(1, std::thread::hardware_concurrency())});
    std::vector<std::exception_ptr> failures(threads);
    const auto share = [&](std::size_t t) {
        try {
            for (std::size_t i = t; i < count; i += threads)
                work(i);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            others.emplace_back(share, t);
        } catch (const std::system_error&) {
            share(t);  // no thread to be had: this one does that share too
        }
    }
    if (threads > 0) share(0);
    for (std::thread& other : others)
        other.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace pidterm
