// FTimeline: building from control tags, queries by frame, edits and writing back.
#include <gtest/gtest.h>

#include <map>

#include "swf/flash_actions.h"
#include "swf/flash_control_tags.h"
#include "swf/flash_display.h"
#include "swf/flash_sound_tags.h"
#include "swf/flash_timeline.h"
#include "swf/swf_test_support.h"

namespace {

std::unique_ptr<FlashTag> Place(uint16_t depth, uint16_t character, int32_t x = 0) {
    auto p = std::make_unique<FlashTagPlaceObject2>(depth);
    p->hasCharacter = p->hasMatrix = 1;
    p->characterId = character;
    p->matrix.translateX = x;
    return p;
}

std::unique_ptr<FlashTag> Morph(uint16_t depth, uint16_t ratio) {
    auto p = std::make_unique<FlashTagPlaceObject2>(depth);
    p->move = p->hasRatio = 1;
    p->ratio = ratio;
    return p;
}

std::unique_ptr<FlashTag> Move(uint16_t depth, int32_t x) {
    auto p = std::make_unique<FlashTagPlaceObject2>(depth);
    p->move = p->hasMatrix = 1;
    p->matrix.translateX = x;
    return p;
}

// The placement with one clip action of `records` actions of one code (Stop unless told) added.
std::unique_ptr<FlashTag> WithActions(std::unique_ptr<FlashTag> tag, uint32_t event, int records,
                                      uint16_t code = 0x07) {
    FlashClipAction action;
    action.eventFlags = event;
    for (int k = 0; k < records; ++k) action.actions.records.push_back(FlashActionRecord(code).Clone());
    std::vector<FlashClipAction> actions;
    actions.push_back(std::move(action));
    static_cast<FlashTagPlaceObject2&>(*tag).clipActions = std::move(actions);
    return tag;
}

std::unique_ptr<FlashTag> Remove(uint16_t depth) { return std::make_unique<FlashTagRemoveObject2>(depth); }

std::unique_ptr<FlashTag> Show() { return std::make_unique<FlashTagShowFrame>(); }

std::unique_ptr<FlashTag> Label(const char* text) { return std::make_unique<FlashTagLabelFrame>(text); }

std::unique_ptr<FlashTag> Action(uint16_t code) {
    auto a = std::make_unique<FlashTagDoAction>();
    a->actions.records.push_back(FlashActionRecord(code).Clone());
    return a;
}

std::unique_ptr<FlashTag> Block(uint8_t b) {
    auto s = std::make_unique<FlashTagSoundStreamBlock>();
    s->data = {b};
    return s;
}

FTimeline Build(std::vector<std::unique_ptr<FlashTag>> tags) {
    FTimeline t;
    t.BuildFromTags(tags);
    return t;
}

template <typename... T>
std::vector<std::unique_ptr<FlashTag>> Tags(T... tags) {
    std::vector<std::unique_ptr<FlashTag>> v;
    (v.push_back(std::move(tags)), ...);
    return v;
}

// The codes of the tags a timeline writes.
std::vector<uint16_t> WrittenCodes(const FTimeline& t) {
    flash_ostream out;
    t.WriteFrames(out);
    flash_istream in(out.bytes());
    std::vector<uint16_t> codes;
    while (in.remaining() > 0) {
        FlashTagHeader h;
        h.Read(in);
        codes.push_back(h.code);
        in.ignore(h.length);
    }
    return codes;
}

}  // namespace

TEST(FlashTimeline, DisplayListsByFrame) {
    FTimeline t = Build(Tags(Place(1, 5), Show(), Show(), std::make_unique<FlashTagRemoveObject2>(1), Show()));
    EXPECT_EQ(t.frameCount, 3);
    std::vector<FDisplayRecord> list;
    for (int f : {0, 1}) {
        t.GetDisplayList(f, list);
        ASSERT_EQ(list.size(), 1u) << f;
        EXPECT_EQ(list[0].characterId, 5);
    }
    t.GetDisplayList(2, list);
    EXPECT_TRUE(list.empty());
    // A removal at a depth that never held anything is ignored.
    FTimeline quiet = Build(Tags(std::make_unique<FlashTagRemoveObject>(3, 4), Show()));
    EXPECT_TRUE(quiet.elements.empty());
}

TEST(FlashTimeline, LabelsAndActionsShareAFrameRecordInOrder) {
    // A DoAction then a FrameLabel make one record; a FrameLabel then a DoAction make two.
    FTimeline t = Build(Tags(Action(0x07), Label("start"), Show(), Label("mid"), Action(0x06), Show()));
    EXPECT_EQ(t.frames.count(0), 1u);
    EXPECT_EQ(t.frames.count(1), 2u);
    std::string label;
    EXPECT_TRUE(t.GetFrameLabel(0, label));
    EXPECT_EQ(label, "start");
    FlashTagDoAction actions;
    EXPECT_TRUE(t.GetFrame(0, actions));
    EXPECT_EQ(actions.actions.records[0]->code, 0x07);
    EXPECT_TRUE(t.GetFrame(1, actions));
    EXPECT_EQ(actions.actions.records[0]->code, 0x06);
    // The DoAction is written before the label of its record.
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{12, 43, 1, 43, 12, 1}));
}

TEST(FlashTimeline, GetFrameIsOnlyAQuery) {
    // Asking about a frame without actions once added an empty record to it.
    FTimeline t = Build(Tags(Label("a"), Show(), Show()));
    FlashTagDoAction actions;
    EXPECT_FALSE(t.GetFrame(1, actions));
    EXPECT_FALSE(t.GetFrame(0, actions));
    EXPECT_EQ(t.frames.size(), 1u);
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{43, 1, 1}));
}

TEST(FlashTimeline, TrailingStillFrames) {
    FTimeline t = Build(Tags(Place(1, 5), Show(), Place(1, 5, 100), Show(), Show(), Show()));
    EXPECT_EQ(t.CountTrailingStillFrames(), -2);
    FTimeline moving = Build(Tags(Place(1, 5), Show(), Place(1, 5, 100), Show()));
    EXPECT_EQ(moving.CountTrailingStillFrames(), 0);

    struct Case {
        const char* what;
        FTimeline timeline;
        int still;
    } cases[] = {
        {"a slow morph is not still", Build(Tags(Place(1, 5), Morph(1, 0), Show(), Morph(1, 10), Show(), Morph(1, 20), Show())), 0},
        {"a removal is a change", Build(Tags(Place(1, 5), Place(2, 6), Show(), Show(), Remove(2), Show(), Show())), -1},
        {"placing what is there changes nothing", Build(Tags(Place(1, 5), Show(), Place(1, 5), Show(), Show())), -2},
        {"one frame", Build(Tags(Place(1, 5), Show())), 0},
        {"nothing placed", Build(Tags(Show(), Show(), Show())), -2},
        {"a change in a deeper depth", Build(Tags(Place(1, 5), Place(9, 6), Show(), Show(), Place(9, 6, 50), Show())), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.timeline.CountTrailingStillFrames(), c.still) << c.what;
}

TEST(FlashTimeline, TagsKeptAsReadStayInTheirFrames) {
    // A placement the model does not decode, and its removal, are written where they stood.
    auto placeObject3 = std::make_unique<FlashTag>(70);
    placeObject3->rawData = Bytes({0x06, 0x00, 3, 0, 5, 0, 0x00});
    FTimeline t = Build(Tags(Place(1, 5), std::move(placeObject3), Show(), Remove(3), Remove(1), Show()));
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{70, 26, 1, 28, 28, 1}));
    EXPECT_EQ(t.keptTags.size(), 2u);
    EXPECT_EQ(t.keptTags[1].frame, 1u);
}

TEST(FlashTimeline, EveryRatioChangeIsWrittenAndExtracted) {
    // Ratio steps below 30 look alike to the transition search, but a slow morph needs every one.
    FTimeline t = Build(Tags(Place(1, 5), Show(), Morph(1, 10), Show(), Morph(1, 20), Show(), Morph(1, 30), Show()));
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{26, 1, 26, 1, 26, 1, 26, 1}));
    FTimeline clip = t.ExtractFrames(1, 3);
    std::vector<FDisplayRecord> list;
    for (int f = 0; f < 3; ++f) {
        clip.GetDisplayList(f, list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].ratio, 10 * (f + 1)) << f;
    }
    EXPECT_EQ(WrittenCodes(clip), (std::vector<uint16_t>{26, 1, 26, 1, 26, 1}));
}


TEST(FlashTimeline, StreamSoundBlocksByFrame) {
    auto head = std::make_unique<FlashTagSoundStreamHead>();
    head->compression = 2;
    head->sampleCount = 576;
    FTimeline t = Build(Tags(std::move(head), Show(), Show(), Block(1), Show(), Show(), Block(2), Show()));
    EXPECT_EQ(t.streamStartFrame, 2);
    ASSERT_EQ(t.streamSound.GetBlockCount(), 3u);
    EXPECT_EQ(t.streamSound.blocks[1], nullptr);
    EXPECT_GE(t.GetFrameCount(), 5);
    // Written as a SoundStreamHead2 in frame 0 and each block in its own frame.
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{45, 1, 1, 19, 1, 1, 19, 1}));
    FTimeline copy = t;
    EXPECT_EQ(copy.streamSound.blocks[2]->data, std::vector<uint8_t>{2});
    EXPECT_EQ(copy.streamSound.format.sampleCount, 576);
}

TEST(FlashTimeline, ExtractFramesRebasesDisplayListsAndLabels) {
    std::vector<std::unique_ptr<FlashTag>> tags;
    for (int f = 0; f < 20; ++f) {
        if (f == 12) tags.push_back(Label("smile"));
        if (f == 0 || f == 11) tags.push_back(Place(1, 5, f * 10));
        tags.push_back(Show());
    }
    FTimeline t = Build(std::move(tags));
    FTimeline clip = t.ExtractFrames(10, 5);
    EXPECT_EQ(clip.frameCount, 5);
    std::string label;
    EXPECT_TRUE(clip.GetFrameLabel(2, label));
    EXPECT_EQ(label, "smile");
    const auto& records = clip.elements[1].records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].frame, 0);
    EXPECT_EQ(records[1].frame, 1);
    EXPECT_EQ(records[1].matrix.translateX, 110);
    EXPECT_TRUE(clip.backgroundColors.empty());
    EXPECT_EQ(t.ExtractFrames(10, -1).frames.size(), 1u);
    EXPECT_TRUE(t.ExtractFrames(10, 0).elements[1].records.empty());
}

// Display lists compared field by field, the frame and the exact ratio included.
void ExpectSameLists(const std::vector<FDisplayRecord>& a, const std::vector<FDisplayRecord>& b, const std::string& where) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i].SameState(b[i])) << where << " record " << i;
        EXPECT_EQ(a[i].frame, b[i].frame) << where << " record " << i;
    }
}

TEST(FlashTimeline, CutClipsShareTheirStillDepthsAndShowWhatExtractFramesShows) {
    // Depth 1 never changes; 2 moves at 3 and 7; 3 goes at 5 and comes back as another character
    // at 9; 4 appears at 6; 5 morphs in frames 2-4; 6 moves twice within frame 4.
    std::vector<std::unique_ptr<FlashTag>> tags;
    for (int f = 0; f < 12; ++f) {
        if (f == 0)
            for (uint16_t d : {1, 2, 3, 5, 6}) tags.push_back(Place(d, d, d));
        if (f == 2 || f == 8) tags.push_back(Label(f == 2 ? "G(a)" : "G(b)"));
        if (f == 3 || f == 7) tags.push_back(Place(2, 2, 100 * f));
        if (f == 5) tags.push_back(Remove(3));
        if (f == 9) tags.push_back(Place(3, 9, 90));
        if (f == 6) tags.push_back(Place(4, 4, 40));
        if (f >= 2 && f <= 4) tags.push_back(Morph(5, static_cast<uint16_t>(10 * f)));
        if (f == 4) {
            tags.push_back(Place(6, 6, 61));
            tags.push_back(Place(6, 6, 62));
        }
        tags.push_back(Show());
    }
    FTimeline t = Build(std::move(tags));
    ASSERT_EQ(t.GetFrameCount(), 12);
    const FTimelineCutter cutter(t);
    std::vector<FDisplayRecord> cutList, wholeList;
    for (int start = 0; start < 13; ++start) {
        for (int count : {-1, 0, 1, 2, 3, 5, 12}) {
            const std::string where = "start " + std::to_string(start) + " count " + std::to_string(count);
            FTimeline cut = cutter.ExtractFrames(static_cast<uint32_t>(start), count);
            const FTimeline whole = t.ExtractFrames(static_cast<uint32_t>(start), count);
            EXPECT_EQ(cut.frameCount, whole.frameCount) << where;
            for (int f = -1; f <= std::max(count, 0) + 1; ++f) {
                cut.GetDisplayList(f, cutList);
                whole.GetDisplayList(f, wholeList);
                ExpectSameLists(cutList, wholeList, where + " frame " + std::to_string(f));
            }
            EXPECT_EQ(cut.CountTrailingStillFrames(), whole.CountTrailingStillFrames()) << where;
            ASSERT_EQ(cut.frames.size(), whole.frames.size()) << where;
            for (auto a = cut.frames.cbegin(), b = whole.frames.cbegin(); a != cut.frames.cend(); ++a, ++b) {
                EXPECT_EQ(a->first, b->first) << where;
                EXPECT_EQ(a->second.label.label, b->second.label.label) << where;
            }
            // The still depth is shared, never copied into a clip.
            EXPECT_EQ(cut.elements.count(1), 0u) << where;
            // Writing, and edits, see every depth.
            flash_ostream cutBytes, wholeBytes;
            cut.WriteFrames(cutBytes);
            whole.WriteFrames(wholeBytes);
            EXPECT_EQ(cutBytes.bytes(), wholeBytes.bytes()) << where;
            if (count > 0) {
                FTimeline edited = cut;
                edited.ReplaceID(1, 7);
                edited.GetDisplayList(0, cutList);
                ASSERT_FALSE(cutList.empty()) << where;
                EXPECT_EQ(cutList[0].characterId, 7) << where;
                EXPECT_EQ(edited.shared, nullptr) << where;
                // The copy's edit left the clip it was copied from alone.
                cut.GetDisplayList(0, cutList);
                EXPECT_EQ(cutList[0].characterId, 1) << where;
            }
        }
    }
}

TEST(FlashTimeline, TheCutterAsksItsPollAsItCopiesAndCutsAndAStopKeepsNothing) {
    // A template of a hundred thousand records took a tenth of a second (a third on a busy
    // machine) to copy and cut with no question to the progress dialog. Shapes: one depth holding
    // every record; many depths; records spread over many still frames.
    const struct {
        const char* what;
        int depths;
        int frames;
        int frameStep;  // a move every frameStep frames
    } shapes[] = {{"one depth", 1, 30000, 1}, {"forty depths", 40, 1500, 1}, {"sparse moves", 6, 40000, 7}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::vector<std::unique_ptr<FlashTag>> tags;
        for (int d = 1; d <= shape.depths; ++d) tags.push_back(Place(static_cast<uint16_t>(d), 1, d));
        for (int f = 0; f < shape.frames; ++f) {
            if (f > 0 && f % shape.frameStep == 0)
                for (int d = 1; d <= shape.depths; ++d) tags.push_back(Move(static_cast<uint16_t>(d), 20 * (f % 2) + d));
            tags.push_back(Show());
        }
        const FTimeline t = Build(std::move(tags));
        const uint32_t half = static_cast<uint32_t>(shape.frames / 2);
        const FTimelineCutter plain(t);
        const FTimeline plainClip = plain.ExtractFrames(half / 2, static_cast<int>(half));

        // Never stopped: every record is noted, no question comes after more than a few thousand,
        // and the clip is the one cut without questions.
        uint64_t noted = 0;
        uint32_t largest = 0;
        int questions = 0;
        const FTimelineCutter asked(t, [&](uint32_t records) {
            noted += records;
            largest = std::max(largest, records);
            ++questions;
            return false;
        });
        const FTimeline clip = asked.ExtractFrames(half / 2, static_cast<int>(half));
        EXPECT_FALSE(asked.cancelled());
        EXPECT_LE(largest, 8192u);
        EXPECT_GE(noted, t.recordsBuilt + t.recordsBuilt / 3);  // copied, then half of them cut
        flash_ostream plainBytes, clipBytes;
        plainClip.WriteFrames(plainBytes);
        clip.WriteFrames(clipBytes);
        EXPECT_EQ(clipBytes.bytes(), plainBytes.bytes());

        // Stopped at each question in turn (a few of them): the cutter is cancelled and cuts
        // nothing from then on.
        for (int stopAt : {0, questions / 3, questions - 1}) {
            int asks = 0;
            const FTimelineCutter stopped(t, [&](uint32_t) { return asks++ == stopAt; });
            const FTimeline cut = stopped.ExtractFrames(half / 2, static_cast<int>(half));
            EXPECT_TRUE(stopped.cancelled()) << stopAt;
            EXPECT_EQ(asks, stopAt + 1);
            EXPECT_TRUE(cut.elements.empty()) << stopAt;
            EXPECT_EQ(cut.shared, nullptr) << stopAt;
        }
    }
}

TEST(FlashTimeline, ChangesOfADepthWithinOneFrameKeepItsLastStateOnly) {
    // Only the state a depth ends a frame in is shown: a flood of moves, removals after removals
    // and placements taken back within the frame add no records, and show and write the same.
    auto move = [](uint16_t depth, int32_t x) {
        auto p = std::make_unique<FlashTagPlaceObject2>(depth);
        p->move = p->hasMatrix = 1;
        p->matrix.translateX = x;
        return p;
    };
    std::vector<std::unique_ptr<FlashTag>> tags;
    tags.push_back(Place(1, 5, 0));
    for (int i = 1; i <= 1000; ++i) tags.push_back(move(1, i));
    tags.push_back(Place(2, 6));
    for (int i = 0; i < 3; ++i) tags.push_back(Remove(2));
    tags.push_back(Show());
    // Frame 1: depth 1 is taken away and placed again (kept: the instance starts anew), then
    // placed and taken away once more, which leaves it as the first removal did.
    for (auto& t : Tags(Remove(1), Place(1, 5, 7), Remove(1), Place(1, 5, 8), move(1, 9), Place(1, 7, 3), Remove(1)))
        tags.push_back(std::move(t));
    tags.push_back(Show());
    tags.push_back(Place(1, 5, 4));
    tags.push_back(Show());
    FTimeline t = Build(std::move(tags));

    ASSERT_EQ(t.elements.at(1).records.size(), 3u);  // placed at 0, removed at 1, placed at 2
    EXPECT_EQ(t.elements.at(1).records[0].matrix.translateX, 1000);
    ASSERT_EQ(t.elements.at(2).records.size(), 2u);  // placed and removed at 0
    std::vector<FDisplayRecord> list;
    t.GetDisplayList(0, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].matrix.translateX, 1000);
    t.GetDisplayList(1, list);
    EXPECT_TRUE(list.empty());
    t.GetDisplayList(2, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].matrix.translateX, 4);
    // Frame 0: the shape at its last place, and depth 2 placed and taken away; frame 1 removes.
    EXPECT_EQ(WrittenCodes(t), (std::vector<uint16_t>{26, 26, 28, 1, 28, 1, 26, 1}));

    // A removal and a new placement in one frame both stay: the instance starts anew.
    FTimeline again = Build(Tags(Place(1, 5, 1), Show(), Remove(1), Place(1, 5, 2), move(1, 3), Show()));
    ASSERT_EQ(again.elements.at(1).records.size(), 3u);
    EXPECT_EQ(again.elements.at(1).records[2].matrix.translateX, 3);
    EXPECT_EQ(WrittenCodes(again), (std::vector<uint16_t>{26, 1, 28, 26, 1}));

    // Removed, moved and removed again in one frame leaves the moved state's fields behind: a
    // later placement that gives only a character stands where the move put it.
    auto character_only = [](uint16_t depth, uint16_t character) {
        auto p = std::make_unique<FlashTagPlaceObject2>(depth);
        p->move = p->hasCharacter = 1;
        p->characterId = character;
        return p;
    };
    FTimeline left = Build(Tags(Place(3, 1, 80), Show(), Remove(3), move(3, 20), Remove(3), Show(),
                                character_only(3, 2), Show()));
    ASSERT_EQ(left.elements.at(3).records.size(), 3u);
    left.GetDisplayList(1, list);
    EXPECT_TRUE(list.empty());
    left.GetDisplayList(2, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].characterId, 2);
    EXPECT_EQ(list[0].matrix.translateX, 20);
}

TEST(FlashTimeline, ShiftDepthsAndDisplayListEdits) {
    FTimeline t = Build(Tags(Place(1, 5), Place(5, 6), Place(9, 7), Show()));
    t.ShiftDepths(5, 10);
    std::vector<uint16_t> depths;
    for (const auto& [d, e] : t.elements) depths.push_back(d);
    EXPECT_EQ(depths, (std::vector<uint16_t>{1, 15, 19}));
    std::vector<FDisplayRecord> list;
    t.GetDisplayList(0, list);
    EXPECT_EQ(list[2].depth, 19);
    t.ShiftDepths(1, -1);
    EXPECT_EQ(t.elements.begin()->first, 0);

    // SetDisplayList empties the depths the list leaves out.
    FDisplayRecord r;
    r.flags = kDisplayHasCharacter;
    r.characterId = 8;
    r.depth = 15;
    t.SetDisplayList(1, {r});
    t.GetDisplayList(1, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].characterId, 8);
    FTimeline::RenumberDisplayDepths(list);
    EXPECT_EQ(list[0].depth, 1);
    t.ReplaceID(8, 3);
    t.GetDisplayList(1, list);
    EXPECT_EQ(list[0].characterId, 3);
}

TEST(FlashTimeline, WritingRebuildsTheSameTimeline) {
    auto bg = std::make_unique<FlashTagBackgroundColor>(1, 2, 3);
    FTimeline t = Build(Tags(std::move(bg), Label("a"), Place(1, 5), Place(2, 6), Show(), Place(1, 5, 40),
                             std::make_unique<FlashTagRemoveObject2>(2), Show(), Action(0x07)));
    flash_ostream out;
    t.WriteFrames(out);
    FlashTagEnd().Write(out);
    flash_istream in(out.bytes());
    std::vector<std::unique_ptr<FlashTag>> tags;
    ReadFlashTags(in, tags, nullptr);
    FTimeline back;
    back.BuildFromTags(tags);
    EXPECT_EQ(back.GetFrameCount(), t.GetFrameCount());
    for (int f = 0; f <= t.GetFrameCount(); ++f) {
        std::vector<FDisplayRecord> a, b;
        t.GetDisplayList(f, a);
        back.GetDisplayList(f, b);
        EXPECT_TRUE(DisplayListsEqual(a, b)) << f;
    }
    EXPECT_EQ(back.backgroundColors.at(0), FlashRGBA(1, 2, 3));
    FlashTagDoAction last;
    EXPECT_TRUE(back.GetFrame(2, last));
    flash_ostream again;
    back.WriteFrames(again);
    FlashTagEnd().Write(again);
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST(FlashTimeline, StatesShareTheClipActionsTheirPlacementGave) {
    // Frame 0 places with actions (event 1), 1 and 2 move, 3 moves giving other actions (event 2),
    // 4 moves, 5 removes, 6 places again with actions (event 4), 7 moves.
    const std::vector<std::unique_ptr<FlashTag>> tags =
        Tags(WithActions(Place(1, 5), 1, 3), Show(), Move(1, 20), Show(), Move(1, 40), Show(),
             WithActions(Move(1, 60), 2, 2), Show(), Move(1, 80), Show(), Remove(1), Show(),
             WithActions(Place(1, 5), 4, 5), Show(), Move(1, 100), Show());
    FTimeline t;
    t.BuildFromTags(tags);
    const uint32_t events[] = {1, 1, 1, 2, 2, 0, 4, 4};
    // Each placement's actions are held once: every frame that keeps them shows the same records.
    std::map<uint32_t, const FlashActionRecord*> held;
    for (int f = 0; f < 8; ++f) {
        std::vector<FDisplayRecord> list;
        t.GetDisplayList(f, list);
        if (events[f] == 0) {
            EXPECT_TRUE(list.empty()) << f;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << f;
        ASSERT_EQ(list[0].clipActions.size(), 1u) << f;
        const FlashClipAction& action = list[0].clipActions[0];
        EXPECT_EQ(action.eventFlags, events[f]) << f;
        const FlashActionRecord* first = action.actions.records.at(0).get();
        auto [it, added] = held.emplace(events[f], first);
        EXPECT_EQ(it->second, first) << "frame " << f << " holds a copy of its placement's actions";
    }
    EXPECT_EQ(held.size(), 3u);
    // Applying a placement copies none of its actions either: the states hold the tag's own.
    const auto& first = static_cast<const FlashTagPlaceObject2&>(*tags[0]);
    EXPECT_EQ(first.clipActions[0].actions.records.at(0).get(), held[1]);
    EXPECT_EQ(t.elements.at(1).GetStateAt(2).clipActions[0].actions.records.size(), 3u);
    EXPECT_EQ(t.elements.at(1).GetStateAt(3).clipActions[0].actions.records.size(), 2u);

    // A cut clip shows the actions of the frames it was cut from, still shared.
    FTimeline clip = t.ExtractFrames(1, 4);
    std::vector<FDisplayRecord> list;
    clip.GetDisplayList(0, list);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].clipActions.size(), 1u);
    EXPECT_EQ(list[0].clipActions[0].actions.records.at(0).get(), held[1]);
}

TEST(FlashTimeline, MovesThatChangeNothingAddNoRecord) {
    // Frame 0 places depths 1 and 2; every later frame moves both, depth 1 where it already
    // stands, depth 2 somewhere new; frame 3 morphs depth 1 and frame 5 moves it back to 0 twice.
    std::vector<std::unique_ptr<FlashTag>> tags = Tags(Place(1, 5), Place(2, 6), Show());
    for (int f = 1; f < 8; ++f) {
        tags.push_back(f == 3 ? Morph(1, 0) : Move(1, 0));
        if (f == 5) tags.push_back(Move(1, 0));
        tags.push_back(Move(2, 20 * f));
        tags.push_back(Show());
    }
    FTimeline t = Build(std::move(tags));
    // Depth 1: the placement and the morph (a ratio is a change); depth 2: one record a frame.
    EXPECT_EQ(t.elements.at(1).records.size(), 2u);
    EXPECT_EQ(t.elements.at(2).records.size(), 8u);
    std::vector<FDisplayRecord> list;
    t.GetDisplayList(6, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].matrix.translateX, 0);
    EXPECT_EQ(list[0].ratio, 0);
    EXPECT_EQ(list[1].matrix.translateX, 120);
    // Written back, the still moves were never there to write.
    flash_ostream out;
    t.WriteFrames(out);
    FlashTagEnd().Write(out);
    flash_istream in(out.bytes());
    std::vector<std::unique_ptr<FlashTag>> back;
    ReadFlashTags(in, back, nullptr);
    int places = 0;
    for (const auto& tag : back) places += tag->code == 26 ? 1 : 0;
    EXPECT_EQ(places, 2 + 1 + 7);

    // A move where the depth stands that brings clip actions of the same events and length but
    // other records is kept: the frames after it show its actions.
    FTimeline acted = Build(
        Tags(WithActions(Place(1, 5), 1, 1), Show(), Move(1, 40), Show(), WithActions(Move(1, 40), 1, 1, 0x06), Show()));
    std::vector<FDisplayRecord> shown;
    acted.GetDisplayList(2, shown);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].clipActions.size(), 1u);
    EXPECT_EQ(shown[0].clipActions[0].actions.records.at(0)->GetCode(), 0x06);
}
