// Progress and cancel interface that long engine operations report to; the application's
// progress dialog implements it. Every operation taking a CProgress* accepts null.
#pragma once

class CProgress {
public:
    virtual ~CProgress() = default;
    virtual void SetStatusText(const char* text) = 0;
    // Reports that done of total units are finished; true when the user asked to cancel since
    // the last call. A loop that sees true stops at once and its operation ends with code 5.
    // A total of 0 reports nothing: a step with nothing to count only asks whether to cancel.
    virtual bool Progress(int done, int total) = 0;
};

// Asks a progress whether to cancel once every so many units of work, for a loop over the user's
// data whose steps report no count: the stretch between two questions is bounded by the work done,
// however long the data. Without a progress it never asks.
class CCancelPoll {
public:
    CCancelPoll(CProgress* progress, int unitsPerQuestion) : progress_(progress), every_(unitsPerQuestion) {}
    // Counts units done; true when the user asked to cancel (then every later call is true too).
    bool Done(int units = 1) {
        if (cancelled_) return true;
        if (!progress_) return false;
        since_ += units;
        if (since_ < every_) return false;
        since_ = 0;
        cancelled_ = progress_->Progress(0, 0);
        return cancelled_;
    }

private:
    CProgress* progress_;
    int every_;
    int since_ = 0;
    bool cancelled_ = false;
};
