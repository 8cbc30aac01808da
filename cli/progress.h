#pragma once
// A progress bar on stderr for runs and studies long enough to be worth watching.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "model/studies/study.h"

namespace varkon::cli {

class ProgressBar {
public:
    // Draws nothing unless `enabled` (stderr is a terminal). `unit` names what
    // the count after the bar counts.
    explicit ProgressBar(bool enabled, std::FILE* out = stderr, const char* unit = "step");
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Called after every step (or case) with the gauge value 0..100.
    void update(int gauge, long step);
    // Clears the bar's line if it was drawn.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    std::FILE* out_;
    const char* unit_;
    Clock::time_point start_;
    Clock::time_point last_draw_{};
    std::size_t drawn_width_ = 0;
};

// The control of a study or a batch: `threads` as --threads gives it (empty:
// every core), the runs done shown on `bar`.
StudyControl study_control(const std::string& threads, ProgressBar& bar);

}  // namespace varkon::cli
