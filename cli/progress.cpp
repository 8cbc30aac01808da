// The progress bar on stderr: shown only for runs long enough to watch, redrawn no more often than it can be read.

#include "cli/progress.h"

#include <algorithm>
#include <string>

#include "model/core/number_text.h"
#include "model/quench/quench_run.h"

namespace varkon::cli {

namespace {

// Short runs finish before a bar would be readable; redraws are throttled so
// the terminal does not slow the run down.
constexpr auto show_after = std::chrono::milliseconds(300);
constexpr auto redraw_every = std::chrono::milliseconds(100);
constexpr int bar_cells = 40;

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::FILE* out, const char* unit)
    : enabled_(enabled), out_(out), unit_(unit), start_(Clock::now()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int gauge, long step) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (now - start_ < show_after || now - last_draw_ < redraw_every) return;
    last_draw_ = now;
    const int filled = std::clamp(gauge, 0, 100) * bar_cells / 100;
    std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(bar_cells - filled), '-') + "] " + std::to_string(gauge) +
                       " %  " + unit_ + " " + std::to_string(step);
    drawn_width_ = std::max(drawn_width_, line.size() - 1);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

void ProgressBar::finish() {
    if (drawn_width_ == 0) return;
    std::fputs(("\r" + std::string(drawn_width_, ' ') + "\r").c_str(), out_);
    std::fflush(out_);
    drawn_width_ = 0;
}

StudyControl study_control(const std::string& threads, ProgressBar& bar) {
    StudyControl control;
    control.threads = threads.empty() ? 0u : static_cast<unsigned>(*parse_whole(threads));
    control.on_progress = [&bar](std::size_t done, std::size_t total) {
        bar.update(gauge_value(100.0 * static_cast<double>(done) / static_cast<double>(total)),
                   static_cast<long>(done));
    };
    return control;
}

}  // namespace varkon::cli
