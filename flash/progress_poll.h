// Work with nothing to count (a transition search between long clips) asks the progress dialog
// now and then whether to cancel, so the dialog keeps answering; used by the template's search
// while Extract Gestures places gestures.
#pragma once

#include <chrono>
#include <cstdint>

class CProgress;

// One run of work, one thread.
class progress_poll {
public:
    // A null progress only counts the work.
    explicit progress_poll(CProgress* progress) : progress_(progress) {}

    // Notes units of work (one unit: about the cost of comparing one display record); the dialog
    // is asked at the first clock read and then at most every few milliseconds. True once it asked
    // to cancel: the work stops and its result is not used.
    bool tick(uint32_t units = 1);
    bool cancelled() const { return cancelled_; }
    // Units noted so far.
    uint64_t work() const { return work_; }

private:
    CProgress* progress_;
    std::chrono::steady_clock::time_point asked_{};
    uint64_t work_ = 0;
    uint32_t unread_ = 0;
    bool cancelled_ = false;
};
