// Character templates: the label grammar, clips and their times, rest clips, hookups, transition
// search, loading, and the frame rate and still-frame rules.
#include "flash/swf_char.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <random>

#include "flash/char_labels.h"
#include "flash/char_test_support.h"
#include "engine/api/progress.h"
#include "flash/progress_poll.h"
#include "swf/flash_header.h"
#include "swf/flash_tag_reader.h"

namespace {

std::vector<int> FrameCounts(const zuvo_swf_char& c) {
    std::vector<int> out;
    for (const auto& g : c.get_gestures()) out.push_back(g.frame_count);
    return out;
}

struct TagSeen {
    uint16_t code;
    uint32_t length;
    uint32_t headerSize;
};

// The top-level tags of a file with the sizes of their headers and bodies.
std::vector<TagSeen> TagsOf(const std::vector<uint8_t>& file) {
    flash_istream in(file.data(), file.size());
    ReadFlashHeader(in, nullptr);
    std::vector<TagSeen> seen;
    while (in.remaining() >= 2) {
        uint64_t start = in.tellg();
        FlashTagHeader h;
        h.Read(in);
        seen.push_back({h.code, h.length, static_cast<uint32_t>(in.tellg() - start)});
        in.ignore(h.length);
        if (h.code == 0) break;
    }
    return seen;
}

swf_char_path Path(const zuvo_swf_char& c, int from, int to, bool* ok = nullptr) {
    swf_char_path path;
    bool result = c.find_transition(from, to, path);
    if (ok) *ok = result;
    return path;
}

}  // namespace

TEST(CharLabels, NamesAndArguments) {
    struct Case {
        const char* label;
        const char* name;
        std::vector<std::string> args;
        bool has_parenthesis;
    };
    const Case cases[] = {
        {"G(idle, nod, 500, 1500)", "G", {"idle", "nod", "500", "1500"}, true},
        {" g ( idle )", "G", {"idle"}, true},
        {"G()", "G", {""}, true},
        {"G(idle", "G", {}, true},
        {"H(\"idle\", 'talk')", "H", {"idle", "talk"}, true},
        {"G(a) b)", "G", {"a", "b"}, true},
        {"stop()", "STOP", {""}, true},
        {"Intro", "G", {"Intro", "Intro"}, false},
    };
    for (const Case& c : cases) {
        std::string name;
        std::vector<std::string> args;
        EXPECT_EQ(ParseCharLabel(c.label, name, args), c.has_parenthesis) << c.label;
        EXPECT_EQ(name, c.name) << c.label;
        EXPECT_EQ(args, c.args) << c.label;
    }
}

TEST(CharLabels, TimesReadAsLeadingIntegers) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"1500", 1500}, {"  -20ms", -20}, {"+7", 7}, {"x", 0}, {"", 0},
                          {"99999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(LabelToInt(c.text), c.value) << c.text;
    // A huge declared time stays a time; the maximum follows the minimum.
    std::vector<std::string> errors;
    zuvo_swf_char t = MakeTemplate({{"G(idle, nod, 99999999999, 5)", Positions(1, 3)}}, errors);
    EXPECT_EQ(t.get_gestures()[0].min_time, INT_MAX);
    EXPECT_EQ(t.get_gestures()[0].max_time, INT_MAX);
}

TEST(CharTemplate, DocumentedTemplateGivesClipsRestAndMessage) {
    std::vector<std::string> errors;
    zuvo_swf_char c = MakeTemplate({{"G(idle)", Positions(1, 10)},
                                    {"G(idle, nod, 1000, 2000)", Positions(11, 20)},
                                    {"H(idle, talk)", Positions(31, 10)}},
                                   errors);
    ASSERT_EQ(c.get_gestures().size(), 3u);
    EXPECT_EQ(FrameCounts(c), (std::vector<int>{10, 20, 10}));
    const auto& g = c.get_gestures();
    EXPECT_EQ(g[0].first_frame, 0);
    EXPECT_EQ(g[1].first_frame, 10);
    EXPECT_EQ(g[2].first_frame, 0);  // hookup clips keep no frame of their own
    EXPECT_EQ(g[1].pose, "idle");
    EXPECT_EQ(g[1].gesture, "nod");
    EXPECT_TRUE(g[2].pose.empty() && g[2].gesture.empty());
    // The hookup keeps the names of its ends for showing; a G clip has none.
    EXPECT_EQ(g[2].hookup_from, "idle");
    EXPECT_EQ(g[2].hookup_to, "talk");
    EXPECT_TRUE(g[1].hookup_from.empty() && g[1].hookup_to.empty());
    EXPECT_EQ(g[1].clip.GetFrameCount(), 20);
    // Frame 12 of the main timeline is frame 2 of the nod clip.
    std::vector<FDisplayRecord> inside, main;
    g[1].clip.GetDisplayList(2, inside);
    c.movie.mainTimeline.GetDisplayList(12, main);
    EXPECT_TRUE(DisplayListsEqual(inside, main));

    EXPECT_EQ(g[0].min_time, 2500);
    EXPECT_EQ(g[0].max_time, 4000);
    EXPECT_EQ(g[1].min_time, 1667);  // 20 frames outlast 1000 ms at 12 fps
    EXPECT_EQ(g[1].max_time, 2000);
    EXPECT_EQ(c.rest_gesture("idle"), 0);
    EXPECT_EQ(c.rest_gesture("talk"), -1);
    EXPECT_EQ(c.default_pose, "idle");
    EXPECT_DOUBLE_EQ(c.gesture_variety, 2.0);
    EXPECT_TRUE(c.has_gesture_variety());
    EXPECT_EQ(errors, (std::vector<std::string>{"invalid hookup declaration at frame 30 can't find gesture G(talk)"}));
    EXPECT_TRUE(c.transitions.empty());
}

TEST(CharTemplate, LabelMessagesTimesAndRestClips) {
    std::vector<std::string> errors;
    zuvo_swf_char c = MakeTemplate({{"Intro", Positions(1, 2)},
                                    {"G(idle, nod, -1, -1)", Positions(10, 2)},
                                    {"G(idle, wave, x)", Positions(20, 2)},
                                    {"stop()", Positions(30, 2)},
                                    {"G(idle)", Positions(40, 2)},
                                    {"G(idle)", Positions(50, 2)},
                                    {"H(a, b, c)", Positions(60, 2)},
                                    {"H(idle, nod, talk, wave)", Positions(70, 2)},
                                    {"G(talk, 1000, 2000)", Positions(80, 40)}},
                                   errors);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "funny label expected: G(poseName, [gestureName, minT, maxT]) Intro\n",
                          "invalid hookup declaration at frame 12 expected H(srcPose, dstPose) or H(srcPose, "
                          "srcGesture, dstPose, dstGesture)",
                          "invalid hookup declaration at frame 14 can't find gesture G(talk, wave)",
                      }));
    ASSERT_EQ(c.get_gestures().size(), 7u);  // six G clips and the hookup clip
    const auto& g = c.get_gestures();
    EXPECT_EQ(g[0].pose, "Intro");
    EXPECT_EQ(g[0].gesture, "Intro");
    EXPECT_EQ(g[6].hookup_from, "idle|nod");
    EXPECT_EQ(g[6].hookup_to, "talk|wave");
    EXPECT_EQ(g[1].min_time, 2500);
    EXPECT_EQ(g[1].max_time, 4000);
    // "x" reads as 0 ms; two frames then need 167 ms.
    EXPECT_EQ(g[2].min_time, 167);
    EXPECT_EQ(g[2].max_time, 4000);
    // The label ended the stop() frames: wave has its own two frames only.
    EXPECT_EQ(g[2].frame_count, 2);
    // The arguments are positional: 2000 is the minimum, which 40 frames outlast.
    EXPECT_EQ(g[5].pose, "talk");
    EXPECT_EQ(g[5].gesture, "1000");
    EXPECT_EQ(g[5].min_time, 3334);
    EXPECT_EQ(g[5].max_time, 4000);
    EXPECT_EQ(c.rest_gesture("idle"), 4);  // the second G(idle)
    EXPECT_EQ(c.get_poses().at("idle").clips, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(c.rest_gesture("talk"), 5);  // no clip without a gesture name: the first one
    EXPECT_EQ(c.default_pose, "Intro");
    EXPECT_DOUBLE_EQ(c.gesture_variety, 6.0 / 3.0);
}

TEST(CharTemplate, MinimumTimeCoversTheClip) {
    struct Case {
        const char* label;
        int frames;
        int rate;
        int min_time;
        int max_time;
    };
    const Case cases[] = {
        {"G(idle, nod, 1000, 2000)", 40, 12, 3334, 3334},
        {"G(idle, nod, 1000, 5000)", 12, 12, 1000, 5000},  // exactly as long: kept
        {"G(idle, nod, 1000, 5000)", 11, 12, 1000, 5000},
        {"G(idle, nod, 1000, 5000)", 13, 12, 1084, 5000},
        {"G(idle, nod, 3000, 2000)", 10, 25, 3000, 3000},
        {"G(idle, nod)", 80, 24, 3334, 4000},
    };
    for (const Case& k : cases) {
        std::vector<std::string> errors;
        zuvo_swf_char c = MakeTemplate({{k.label, Positions(1, k.frames)}}, errors, k.rate);
        ASSERT_EQ(c.get_gestures().size(), 1u);
        EXPECT_EQ(c.get_gestures()[0].min_time, k.min_time) << k.label << " " << k.frames;
        EXPECT_EQ(c.get_gestures()[0].max_time, k.max_time) << k.label << " " << k.frames;
    }
}

TEST(CharTemplate, TrailingStillFramesShortenTheClip) {
    struct Case {
        std::vector<int> positions;
        int frame_count;
        int min_time;  // declared 100 ms: the frames decide
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 5, 417},
        {{1, 2, 3, 3, 3}, 3, 251},
        {{1, 2, 3, 4, 5, 6, 7, 7, 7, 7}, 7, 584},
        {{5, 5, 5, 5}, 1, 100},
        {{1, 2, 1, 2}, 4, 334},
    };
    for (const Case& k : cases) {
        std::vector<std::string> errors;
        zuvo_swf_char c = MakeTemplate({{"G(idle, nod, 100)", k.positions}}, errors);
        ASSERT_EQ(c.get_gestures().size(), 1u);
        const swf_char_gesture& g = c.get_gestures()[0];
        EXPECT_EQ(g.frame_count, k.frame_count);
        EXPECT_EQ(g.src_end_mark, k.frame_count - 1);
        EXPECT_EQ(g.dst_start_mark, k.frame_count - 1);
        EXPECT_LE(g.frame_count, g.clip.GetFrameCount());
        EXPECT_EQ(g.min_time, k.min_time);
    }
}

TEST(CharTemplate, ZeroFrameRateIsRefused) {
    std::vector<std::string> errors;
    zuvo_swf_char built = MakeTemplate(StudioClips(), errors, 0);
    EXPECT_TRUE(built.get_gestures().empty());
    EXPECT_TRUE(built.get_poses().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("frame rate 0"), std::string::npos);
    EXPECT_EQ(built.frame_period_ms(), 0.0);

    FSWFMovie movie = MakeTemplateMovie(StudioClips(), 0);
    std::vector<uint8_t> bytes = WrittenMovie(movie);
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char loaded;
    std::vector<std::string> load_errors;
    EXPECT_FALSE(loaded.load(in, load_errors));
    EXPECT_TRUE(loaded.get_gestures().empty());
    ASSERT_EQ(load_errors.size(), 1u);
    EXPECT_NE(load_errors[0].find("frame rate 0"), std::string::npos);
}

TEST(CharTemplate, LoadsWrittenTemplateAndRefusesDamagedOne) {
    std::vector<std::string> errors;
    zuvo_swf_char built = MakeTemplate(StudioClips(), errors);
    ASSERT_TRUE(errors.empty());

    FSWFMovie movie = MakeTemplateMovie(StudioClips());
    std::vector<uint8_t> bytes = WrittenMovie(movie);
    {
        flash_istream in(bytes.data(), bytes.size());
        zuvo_swf_char loaded;
        std::vector<std::string> load_errors{"left from before"};
        ASSERT_TRUE(loaded.load(in, load_errors));
        EXPECT_TRUE(load_errors.empty());
        EXPECT_EQ(loaded.frame_rate(), 12);
        EXPECT_EQ(FrameCounts(loaded), FrameCounts(built));
        EXPECT_EQ(loaded.get_poses().size(), 2u);
        EXPECT_EQ(Path(loaded, 1, 2), Path(built, 1, 2));
        EXPECT_EQ(Path(loaded, 0, 3), Path(built, 0, 3));
        // The nested instances came through.
        FDisplayRecord record;
        FlashIDEnabled* character = nullptr;
        EXPECT_TRUE(loaded.movie.FindTimeline("head/mouth", 0, record, character));
        EXPECT_TRUE(loaded.movie.FindTimeline("head/eyes", 0, record, character));
    }
    for (size_t keep : {size_t{0}, size_t{5}, bytes.size() / 2}) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        flash_istream in(cut.data(), cut.size());
        zuvo_swf_char loaded;
        std::vector<std::string> load_errors;
        EXPECT_FALSE(loaded.load(in, load_errors)) << keep;
        EXPECT_FALSE(load_errors.empty()) << keep;
        EXPECT_TRUE(loaded.get_gestures().empty()) << keep;
    }
}

namespace {

// A template of `depths` still depths placed in frame 0 and `clips` frames labelled a clip each.
std::vector<uint8_t> GridTemplate(int depths, int clips) {
    FSWFMovie movie = MakeTemplateMovie({});
    FTimeline& main = movie.mainTimeline;
    for (int d = 1; d <= depths; ++d) main.AddRecord(PlacedRecord(1, d, "", d), 0);
    for (int f = 0; f < clips; ++f) {
        const std::string label = "G(p, g" + std::to_string(f) + ")";
        main.frames.emplace(static_cast<uint32_t>(f), FTimelineFrame(FlashTagLabelFrame(label.c_str())));
    }
    main.frameCount = clips;
    return WrittenMovie(movie);
}

// Counts what the dialog heard and cancels at the call numbered cancel_at (never when 0).
class counting_progress : public CProgress {
public:
    explicit counting_progress(int cancel_at = 0) : cancel_at_(cancel_at) {}
    void SetStatusText(const char* text) override { texts.push_back(text); }
    bool Progress(int, int) override { return ++calls == cancel_at_; }
    int calls = 0;
    std::vector<std::string> texts;

private:
    int cancel_at_;
};

// Loads the template with a dialog that cancels somewhere: the load says so and keeps nothing.
void ExpectACancelledLoadKeepsNothing(const std::vector<uint8_t>& bytes, CProgress& cancelling) {
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char loaded;
    std::vector<std::string> errors;
    EXPECT_FALSE(loaded.load(in, errors, &cancelling));
    EXPECT_EQ(errors, std::vector<std::string>{kSwfLoadCancelled});
    EXPECT_TRUE(loaded.get_gestures().empty());
    EXPECT_TRUE(loaded.get_poses().empty());
    EXPECT_TRUE(loaded.movie.dictionary.empty());
}

}  // namespace

TEST(CharTemplate, ClipsShareTheDepthsTheyDoNotChange) {
    // Each clip shows all the still depths, but holds none of them itself: clips x depths display
    // records once made a 17 KB template ask for gigabytes.
    const int depths = 300;
    const std::vector<uint8_t> bytes = GridTemplate(depths, depths);
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char loaded;
    std::vector<std::string> errors;
    ASSERT_TRUE(loaded.load(in, errors));
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(loaded.get_gestures().size(), static_cast<size_t>(depths));
    std::vector<FDisplayRecord> list;
    for (const swf_char_gesture& g : loaded.get_gestures()) {
        EXPECT_TRUE(g.clip.elements.empty()) << g.gesture;
        EXPECT_EQ(g.frame_count, 1) << g.gesture;
        g.clip.GetDisplayList(0, list);
        ASSERT_EQ(list.size(), static_cast<size_t>(depths)) << g.gesture;
        EXPECT_EQ(list.back().depth, depths) << g.gesture;
    }
    // A copy, as the document and its undo steps keep, shares them too.
    zuvo_swf_char copy = loaded;
    EXPECT_EQ(copy.get_gestures()[7].clip.shared, loaded.get_gestures()[7].clip.shared);
    EXPECT_EQ(Path(copy, 3, 4), Path(loaded, 3, 4));
}

TEST(CharTemplate, FramesShareTheClipActionsTheyCarry) {
    // One shape carries a clip action of 300 records through 200 frames: every frame's state, in
    // the main timeline and in the clips cut from it, holds the same records, not a copy (copies
    // once made a 16 KB template take gigabytes).
    const std::vector<uint8_t> bytes = ClipActionsEveryFrameFile(200, 300);
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char loaded;
    std::vector<std::string> errors;
    ASSERT_TRUE(loaded.load(in, errors));
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(loaded.get_gestures().size(), 3u);
    std::vector<FDisplayRecord> list;
    auto first_action = [&](const FTimeline& t, int frame) -> const FlashActionRecord* {
        t.GetDisplayList(frame, list);
        if (list.size() != 1 || list[0].clipActions.size() != 1) return nullptr;
        const CActionScriptCode& actions = list[0].clipActions[0].actions;
        return actions.records.size() == 300 ? actions.records[0].get() : nullptr;
    };
    const FlashActionRecord* held = first_action(loaded.get_movie().mainTimeline, 0);
    ASSERT_NE(held, nullptr);
    for (int f = 1; f < 200; ++f) EXPECT_EQ(first_action(loaded.get_movie().mainTimeline, f), held) << f;
    for (const swf_char_gesture& g : loaded.get_gestures())
        for (int f = 0; f < g.frame_count; ++f) EXPECT_EQ(first_action(g.clip, f), held) << g.gesture << f;
}

TEST(CharTemplate, TemplatesOfMoreClipsTimesDepthsThanCanBeShownAreRefused) {
    const struct {
        int depths, clips;
        const char* error;  // empty: it loads
    } cases[] = {
        {2048, 2048, ""},
        {2048, 2049,
         "the template declares 2049 clips over 2048 depths: showing them would draw 4196352 display records, "
         "more than the 4194304 a template may have"},
        {1, 6000, ""},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = GridTemplate(c.depths, c.clips);
        flash_istream in(bytes.data(), bytes.size());
        zuvo_swf_char loaded;
        std::vector<std::string> errors;
        EXPECT_TRUE(loaded.load(in, errors));
        if (*c.error) {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
            EXPECT_TRUE(loaded.get_gestures().empty());
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
            EXPECT_EQ(loaded.get_gestures().size(), static_cast<size_t>(c.clips));
        }
    }
}

TEST(CharTemplate, LoadReportsProgressAndStopsOnCancel) {
    // 6000 clips: the reading and the building both ask the dialog, before either is done.
    const std::vector<uint8_t> bytes = GridTemplate(1, 6000);
    counting_progress watching;
    {
        flash_istream in(bytes.data(), bytes.size());
        zuvo_swf_char loaded;
        std::vector<std::string> errors;
        ASSERT_TRUE(loaded.load(in, errors, &watching));
        EXPECT_EQ(loaded.get_gestures().size(), 6000u);
    }
    EXPECT_GE(watching.calls, 4);
    EXPECT_FALSE(watching.texts.empty());
    // Cancelled at the first question, at one while reading and at the last while building.
    for (int at : {1, 2, watching.calls}) {
        SCOPED_TRACE(at);
        counting_progress cancelling(at);
        ExpectACancelledLoadKeepsNothing(bytes, cancelling);
    }
}

TEST(CharTemplate, BuildingClipsOfManyRecordsAsksTheDialogBeforeTheFirstClipAndACancelKeepsNothing) {
    // Three clips over many records: at a hundred thousand, copying the depths and cutting the clips took a
    // tenth of a second (a third on a busy machine) whose only question came after the last clip.
    // Shapes: a few depths over many frames, many depths over fewer.
    for (const auto& [depths, frames] : {std::pair{4, 5000}, std::pair{100, 200}}) {
        SCOPED_TRACE(std::to_string(depths) + " depths");
        FSWFMovie movie = MakeTemplateMovie({});
        FTimeline& main = movie.mainTimeline;
        for (int f = 0; f < frames; ++f)
            for (int d = 1; d <= depths; ++d) main.AddRecord(PlacedRecord(1, d, "", d + 10 * (f % 2)), f);
        for (const auto& [frame, label] : {std::pair{0, "G(p)"}, std::pair{1, "G(p, a)"}, std::pair{frames / 2, "G(p, b)"}})
            main.frames.emplace(static_cast<uint32_t>(frame), FTimelineFrame(FlashTagLabelFrame(label)));
        main.frameCount = frames;
        const std::vector<uint8_t> bytes = WrittenMovie(movie);

        // The questions heard once the clips are being built: (done, total) of each. How many
        // come between the first and the last depends on the clock.
        enum class cancel { never, first, last };
        class building_progress : public CProgress {
        public:
            explicit building_progress(cancel when) : when_(when) {}
            void SetStatusText(const char* text) override { building_ = std::string(text).find("clips") != std::string::npos; }
            bool Progress(int done, int total) override {
                if (!building_) return false;
                heard.emplace_back(done, total);
                return (when_ == cancel::first && heard.size() == 1) || (when_ == cancel::last && done == 3 && total == 3);
            }
            std::vector<std::pair<int, int>> heard;

        private:
            cancel when_;
            bool building_ = false;
        };
        building_progress watching(cancel::never);
        {
            flash_istream in(bytes.data(), bytes.size());
            zuvo_swf_char loaded;
            std::vector<std::string> errors;
            ASSERT_TRUE(loaded.load(in, errors, &watching));
            ASSERT_EQ(loaded.get_gestures().size(), 3u);
        }
        ASSERT_GE(watching.heard.size(), 2u);
        EXPECT_EQ(watching.heard.front(), std::make_pair(0, 0));  // asked while copying, before any clip
        EXPECT_EQ(watching.heard.back(), std::make_pair(3, 3));
        for (cancel when : {cancel::first, cancel::last}) {
            SCOPED_TRACE(static_cast<int>(when));
            building_progress cancelling(when);
            ExpectACancelledLoadKeepsNothing(bytes, cancelling);
        }
    }
}

TEST(CharTemplate, TemplatesOfLaterAuthoringToolsLoadAndKeepTheirTags) {
    // Saved as SWF 8 to 10, a template opens with FileAttributes and Metadata and carries init
    // actions for its sprites; none of them is decoded, and none may cost the template.
    std::vector<std::string> errors;
    zuvo_swf_char built = MakeTemplate(StudioClips(), errors);
    for (uint8_t version : {8, 9, 10}) {
        FSWFMovie movie = MakeTemplateMovie(StudioClips());
        movie.header.version = version;
        std::vector<uint8_t> bytes = WrittenMovie(movie);
        flash_istream header(bytes.data(), bytes.size());
        ReadFlashHeader(header, nullptr);
        auto at = bytes.begin() + static_cast<std::ptrdiff_t>(header.tellg());
        const std::vector<uint8_t> opening = {0x44, 0x11, 0x08, 0, 0, 0,           // FileAttributes
                                              0x45, 0x13, '<', 'r', 'd', 'f', 0};  // Metadata
        at = bytes.insert(at, opening.begin(), opening.end()) + static_cast<std::ptrdiff_t>(opening.size());
        // The init actions of sprite 10, after the sprite's tag.
        const std::vector<uint8_t> init = {0xC3, 0x0E, 10, 0, 0};
        std::vector<TagSeen> tags = TagsOf(bytes);
        size_t pos = header.tellg();
        for (const TagSeen& t : tags) {
            pos += t.headerSize + t.length;
            if (t.code == 39) break;
        }
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pos), init.begin(), init.end());
        uint32_t length = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));

        flash_istream in(bytes.data(), bytes.size());
        zuvo_swf_char loaded;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loaded.load(in, errors)) << int(version);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(errors.empty()) << int(version);
        EXPECT_EQ(loaded.movie.warnings.size(), 3u) << int(version);
        EXPECT_EQ(FrameCounts(loaded), FrameCounts(built)) << int(version);
        EXPECT_EQ(Path(loaded, 1, 2), Path(built, 1, 2)) << int(version);

        std::vector<uint8_t> written = WrittenMovie(loaded.movie);
        std::vector<uint16_t> codes;
        for (const TagSeen& t : TagsOf(written)) codes.push_back(t.code);
        ASSERT_GE(codes.size(), 3u);
        EXPECT_EQ(codes[0], 69) << int(version);
        EXPECT_EQ(codes[1], 77) << int(version);
        auto sprite = std::find(codes.begin(), codes.end(), 39);
        ASSERT_NE(sprite, codes.end());
        EXPECT_EQ(*(sprite + 1), 59) << int(version);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 59), 1) << int(version);
    }
}

TEST(CharTemplate, LookupsByNameAndIndex) {
    std::vector<std::string> errors;
    zuvo_swf_char c = MakeTemplate(StudioClips(), errors);
    EXPECT_EQ(c.find_gesture("idle", "nod"), 1);
    EXPECT_EQ(c.find_gesture("", "wave"), 4);     // any pose
    EXPECT_EQ(c.find_gesture("talk", ""), 3);     // the empty name matches only itself
    EXPECT_EQ(c.find_gesture("talk", "nod"), -1);
    swf_char_gesture copy;
    EXPECT_EQ(c.find_gesture("idle", "shrug", &copy), 2);
    EXPECT_EQ(copy.frame_count, 4);
    EXPECT_FALSE(c.has_gesture("", "nod"));
    EXPECT_TRUE(c.has_gesture("idle", "nod"));
    EXPECT_EQ(c.get_gesture(4)->gesture, "wave");
    EXPECT_EQ(c.get_gesture(-1), c.get_gesture(0));
    EXPECT_EQ(c.get_gesture(99), c.get_gesture(0));
    EXPECT_EQ(c.rest_gesture_of(4), 3);
    EXPECT_EQ(c.rest_gesture_of(7), -1);
    EXPECT_EQ(zuvo_swf_char().get_gesture(0), nullptr);
}

TEST(CharTemplate, HookupsLeadBothWays) {
    std::vector<std::string> errors;
    zuvo_swf_char c = MakeTemplate(StudioClips(), errors);
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(Path(c, 0, 3), (swf_char_path{{5, 0}, {5, 1}, {5, 2}}));
    EXPECT_EQ(Path(c, 3, 0), (swf_char_path{{5, 2}, {5, 1}, {5, 0}}));
    EXPECT_EQ(Path(c, 1, 4), (swf_char_path{{6, 0}, {6, 1}, {6, 2}}));
    EXPECT_EQ(Path(c, 4, 1), (swf_char_path{{6, 2}, {6, 1}, {6, 0}}));
    // A hookup replaces what the path held.
    swf_char_path path{{9, 9}};
    EXPECT_TRUE(c.find_transition(0, 3, path));
    EXPECT_EQ(path.size(), 3u);
}

TEST(CharTemplate, TransitionSearch) {
    std::vector<std::string> errors;
    zuvo_swf_char c = MakeTemplate(StudioClips(), errors);
    bool ok = false;
    // The rest clip ends on the picture nod ends on: nothing between them either way.
    EXPECT_TRUE(Path(c, 0, 1, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Path(c, 1, 0).empty());
    // Same pose, no common picture: back through nod, idle's rest picture, then into shrug.
    EXPECT_EQ(Path(c, 1, 2), (swf_char_path{{1, 3}, {1, 2}, {1, 1}, {1, 0}, {0, 5}, {2, 0}, {2, 1}, {2, 2}}));
    // Other pose, no common picture: out of shrug, the rest clips' hookup, into wave.
    EXPECT_EQ(Path(c, 2, 4), (swf_char_path{{5, 0}, {5, 1}, {5, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 3}}));
    // Between the rest clips of two poses without a hookup: out of the one, a neutral step (the
    // first clip's first frame), into the other.
    std::vector<std::string> e2;
    zuvo_swf_char apart = MakeTemplate({{"G(idle)", {1, 2}}, {"G(talk)", {3, 4}}}, e2);
    EXPECT_EQ(Path(apart, 0, 1), (swf_char_path{{0, 0}, {0, 0}, {1, 0}}));

    swf_char_path none;
    EXPECT_FALSE(c.find_transition(-1, 0, none));
    EXPECT_FALSE(c.find_transition(0, 7, none));
    EXPECT_TRUE(none.empty());
}

TEST(CharTemplate, TransitionEntersWhereDisplayListsAreEqual) {
    std::vector<std::string> errors;
    // Frame 3 of "one" shows what frame 1 of "two" shows (depths apart, the lists are equal).
    zuvo_swf_char c = MakeTemplate({{"G(a)", {100}}, {"G(a, one)", {1, 2, 3, 4, 5}}, {"G(a, two)", {9, 4, 6, 7, 8}}},
                                   errors);
    EXPECT_EQ(Path(c, 1, 2), (swf_char_path{{1, 3}, {2, 2}, {2, 3}}));
    // Equal lists at different depths still match once renumbered.
    zuvo_swf_char deeper = c;
    deeper.gestures[2].clip = FTimeline(5);
    for (int f = 0; f < 5; ++f) {
        const int x[] = {9, 4, 6, 7, 8};
        deeper.gestures[2].clip.AddRecord(PlacedRecord(10, 7, "head", x[f]), f);
    }
    EXPECT_EQ(Path(deeper, 1, 2), (swf_char_path{{1, 3}, {2, 2}, {2, 3}}));
}

namespace {

// The template with each main-timeline frame's record given that ratio (-1 leaves it without).
zuvo_swf_char WithRatios(const std::vector<template_clip>& clips, const std::vector<int>& ratios) {
    zuvo_swf_char c;
    c.movie = MakeTemplateMovie(clips);
    auto& records = c.movie.mainTimeline.elements.at(1).records;
    for (size_t k = 0; k < records.size() && k < ratios.size(); ++k) {
        records[k].ratio = ratios[k];
        if (ratios[k] >= 0) records[k].flags |= kDisplayHasRatio;
    }
    std::vector<std::string> errors;
    c.build(errors);
    return c;
}

zuvo_swf_char RatiosTemplate(const ratio_clips& clips, bool in_place = false) {
    zuvo_swf_char t;
    t.movie = RatiosTemplateMovie(clips, in_place);
    std::vector<std::string> errors;
    t.build(errors);
    return t;
}

// Ratios near the edges of equality (less than 30 apart), for frames that differ by nothing else:
// each of records records takes one of them on each frame, or, as an outlier, stays at 0 but on
// one frame in about twenty, where it stands at 65535.
ratio_clips NearRatioClips(uint32_t seed, int clips, int frames, int records = 2, int outliers = 0) {
    static const int kRatios[] = {-1, 0, 1, 20, 28, 29, 30, 45, 58, 59, 60, 89, 90, 65000, 65029, 65535};
    std::mt19937 draw(seed);
    std::uniform_int_distribution<size_t> pick(0, std::size(kRatios) - 1);
    std::uniform_int_distribution<int> rare(0, 19);
    ratio_clips out(static_cast<size_t>(clips));
    for (auto& clip : out)
        for (int f = 0; f < frames; ++f) {
            std::vector<int>& ratios = clip.emplace_back();
            for (int r = 0; r < records; ++r) ratios.push_back(kRatios[pick(draw)]);
            for (int r = 0; r < outliers; ++r) ratios.push_back(rare(draw) == 0 ? 65535 : 0);
        }
    return out;
}

}  // namespace

// The search by frame summaries meets where comparing every pair of frames meets, also where
// frames differ only by ratios (equal when less than 30 apart; one record's or two records') or
// by colour, and where frames of lists of different lengths share a summary key.
TEST(CharTemplate, SharedFrameEqualsEveryPairSearch) {
    std::vector<std::string> errors;
    std::vector<zuvo_swf_char> templates;
    templates.push_back(MakeTemplate(StudioClips(), errors));
    // One picture, morphing: ratios 29 apart are equal, 30 apart are not; -1 is near small ratios.
    const std::vector<template_clip> still = {
        {"G(a)", {5, 5, 5}}, {"G(a, one)", {5, 5, 5, 5, 5}}, {"G(a, two)", {5, 5, 5, 5}}, {"G(b)", {5, 5}}};
    templates.push_back(WithRatios(still, {0, 100, 200, 10, 129, 160, 300, 231, 70, 230, 400, 500, -1, 20}));
    templates.push_back(WithRatios(still, {-1, -1, 40, 300, 260, 229, 199, 170, 20, 0, 29, 59, -1, 28}));
    // Pictures repeated within and across clips, the colour of some changed.
    zuvo_swf_char tinted = MakeTemplate(
        {{"G(a)", {1, 2, 1}}, {"G(a, one)", {2, 1, 2, 3, 2}}, {"G(b)", {3, 3, 1}}, {"G(b, two)", {2, 3, 1, 2}}}, errors);
    for (int clip : {1, 3}) {
        FTimeline& t = tinted.gestures[clip].clip;
        t.TakeSharedDepths();
        FDisplayRecord r = t.elements.at(1).GetStateAt(1);
        r.colorTransform.hasMult = 1;
        r.colorTransform.mult = FlashRGBA(128, 128, 128);
        t.AddRecord(r, 1);
    }
    templates.push_back(tinted);
    // Clips that play a morph: one clip's ratios 30 away from the other's; a third meets the first.
    templates.push_back(MakeTemplate(RatioOnlyClips(40, 3), errors));
    // A clip of no frames (its label on the movie's end) is searched at the frame before any.
    templates.push_back(MakeTemplate({{"G(a)", {5}}, {"G(a, one)", {5, 6}}, {"G(a, none)", {}}}, errors));
    ASSERT_EQ(templates.back().gestures.at(2).frame_count, 0);
    // Two records whose ratios both change, or only the second, near and across the edges.
    for (uint32_t seed : {1u, 2u, 3u}) templates.push_back(RatiosTemplate(NearRatioClips(seed, 4, 12)));
    auto second_only = NearRatioClips(4, 4, 12);
    for (auto& clip : second_only)
        for (auto& ratios : clip) ratios[0] = 100;
    templates.push_back(RatiosTemplate(second_only));
    // Any number of records whose ratios vary: more than a tree could split by a few, some of
    // them outliers varying widely on a few frames, some varying on every frame.
    for (const auto& [records, outliers] : {std::pair{3, 6}, std::pair{5, 8}, std::pair{1, 12}, std::pair{12, 20}})
        for (uint32_t seed : {5u, 6u}) templates.push_back(RatiosTemplate(NearRatioClips(seed, 3, 40, records, outliers)));
    templates.push_back(RatiosTemplate(OutlierRatioClips(60, 13, 3)));
    // The bundled template, as a user's file loads.
    std::ifstream file(std::string(MURMUREX_TESTDATA_DIR) + "/flash/sample_character.swf", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char sample;
    std::vector<std::string> load_errors;
    ASSERT_TRUE(sample.load(in, load_errors) && load_errors.empty());
    ASSERT_GT(sample.gestures.size(), 4u);
    templates.push_back(std::move(sample));
    // A file whose two frames share a summary key although one shows a record and the other two:
    // the clip actions' event flags, key code and action counts were found to make the keys meet.
    FSWFMovie colliding_movie = ClipActionsMovie({{0x2017D, 0, 1}, {0x881E1D0F, 162, 36}});
    const std::vector<uint8_t> colliding_bytes = WrittenMovie(colliding_movie);
    flash_istream colliding_in(colliding_bytes.data(), colliding_bytes.size());
    zuvo_swf_char colliding;
    ASSERT_TRUE(colliding.load(colliding_in, load_errors) && load_errors.empty());
    ASSERT_EQ(colliding.clip_frames(0).keys, colliding.clip_frames(1).keys);
    ASSERT_EQ(colliding.clip_frames(0).ratios[0].size(), 1u);
    ASSERT_EQ(colliding.clip_frames(1).ratios[0].size(), 2u);
    templates.push_back(std::move(colliding));

    for (size_t n = 0; n < templates.size(); ++n) {
        const zuvo_swf_char& c = templates[n];
        const int clips = static_cast<int>(c.gestures.size());
        for (int s = 0; s < clips; ++s)
            for (int d = 0; d < clips; ++d)
                for (int i0 : {0, c.gestures[s].frame_count - 1})
                    for (int j0 : {0, c.gestures[d].frame_count - 1}) {
                        int fi = -7, fj = -7, ei = -7, ej = -7;
                        const bool expected = SharedFrameByEveryPair(c, s, d, i0, j0, ei, ej);
                        ASSERT_EQ(c.latest_shared_frame(s, d, i0, j0, fi, fj), expected)
                            << "template " << n << " " << s << " -> " << d << " from " << i0 << ", " << j0;
                        if (expected) {
                            EXPECT_EQ(std::make_pair(fi, fj), std::make_pair(ei, ej))
                                << n << " " << s << " " << d;
                        }
                    }
    }
}

// The search costs about the clips' frames: two long clips with no picture in common are searched
// at once, not frame against frame.
TEST(CharTemplate, TransitionBetweenLongClipsIsQuick) {
    constexpr int kFrames = 6000;
    std::vector<std::string> errors;
    zuvo_swf_char c =
        MakeTemplate({{"G(a)", {0}}, {"G(a, one)", Positions(1, kFrames)}, {"G(a, two)", Positions(1 + kFrames, kFrames)}},
                     errors);
    // Counted in units of work, not timed: a busy machine takes longer for the same search.
    progress_poll poll(nullptr);
    swf_char_path path;
    ASSERT_TRUE(c.find_transition(1, 2, path, &poll));
    // Back through one to the rest picture, then on into two.
    ASSERT_EQ(path.size(), static_cast<size_t>(2 * kFrames - 1));
    EXPECT_EQ(path[kFrames - 1], (swf_char_step{0, 0}));
    // About the clips' frames (some 135 units a frame now); each frame against each would be far over.
    EXPECT_LT(poll.work(), uint64_t{kFrames} * kFrames / 16) << "frame against frame is " << uint64_t{kFrames} * kFrames;
}

// Frames that differ only by morph ratios are searched about as cheaply as frames that differ in
// place, however many records vary (outliers that vary widely on one frame among them): each
// clip's frames are looked at a few times, not each against each, and the search meets where
// comparing every pair meets.
TEST(CharTemplate, FramesDifferingByRatioAreSearchedLikeFramesDifferingInPlace) {
    constexpr int kFrames = 2000;
    // A rest clip and two gesture clips; frame k of gesture clip c shows the ratios ratios(c, k).
    auto make = [](auto ratios) {
        const size_t records = ratios(1, 0).size();
        ratio_clips out = {std::vector<std::vector<int>>(10, std::vector<int>(records, 65000)), {}, {}};
        for (int c = 1; c <= 2; ++c)
            for (int k = 0; k < kFrames; ++k) out[static_cast<size_t>(c)].push_back(ratios(c, k));
        return out;
    };
    const struct {
        const char* name;
        ratio_clips ratios;
    } cases[] = {
        // One record's ratios stepping by 60, the clips' 30 apart (never equal).
        {"30 apart", make([](int c, int k) { return std::vector<int>{(30 * (c - 1) + 60 * k) % 60000, -1}; })},
        // Alternating 0 and 1 in one clip, 45 and 46 in the other: near, yet never equal.
        {"45 apart", make([](int c, int k) { return std::vector<int>{(c == 1 ? 0 : 45) + k % 2, -1}; })},
        // The same on the second record, while the first one's ratios tell no frame apart.
        {"45 apart behind another record",
         make([](int c, int k) { return std::vector<int>{k % 2, (c == 1 ? 0 : 45) + k % 2}; })},
        // The second record at 0 or 90 in one clip, 45 in the other; the first stepping alike in both.
        {"45 from either side",
         make([](int c, int k) { return std::vector<int>{60 * k % 60000, c == 1 ? 90 * (k % 2) : 45}; })},
        // Records that vary widely on one frame only, more of them than any fixed few, beside one
        // that tells every frame apart.
        {"8 outliers", OutlierRatioClips(kFrames, 9)},
        {"12 outliers", OutlierRatioClips(kFrames, 13)},
        {"40 outliers", OutlierRatioClips(kFrames, 41)},
        // Twenty records stepping at their own paces, none of which alone tells the frames apart.
        {"20 slow records", make([](int c, int k) {
             std::vector<int> r;
             for (int d = 1; d <= 20; ++d) r.push_back((k / d % 2) * 40 + (c == 1 ? 0 : 15 * (d % 3)));
             r[0] = 30 * (c - 1) + 60 * (k % 1000);
             return r;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t work[2] = {};
        for (const bool in_place : {false, true}) {
            const zuvo_swf_char t = RatiosTemplate(c.ratios, in_place);
            ASSERT_EQ(t.gestures.size(), 3u);
            ASSERT_EQ(t.gestures[1].frame_count, kFrames);
            for (const auto& [s, d] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{0, 1}}) {
                int ei = -7, ej = -7, fi = -7, fj = -7;
                const bool expected = SharedFrameByEveryPair(t, s, d, 0, 0, ei, ej);
                progress_poll poll(nullptr);
                ASSERT_EQ(t.latest_shared_frame(s, d, 0, 0, fi, fj, &poll), expected) << s << " -> " << d;
                if (expected) {
                    EXPECT_EQ(std::make_pair(fi, fj), std::make_pair(ei, ej));
                }
                work[in_place ? 1 : 0] += poll.work();
            }
        }
        // The tree reads each frame's varying ratios once per level: a few times the lists' cost,
        // never the frames of one clip against the other's.
        EXPECT_LE(work[0], 4 * work[1]) << "by ratio " << work[0] << ", in place " << work[1];
    }
}

// Once the progress asks to cancel, the search stops at once; what it did not finish is not
// remembered, so the next search still finds the frames where the clips meet.
TEST(CharTemplate, ACancelledSearchIsSearchedAgain) {
    class cancel_at_once : public CProgress {
    public:
        void SetStatusText(const char*) override {}
        bool Progress(int done, int total) override {
            asked += done == 0 && total == 0;
            return true;
        }
        int asked = 0;
    };
    std::vector<std::string> errors;
    // Clip 3 shows clip 1's pictures a frame later, so the two meet.
    const zuvo_swf_char t = MakeTemplate(RatioOnlyClips(2000, 3), errors);
    int ei = -7, ej = -7;
    ASSERT_TRUE(SharedFrameByEveryPair(t, 1, 3, 0, 0, ei, ej));
    cancel_at_once progress;
    progress_poll poll(&progress);
    swf_char_path path;
    int fi = -7, fj = -7;
    EXPECT_FALSE(t.latest_shared_frame(1, 3, 0, 0, fi, fj, &poll));
    EXPECT_TRUE(poll.cancelled());
    EXPECT_EQ(progress.asked, 1);
    EXPECT_LT(poll.work(), 2000u * 64);  // stopped while summing up the first clip
    ASSERT_TRUE(t.latest_shared_frame(1, 3, 0, 0, fi, fj));
    EXPECT_EQ(std::make_pair(fi, fj), std::make_pair(ei, ej));
}
