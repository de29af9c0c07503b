// Markers a reader gathers from a file before they go into their list: the results file's
// sections, the gesture section, the phoneme file beside a recording. Also the readers' count of
// records between questions to the progress dialog.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/api/progress.h"

// Records a reader reads between two questions to the progress dialog, whatever the stream
// (a file, or text already in memory, which asks nothing as it is read).
inline constexpr long kRecordsPerProgressAsk = 4096;

// Holds markers in blocks of a fixed size. A list grown one marker at a time moves everything it
// holds when it outgrows its room, millions of markers in one step that nothing can interrupt;
// a block is never moved, and the list is filled once, at its final size, a block per step.
// One reader, one thread.
template <class M>
class marker_spool {
public:
    static constexpr size_t kBlock = 8192;

    void push_back(M m) {
        if (blocks_.empty() || blocks_.back().size() == kBlock) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);
        }
        blocks_.back().push_back(std::move(m));
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    M& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    M& back() { return blocks_.back().back(); }

    // Appends every marker to list, in order, and empties the spool. The list takes its whole
    // room first; each block then moves over and is freed, after asking progress (when given)
    // whether to cancel. False when it asked to: the list then holds only some of the markers
    // and the rest are gone (the caller drops what was read).
    template <class L>
    bool move_into(L& list, CProgress* progress) {
        list.reserve(list.size() + size_);
        bool cancelled = false;
        for (std::vector<M>& block : blocks_) {
            if (!cancelled && progress && progress->Progress(0, 0)) cancelled = true;
            if (!cancelled) std::move(block.begin(), block.end(), std::back_inserter(list));
            std::vector<M>().swap(block);
        }
        blocks_.clear();
        size_ = 0;
        return !cancelled;
    }

private:
    std::vector<std::vector<M>> blocks_;
    size_t size_ = 0;
};
