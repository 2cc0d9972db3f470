#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

#include "survey/SurveyTypes.h"

namespace oxv {

// A pass over the records walked on a thread of its own while the caller
// goes on. Where no thread can be had it is walked by Finish, on the
// caller's. `Result` is empty (false, null) for a pass that was stopped.
template <typename Result>
class BackgroundPass {
public:
    using Pass = std::function<Result(const StageProgress&)>;

    explicit BackgroundPass(Pass pass) : m_pass(std::move(pass))
    {
        const StageProgress walkProgress = [this](double fraction) {
            m_fraction.store(fraction, std::memory_order_relaxed);
            return !m_stop.load(std::memory_order_relaxed);
        };
        try {
            m_walk = std::async(std::launch::async, [this, walkProgress] { return m_pass(walkProgress); });
        } catch (const std::system_error&) {
            // No thread to be had: Finish walks it here.
        }
    }
    // Stops a walk nobody finished and waits for it: what it reads must
    // outlive the thread.
    ~BackgroundPass()
    {
        m_stop = true;
        if (m_walk.valid()) m_walk.wait();
    }
    BackgroundPass(const BackgroundPass&) = delete;
    BackgroundPass& operator=(const BackgroundPass&) = delete;

    // Waits for the result, passing on the walk's progress from this thread;
    // when `progress` says stop the walk ends and the result is empty.
    Result Finish(const StageProgress& progress)
    {
        if (!m_walk.valid()) return m_pass(progress);
        while (m_walk.wait_for(kReportEvery) != std::future_status::ready)
            if (progress && !progress(m_fraction.load(std::memory_order_relaxed))) m_stop = true;
        Result result = m_walk.get();
        if (m_stop) return Result{};
        return result;
    }

private:
    // Often enough for a progress dialog to move smoothly and a Cancel to be
    // seen at once.
    static constexpr std::chrono::milliseconds kReportEvery{50};

    Pass m_pass;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_fraction{0.0};
    std::future<Result> m_walk;
};

}  // namespace oxv
