// The commands' one way to work through files side by side.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace cli {

// Runs process(i) once for each i in [0, total) on up to `jobs` threads (the calling thread
// is one of them) and calls report(i, result) for each, in index order, as soon as the
// results before it are in. Reports are made under `lock`, which the caller's own output
// from inside process() takes too, so that lines never mix. `stop`, when given, is read
// before each index is begun: the indexes not begun are neither processed nor reported and
// stay empty in the returned list.
template <typename Result>
std::vector<std::optional<Result>> run_parallel(int total, int jobs, std::mutex& lock,
                                                const std::function<Result(int)>& process,
                                                const std::function<void(int, const Result&)>& report,
                                                const std::function<bool()>& stop = {}) {
    std::vector<std::optional<Result>> results(static_cast<size_t>(std::max(total, 0)));
    std::atomic<int> next{0};
    int next_to_report = 0;
    auto work = [&]() {
        for (int i = next++; i < total; i = next++) {
            if (stop && stop()) break;
            Result result = process(i);
            std::lock_guard<std::mutex> guard(lock);
            results[static_cast<size_t>(i)] = std::move(result);
            for (; next_to_report < total && results[static_cast<size_t>(next_to_report)]; ++next_to_report)
                report(next_to_report, *results[static_cast<size_t>(next_to_report)]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::min(jobs, total); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return results;
}

}  // namespace cli
