// Marker commands on a document over the bundled recording, with a scripted selection and
// scripted dialogs.
#include "app/core/marker_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/core/active_context.h"
#include "app/core/command_router.h"
#include "app/core/document_test_support.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "engine/articulation/phoneme_mixture_articulator.h"
#include "engine/audio/memory_pcm_stream.h"
#include "model/articulation_key.h"

namespace {

namespace fs = std::filesystem;

// Writes a marker list as "label[start,end]value" entries separated by single spaces, so a whole
// track compares as one string; it works for any list whose elements have label, start, end and
// value.
template <class L>
std::string Describe(const L& list) {
    // tellp() stays 0 until the first entry is written, so a space goes only between entries and
    // never at the front.
    std::ostringstream out;
    for (const auto& m : list)
        out << (out.tellp() > 0 ? " " : "") << m.label << "[" << m.start << "," << m.end << "]" << m.value;
    return out.str();
}

class scripted_dialogs : public marker_command_dialogs {
public:
    // The gesture the command offers is kept in shownGesture; only on OK does the scripted gesture
    // replace it.
    bool EditGesture(FGesture* g) override {
        shownGesture = *g;
        if (ok) *g = gesture;
        return ok;
    }
    // With keep set, OK returns the values as shown, which lets a test check that an unchanged
    // edit still commits.
    bool EditEvent(std::string* text, int* duration) override {
        shownText = *text;
        shownDuration = *duration;
        if (ok && !keep) *text = eventText, *duration = eventDuration;
        return ok;
    }
    // The mask is written even when ok is false, but the false return tells the command to do
    // nothing.
    bool ChooseDeleteMask(bool audio_selected, uint32_t* m) override {
        shownAudioSelected = audio_selected;
        *m = mask;
        return ok;
    }
    bool ok = true;
    bool keep = false;  // OK on the values shown
    FGesture gesture, shownGesture;
    std::string eventText, shownText;
    // shownDuration starts at -1 so that a dialog shown with a duration of 0 can be told apart
    // from one never shown.
    int eventDuration = 0, shownDuration = -1;
    uint32_t mask = 0;
    bool shownAudioSelected = false;
};

// og_marker takes span first and label last; this keeps the marker tables below in label-first
// order.
og_marker Og(const char* label, int s, int e) { return og_marker(s, e, label); }

class MarkerCommandTest : public document_test::DocumentFixture {
protected:
    // Each test starts on its own copy of the bundled speech, and the command rows go through the
    // router the way the program reaches them.
    void SetUp() override {
        DocumentFixture::SetUp();
        CopySpeech(".wav", "take.wav");
        Reset();
        // The rows as the program installs them, over the fixture's document.
        InstallActiveRows(router_, context_, MarkerCommandRows(dialogs_));
    }
    // The view is registered with the document, so it is released first.
    void TearDown() override {
        view_.reset();
        doc_.reset();
        DocumentFixture::TearDown();
    }
    // Builds a fresh document with known markers on track 1, so a table-driven test can start each
    // case from the same state.
    void Reset() {
        // The old view must go before its document is replaced.
        view_.reset();
        doc_ = std::make_unique<CPhonarcDoc>(host_);
        ASSERT_TRUE(doc_->OnOpenDocument((dir_ / "take.wav").string()));
        view_ = std::make_unique<document_test::selection_view>(doc_.get());
        doc_->AddView(view_.get());
        // Making the view the selection source is what lets GetSelectionMs, and so every command,
        // read the selection that Select sets.
        doc_->SetSelectionSource(view_.get());
        app_sync_results t;
        t.phonemes.push_back(phn_marker(0, 500, "a", 40));
        t.phonemes.push_back(phn_marker(500, 1000, "b", 55));
        t.phonemes.push_back(phn_marker(1000, 1500, "c", 30));
        t.words = {Og("one", 0, 500), Og("two", 600, 900), Og("three", 1000, 1400)};
        t.punctuation = {Og(",", 500, 500)};
        t.xml_events = {Og("wave", 200, 400), Og("nod", 1200, 1400)};
        // Two pose gestures: [100,700] and [1000,1800].
        for (auto [s, e] : {std::pair{100, 700}, std::pair{1000, 1800}}) t.gestures.push_back(FGesture(FGesture::kPose, s, e, 0));
        // A single articulation key over [0,1500] lets DeleteMarkersByMask tell kept keys (one)
        // from rebuilt ones (more than one).
        art_marker key;
        key.start = 0, key.end = 1500;
        t.articulation.push_back(key);
        doc_->SetTrackResults(t, 1);
    }
    void Select(int s, int e) {
        view_->SelectMs(s, e);
    }
    // The name the undo manager gives the latest step; each test compares it with the command's
    // undo name.
    std::string UndoName() { return doc_->GetUndoManager().GetActionName(doc_.get(), false, 0); }
    const app_sync_results& T() { return doc_->track(1); }

    // It holds a reference to the unique_ptr rather than a pointer, so the installed rows follow
    // the new document after each Reset.
    class fixture_context : public active_context {
    public:
        explicit fixture_context(std::unique_ptr<CPhonarcDoc>& doc) : doc_(doc) {}
        CPhonarcDoc* Document() const override { return doc_.get(); }

    private:
        std::unique_ptr<CPhonarcDoc>& doc_;
    };

    std::unique_ptr<CPhonarcDoc> doc_;
    std::unique_ptr<document_test::selection_view> view_;
    scripted_dialogs dialogs_;
    // Declared after doc_ because it binds to doc_ when constructed.
    fixture_context context_{doc_};
    CCommandRouter router_;
};

// Ids at both ends of the phoneme range give the table's first and last codes, and the id just
// below the range gives "".
TEST(PhonemeCommands, IdsLabelsAndTypedKeys) {
    EXPECT_EQ(LoadCommandLabel(32857), "x");
    EXPECT_EQ(LoadCommandLabel(32896), "UW");
    EXPECT_EQ(LoadCommandLabel(32856), "");
    EXPECT_EQ(PhonemeCommandMenuText(32857), "x\tsilence");
    // Entry 26 of kPhonemeCommandCodes is "AA".
    const int aa = cmd::PhonemeFirst + 26;
    ASSERT_EQ(LoadCommandLabel(aa), "AA");
    // "o" stands for AA, "O" for OW and "U" for UW; a consonant letter ("q"), an empty string or a
    // longer string ("AAA") matches nothing.
    const std::pair<const char*, int> cases[] = {
        {"o", aa}, {"AA", aa}, {"aa", aa}, {"x", 32857}, {"X", 32857}, {"O", PhonemeCommandFromLabel("OW")},
        {"U", 32896}, {"q", -1}, {"", -1}, {"AAA", -1}};
    for (auto [label, id] : cases) EXPECT_EQ(PhonemeCommandFromLabel(label), id) << label;
}

TEST_F(MarkerCommandTest, SetPhonemeTakesTheLargestEnergyOrSeventy) {
    struct set_case {
        const char* what;
        int s, e;
        const char* after;
    };
    // Traced: over [300,700], a is cut to [0,300] and b to [700,1000], and AA takes max(40, 55) =
    // 55; with nothing under the selection AA gets 70; a cursor at 750 replaces b whole and keeps
    // its 55; a cursor at 1700 makes [1700,1800].
    const set_case cases[] = {
        {"over energies 40 and 55", 300, 700, "a[0,300]40 AA[300,700]55 b[700,1000]55 c[1000,1500]30"},
        {"over no phoneme", 1600, 1800, "a[0,500]40 b[500,1000]55 c[1000,1500]30 AA[1600,1800]70"},
        {"a cursor inside a phoneme replaces it", 750, 750, "a[0,500]40 AA[500,1000]55 c[1000,1500]30"},
        {"a cursor on nothing makes 100 ms", 1700, 1700, "a[0,500]40 b[500,1000]55 c[1000,1500]30 AA[1700,1800]70"},
        // The recording lasts 2010 ms (32160 frames at 16 kHz).
        {"near the end it stops with the recording", 1960, 1960,
         "a[0,500]40 b[500,1000]55 c[1000,1500]30 AA[1960,2010]70"},
    };
    // Reset before each case, because every case commits into track 1.
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Select(c.s, c.e);
        EXPECT_TRUE(router_.Update(cmd::PhonemeFirst + 26).enabled);
        ASSERT_TRUE(router_.Execute(cmd::PhonemeFirst + 26));
        EXPECT_EQ(Describe(T().phonemes), c.after);
        EXPECT_EQ(UndoName(), kUndoSetPhoneme);
    }
    // After Reset nothing is selected, so the router disables the command.
    Reset();
    EXPECT_FALSE(router_.Update(cmd::PhonemeFirst).enabled);
    // A direct call skips the router's check, so the command itself has to refuse and prompt.
    OnSetPhoneme(*doc_, cmd::PhonemeFirst);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], kTextNeedSelection);
    Select(0, 100);
    // Id 4 is outside the phoneme range, so it has no code and the command reports an internal
    // error.
    OnSetPhoneme(*doc_, 4);
    EXPECT_EQ(prompts_.messages.back(), "Internal Error: can't find phoneme string for id '4'");
    // Neither refused call may leave an undo step behind.
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
}

// Clearing [200,1200] cuts a to [0,200], removes b, which lies wholly inside, and moves c's start
// to 1200.
TEST_F(MarkerCommandTest, ClearSplitsTrimsAndErases) {
    Select(200, 1200);
    ASSERT_TRUE(router_.Execute(cmd::ClearPhonemes));
    EXPECT_EQ(Describe(T().phonemes), "a[0,200]40 c[1200,1500]30");
    EXPECT_EQ(UndoName(), kUndoClearPhonemes);

    Reset();
    app_sync_results t = T();
    t.phonemes = {phn_marker(0, 1000, "a", 40)};
    // Two energy sub-markers, over [0,500] and [500,1000], so the split can show how they are
    // rescaled.
    t.phonemes[0].add_energy(10, 0, 500);
    t.phonemes[0].add_energy(90, 500, 1000);
    doc_->SetTrackResults(t, 1);
    Select(400, 600);
    // Clearing [400,600] from the middle splits the phoneme in two; both pieces keep the label and
    // the energy of 40.
    OnClearPhonemes(*doc_);
    ASSERT_EQ(Describe(T().phonemes), "a[0,400]40 a[600,1000]40");
    EXPECT_NE(T().phonemes[0].id, T().phonemes[1].id);
    EXPECT_EQ(T().phonemes[0].energy.back().end, 400) << "sub-markers rescaled into each piece";
    EXPECT_EQ(T().phonemes[1].energy.front().start, 600);

    // A cursor holds no span to clear.
    Select(300, 300);
    EXPECT_FALSE(router_.Update(cmd::ClearPhonemes).enabled) << "start and end equal";
}

// The cursor at 650 is inside gesture [100,700] and word two[600,900], but inside no event (wave
// ends at 400, nod starts at 1200).
TEST_F(MarkerCommandTest, GestureWordAndEventCommands) {
    Select(650, 650);
    dialogs_.gesture = FGesture(32, 0, 0, 100);
    dialogs_.gesture.gesture_name = "shrug";
    dialogs_.gesture.update_label();
    EXPECT_TRUE(router_.Update(cmd::EditGesture).enabled);
    EXPECT_TRUE(router_.Update(cmd::DeleteWord).enabled);
    EXPECT_FALSE(router_.Update(cmd::EditEvent).enabled);

    OnDeleteWord(*doc_);
    EXPECT_EQ(Describe(T().words), "one[0,500]0 three[1000,1400]0");
    EXPECT_EQ(UndoName(), kUndoDeleteWord);

    Select(900, 1100);
    // The scripted gesture takes the selection's span, so the add keeps [900,1100].
    dialogs_.gesture.start = 900, dialogs_.gesture.end = 1100;
    OnAddGesture(*doc_, dialogs_);
    EXPECT_EQ(dialogs_.shownGesture.start, 900);
    EXPECT_EQ(dialogs_.shownGesture.end, 1100);
    ASSERT_EQ(T().gestures.size(), 3u);
    // The gestures start at 100 and 1000, so shrug at 900 goes at index 1.
    EXPECT_EQ(T().gestures[1].gesture_name, "shrug") << "before the first gesture starting at or after 900";
    EXPECT_EQ(UndoName(), kUndoAddGesture);
    // [900,1100] overlaps shrug and [1000,1800] but not [100,700], which ends at 700.
    OnDeleteGesture(*doc_);
    EXPECT_EQ(T().gestures.size(), 1u) << "every gesture overlapping the selection";
    EXPECT_EQ(UndoName(), kUndoDeleteGesture);

    Select(300, 300);
    dialogs_.eventText = "blink";
    dialogs_.eventDuration = 50;
    OnAddEvent(*doc_, dialogs_);
    // A cursor has no length, so the dialog opens with a duration of 0.
    EXPECT_EQ(dialogs_.shownDuration, 0);
    // blink starts at the cursor and ends 50 ms later, at 350; it sits between wave and nod in
    // start order.
    EXPECT_EQ(Describe(T().xml_events), "wave[200,400]0 blink[300,350]0 nod[1200,1400]0");
    // Cancel leaves the three events as they were.
    dialogs_.ok = false;
    OnAddEvent(*doc_, dialogs_);
    EXPECT_EQ(T().xml_events.size(), 3u);
}

// What a dialog gives may reach past the short recording (it lasts 2010 ms):
// made or edited, the marker ends with the recording.
TEST_F(MarkerCommandTest, MadeAndEditedMarkersEndWithTheRecording) {
    dialogs_.eventText = "blink";
    dialogs_.eventDuration = 5000;
    // This gesture reaches to 2600, past the recording's 2010 ms.
    dialogs_.gesture = FGesture(32, 1900, 2600, 100);
    struct made_case {
        const char* what;
        int s, e;
        std::function<void()> run;
        std::function<std::string()> shown;
        const char* after;
    };
    const auto gestures = [this] { return Describe(T().gestures); };
    const auto events = [this] { return Describe(T().xml_events); };
    // The cursor at 1500 hits gesture [1000,1800], which Edit Gesture replaces; Edit Event at 1300
    // keeps nod's start of 1200, and 1200 + 5000 is cut to 2010.
    const made_case cases[] = {
        {"Add Gesture", 1900, 1950, [this] { OnAddGesture(*doc_, dialogs_); }, gestures,
         "pose[100,700]0 pose[1000,1800]0 [1900,2010]100"},
        {"Edit Gesture", 1500, 1500, [this] { OnEditGesture(*doc_, dialogs_); }, gestures,
         "pose[100,700]0 [1900,2010]100"},
        {"Add Event", 1980, 1980, [this] { OnAddEvent(*doc_, dialogs_); }, events,
         "wave[200,400]0 nod[1200,1400]0 blink[1980,2010]0"},
        {"Edit Event", 1300, 1300, [this] { OnEditEvent(*doc_, dialogs_); }, events,
         "wave[200,400]0 blink[1200,2010]0"},
    };
    for (const made_case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Select(c.s, c.e);
        c.run();
        EXPECT_EQ(c.shown(), c.after);
    }
}

// The dialog shows nod's length: 1400 - 1200 = 200.
TEST_F(MarkerCommandTest, EditEventOpensWithTheEventsLength) {
    Select(1300, 1300);
    dialogs_.keep = true;
    OnEditEvent(*doc_, dialogs_);
    EXPECT_EQ(dialogs_.shownText, "nod");
    EXPECT_EQ(dialogs_.shownDuration, 200);
    EXPECT_EQ(Describe(T().xml_events), "wave[200,400]0 nod[1200,1400]0") << "OK keeps the event as it was";
    EXPECT_EQ(UndoName(), kUndoEditEvent);
    dialogs_.keep = false;
    dialogs_.eventText = "shake";
    // A negative duration would put the end before the start: 1200 - 30 = 1170.
    dialogs_.eventDuration = -30;
    OnEditEvent(*doc_, dialogs_);
    EXPECT_EQ(Describe(T().xml_events), "wave[200,400]0 shake[1200,1200]0") << "never ends before its start";
    // shake is now a point at 1200, on the selection's edge, and a point on an edge counts as
    // inside.
    Select(1200, 1300);
    OnDeleteEvent(*doc_);
    EXPECT_EQ(Describe(T().xml_events), "wave[200,400]0");
    EXPECT_EQ(UndoName(), kUndoDeleteEvent);
}

// Mask bits as these cases use them: 0x01 limits deletion to the selection, 0x02 rebuilds
// articulation, 0x04 removes phonemes and articulation, 0x08 words and punctuation, 0x10 events,
// 0x20 gestures.
TEST_F(MarkerCommandTest, DeleteMarkersByMask) {
    struct mask_case {
        uint32_t mask;
        bool selected;
        // Counts left of phonemes, words, punctuation, events, gestures; articulation kept (1),
        // gone (0) or rebuilt (2).
        int phonemes, words, punct, events, gestures, art;
    };
    // With selection [600,900], word two is removed but the comma at 500 stays; gesture [100,700]
    // overlaps the range while [1000,1800] does not.
    const mask_case cases[] = {
        {0x10, true, 3, 3, 1, 0, 2, 1},  // events only: the range is ignored without 0x01
        {0x04, false, 0, 3, 1, 2, 2, 0},
        {0x02, false, 3, 3, 1, 2, 2, 2},
        {0x01 | 0x08, true, 3, 2, 1, 2, 2, 1},  // [600, 900]: the word there
        {0x01 | 0x08, false, 3, 0, 0, 2, 2, 1}, // no audio selection: the whole track
        {0x01 | 0x20, true, 3, 3, 1, 2, 1, 1},
        {0x3E, false, 0, 0, 0, 0, 0, 0},
    };
    for (const mask_case& c : cases) {
        // Reset for each case, because each one commits a Delete step into track 1.
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.selected ? " selected" : ""));
        Reset();
        if (c.selected) Select(600, 900);
        dialogs_.mask = c.mask;
        ASSERT_TRUE(router_.Execute(cmd::DeleteMarkers));
        EXPECT_EQ(dialogs_.shownAudioSelected, c.selected);
        EXPECT_EQ(UndoName(), kUndoDelete);
        EXPECT_EQ(T().phonemes.size(), size_t(c.phonemes));
        EXPECT_EQ(T().words.size(), size_t(c.words));
        EXPECT_EQ(T().punctuation.size(), size_t(c.punct));
        EXPECT_EQ(T().xml_events.size(), size_t(c.events));
        EXPECT_EQ(T().gestures.size(), size_t(c.gestures));
        // Rebuilt keys are told apart from the one fixture key by their count.
        if (c.art == 2)
            EXPECT_GT(T().articulation.size(), 1u) << "built again from the phonemes";
        else
            EXPECT_EQ(T().articulation.size(), size_t(c.art));
    }
    // A cursor is no audio selection, so the dialog is told there is none.
    Reset();
    Select(600, 600);
    dialogs_.mask = 0x01 | 0x08;
    OnDeleteMarkers(*doc_, dialogs_);
    EXPECT_FALSE(dialogs_.shownAudioSelected) << "a cursor is no audio selection";
    // After Cancel, track 1 must be as it was before.
    dialogs_.ok = false;
    const size_t words = T().words.size();
    OnDeleteMarkers(*doc_, dialogs_);
    EXPECT_EQ(T().words.size(), words);
}

// A named pose gesture; update_label refreshes the label so that the summaries show the name.
FGesture Gesture(const char* name, int s, int e) {
    FGesture g(FGesture::kPose, s, e, 0);
    g.gesture_name = name;
    g.update_label();
    return g;
}

// A double-clicked word selects exactly its own span, which touches the words either side. A
// command on the selection acts on what lies in it: a marker with a length that only touches it
// stays, whether the command deletes or edits; a point on an edge is in it.
TEST_F(MarkerCommandTest, CommandsOnADoubleClickedWordLeaveTheMarkersThatOnlyTouchIt) {
    // Three adjoining words; events and gestures that touch spragg's edges, plus one point, <p>,
    // on its start.
    const auto words = [this] {
        app_sync_results t;
        t.words = {Og("Yang", 0, 270), Og("spragg", 270, 584), Og("on", 584, 735)};
        t.punctuation = {Og(",", 584, 584)};
        t.xml_events = {Og("<a>", 100, 270), Og("<p>", 270, 270), Og("<b>", 400, 450), Og("<c>", 584, 700)};
        t.gestures = {Gesture("g1", 0, 270), Gesture("g2", 300, 500), Gesture("g3", 584, 900)};
        doc_->SetTrackResults(t, 1);
    };
    // Prints words, punctuation, events and gestures as label[start,end], one group after another,
    // each group closed by "| ".
    const auto summary = [this] {
        std::ostringstream out;
        const auto list = [&](const auto& markers) {
            for (const auto& m : markers) out << m.label << "[" << m.start << "," << m.end << "] ";
            out << "| ";
        };
        list(T().words);
        list(T().punctuation);
        list(T().xml_events);
        list(T().gestures);
        return out.str();
    };
    const std::string words_before = "Yang[0,270] spragg[270,584] on[584,735] | ,[584,584] | ";
    const std::string events_before = "<a>[100,270] <p>[270,270] <b>[400,450] <c>[584,700] | ";
    const std::string gestures_before = "g1[0,270] g2[300,500] g3[584,900] | ";
    // Traced over [270,584]: spragg, <b> and g2 lie inside, and the points ,[584,584] and
    // <p>[270,270] sit on the edges; Delete Word leaves the comma, Delete Markers with 0x08
    // removes it.
    struct {
        const char* what;
        std::function<void()> run;
        std::string expected;
    } cases[] = {
        {"Delete Markers, words",
         [&] { dialogs_.mask = 0x01 | 0x08, router_.Execute(cmd::DeleteMarkers); },
         "Yang[0,270] on[584,735] | | " + events_before + gestures_before},
        {"Delete Markers, events",
         [&] { dialogs_.mask = 0x01 | 0x10, router_.Execute(cmd::DeleteMarkers); },
         words_before + "<a>[100,270] <c>[584,700] | " + gestures_before},
        {"Delete Markers, gestures",
         [&] { dialogs_.mask = 0x01 | 0x20, router_.Execute(cmd::DeleteMarkers); },
         words_before + events_before + "g1[0,270] g3[584,900] | "},
        {"Delete Word", [&] { router_.Execute(cmd::DeleteWord); },
         "Yang[0,270] on[584,735] | ,[584,584] | " + events_before + gestures_before},
        {"Delete Event", [&] { router_.Execute(cmd::DeleteEvent); },
         words_before + "<a>[100,270] <c>[584,700] | " + gestures_before},
        {"Delete Gesture", [&] { router_.Execute(cmd::DeleteGesture); },
         words_before + events_before + "g1[0,270] g3[584,900] | "},
        {"Edit Event",
         [&] {
             // Edit Event picks <p>, the point at 270, and keeps its start, so a duration of 10
             // gives [270,280].
             dialogs_.eventText = "<e>";
             dialogs_.eventDuration = 10;
             router_.Execute(cmd::EditEvent);
         },
         words_before + "<a>[100,270] <e>[270,280] <b>[400,450] <c>[584,700] | " + gestures_before},
        {"Edit Gesture",
         [&] {
             dialogs_.gesture = Gesture("g9", 300, 500);
             router_.Execute(cmd::EditGesture);
         },
         words_before + events_before + "g1[0,270] g9[300,500] g3[584,900] | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        words();
        // The span of spragg, exactly as a double click selects it.
        Select(270, 584);
        c.run();
        EXPECT_EQ(summary(), c.expected);
    }

    // Nothing but touching neighbours: nothing to delete or edit, and the menu says so.
    Reset();
    words();
    // [270,370] only touches Yang, <a> and g1 at 270.
    Select(270, 270 + 100);
    doc_->SetTrackResults([&] {
        app_sync_results t = T();
        t.xml_events = {Og("<a>", 100, 270)};
        t.gestures = {Gesture("g1", 0, 270)};
        t.words = {Og("Yang", 0, 270)};
        return t;
    }(), 1);
    // Each of these commands needs a marker in the selection, and touching markers do not count,
    // so all are disabled.
    for (int id : {cmd::DeleteWord, cmd::EditEvent, cmd::DeleteEvent, cmd::EditGesture, cmd::DeleteGesture})
        EXPECT_FALSE(router_.Update(id).enabled) << id;
}

// A key holding one code and weight pair; snprintf cuts a code longer than the field and always
// ends it with a terminator.
ArticulationKey Key(const char* code, float weight, int s, int e) {
    ArticulationKey k{};
    k.count = 1;
    std::snprintf(k.pairs[0].code, sizeof k.pairs[0].code, "%s", code);
    k.pairs[0].weight = weight;
    k.start = s;
    k.end = e;
    return k;
}

TEST(Framize, RunsOfKeysBecomePhonemes) {
    struct key_case {
        const char* what;
        std::vector<ArticulationKey> keys;
        const char* phonemes;
    };
    // In the second case the two AA keys keep their own spans with energies of 80 and 60, then EH
    // takes its own span at 50; the third shows a closed code (m) and a silent code (x) getting
    // energy 0.
    const key_case cases[] = {
        {"three of one code", {Key("AA", .8f, 0, 83), Key("AA", .6f, 83, 166), Key("AA", .4f, 166, 250)},
         "AA[0,83]80 AA[83,166]50 AA[166,250]20"},
        {"two, then another code",
         {Key("AA", .8f, 0, 83), Key("AA", .6f, 83, 166), Key("EH", .5f, 166, 250)},
         "AA[0,83]80 AA[83,166]60 EH[166,250]50"},
        {"closed and silent codes have no energy", {Key("m", .9f, 0, 83), Key("x", 1, 83, 166)},
         "m[0,83]0 x[83,166]0"},
    };
    for (const key_case& c : cases) {
        const phn_marker_list out = PhonemesFromKeys(c.keys.data(), c.keys.data() + c.keys.size());
        EXPECT_EQ(Describe(out), c.phonemes) << c.what;
    }
    // An empty range of keys gives no phonemes.
    EXPECT_TRUE(PhonemesFromKeys(nullptr, nullptr).empty());
}

TEST_F(MarkerCommandTest, FramizeSnapsToTwelveFramesAndKeepsTheUsersSettings) {
    // The settings are only reachable through the mixture articulator, so the test needs that
    // concrete type.
    auto* art = dynamic_cast<CPhonemeMixtureArticulator*>(doc_->articulator());
    ASSERT_NE(art, nullptr);
    const auto before = art->GetSettings();
    const articulation_list keys = T().articulation;
    ASSERT_TRUE(router_.Execute(cmd::Framize));
    EXPECT_EQ(UndoName(), kUndoFramize);
    for (const phn_marker& p : T().phonemes) {
        // A 12 fps frame lasts 1000 / 12 ≈ 83.33 ms; a start of 167 rounds to frame 2, which is
        // 166.67 ms, within 1 ms.
        const double frame = std::round(p.start * 12 / 1000.0);
        EXPECT_NEAR(p.start, frame * 1000 / 12, 1.0) << "on the 12 fps grid";
    }
    EXPECT_GT(T().phonemes.size(), 0u);
    EXPECT_EQ(T().articulation.size(), keys.size()) << "the keys stay as they were";
    // Framize changes the articulator's settings to reach its grid; the user's frame rate,
    // override, level and flags must come back unchanged.
    const auto after = art->GetSettings();
    EXPECT_EQ(after.frameRate, before.frameRate);
    EXPECT_EQ(after.frameRateOverride, before.frameRateOverride);
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.flags, before.flags);
}

TEST_F(MarkerCommandTest, DefaultArticulatorBringsTheBuiltInRulesBack) {
    auto* art = dynamic_cast<CPhonemeMixtureArticulator*>(doc_->articulator());
    ASSERT_NE(art, nullptr);
    const fs::path rules = dir_ / "rules.txt";
    // A rules file holding one rule; prompts_.files scripts the file chooser so that it picks this
    // file.
    std::ofstream(rules) << "framerate 24\nx .5 50 50\n";
    prompts_.files = {rules.string()};
    doc_->settings().OnArticulatorChoose();
    ASSERT_EQ(art->Rules().rules.size(), 1u);
    // The built-in rules have more than one rule, which tells them apart from the one-rule file,
    // and the Default item then shows as checked.
    doc_->settings().OnArticulatorDefault();
    EXPECT_GT(art->Rules().rules.size(), 1u);
    EXPECT_TRUE(doc_->settings().UpdateArticulatorDefault().checked);
}

}  // namespace
