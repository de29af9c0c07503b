// Gesture generation: the seedable range draws, pause, emphasis and anim-tag gestures, thinning,
// pose changes, and both pipelines on a stored phoneme track.
#include "flash/gesture_generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "flash/anim_test_support.h"
#include "flash/char_test_support.h"
#include "flash/gesture_random.h"
#include "flash/zuvo_anim.h"
#include "model/app_sync_results.h"
#include "model/sync_results_file.h"

namespace {

app_sync_results Phonemes(std::initializer_list<std::tuple<const char*, int, int, float>> list) {
    app_sync_results track;
    for (const auto& [label, s, e, v] : list) track.phonemes.push_back(phn_marker(s, e, label, v));
    return track;
}

FGesture Point(uint32_t type, int t, float value = 1.0f) { return FGesture(type, t, t, value); }

gesture_marker_list List(std::initializer_list<FGesture> gestures) { return gesture_marker_list(gestures); }

std::vector<int> StartsOf(const gesture_marker_list& l) {
    std::vector<int> out;
    for (const FGesture& g : l) out.push_back(g.start);
    return out;
}

// ASSERT macros need a void function, so the read is only checked with EXPECT; a failed read still
// returns whatever file.results holds, and the size assertions in the callers then stop the test.
app_sync_results StoredTrack() {
    std::ifstream in(std::string(MURMUREX_TESTDATA_DIR) + "/flash/speech_track.zuvo");
    sync_results_file file;
    std::ostringstream errors;
    EXPECT_TRUE(file.read(in, errors)) << errors.str();
    return file.results;
}

// What a generated track shows, for comparing two generations.
std::vector<std::string> Describe(const gesture_marker_list& l) {
    // One line per gesture with type, start, end, label, clip index and tween count, so two runs
    // count as equal when they agree on all of these fields.
    std::vector<std::string> out;
    for (const FGesture& g : l)
        out.push_back(std::to_string(g.type) + " " + std::to_string(g.start) + " " + std::to_string(g.end) + " " +
                      g.label + " " + std::to_string(g.clip_index) + " " + std::to_string(g.tweens.size()));
    return out;
}

}  // namespace

// a and b share seed 1 and c has seed 2: over 20000 draws a and b must match draw for draw, c must
// differ at least once, and the draws must reach within 100 of both ends of [0, kMax].
TEST(GestureRandom, SeededDrawsAreReproducibleAndCoverTheRange) {
    gesture_random a(1), b(1), c(2);
    std::vector<int> first;
    int low = gesture_random::kMax, high = 0;
    bool differs = false;
    for (int i = 0; i < 20000; ++i) {
        const int x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
        low = std::min(low, x);
        high = std::max(high, x);
        if (i < 5) first.push_back(x);
    }
    EXPECT_TRUE(differs);
    EXPECT_LT(low, 100);
    EXPECT_GT(high, gesture_random::kMax - 100);
    EXPECT_LE(high, gesture_random::kMax);
    EXPECT_GE(low, 0);
    // The same on every platform and library.
    EXPECT_EQ(first, (std::vector<int>{6611, 32559, 6843, 5914, 5392}));
}

// An inverted range (5, 4) gives 0 and a one-value range gives that value; both are checked before
// any seeding.
TEST(GestureRandom, RandomInRange) {
    EXPECT_EQ(RandomInRange(5, 4), 0);
    EXPECT_EQ(RandomInRange(3, 3), 3);
    SeedRandomInRange(11);
    bool seen_lo = false, seen_hi = false;
    for (int i = 0; i < 2000; ++i) {
        const int x = RandomInRange(-2, 2);
        ASSERT_GE(x, -2);
        ASSERT_LE(x, 2);
        seen_lo = seen_lo || x == -2;
        seen_hi = seen_hi || x == 2;
        // The full int range is drawn only to show that computing the span does not overflow; the
        // result itself is not checked.
        const int wide = RandomInRange(INT_MIN, INT_MAX);
        (void)wide;  // must not overflow
    }
    EXPECT_TRUE(seen_lo && seen_hi);
    // Reseeding with the same value must repeat the same ten draws.
    SeedRandomInRange(99);
    std::vector<int> one, two;
    for (int i = 0; i < 10; ++i) one.push_back(RandomInRange(2500, 5000));
    SeedRandomInRange(99);
    for (int i = 0; i < 10; ++i) two.push_back(RandomInRange(2500, 5000));
    EXPECT_EQ(one, two);
}

// The first silence lasts 300 ms, under min_pause 400; the second runs 400 to 900, so the gesture
// spans it and its value is the 500 ms length.
TEST(GestureGenerators, PauseGestures) {
    // Only the second pause is long enough; it lasts 500 ms.
    gesture_marker_list g = MakePauseGestures(
        Phonemes({{"x", 0, 300, 0}, {"AA", 300, 400, 10}, {"x", 400, 900, 0}, {"b", 900, 950, 10}}), 6000.0f, 400.0f, 4);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].type, FGesture::kPause);
    EXPECT_EQ(g[0].start, 400);
    EXPECT_EQ(g[0].end, 900);
    EXPECT_EQ(g[0].value, 500.0f);
    // A quiet phoneme of 126 ms or more is a pause too; a final silence never closes.
    g = MakePauseGestures(Phonemes({{"m", 0, 200, 2}, {"AA", 200, 300, 10}, {"x", 300, 2300, 0}}), 6000.0f, 200.0f, 4);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].start, 0);
    EXPECT_EQ(g[0].end, 200);
    // Here the quiet "m" lasts 125 ms, one under the 126 ms limit, so nothing is produced even
    // though min_pause is only 100.
    g = MakePauseGestures(Phonemes({{"m", 0, 125, 2}, {"AA", 125, 300, 10}}), 6000.0f, 100.0f, 4);
    EXPECT_TRUE(g.empty());
}

TEST(GestureGenerators, EmphasisFromVowelEnergy) {
    // 40, 40, 100: mean 60, sd 28.28; only the loud one, and only one sd above.
    const app_sync_results track = Phonemes({{"AA", 0, 100, 40},
                                             {"EH", 200, 300, 40},
                                             {"IY", 400, 500, 100},
                                             {"AA", 600, 700, 30},   // not above 30
                                             {"AA", 800, 830, 90},   // not longer than 30 ms
                                             {"b", 900, 1000, 100}}); // not a vowel
    gesture_marker_list g = MakeEmphasisGestures(track, 0.5f);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].type, FGesture::kLight);
    EXPECT_EQ(g[0].start, 400);
    EXPECT_EQ(g[0].end, 500);
    EXPECT_NEAR(g[0].value, 40.0f, 1e-4);

    // Ten AH at 40 and one OW at 200 give a mean of about 54.5 and an sd of about 46.0. OW is
    // about 145.5 above the mean, over three sd, so it gives an emphasis gesture.
    app_sync_results loud;
    for (int i = 0; i < 10; ++i) loud.phonemes.push_back(phn_marker(i * 200, i * 200 + 100, "AH", 40));
    loud.phonemes.push_back(phn_marker(3000, 3100, "OW", 200));
    g = MakeEmphasisGestures(loud, 0.5f);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].type, FGesture::kEmphasis);
    EXPECT_EQ(g[0].start, 3000);

    // A track with no vowel yields nothing. The vowel test is case sensitive, counts "r" as a
    // vowel and does not count the silence "x".
    EXPECT_TRUE(MakeEmphasisGestures(Phonemes({{"b", 0, 100, 90}}), 0.5f).empty());
    EXPECT_TRUE(IsVowelPhoneme("OY"));
    EXPECT_TRUE(IsVowelPhoneme("r"));
    EXPECT_FALSE(IsVowelPhoneme("aa"));
    EXPECT_FALSE(IsVowelPhoneme("x"));
}

// Each case starts from a point at 1000 with a stale pose name. The results must show a hold
// setting end to start plus hold (1000 + 1200 = 2200), an oversized hold clamping to INT_MAX, a
// failed parse leaving an empty pose name while any gest value is still read, and a plain label
// becoming the pose.
TEST(GestureGenerators, AnimTags) {
    struct Case {
        const char* label;
        bool ok;
        const char* pose;
        const char* gesture;
        int end;
    };
    const Case cases[] = {
        {"<anim pose=\"arms\" hold=\"1200\"/>", true, "arms", "", 2200},
        {"<anim pose=\"talk\" gest=\"wave\"/>", true, "talk", "wave", 1000},
        {"<anim gest=\"wave\"/>", false, "", "wave", 1000},
        {"<cut ms=\"10\"/>", false, "", "", 1000},
        {"shrug", true, "shrug", "", 1000},
        {"", false, "", "", 1000},
        {"<anim pose=\"arms\" hold=\"99999999999\"/>", true, "arms", "", INT_MAX},
    };
    for (const Case& c : cases) {
        FGesture g(kGestureAnimTag, 1000, 1000, 0.0f);
        g.pose_name = "left over";
        EXPECT_EQ(ParseAnimLabel(c.label, g), c.ok) << c.label;
        EXPECT_EQ(g.pose_name, c.pose) << c.label;
        EXPECT_EQ(g.gesture_name, c.gesture) << c.label;
        EXPECT_EQ(g.end, c.end) << c.label;
    }

    // The cut marker names no pose and is dropped. The other two are 8000 ms apart, far beyond the
    // 300 ms gap, so both stay.
    app_sync_results track;
    track.xml_events.push_back(og_marker(1000, 1000, "<anim pose=\"arms\" hold=\"1200\"/>"));
    track.xml_events.push_back(og_marker(5000, 5000, "<cut ms=\"5000\"/>"));
    track.xml_events.push_back(og_marker(9000, 9000, "talk"));
    gesture_marker_list g = MakeAnimTagGestures(track, 300.0f);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].type, kGestureAnimTag);
    EXPECT_EQ(g[0].end, 2200);
    EXPECT_EQ(g[0].value, 0.0f);
    EXPECT_EQ(g[1].pose_name, "talk");
    // The index counts the dropped cut marker too, so the third marker gets value 2.
    EXPECT_EQ(g[1].value, 2.0f);  // the marker's index
}

TEST(GestureGenerators, ThinningKeepsTheBestOfEachWindow) {
    struct Case {
        const char* what;
        gesture_marker_list in;
        float gap;
        std::vector<int> kept;
    };
    // long_one (type 4, from 0) beats reaching (type 1, from 1000) in their window. The point at
    // 9500 is still kept even though the dropped reaching gesture ran until 9000.
    FGesture long_one(4, 0, 4000, 1.0f), reaching(1, 1000, 9000, 1.0f);
    const Case cases[] = {
        {"higher type wins", List({Point(4, 100), Point(2, 600)}), 2000.0f, {100}},
        {"far enough apart", List({Point(4, 100), Point(2, 2600)}), 2000.0f, {100, 2600}},
        {"later and better", List({Point(1, 100), Point(8, 900)}), 2000.0f, {900}},
        {"higher value at equal type", List({Point(4, 100, 1.0f), Point(4, 500, 3.0f), Point(4, 800, 2.0f)}), 2000.0f, {500}},
        {"earlier at a tie", List({Point(4, 100, 3.0f), Point(4, 500, 3.0f)}), 2000.0f, {100}},
        {"reaching in from before is passed over", List({long_one, reaching, Point(2, 9500)}), 2000.0f, {0, 9500}},
        {"empty", List({}), 2000.0f, {}},
    };
    // Only the starts of the kept gestures are compared.
    for (const Case& c : cases) EXPECT_EQ(StartsOf(ThinGestures(c.in, c.gap)), c.kept) << c.what;

    // Merging takes the first list's gesture at equal starts.
    FGesture a = Point(4, 1000), b = Point(4, 1000);
    a.label = "from a";
    // With equal starts the first list's gesture wins, so passing b first must keep b's empty
    // label.
    gesture_marker_list merged = MergeGestures(List({b}), List({a}), 100.0f);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NE(merged[0].label, "from a");
    merged = MergeGestures(List({a}), List({b}), 100.0f);
    EXPECT_EQ(merged[0].label, "from a");
    // The starts are 2500 ms apart, far beyond the 100 ms gap, so the merge only interleaves them
    // and thins nothing.
    EXPECT_EQ(StartsOf(MergeGestures(List({Point(4, 0), Point(4, 5000)}), List({Point(4, 2500)}), 100.0f)),
              (std::vector<int>{0, 2500, 5000}));
}

TEST(GestureGenerators, PoseChangesAndTrailingPoses) {
    // Fifty-eight pause gestures, each 100 ms long, placed every 700 ms from 0 to 39900. The ones
    // chosen become pose changes labelled "pose", and the rest stay pauses.
    SeedRandomInRange(5);
    gesture_marker_list l;
    for (int t = 0; t <= 40000; t += 700) l.push_back(FGesture(4, t, t + 100, 1.0f));
    const int next = MarkPoseChanges(l, 5000.0f, 8000.0f);
    int last_change = 0;
    int changes = 0;
    for (const FGesture& g : l) {
        if (g.type != FGesture::kPose) {
            EXPECT_EQ(g.type, FGesture::kPause);
            continue;
        }
        EXPECT_EQ(g.label, "pose");
        // The first may come within 5000 ms of the start; each later one 5000 to 8000 ms after
        // the end of the one before, at the first gesture (700 ms apart) past that time.
        if (changes++ == 0) {
            EXPECT_LE(g.start, 5000 + 700);
        } else {
            EXPECT_GT(g.start - last_change, 5000);
            EXPECT_LE(g.start - last_change, 8000 + 700);
        }
        // Spacing is measured from the end of the previous pose change, not from its start.
        last_change = g.end;
    }
    // Over about 40 s with 5 to 8 s spacing there must be at least four changes.
    EXPECT_GE(changes, 4);
    // The return value lies 5000 to 8000 ms after the last change's end.
    EXPECT_GE(next, last_change + 5000);
    EXPECT_LE(next, last_change + 8000);

    struct Case {
        gesture_marker_list in;
        int first;
    };
    // With speech ending at 10000, an empty list or a gesture ending at 7000 puts the first
    // trailing point at 10000. A gesture ending at 9000 moves it to 14000.
    const Case cases[] = {{List({}), 10000}, {List({FGesture(4, 8000, 9000, 1.0f)}), 14000},
                          {List({FGesture(4, 6000, 7000, 1.0f)}), 10000}};
    for (const Case& c : cases) {
        gesture_marker_list out = AddTrailingPoseGestures(c.in, 10000, 5000, 7500);
        // The input gestures stay at the front, and three or four points are appended after them.
        const size_t added = out.size() - c.in.size();
        EXPECT_TRUE(added == 3 || added == 4);
        EXPECT_EQ(out[c.in.size()].start, c.first);
        for (size_t i = c.in.size(); i < out.size(); ++i) {
            EXPECT_EQ(out[i].type, FGesture::kPose);
            EXPECT_EQ(out[i].start, out[i].end);
            EXPECT_EQ(out[i].value, 1.0f);
            if (i > c.in.size()) {
                // Consecutive trailing points lie min_step to max_step (5000 to 7500) apart.
                EXPECT_GE(out[i].start - out[i - 1].start, 5000);
                EXPECT_LE(out[i].start - out[i - 1].start, 7500);
            }
        }
    }
}

TEST(GestureGeneration, WithoutTemplateOnStoredTrack) {
    const app_sync_results track = StoredTrack();
    ASSERT_GT(track.phonemes.size(), 300u);
    // The seed fixes the random pose spacing, so reseeding with 3 must reproduce the same track.
    SeedRandomInRange(3);
    gesture_marker_list g = GenerateGesturesWithoutTemplate(track, true);
    ASSERT_GT(g.size(), 5u);
    bool pose = false, other = false, tag = false;
    for (size_t i = 0; i < g.size(); ++i) {
        // Without a template every gesture is a point, and the starts strictly increase.
        EXPECT_EQ(g[i].start, g[i].end);
        if (i > 0) {
            EXPECT_LT(g[i - 1].start, g[i].start);
        }
        pose = pose || g[i].type == FGesture::kPose;
        other = other || g[i].type != FGesture::kPose;
        tag = tag || g[i].type == kGestureAnimTag;
    }
    EXPECT_TRUE(pose && other);
    SeedRandomInRange(3);
    EXPECT_EQ(Describe(GenerateGesturesWithoutTemplate(track, true)), Describe(g));
    SeedRandomInRange(3);
    gesture_marker_list untagged = GenerateGesturesWithoutTemplate(track, false);
    // Turning anim tags off must remove every anim-tag gesture.
    for (const FGesture& x : untagged) EXPECT_NE(x.type, kGestureAnimTag);
    (void)tag;
}

TEST(GestureGeneration, WithTemplateOnStoredTrack) {
    const app_sync_results track = StoredTrack();
    // The recording is taken to end at the last phoneme.
    const int duration = track.phonemes.back().end;
    std::vector<std::string> errors;
    zuvo_swf_char character = MakeTemplate(StudioClips(), errors);
    const int clips = static_cast<int>(character.get_gestures().size());

    // Each generation sets the character on the given animation, runs the extraction and returns a
    // copy of the resulting list.
    auto generate = [&](uint64_t seed, FZuvoAnim& anim) {
        anim.set_character(&character);
        anim.extract_gestures(track, duration, seed);
        return *anim.get_gestures();
    };
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        FZuvoAnim anim;
        gesture_marker_list g = generate(seed, anim);
        ASSERT_GT(g.size(), 5u);
        EXPECT_TRUE(WellFormedTrack(g));
        int tweens = 0;
        for (const FGesture& x : g) {
            // Tween gestures hold no clip of their own; each of their steps must point at a valid
            // clip.
            if (x.type & FGesture::kTween) {
                ++tweens;
                for (const auto& step : x.tweens) EXPECT_LT(step.gesture_index, static_cast<uint32_t>(clips));
                continue;
            }
            // A placed clip must index the template's clips, copy that clip's pose and gesture
            // names, last at least 500 ms and have no tween-in or tween-out clip.
            ASSERT_GE(x.clip_index, 0);
            ASSERT_LT(x.clip_index, clips);
            EXPECT_EQ(x.pose_name, character.get_gestures()[x.clip_index].pose);
            EXPECT_EQ(x.gesture_name, character.get_gestures()[x.clip_index].gesture);
            EXPECT_GE(x.length(), 500);
            EXPECT_EQ(x.tween_in_clip, -1);
            EXPECT_EQ(x.tween_out_clip, -1);
        }
        // The run fills the auto-gesture list and leaves the work list empty.
        EXPECT_FALSE(anim.get_auto_gestures().empty());
        EXPECT_TRUE(anim.work_gestures().empty());
        // The trailing pose changes step on past the speech; the animation stops with it.
        EXPECT_LE(g.back().end, duration);
        for (const FGesture& x : anim.get_auto_gestures()) EXPECT_LE(x.end, duration);

        FZuvoAnim again;
        // A fresh animation with the same seed must give the same track.
        EXPECT_EQ(Describe(generate(seed, again)), Describe(g));
        (void)tweens;
    }
}

TEST(GestureGeneration, KeptAndUserGesturesSurviveRegeneration) {
    const app_sync_results track = StoredTrack();
    std::vector<std::string> errors;
    zuvo_swf_char character = MakeTemplate(StudioClips(), errors);
    FZuvoAnim anim;
    anim.set_character(&character);
    // A user-kept gesture from 12000 to 15500 is added before extraction; it must keep its start
    // and not be overlapped.
    FGesture kept(kGestureUserKept, 12000, 15500, 1.0f);
    kept.pose_name = "talk";
    kept.gesture_name = "wave";
    kept.clip_index = 4;
    anim.add_gesture(kept);
    anim.extract_gestures(track, track.phonemes.back().end, 21);
    const gesture_marker_list& g = *anim.get_gestures();
    const int i = g.index_of_id(kept.id);
    ASSERT_GE(i, 0);
    EXPECT_EQ(g[i].start, 12000);
    EXPECT_TRUE(WellFormedTrack(g));
    // No generated gesture landed on it.
    for (const FGesture& x : g)
        if (x.id != kept.id && !(x.type & FGesture::kTween)) {
            // Every generated non-tween gesture must end by the kept gesture's start or begin at
            // or after its end.
            EXPECT_TRUE(x.end <= 12000 || x.start >= g[i].end);
        }
}

// The recording may end before the track does. What the run places is cut at the recording's end,
// tweens and their steps included; what the user chose a clip for or kept stays as it was, also
// across or past the end.
TEST(GestureGeneration, OnlyTheRunsOwnGesturesAreCutAtTheRecordingsEnd) {
    const app_sync_results track = StoredTrack();
    const int duration = 20000;
    // The track runs more than 20 s past the 20000 ms recording, so some gestures would otherwise
    // land beyond its end.
    ASSERT_GT(track.phonemes.back().end, duration + 20000);
    std::vector<std::string> errors;
    zuvo_swf_char character = MakeTemplate(StudioClips(), errors);
    // Builds a user gesture with a chosen clip, then refreshes its label from the pose and gesture
    // names.
    const auto user = [](uint32_t type, int start, int end, const char* pose, const char* gesture, int clip) {
        FGesture g(type, start, end, 1.0f);
        g.pose_name = pose;
        g.gesture_name = gesture;
        g.clip_index = clip;
        g.update_label();
        return g;
    };
    const struct {
        const char* name;
        std::vector<FGesture> users;
        bool reaching_past;  // generated gestures lead up to a user's past the end
    } cases[] = {
        {"across and past the end",
         {user(kGestureUserClip, 19000, 21500, "idle", "nod", 1),
          user(kGestureUserClip | kGestureUserKept, 24000, 27000, "talk", "wave", 4),
          user(kGestureUserClip, 30000, 33000, "idle", "shrug", 2)},
         false},
        {"past the end only",
         {user(kGestureUserClip | kGestureUserKept, 24000, 27000, "talk", "wave", 4),
          user(kGestureUserClip, 30000, 33000, "idle", "shrug", 2)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // cut counts, across all eight seeds, the generated gestures that end exactly at the
        // recording's end.
        int cut = 0;
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(seed);
            FZuvoAnim anim;
            anim.set_character(&character);
            // The user gestures are pushed straight onto the list before extraction, not added
            // through add_gesture.
            for (const FGesture& g : c.users) anim.get_gestures()->push_back(g);
            anim.extract_gestures(track, duration, seed);
            const gesture_marker_list& g = *anim.get_gestures();
            // Each user gesture must come back with the same start, end and type, whether it
            // crosses the end or lies past it.
            for (const FGesture& was : c.users) {
                const int at = g.index_of_id(was.id);
                ASSERT_GE(at, 0) << was.label;
                EXPECT_EQ(g[at].start, was.start) << was.label;
                EXPECT_EQ(g[at].end, was.end) << was.label;
                EXPECT_EQ(g[at].type, was.type) << was.label;
            }
            // Every gesture not made by the user, and each of its tween steps, must end by the
            // recording's end.
            for (const FGesture& x : g) {
                if (std::any_of(c.users.begin(), c.users.end(), [&](const FGesture& u) { return u.id == x.id; }))
                    continue;
                EXPECT_LE(x.end, duration) << x.label;
                for (const auto& step : x.tweens) EXPECT_LE(step.end, duration) << x.label;
                if (x.end == duration) ++cut;
            }
        }
        // Only when generated gestures lead up to a user gesture past the end must at least one of
        // them have been cut exactly at the end.
        if (c.reaching_past) { EXPECT_GT(cut, 0); }
    }
}

TEST(GestureGeneration, NeedsATemplate) {
    FZuvoAnim anim;
    // Without a character template nothing is generated, even for a 50000 ms recording.
    anim.extract_gestures(StoredTrack(), 50000, 1);
    EXPECT_TRUE(anim.get_gestures()->empty());
}
