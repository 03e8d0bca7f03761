/*
 * Hands out job indices from a shared atomic counter until they run out, with the calling thread
 * working alongside the pool.
 */
#include "tools/levelgen/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace levelgen {

void RunParallel(const std::vector<std::function<void()>>& jobs, int threads) {
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>(threads, int(jobs.size()));
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) jobs[i]();
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the caller is a worker too; an empty job list starts no threads.
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
}

}  // namespace levelgen
