// A progress for the readers' tests: counts the markers made between its questions (reading a
// record makes one) and cancels, once, after a given number.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/api/progress.h"
#include "model/marker_base.h"

class marker_count_progress : public CProgress {
public:
    // Never cancels when cancel_after is 0.
    explicit marker_count_progress(uint32_t cancel_after = 0) : cancel_after_(cancel_after) {}
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        Note();
        if (cancelled_ || cancel_after_ == 0 || Made() < cancel_after_) return false;
        cancelled_ = true;
        return true;
    }
    // Most markers made between two questions, or before the first or since the last.
    uint32_t MostBetweenQuestions() {
        Note();
        return most_;
    }
    uint32_t Made() const { return last_marker_id() - start_; }
    bool Cancelled() const { return cancelled_; }

private:
    void Note() {
        const uint32_t now = last_marker_id();
        most_ = std::max(most_, now - last_);
        last_ = now;
    }
    uint32_t start_ = last_marker_id();
    uint32_t last_ = start_;
    uint32_t most_ = 0;
    uint32_t cancel_after_;
    bool cancelled_ = false;
};
