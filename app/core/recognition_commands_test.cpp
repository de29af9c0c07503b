// The recognition commands on the bundled utterance with a scripted host: the model choice and
// its fallbacks, aligning a script selection with cue tags, textless recognition with a language
// model that does not load, engine errors and a cancelled run.
#include "app/core/recognition_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "app/core/document_test_support.h"
#include "app/core/lexicon_mgr.h"
#include "app/core/marker_commands.h"
#include "app/core/output_log.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/core/transcription_view.h"
#include "app/core/unblocked_pipe_test_support.h"
#include "engine/api/error_messages.h"
#include "engine/audio/memory_pcm_stream.h"
#include "model/edit_actions.h"
#include "model/pub_queue.h"
#include "model/sync_results_file.h"

namespace {

namespace fs = std::filesystem;
using document_test::kBase;
using document_test::kSpeech;

std::string TrackText(const app_sync_results& track) {
    sync_results_file f;
    f.results = track;
    std::ostringstream out;
    f.write(out, 0, kWriteAll & ~kWriteHeader);
    return out.str();
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A script editor over a string: cue tags go into the text as undoable actions.
class fake_script : public script_alignment_source {
public:
    class tag_action : public CAction {
    public:
        tag_action(fake_script* s, undo_owner* owner, int32_t ms, int32_t at, int32_t end)
            : CAction(owner, 0, true), script_(s), tag_("<cut ms=\"" + std::to_string(ms) + "\"/>"), at_(at),
              replaced_(s->text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at))) {
            SetName("Cue Marker");
        }
        void Do() override {
            CAction::Do();
            script_->text.replace(static_cast<size_t>(at_), replaced_.size(), tag_);
        }
        void Undo() override {
            CAction::Undo();
            script_->text.replace(static_cast<size_t>(at_), tag_.size(), replaced_);
        }
        void Redo() override {
            CAction::Redo();
            script_->text.replace(static_cast<size_t>(at_), replaced_.size(), tag_);
        }

    private:
        fake_script* script_;
        std::string tag_;
        int32_t at_;
        std::string replaced_;
    };

    explicit fake_script(undo_owner* owner) : owner_(owner) {}
    alignment_mode AlignmentMode() const override { return mode; }
    std::string ScriptText() const override { return text; }
    void ScriptSelection(int32_t* start, int32_t* end) const override {
        *start = sel_start;
        *end = sel_end;
    }
    void HilightCutMarker() override { ++hilights; }
    std::unique_ptr<CAction> MakeCutTagAction(int32_t ms, int32_t start, int32_t end) override {
        tags_made.emplace_back(ms, start);
        return std::make_unique<tag_action>(this, owner_, ms, start, end);
    }
    void FocusScript() override { focused = true; }

    alignment_mode mode = alignment_mode::all;
    std::string text;
    int32_t sel_start = 0, sel_end = 0;
    int hilights = 0;
    bool focused = false;
    std::vector<std::pair<int32_t, int32_t>> tags_made;  // (ms, position) in the order made

private:
    undo_owner* owner_;
};

// The script editor itself behind the commands, as the document frame gives it: its text,
// selection and cue tags, its actions in the document's history, its audio selection on the
// document's timeline.
class editor_script : public script_alignment_source {
public:
    editor_script(CPhonarcDoc& doc, document_test::selection_view& timeline) : view(control, {}) {
        transcription_host host;
        SetRecordingTimes(&host, [&doc] { return doc.audio(); });
        host.select_audio = [&timeline](int64_t s, int64_t e) {
            timeline.SelectFrames(static_cast<int>(s), static_cast<int>(e));
        };
        view.SetHost(host);
        view.SetOwner(&doc);
    }
    alignment_mode AlignmentMode() const override { return mode; }
    std::string ScriptText() const override { return control.GetText(); }
    void ScriptSelection(int32_t* start, int32_t* end) const override { view.GetSel(start, end); }
    void HilightCutMarker() override { view.HilightCutMarker(); }
    std::unique_ptr<CAction> MakeCutTagAction(int32_t ms, int32_t start, int32_t end) override {
        return view.MakeCutTagAction(ms, start, end);
    }
    void FocusScript() override {}

    alignment_mode mode = alignment_mode::all;
    memory_edit_control control;
    CTranscriptionView view;
};

class RecognitionCommandsTest : public document_test::DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        CopySpeech(".wav", "take.wav");
        CopySpeech(".txt", "take.txt");
        doc_ = std::make_unique<CPhonarcDoc>(host_);
        ASSERT_TRUE(doc_->OnOpenDocument((dir_ / "take.wav").string()));
    }
    void TearDown() override {
        doc_.reset();
        DocumentFixture::TearDown();
    }
    const app_sync_results& Track() { return doc_->track(doc_->GetRecognitionTrack()); }

    std::unique_ptr<CPhonarcDoc> doc_;
};

TEST_F(RecognitionCommandsTest, ModelFallbacksAlignAndAreNotWrittenToTheProfile) {
    struct {
        const char* chosen;
        bool textless;
        const char* after;
    } cases[] = {
        {"FAST_HMM", false, "GENERIC_HMM"},  // not good enough to align with
        {"FAST_HMM", true, "FAST_HMM"},
        {"NO_SUCH_HMM", false, "GENERIC_HMM"},
        {"NO_SUCH_HMM", true, "GENERIC_HMM"},
    };
    for (const auto& c : cases) {
        doc_->settings().model_uri = c.chosen;
        profile_.WriteString("UI", "model_uri", c.chosen);
        const int code = c.textless ? OnTextlessLipsync(*doc_, {}) : OnAlignTextWithAudio(*doc_, {});
        EXPECT_EQ(code, 0) << c.chosen << c.textless;
        EXPECT_EQ(doc_->settings().model_uri, c.after) << c.chosen << c.textless;
        EXPECT_EQ(profile_.GetString("UI", "model_uri", ""), c.chosen);
        EXPECT_FALSE(Track().phonemes.empty());
    }
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
}

TEST_F(RecognitionCommandsTest, AligningASelectionAddsBothCueTagsAtTheAlignedTimesInOneStep) {
    const int rate_ms = 16;  // frames per ms at 16 kHz
    const int total = doc_->audio()->GetFrameCount();
    document_test::selection_view view;
    doc_->AddView(&view);
    doc_->SetSelectionSource(&view);
    fake_script script(doc_.get());
    script.mode = alignment_mode::selection;
    script.text = "Yang spragg on frain to noyd rynearson?";
    const int32_t at = static_cast<int32_t>(script.text.find("noyd"));
    script.sel_start = at;
    script.sel_end = static_cast<int32_t>(script.text.size());
    view.SelectFrames(1000 * rate_ms, total);

    recognition_context context;
    context.script = &script;
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0) << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
    ASSERT_EQ(script.tags_made.size(), 2u);
    const auto [end_ms, end_at] = script.tags_made[0];  // the closing tag first
    const auto [start_ms, start_at] = script.tags_made[1];
    EXPECT_EQ(end_at, script.sel_end);
    EXPECT_EQ(start_at, at);
    // The tags lie on the recording's times inside the selected audio, not on times counted from
    // the selection's start.
    EXPECT_GE(start_ms, 1000);
    EXPECT_LT(start_ms, end_ms);
    EXPECT_LE(end_ms, total / rate_ms + 20);  // the last analysis frame may reach past the end
    EXPECT_EQ(Track().phonemes.front().start, start_ms);
    EXPECT_EQ(Track().words.front().label, "noyd");
    EXPECT_EQ(script.text, "Yang spragg on frain to <cut ms=\"" + std::to_string(start_ms) +
                               "\"/>noyd rynearson?<cut ms=\"" + std::to_string(end_ms) + "\"/>");
    EXPECT_EQ(script.hilights, 1);
    EXPECT_EQ(doc_->UpdateUndo().text, "Undo Text-based Lipsync\tCtrl+Z");

    // One undo takes the tags and the track back.
    doc_->OnEditUndo();
    EXPECT_EQ(script.text, "Yang spragg on frain to noyd rynearson?");
    EXPECT_TRUE(Track().phonemes.empty());
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));

    // A selection whose speech starts at once needs no opening tag.
    script.tags_made.clear();
    script.text = "Yang spragg";
    script.sel_start = 0;
    script.sel_end = static_cast<int32_t>(script.text.size());
    view.SelectFrames(0, 700 * rate_ms);
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0);
    ASSERT_FALSE(script.tags_made.empty());
    EXPECT_EQ(script.tags_made[0].second, script.sel_end);
    if (Track().phonemes.front().start <= 100) {
        EXPECT_EQ(script.tags_made.size(), 1u);
    }
    doc_->RemoveView(&view);
}

int CueTags(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("<cut"); at != std::string::npos; at = text.find("<cut", at + 1)) ++n;
    return n;
}

// Aligning the piece between its cue tags again (its text and audio selected as the run left them)
// gives those tags the new times; it never stacks a second pair beside them with empty pieces
// between. Each run stays one undo step.
TEST_F(RecognitionCommandsTest, AligningASelectionAgainMovesItsCueTagsInsteadOfAddingMore) {
    document_test::selection_view timeline(doc_.get());
    doc_->AddView(&timeline);
    doc_->SetSelectionSource(&timeline);
    editor_script script(*doc_, timeline);
    script.control.SetText("Yang spragg <smile/>on frain to noyd rynearson?");
    script.mode = alignment_mode::selection;
    const std::string first = "spragg <smile/>on ";
    const auto at = static_cast<int32_t>(script.control.GetText().find(first));
    script.view.SelectRange(at, at + static_cast<int32_t>(first.size()));
    timeline.SelectMs(270, 1042);
    recognition_context context;
    context.script = &script;
    int a = 0, b = 0;  // the extent of the last run's markers
    context.run = [&](const std::string&, RecognitionParams& params, RecognitionResult* result) {
        RunRecognition(params, result);
        a = INT_MAX;
        b = -1;
        for (const auto& m : result->track.phonemes) {
            a = std::min(a, m.start);
            b = std::max(b, m.end);
        }
    };
    std::vector<std::string> texts{script.control.GetText()};
    std::vector<std::string> tracks{TrackText(Track())};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The run after the first aligns what the last one selected: the piece between its tags.
        ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0) << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
        const std::string text = script.control.GetText();
        EXPECT_EQ(CueTags(text), 2) << text;
        EXPECT_EQ(text, "Yang " + MakeCutTag(a) + "spragg <smile/>on " + MakeCutTag(b) + "frain to noyd rynearson?");
        EXPECT_EQ(script.view.GetSelectedText(), first);
        texts.push_back(text);
        tracks.push_back(TrackText(Track()));
    }
    // One undo takes a run's tags and markers back together.
    for (int run = 3; run >= 1; --run) {
        doc_->OnEditUndo();
        EXPECT_EQ(script.control.GetText(), texts[static_cast<size_t>(run) - 1]) << "undo of run " << run;
        EXPECT_EQ(TrackText(Track()), tracks[static_cast<size_t>(run) - 1]) << "undo of run " << run;
    }
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
    doc_->RemoveView(&timeline);
}

// A selection that takes in the cue tag at its end or start (white space at most between), or
// stops short of one with a form feed between: the run's tag takes that tag's place with the new
// time instead of standing beside it; a tag inside the piece stays. One undo takes it back.
TEST_F(RecognitionCommandsTest, AligningASelectionGivesTheCueTagsAtItsEndsTheNewTimes) {
    document_test::selection_view timeline(doc_.get());
    doc_->AddView(&timeline);
    doc_->SetSelectionSource(&timeline);
    editor_script script(*doc_, timeline);
    script.mode = alignment_mode::selection;
    struct {
        const char* script;  // '[' and ']' mark the selection
        const char* after;   // {a} and {b}: the run's opening and closing tags
    } cases[] = {
        {"Yang <cut ms=\"272\"/>[spragg <smile/>on <cut ms=\"1042\"/>]frain to noyd rynearson?",
         "Yang {a}spragg <smile/>on {b}frain to noyd rynearson?"},
        {"Yang [<cut ms=\"272\"/>spragg <smile/>on ]<cut ms=\"1042\"/>frain to noyd rynearson?",
         "Yang {a}spragg <smile/>on {b}frain to noyd rynearson?"},
        {"Yang [<cut ms=\"272\"/>\nspragg <smile/>on <cut ms=\"1042\"/> ]frain to noyd rynearson?",
         "Yang {a}\nspragg <smile/>on {b} frain to noyd rynearson?"},
        {"Yang <cut ms=\"272\"/>\f[spragg <smile/>on]\f<cut ms=\"1042\"/>frain to noyd rynearson?",
         "Yang {a}\fspragg <smile/>on\f{b}frain to noyd rynearson?"},
        // A selection of one tag has it at both ends: it is replaced once, never twice over.
        {"Yang [<cut ms=\"590\"/>]frain to noyd rynearson?", "Yang {a}{b}frain to noyd rynearson?"},
        {"Yang [spragg <cut ms=\"590\"/><smile/>on ]frain to noyd rynearson?",
         "Yang {a}spragg <cut ms=\"590\"/><smile/>on {b}frain to noyd rynearson?"},
    };
    int a = 0, b = 0;  // the extent of the run's markers
    recognition_context context;
    context.script = &script;
    context.run = [&](const std::string&, RecognitionParams& params, RecognitionResult* result) {
        RunRecognition(params, result);
        a = INT_MAX;
        b = -1;
        for (const auto& m : result->track.phonemes) {
            a = std::min(a, m.start);
            b = std::max(b, m.end);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        timeline.SelectMs(270, 1042);  // each run leaves the audio of its piece selected
        std::string text = c.script;
        const auto from = static_cast<int32_t>(text.find('['));
        text.erase(static_cast<size_t>(from), 1);
        const auto to = static_cast<int32_t>(text.find(']'));
        text.erase(static_cast<size_t>(to), 1);
        script.control.SetText(text);
        script.view.SelectRange(from, to);
        ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0) << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
        std::string after = c.after;
        after.replace(after.find("{b}"), 3, MakeCutTag(b));
        after.replace(after.find("{a}"), 3, MakeCutTag(a));
        EXPECT_EQ(script.control.GetText(), after);
        doc_->OnEditUndo();
        EXPECT_EQ(script.control.GetText(), text);
        EXPECT_TRUE(Track().phonemes.empty());
        EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
    }
    doc_->RemoveView(&timeline);
}

// Align All over a script whose piece between two cue tags cannot be aligned (only a question
// mark over 40 ms of speech): the pieces around it are aligned, the failed one keeps the markers it
// had (a word the user put there, the phonemes of the last run), the message names the piece, and
// one undo takes the run back.
TEST_F(RecognitionCommandsTest, AlignAllAppliesThePiecesThatAlignAndKeepsAFailedOneAsItWas) {
    document_test::selection_view timeline(doc_.get());
    doc_->AddView(&timeline);
    doc_->SetSelectionSource(&timeline);
    editor_script script(*doc_, timeline);
    script.control.SetText("Yang spragg on frain to noyd rynearson?");
    recognition_context context;
    context.script = &script;
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0);
    app_sync_results had = Track();
    had.words.insert_sorted(std::vector<og_marker>{og_marker(1050, 1080, "hm")});
    doc_->CommitTrackEdit("Add Word", had, doc_->GetRecognitionTrack(), -1, -1);
    const std::string before = TrackText(Track());

    script.control.SetText("Yang spragg on <cut ms=\"1042\"/>?<cut ms=\"1082\"/>frain to noyd rynearson?");
    prompts_.messages.clear();
    EXPECT_EQ(OnAlignTextWithAudio(*doc_, context), kErrNoPath);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const std::string& said = prompts_.messages[0];
    EXPECT_NE(said.find("between the cue tags at 1042 ms and 1082 ms (\"?\")"), std::string::npos) << said;
    EXPECT_NE(said.find(GetErrorMessage(kErrNoPath)), std::string::npos) << said;

    // The pieces around it were aligned: "on" now reaches the first tag.
    std::string words;
    for (const og_marker& m : Track().words) words += m.label + " ";
    EXPECT_EQ(words, "Yang spragg on hm frain to noyd rynearson ");
    const auto on = std::find_if(Track().words.begin(), Track().words.end(), [](const og_marker& m) { return m.label == "on"; });
    ASSERT_NE(on, Track().words.end());
    EXPECT_GE(on->end, 1040);
    // The failed piece keeps what it had: the user's word, the last run's phonemes (cut at its
    // edges), and no "?" of this run.
    const auto hm = std::find_if(Track().words.begin(), Track().words.end(), [](const og_marker& m) { return m.label == "hm"; });
    ASSERT_NE(hm, Track().words.end());
    EXPECT_EQ(hm->start, 1050);
    EXPECT_EQ(hm->end, 1080);
    std::string kept, old;
    for (const auto& m : Track().phonemes) {
        if (m.end > 1045 && m.start < 1085) kept += m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
    }
    for (const auto& m : had.phonemes) {
        if (m.end > 1045 && m.start < 1085) {
            old += m.label + "[" + std::to_string(std::max(m.start, 1045)) + "," + std::to_string(std::min(m.end, 1085)) + "] ";
        }
    }
    EXPECT_EQ(kept, old);
    ASSERT_EQ(Track().punctuation.size(), 1u);
    EXPECT_GT(Track().punctuation[0].start, 1900);

    doc_->OnEditUndo();
    EXPECT_EQ(TrackText(Track()), before);
    doc_->RemoveView(&timeline);
}

// Aligning one word again over exactly its own span (as a double-click selects it) replaces that
// word only: the words that start where it ends and end where it starts stay.
TEST_F(RecognitionCommandsTest, AligningAWordOverItsOwnSpanKeepsItsNeighbours) {
    fake_script script(doc_.get());
    script.text = "Yang spragg on frain to noyd rynearson?";
    recognition_context context;
    context.script = &script;
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0);
    const std::vector<og_marker> before(Track().words.begin(), Track().words.end());
    const auto find = [](const std::vector<og_marker>& words, const std::string& label) {
        return std::find_if(words.begin(), words.end(), [&](const og_marker& m) { return m.label == label; });
    };
    const auto spragg = find(before, "spragg");
    ASSERT_NE(spragg, before.end());
    ASSERT_NE(spragg, before.begin());
    ASSERT_NE(spragg + 1, before.end());
    // The recogniser lays words end to end, so the selection touches both neighbours.
    ASSERT_EQ((spragg - 1)->end, spragg->start);
    ASSERT_EQ((spragg + 1)->start, spragg->end);

    document_test::selection_view view(doc_.get());
    doc_->AddView(&view);
    doc_->SetSelectionSource(&view);
    view.SelectMs(spragg->start, spragg->end);
    script.mode = alignment_mode::selection;
    script.sel_start = static_cast<int32_t>(script.text.find("spragg"));
    script.sel_end = script.sel_start + 6;
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0) << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
    doc_->RemoveView(&view);

    const std::vector<og_marker> after(Track().words.begin(), Track().words.end());
    std::string labels;
    for (const og_marker& m : after) labels += m.label + " ";
    EXPECT_EQ(labels, "Yang spragg on frain to noyd rynearson ");
    for (const og_marker& was : before) {
        if (was.label == "spragg") continue;
        const auto now = find(after, was.label);
        ASSERT_NE(now, after.end()) << was.label;
        EXPECT_EQ(now->start, was.start) << was.label;
        EXPECT_EQ(now->end, was.end) << was.label;
    }
}

// Aligning the whole script again replaces what the last run made: its markup events are points,
// and the ones on the edges of the new run's events are the same events, not neighbours.
TEST_F(RecognitionCommandsTest, AligningAScriptWithMarkupAgainKeepsOneEventEach) {
    fake_script script(doc_.get());
    script.text = "Yang spragg <smile/>on frain to noyd rynearson?";
    recognition_context context;
    context.script = &script;
    std::string first;
    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0) << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
        ASSERT_EQ(Track().xml_events.size(), 1u) << "run " << run;
        EXPECT_EQ(Track().xml_events[0].label, "<smile/>");
        EXPECT_EQ(Track().xml_events[0].start, Track().xml_events[0].end);
        if (run == 1) {
            first = TrackText(Track());
        } else {
            EXPECT_EQ(TrackText(Track()), first) << "run " << run;
        }
    }
    const fs::path saved = dir_ / "take.zuvo";
    ASSERT_TRUE(doc_->OnSaveDocument(saved.string()));
    std::istringstream lines(ReadText(saved));
    int xml_lines = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("xml ", 0) == 0) ++xml_lines;
    EXPECT_EQ(xml_lines, 1);
}

// The event dialog of Markers > Add Event and Edit Event, answering with a label (when one is
// given) and a duration.
class event_dialogs : public marker_command_dialogs {
public:
    bool EditGesture(FGesture*) override { return false; }
    bool EditEvent(std::string* text, int* shown) override {
        if (!label.empty()) *text = label;
        *shown = duration;
        return true;
    }
    bool ChooseDeleteMask(bool, uint32_t*) override { return false; }
    std::string label;
    int duration = 0;
};

// The track's punctuation and markup events, as "label[start,end]".
std::string Events(const app_sync_results& track) {
    std::string out;
    for (const auto* list : {&track.punctuation, &track.xml_events})
        for (const og_marker& m : *list) out += m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
    return out;
}

// The events of a saved results file as it reads back.
std::string SavedEvents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    sync_results_file file;
    std::ostringstream errors;
    EXPECT_TRUE(file.read(in, errors)) << errors.str();
    return Events(file.results);
}

// A run, over the whole recording or a piece of it, replaces the old copies of the events it
// places again: the last run's, also a few ms from the new ones, and one the user lengthened (Edit
// Event, an edge dragged). Every other event stays: the user's own, and the markup of the script
// that a run over a piece did not align, even on the edge of that piece. Each row ends with the
// events it had before the later runs, one of each label, shown and saved.
TEST_F(RecognitionCommandsTest, ARunReplacesTheOldCopiesOfTheEventsItPlacesAndNoOthers) {
    fake_script script(doc_.get());
    recognition_context context;
    context.script = &script;
    document_test::selection_view view(doc_.get());
    doc_->AddView(&view);
    doc_->SetSelectionSource(&view);
    const std::string smile = "Yang spragg <smile/>on frain to noyd rynearson?";
    const std::string moods = "<happy> Yang spragg on frain to <sad> noyd rynearson?";
    const std::string plain = "Yang spragg on frain to noyd rynearson?";

    const auto align = [&] {
        ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0)
            << (prompts_.messages.empty() ? "" : prompts_.messages[0]);
    };
    const auto whole = [&](const std::string& text) {
        return std::function<void()>([&, text] {
            script.text = text;
            script.mode = alignment_mode::all;
            align();
        });
    };
    // Aligns the selected part of the script with the audio [from_ms, to_ms].
    const auto align_piece = [&](const std::string& text, const std::string& selected, alignment_mode mode,
                                 int from_ms, int to_ms) {
        script.text = text;
        script.mode = mode;
        script.sel_start = static_cast<int32_t>(text.find(selected));
        script.sel_end = script.sel_start + static_cast<int32_t>(selected.size());
        view.SelectMs(from_ms, to_ms);
        align();
    };
    // The audio of words of the last run, as double-clicking them selects it.
    const auto word = [&](const std::string& label) {
        for (const og_marker& w : Track().words)
            if (w.label == label) return w;
        ADD_FAILURE() << "no word " << label;
        return og_marker(0, 0, "");
    };
    const auto piece = [&](const std::string& text, const std::string& first, const std::string& last,
                           alignment_mode mode) {
        return std::function<void()>([&, text, first, last, mode] {
            const std::string selected = first == last ? first : first + " " + last;
            align_piece(text, selected, mode, word(first).start, word(last).end);
        });
    };
    // A piece of the smiling script aligned with the audio a user picked, after which the audio
    // holds the one <smile/> this run placed.
    const auto smile_piece = [&](const std::string& selected, int from_ms, int to_ms) {
        return std::function<void()>([&, selected, from_ms, to_ms] {
            align_piece(smile, selected, alignment_mode::selection, from_ms, to_ms);
            int inside = 0;
            for (const og_marker& m : Track().xml_events)
                inside += m.label == "<smile/>" && m.start >= from_ms && m.start <= to_ms;
            EXPECT_EQ(inside, 1) << "the selected audio holds the event this run placed only";
        });
    };
    const auto add_event = [&](const char* label, int from_ms, int to_ms) {
        return std::function<void()>([&, label, from_ms, to_ms] {
            view.SelectMs(from_ms, to_ms);
            event_dialogs dialogs;
            dialogs.label = label;
            dialogs.duration = to_ms - from_ms;
            OnAddEvent(*doc_, dialogs);
        });
    };
    const auto event = [&](const std::string& label) {
        for (const og_marker& m : Track().xml_events)
            if (m.label == label) return m;
        return og_marker(-1, -1, "");
    };
    // An edit of the events that the next run undoes.
    const auto edit = [&](std::function<void()> change) {
        return std::function<void()>([&, change] {
            const std::string was = Events(Track());
            change();
            EXPECT_NE(Events(Track()), was) << "the edit changed nothing";
        });
    };

    struct {
        const char* what;
        std::vector<std::function<void()>> before;  // gives the events the row ends with
        std::vector<std::function<void()>> then;    // leaves them as they are
    } rows[] = {
        {"Edit Event gives <sad> 300 ms",
         {whole(moods)},
         {edit([&] {
              view.SelectMs(event("<sad>").start, event("<sad>").start);
              event_dialogs dialogs;
              dialogs.duration = 300;
              OnEditEvent(*doc_, dialogs);
          }),
          whole(moods)}},
        {"<sad>'s start edge dragged left",
         {whole(moods)},
         {edit([&] {
              app_sync_results copy = Track();
              og_marker* sad = copy.xml_events.find_id(event("<sad>").id);
              ASSERT_TRUE(copy.xml_events.move_start(sad, sad->start - 120));
              doc_->CommitTrackEdit("Move", copy, doc_->GetRecognitionTrack(), -1, -1);
          }),
          whole(moods)}},
        {"<happy>'s end edge dragged right",
         {whole(moods)},
         {edit([&] {
              app_sync_results copy = Track();
              og_marker* happy = copy.xml_events.find_id(event("<happy>").id);
              clamp_set_end(*happy, happy->end + 150);
              doc_->CommitTrackEdit("Move", copy, doc_->GetRecognitionTrack(), -1, -1);
          }),
          whole(moods)}},
        {"earlier runs' <smile/> a few ms away, and the user's <wave> touching a selection",
         {whole(smile), add_event("<wave>", 1100, 1300)},
         {smile_piece("spragg <smile/>on", 270, 585), smile_piece("<smile/>on frain", 585, 1100),
          whole(smile)}},
        {"\"spragg\" aligned again beside the <smile/> on its end",
         {whole(smile)},
         {piece(smile, "spragg", "spragg", alignment_mode::selection)}},
        {"\"on frain\" aligned again beside the <smile/> on its start",
         {whole(smile)},
         {piece(smile, "on", "frain", alignment_mode::selection)}},
        {"the cue segment \"spragg\" aligned again",
         {whole(smile)},
         {piece(smile, "spragg", "spragg", alignment_mode::cue_segment)}},
        {"the user's <wave> and a script without markup",
         {whole(plain), add_event("<wave>", 1000, 1200)},
         {whole(plain)}},
    };
    const fs::path saved = dir_ / "take.zuvo";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        doc_->CommitTrackEdit("Clear", app_sync_results(), doc_->GetRecognitionTrack(), -1, -1);
        for (const auto& step : row.before) {
            step();
            if (HasFatalFailure()) return;
        }
        const std::string events = Events(Track());
        std::set<std::string> labels;
        for (const auto* list : {&Track().punctuation, &Track().xml_events})
            for (const og_marker& m : *list) ASSERT_TRUE(labels.insert(m.label).second) << events;
        for (const auto& step : row.then) {
            step();
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(Events(Track()), events);
        ASSERT_TRUE(doc_->OnSaveDocument(saved.string()));
        EXPECT_EQ(SavedEvents(saved), events);
    }
    doc_->RemoveView(&view);
}

// What stands right outside a piece of the script: markup, punctuation and blanks up to the
// nearest word, multi-byte ones too; a stray angle bracket or a broken byte sequence never carries
// the reach past a word.
TEST(ScriptBesidePieceTest, ReachesToTheNearestWord) {
    struct {
        const char* script;
        const char* piece;  // found in the script
        const char* before;
        const char* after;
    } cases[] = {
        {"Yang spragg <smile/>on frain <wave/>to", "on frain", " <smile/>", " <wave/>"},
        {"spragg. \u00AB<a/>\u00A0on frain\u201D, <b/> to", "on frain", ". \u00AB<a/>\u00A0", "\u201D, <b/> "},
        {"on frain", "on frain", "", ""},
        {"<smile/> foo > on frain < bar <wave/>", "on frain", " > ", " < "},
        {"x <a/> > on", "on", " <a/> > ", ""},
        {"on frain\xE2\x80X <wave/>", "on frain", "", ""},
        {"<unclosed on frain", "on frain", " ", ""},
        {"\x80\x80on", "on", "", ""},
    };
    for (const auto& c : cases) {
        const std::string script = c.script;
        const auto at = static_cast<int32_t>(script.find(c.piece));
        ASSERT_GE(at, 0) << c.script;
        std::string before, after;
        ScriptBesidePiece(script, at, at + static_cast<int32_t>(std::string(c.piece).size()), &before, &after);
        EXPECT_EQ(before, c.before) << c.script;
        EXPECT_EQ(after, c.after) << c.script;
    }
    std::string before = "x", after = "x";
    ScriptBesidePiece("abc", -5, 99, &before, &after);
    EXPECT_EQ(before + after, "");
}

// The events a run leaves beside the audio it aligned: the same label as one it places, on the
// aligned audio's edge (the markup of the script beside the piece) or reaching past it; and, when a
// piece of an Align All fails, the user's events elsewhere whose label only that piece had.
TEST_F(RecognitionCommandsTest, EventsWithAPlacedLabelBesideTheAlignedAudioStay) {
    fake_script script(doc_.get());
    recognition_context context;
    context.script = &script;
    document_test::selection_view view(doc_.get());
    doc_->AddView(&view);
    doc_->SetSelectionSource(&view);
    const auto align = [&](const std::string& text, alignment_mode mode) {
        script.text = text;
        script.mode = mode;
        prompts_.messages.clear();
        return OnAlignTextWithAudio(*doc_, context);
    };
    const auto word = [&](const std::string& label) {
        for (const og_marker& w : Track().words)
            if (w.label == label) return w;
        ADD_FAILURE() << "no word " << label;
        return og_marker(0, 0, "");
    };
    // Aligns the selected words of text again over the audio from first's start to last's end.
    const auto align_again = [&](const std::string& text, const std::string& selected, const std::string& first,
                                 const std::string& last) {
        script.sel_start = static_cast<int32_t>(text.find(selected));
        script.sel_end = script.sel_start + static_cast<int32_t>(selected.size());
        view.SelectMs(word(first).start, word(last).end);
        EXPECT_EQ(align(text, alignment_mode::selection), 0);
    };
    // Each case starts from an empty track: a run keeps events whose labels it does not place.
    const auto Clear = [&] { doc_->CommitTrackEdit("Clear", app_sync_results(), doc_->GetRecognitionTrack(), -1, -1); };
    const auto starts = [&](const event_marker_list& list, const std::string& label) {
        std::vector<int> at;
        for (const og_marker& m : list)
            if (m.label == label) at.push_back(m.start);
        return at;
    };

    {
        Clear();
        SCOPED_TRACE("two <a/> of the script, the piece holding the second");
        const std::string text = "Yang <a/>spragg <a/>on frain to noyd rynearson?";
        ASSERT_EQ(align(text, alignment_mode::all), 0);
        const std::vector<int> before = starts(Track().xml_events, "<a/>");
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(before[0], word("spragg").start);
        align_again(text, "spragg <a/>on", "spragg", "on");
        const std::vector<int> after = starts(Track().xml_events, "<a/>");
        EXPECT_EQ(after.size(), 2u) << Events(Track());
        EXPECT_EQ(after.empty() ? -1 : after[0], before[0]);
    }
    {
        Clear();
        SCOPED_TRACE("the full stop of the sentence before the piece");
        const std::string text = "Yang spragg. On frain. To noyd rynearson.";
        ASSERT_EQ(align(text, alignment_mode::all), 0);
        const std::vector<int> before = starts(Track().punctuation, ".");
        ASSERT_EQ(before.size(), 3u);
        align_again(text, "On frain.", "On", "frain");
        const std::vector<int> after = starts(Track().punctuation, ".");
        EXPECT_EQ(after.size(), 3u) << Events(Track());
        EXPECT_EQ(after.empty() ? -1 : after.front(), before[0]);
        EXPECT_EQ(after.empty() ? -1 : after.back(), before[2]);
    }
    // Between the markup and the piece: nothing, or a no-break space pasted from a word processor.
    for (const std::string gap : {"", "\u00A0"}) {
        Clear();
        SCOPED_TRACE("the <smile/> before the piece on its start edge, the run's at its end; gap '" + gap + "'");
        const std::string had = "Yang spragg <smile/>" + gap + "on frain to noyd rynearson?";
        ASSERT_EQ(align(had, alignment_mode::all), 0);
        const std::vector<int> before = starts(Track().xml_events, "<smile/>");
        ASSERT_EQ(before, std::vector<int>{word("on").start});
        align_again("Yang spragg <smile/>" + gap + "on frain <smile/>to noyd rynearson?", "on frain <smile/>", "on",
                    "frain");
        const std::vector<int> after = starts(Track().xml_events, "<smile/>");
        EXPECT_EQ(after.size(), 2u) << Events(Track());
        EXPECT_EQ(after.empty() ? -1 : after.front(), before[0]);
    }
    for (const bool to_end : {true, false}) {
        Clear();
        SCOPED_TRACE(to_end ? "the script's <smile/> moved from the piece's start to its end"
                            : "the script's <smile/> moved from the piece's end to its start");
        const std::string at_start = "Yang spragg <smile/>on frain to noyd rynearson?";
        const std::string at_end = "Yang spragg on frain<smile/> to noyd rynearson?";
        ASSERT_EQ(align(to_end ? at_start : at_end, alignment_mode::all), 0);
        ASSERT_EQ(starts(Track().xml_events, "<smile/>").size(), 1u);
        align_again(to_end ? at_end : at_start, to_end ? "on frain<smile/>" : "<smile/>on frain", "on", "frain");
        EXPECT_EQ(starts(Track().xml_events, "<smile/>").size(), 1u) << Events(Track());
    }
    {
        Clear();
        SCOPED_TRACE("a failed piece of Align All keeping its <wave/>, and the user's <wave/> elsewhere");
        ASSERT_EQ(align("Yang spragg on frain to noyd rynearson?", alignment_mode::all), 0);
        app_sync_results had = Track();
        had.xml_events.insert_sorted(std::vector<og_marker>{og_marker(1055, 1055, "<wave/>"), og_marker(1500, 1600, "<wave/>")});
        doc_->CommitTrackEdit("Add Event", had, doc_->GetRecognitionTrack(), -1, -1);
        EXPECT_EQ(align("Yang spragg on <cut ms=\"1042\"/>?<cut ms=\"1082\"/>frain to noyd rynearson?", alignment_mode::all),
                  kErrNoPath);
        EXPECT_EQ(starts(Track().xml_events, "<wave/>"), (std::vector<int>{1055, 1500})) << Events(Track());
    }
    doc_->RemoveView(&view);
}

TEST_F(RecognitionCommandsTest, NothingToAlignOrNoModelChangesNothingAndTellsWhy) {
    const fs::path junk = dir_ / "junk.hmm";
    std::ofstream(junk) << "this is not an acoustic model\n";
    // A pipe would hold the window until something wrote to it.
    const UnblockedPipe pipe((dir_ / "pipe.hmm").string());
    std::ofstream(dir_ / "locked.hmm") << "a model the user may not read\n";
    fs::permissions(dir_ / "locked.hmm", fs::perms::none);
    fake_script script(doc_.get());
    recognition_context context;
    context.script = &script;
    struct {
        const char* model;  // empty: the built-in mixed model
        const char* script;
        const char* message;  // the start of the text shown
        const char* reason;   // in the text, or empty
        bool other_user = false;  // root reads any file: tried as "nobody"
    } cases[] = {
        {"", "", "Please enter the text script for your audio file in the Script Editor below and then try again.", ""},
        {"missing.hmm", "hello", "The operation cannot be completed because the specified model file '", "found"},
        {"pipe.hmm", "hello", "The operation cannot be completed because the specified model file '",
         "pipe.hmm' cannot be read: it is a pipe, not an ordinary file."},
        // There, but not to be read: not called missing.
        {"locked.hmm", "hello", "The operation cannot be completed because the specified model file '",
         "locked.hmm' cannot be read: Permission denied.", true},
        {"junk.hmm", "hello", "", ""},  // the engine's own text, checked below
    };
    for (const auto& c : cases) {
        prompts_.messages.clear();
        script.text = c.script;
        doc_->settings().external_model = *c.model ? (dir_ / c.model).string() : "";
        doc_->settings().model_uri = *c.model ? doc_->settings().external_model : "GENERIC_HMM";
        const bool switched = c.other_user && ::geteuid() == 0 && ::seteuid(65534) == 0;
        if (c.other_user && ::geteuid() == 0 && !switched) continue;
        const int code = OnAlignTextWithAudio(*doc_, context);
        if (switched) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        EXPECT_EQ(code, -1) << c.model;
        EXPECT_FALSE(pipe.Released()) << c.model << ": waited on the pipe";
        ASSERT_EQ(prompts_.messages.size(), 1u) << c.model;
        EXPECT_EQ(prompts_.messages[0].rfind(c.message, 0), 0u) << prompts_.messages[0];
        EXPECT_NE(prompts_.messages[0].find(c.reason), std::string::npos) << prompts_.messages[0];
        EXPECT_TRUE(Track().phonemes.empty());
        EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
    }
    EXPECT_TRUE(script.focused);
    // The model reader's own words, not a generic failure.
    EXPECT_FALSE(prompts_.messages[0].empty());
    EXPECT_EQ(prompts_.messages[0].find("Internal Error"), std::string::npos);
}

TEST_F(RecognitionCommandsTest, ALanguageModelThatDoesNotLoadIsTurnedOffForThisDocumentOnly) {
    std::ofstream(dir_ / "bad.trig") << "not a trigram file";
    profile_.WriteInt("UI", "UseTrigram", 1);
    doc_->settings().TrigramFile = (dir_ / "bad.trig").string();
    doc_->settings().UseTrigram = true;
    EXPECT_EQ(OnTextlessLipsync(*doc_, {}), 0);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], "The Language Model could not be loaded. Turning off Language model preference");
    EXPECT_FALSE(doc_->settings().UseTrigram);
    EXPECT_EQ(profile_.GetInt("UI", "UseTrigram", 0), 1);
    EXPECT_FALSE(Track().phonemes.empty());
    EXPECT_EQ(doc_->UpdateUndo().text, "Undo Textless Lipsync\tCtrl+Z");
    CPhonarcDoc next(host_);
    EXPECT_TRUE(next.settings().UseTrigram);
}

TEST_F(RecognitionCommandsTest, ACancelledRunChangesNothingAndSaysNothing) {
    class cancel_at_first : public CProgress {
    public:
        void SetStatusText(const char*) override {}
        bool Progress(int, int) override { return true; }
    } cancel;
    recognition_context context;
    std::string status;
    context.run = [&](const std::string& s, RecognitionParams& p, RecognitionResult* r) {
        status = s;
        p.progress = &cancel;
        RunRecognition(p, r);
    };
    EXPECT_EQ(OnAlignTextWithAudio(*doc_, context), 5);
    EXPECT_EQ(status, "Performing Recognition...");
    EXPECT_EQ(OnTextlessLipsync(*doc_, context), 5);
    EXPECT_EQ(status, "Performing lipsync...");
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(Track().phonemes.empty());
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
    EXPECT_FALSE(doc_->IsModified());
}

// A run that ends without a complete path (a script far longer than the recording, or than the
// selected audio) leaves the alignment the user has, the script, the undo history and the
// modified state as they were, and shows the engine's text once.
TEST_F(RecognitionCommandsTest, AFailedRunLeavesTheDocumentAsItWasAndShowsTheEnginesText) {
    const int rate_ms = 16;
    document_test::selection_view view;
    doc_->AddView(&view);
    doc_->SetSelectionSource(&view);
    fake_script script(doc_.get());
    recognition_context context;
    context.script = &script;
    const std::string spoken = ReadText(dir_ / "take.txt");
    script.text = spoken;
    ASSERT_EQ(OnAlignTextWithAudio(*doc_, context), 0);
    ASSERT_FALSE(Track().words.empty());
    const std::string good = TrackText(Track());
    const std::string undo = doc_->UpdateUndo().text.value_or("");
    std::string longer;
    for (int i = 0; i < 10; ++i) longer += spoken + " ";
    struct {
        alignment_mode mode;
        std::string text;
        int audio_ms;  // the timeline's selection from 0; 0: none
    } cases[] = {
        {alignment_mode::all, longer, 0},
        {alignment_mode::selection, spoken, 250},  // cue tags would go in on success
    };
    for (const auto& c : cases) {
        prompts_.messages.clear();
        script.mode = c.mode;
        script.text = c.text;
        script.sel_start = 0;
        script.sel_end = static_cast<int32_t>(c.text.size());
        view.SelectFrames(0, c.audio_ms * rate_ms);
        EXPECT_EQ(OnAlignTextWithAudio(*doc_, context), kErrNoPath);
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0], GetErrorMessage(kErrNoPath));
        EXPECT_EQ(TrackText(Track()), good);
        EXPECT_EQ(doc_->UpdateUndo().text, undo);
        EXPECT_EQ(script.text, c.text);
        EXPECT_TRUE(script.tags_made.empty());
    }
    doc_->OnEditUndo();
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));  // the failed runs left no step
    doc_->RemoveView(&view);
}

// Lipsync With Text in a language whose lexicon file turns out damaged: the user is told which
// file is wrong and that it is the lexicon, never that the recording is a broken WAV file.
TEST_F(RecognitionCommandsTest, ALexiconThatDoesNotLoadIsNamedAndNothingChanges) {
    const fs::path dicts = dir_ / "dicts";
    fs::create_directories(dicts);
    // A header the language list accepts, then no packed block.
    std::string header = "TCID";
    header += std::string("\x01\0Broken\0\x07\0\0\0\0\0\0\0", 17);
    std::ofstream(dicts / "broken.zlex", std::ios::binary) << header;
    lexicon_mgr languages;
    languages.Load(dicts.string(), "LEXICON");
    ASSERT_TRUE(languages.SelectLanguageByName("Broken"));
    pub_queue::dispatch();

    fake_script script(doc_.get());
    script.text = ReadText(dir_ / "take.txt");
    recognition_context context;
    context.script = &script;
    context.languages = &languages;
    const std::string before = TrackText(Track());
    EXPECT_EQ(OnAlignTextWithAudio(*doc_, context), kErrBadLexicon);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const std::string& said = prompts_.messages[0];
    EXPECT_NE(said.find((dicts / "broken.zlex").string()), std::string::npos) << said;
    EXPECT_NE(said.find("lexicon file is damaged"), std::string::npos) << said;
    EXPECT_EQ(said.find("WAV"), std::string::npos) << said;
    EXPECT_EQ(TrackText(Track()), before);
    EXPECT_FALSE(doc_->GetUndoManager().CanUndo(doc_.get(), 1));
    pub_queue::destroy_instance();
}

// Phone constraints the user chose from a file that does not load: the run goes on without them
// and the Output Window says once which file and why; no message box interrupts.
TEST_F(RecognitionCommandsTest, AConstraintsFileThatDoesNotLoadIsNamedInTheLogAndTheRunGoesOn) {
    fs::create_directories(dir_ / "folder.txt");
    std::ofstream(dir_ / "bad.txt") << "mpb 180\n!! 240\n";
    std::ofstream(dir_ / "good.txt") << "mpb 180\ngds 240\n";
    struct {
        const char* file;
        const char* reason;  // null: loads
    } cases[] = {
        {"missing.txt", "No such file or directory"},
        {"folder.txt", "is a folder"},
        {"bad.txt", "\"!!\" is not a phoneme code"},
        {"good.txt", nullptr},
    };
    for (const auto& c : cases) {
        for (bool textless : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (textless ? " textless" : " with text"));
            log_.text.clear();
            prompts_.messages.clear();
            doc_->settings().UsePhnConstraints = true;
            doc_->settings().PhnConstraintsFile = (dir_ / c.file).string();
            doc_->settings().UseTrigram = false;
            EXPECT_EQ(textless ? OnTextlessLipsync(*doc_, {}) : OnAlignTextWithAudio(*doc_, {}), 0);
            EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
            EXPECT_FALSE(Track().phonemes.empty());
            if (!c.reason) {
                EXPECT_EQ(log_.text, "");
            } else {
                EXPECT_EQ(std::count(log_.text.begin(), log_.text.end(), '\n'), 1) << log_.text;
                EXPECT_NE(log_.text.find("\"" + doc_->settings().PhnConstraintsFile + "\""), std::string::npos) << log_.text;
                EXPECT_NE(log_.text.find(c.reason), std::string::npos) << log_.text;
            }
            EXPECT_TRUE(doc_->settings().UsePhnConstraints);
            doc_->OnEditUndo();
        }
    }
}

}  // namespace
