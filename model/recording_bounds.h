// Where an edit may put a time: from 0 to the recording's length. Every drag, edit and new marker,
// and the timeline's selection, passes its times through here, so the results file never gets a
// time its reader cuts or the recording does not have. The unit is the caller's (ms or samples).
#pragma once

#include <algorithm>

class recording_bounds {
public:
    // A length of 0 or less (no recording) bounds times at 0 only.
    explicit recording_bounds(int length) : length_(length) {}

    int length() const { return length_; }

    // A time, an edge or the pointer's time, within 0 .. the length.
    int clamp(int t) const {
        t = std::max(t, 0);
        return length_ > 0 ? std::min(t, length_) : t;
    }

    // How far a span [start, end] moved whole by delta may go: it stops with its start at 0 or its
    // end at the length, keeping its own length. A span already outside (read from a file made on a
    // longer take) is not moved further out, but may come back.
    int clamp_shift(int start, int end, int delta) const {
        if (delta < 0) return std::max(delta, std::min(0, -start));
        if (delta > 0 && length_ > 0) return std::min(delta, std::max(0, length_ - end));
        return delta;
    }

    // How far a drag moves the span [start, end] it holds: the pointer's displacement from where it
    // was grabbed, both as the pointer gave them (clamping only one of them would move a span that
    // lies outside against the pointer), held back as clamp_shift holds a shift.
    int drag_shift(int grab, int pointer, int start, int end) const {
        return clamp_shift(start, end, pointer - grab);
    }

    // Where a dragged edge goes: to the pointer, stopping at 0 or the length; an edge already
    // outside goes no further out, but follows the pointer back.
    int drag_edge(int edge, int pointer) const { return edge + drag_shift(edge, pointer, edge, edge); }

    // A new span's ends, each within the recording.
    void clamp_span(int* start, int* end) const {
        *start = clamp(*start);
        *end = clamp(*end);
    }

private:
    int length_;
};
