// Asking the progress dialog during work with nothing to count.
#include "flash/progress_poll.h"

#include "engine/api/progress.h"

bool progress_poll::tick(uint32_t units) {
    // The clock is read every few dozen record comparisons and the dialog asked every few
    // milliseconds: often enough for its Cancel and its window, seldom enough to cost nothing.
    constexpr uint32_t kUnitsPerClockRead = 64;
    constexpr auto kAskEvery = std::chrono::milliseconds(20);
    work_ += units;
    if (cancelled_) return true;
    if (!progress_) return false;
    unread_ += units;
    if (unread_ < kUnitsPerClockRead) return false;
    unread_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (asked_ != std::chrono::steady_clock::time_point{} && now - asked_ < kAskEvery) return false;
    asked_ = now;
    cancelled_ = progress_->Progress(0, 0);
    return cancelled_;
}
