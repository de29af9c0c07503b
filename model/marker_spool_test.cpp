// Markers gathered in blocks: they reach their list in order, at most a block between two
// questions to the progress dialog, and a cancel stops the move.
#include "model/marker_spool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the moves made of it: the work of filling a list.
struct counted {
    static inline long moves = 0;
    int value = 0;
    explicit counted(int v) : value(v) {}
    counted(counted&& other) noexcept : value(other.value) { ++moves; }
    counted& operator=(counted&& other) noexcept {
        value = other.value;
        ++moves;
        return *this;
    }
};

// Notes the moves between its questions; cancels at the question given (never when 0).
class move_count_progress : public CProgress {
public:
    explicit move_count_progress(int cancel_at = 0) : cancel_at_(cancel_at) {}
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        Note();
        return ++questions_ == cancel_at_;
    }
    long MostBetween() {
        Note();
        return most_;
    }

private:
    void Note() {
        most_ = std::max(most_, counted::moves - last_);
        last_ = counted::moves;
    }
    int cancel_at_;
    int questions_ = 0;
    long last_ = counted::moves;
    long most_ = 0;
};

TEST(MarkerSpool, FillsTheListInOrderABlockBetweenQuestionsAndStopsOnCancel) {
    constexpr int kCount = 5 * static_cast<int>(marker_spool<counted>::kBlock) + 17;
    for (int cancel_at : {0, 3}) {
        SCOPED_TRACE(cancel_at);
        marker_spool<counted> spool;
        for (int i = 0; i < kCount; ++i) spool.push_back(counted(i));
        ASSERT_EQ(spool.size(), static_cast<size_t>(kCount));
        EXPECT_EQ(spool[kCount / 2].value, kCount / 2);
        std::vector<counted> list;
        list.emplace_back(-1);
        move_count_progress progress(cancel_at);
        const bool moved = spool.move_into(list, &progress);
        EXPECT_TRUE(spool.empty());
        // Growing the list never moves what it holds: one move per marker, a block per question.
        EXPECT_LE(progress.MostBetween(), static_cast<long>(marker_spool<counted>::kBlock) + 1);
        if (cancel_at != 0) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(list.size(), 1 + (cancel_at - 1) * marker_spool<counted>::kBlock);
            continue;
        }
        EXPECT_TRUE(moved);
        ASSERT_EQ(list.size(), static_cast<size_t>(kCount) + 1);
        for (int i = 0; i < kCount; ++i) ASSERT_EQ(list[i + 1].value, i);
    }
}

}  // namespace
