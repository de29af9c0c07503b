// A seeded random walk over the document's commands in the program's frame, the check that every
// step of the history gives back all it changed. At each position of the history the walk keeps
// what Save would write and where (the results file and the script file) and whether the document
// reads as changed; coming back to a position by Undo or Redo must give the same. After every step
// the timeline and the Flash Gestures bar on screen must equal a full repaint of them.
// On a failure the seed and the steps taken are printed, so the walk can be replayed
// (MURMUREX_WALK_SEED and MURMUREX_WALK_STEPS run one walk of your choice).
#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/command_ids.h"
#include "app/core/document_test_support.h"
#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/core/save_options.h"
#include "app/core/transcription_view.h"
#include "app/ui/document_frame.h"
#include "app/ui/document_manager.h"
#include "app/ui/flash_document_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/noise_gate_dlg.h"
#include "app/ui/phonarc_app.h"
#include "app/ui/transcription_edit.h"
#include "engine/audio/memory_pcm_stream.h"
#include "flash/ui/flash_gestures_view.h"
#include "model/pub_queue.h"
#include "views/timeline/phonarc_view.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, so
// either one selects the shorter walk below.
#define MURMUREX_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MURMUREX_WALK_SANITIZED 1
#endif

namespace {

namespace fs = std::filesystem;
using document_test::AlignmentWithEnergies;
using document_test::kBase;
using document_test::kSpeech;
using document_test::ReadFile;
// The template is copied into each walk's folder in SetUp, so a document can name it there beside
// nochar.swf, which is never created.
const fs::path kTemplate = fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf";

#ifdef MURMUREX_WALK_SANITIZED
constexpr int kSteps = 45;  // the sanitizers slow every step several times over
#else
// A step is one drawn command; a sweep and each Undo or Redo it queues count as steps too.
// MURMUREX_WALK_STEPS replaces this count at run time.
constexpr int kSteps = 90;
#endif

// ---- fixtures made here ----

// The chunks of a RIFF WAVE file that a copy of other length needs.
struct wave_parts {
    // The raw payload of the fmt chunk, without its 8-byte header.
    std::string fmt;
    // The raw sample bytes of the data chunk.
    std::string data;
    // Bytes per sample frame. It stays 2 when the fmt chunk is absent or shorter than 14 bytes.
    int block_align = 2;
};

// Reads four bytes at `at` as a little-endian value, so at + 3 must lie inside the string. The top
// byte is widened to uint32_t before its shift of 24, so it is never shifted as a signed int.
uint32_t Le32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The inverse of Le32, lowest byte first: 300 gives the bytes 0x2C, 0x01, 0, 0.
std::string Le32Bytes(uint32_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
            static_cast<char>(v >> 24 & 0xff)};
}

// Chunks start after the 12-byte RIFF header ("RIFF", its size, "WAVE"). Each chunk has an 8-byte
// id and size header, and chunks other than fmt and data are skipped. A later chunk with the same
// id replaces an earlier one.
wave_parts ReadWave(const std::string& bytes) {
    wave_parts parts;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        // The declared size is clamped to the bytes left, so a truncated file gives a shorter
        // payload rather than a read past the end.
        const size_t size = std::min<size_t>(Le32(bytes, at + 4), bytes.size() - at - 8);
        if (id == "fmt ") parts.fmt = bytes.substr(at + 8, size);
        if (id == "data") parts.data = bytes.substr(at + 8, size);
        // RIFF pads an odd-sized chunk with one byte, so the next chunk starts at the following
        // even offset.
        at += 8 + size + (size & 1);
    }
    // nBlockAlign is the little-endian 16-bit field at offset 12 of the standard fmt payload.
    if (parts.fmt.size() >= 14) parts.block_align = static_cast<uint8_t>(parts.fmt[12]) | static_cast<uint8_t>(parts.fmt[13]) << 8;
    return parts;
}

std::string WriteWave(const wave_parts& parts) {
    // The RIFF size counts "WAVE" (4) plus the 8-byte header and payload of each kept chunk. Only
    // fmt and data are written back.
    std::string out = "RIFF" + Le32Bytes(static_cast<uint32_t>(4 + 8 + parts.fmt.size() + 8 + parts.data.size())) + "WAVE";
    out += "fmt " + Le32Bytes(static_cast<uint32_t>(parts.fmt.size())) + parts.fmt;
    out += "data" + Le32Bytes(static_cast<uint32_t>(parts.data.size())) + parts.data;
    return out;
}

// The bundled take cut to `fraction` of its length, or lengthened by repeating its start.
std::string TakeOfLength(const std::string& take, double fraction) {
    wave_parts parts = ReadWave(take);
    // The take is measured in whole blocks, so `wanted` is never part of a sample frame.
    const size_t blocks = parts.data.size() / static_cast<size_t>(parts.block_align);
    // With 1000 blocks of 2 bytes, fraction 0.55 gives 550 blocks (1100 bytes). Fraction 1.4 gives
    // 1400 blocks (2800 bytes), which the loop below fills with 2000 bytes and then 800 bytes from
    // the start.
    const size_t wanted = static_cast<size_t>(static_cast<double>(blocks) * fraction) * static_cast<size_t>(parts.block_align);
    std::string data = parts.data;
    while (data.size() < wanted) data += parts.data.substr(0, std::min(parts.data.size(), wanted - data.size()));
    // Cuts the copy down when the take shortens; when it lengthens, the loop has already reached
    // exactly `wanted`.
    data.resize(wanted);
    parts.data = data;
    return WriteWave(parts);
}

// Binary mode keeps the WAVE bytes and the \r\n line ends as given. The temporary stream is closed
// at the end of the statement, so the file is complete before anything reads it.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The bundled results with its recording named as `audio`.
std::string ResultsNaming(const std::string& audio) {
    // The search is for "\naudio ", so only an audio line after the first line is found. That
    // whole line, up to its newline, is replaced. Without such a line the text is returned
    // unchanged.
    std::string text = AlignmentWithEnergies();
    const size_t at = text.find("\naudio ");
    if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, "audio " + audio);
    return text;
}

// ---- what the walk keeps per position of the history ----

struct position_state {
    // Captured without writing to disk; after a Save the walk checks that the file on disk holds
    // these bytes.
    std::string results;       // what Save writes to the results file
    std::string results_path;  // where (empty: Save asks for a name)
    std::string script;        // what Save Text Transcription writes
    std::string script_path;   // where (empty: it asks for a name)
    // The document's own modified flag at the time of capture.
    bool modified = false;
};

// The first line where two texts part, for a message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // getline drops '\n' but keeps '\r', so a CRLF text and an LF text show up here as differing
    // lines. A missing final newline is not seen here.
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(ia, la));
        const bool gb = static_cast<bool>(std::getline(ib, lb));
        // Reached only when every line matched, e.g. "a\n" against "a". The callers pass only
        // texts that differ.
        if (!ga && !gb) return "same lines, other line ends";
        if (!ga || !gb || la != lb)
            return "line " + std::to_string(line) + ": kept \"" + (ga ? la : "<end>") + "\", now \"" + (gb ? lb : "<end>") + "\"";
    }
}

// What differs between the state kept at a position and the state found there; empty when none.
std::string Differences(const position_state& kept, const position_state& now) {
    std::string out;
    // The paths are checked before the contents, then the flag. Each difference adds its own line,
    // beginning with a newline, under the failure message.
    if (kept.results_path != now.results_path)
        out += "\n  Save writes to another file: kept \"" + kept.results_path + "\", now \"" + now.results_path + "\"";
    if (kept.results != now.results) out += "\n  Save writes other results: " + FirstDifference(kept.results, now.results);
    if (kept.script_path != now.script_path)
        out += "\n  Save Text Transcription writes to another file: kept \"" + kept.script_path + "\", now \"" +
               now.script_path + "\"";
    if (kept.script != now.script) out += "\n  the script differs: " + FirstDifference(kept.script, now.script);
    if (kept.modified != now.modified)
        out += std::string("\n  the modified flag: kept ") + (kept.modified ? "changed" : "saved") + ", now " +
               (now.modified ? "changed" : "saved");
    return out;
}

// The pixels of a widget as its window's backing store holds them: what the screen shows.
QImage OnScreen(QWidget* widget) {
    // The offset of the widget inside its top-level window. grabWindow reads the window's current
    // contents from the platform without painting anything anew.
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    // The primary screen is asked whichever screen the window is on. RGB32 matches the format the
    // fresh drawing is converted to, so equality compares pixels rather than formats.
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where two images of one size differ, for a message; empty when they do not.
std::string PixelDifference(const QImage& shown, const QImage& fresh) {
    // Different sizes are reported without scanning any pixels.
    if (shown.size() != fresh.size())
        return "sizes " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " and " +
               std::to_string(fresh.width()) + "x" + std::to_string(fresh.height());
    // The quick path: equal images need no scan.
    if (shown == fresh) return "";
    int count = 0;
    QRect box;
    // Counts the differing pixels and grows their bounding box. Uniting an empty QRect with a 1x1
    // rect gives that rect: pixels at (5,2), (7,2) and (6,4) give the box (5,2)-(7,4).
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
    // If the whole-image comparison and the pixel scan disagree, no difference is reported.
    if (count == 0) return "";
    return std::to_string(count) + " pixels in (" + std::to_string(box.left()) + "," + std::to_string(box.top()) + ")-(" +
           std::to_string(box.right()) + "," + std::to_string(box.bottom()) + ") of " + std::to_string(shown.width()) +
           "x" + std::to_string(shown.height());
}

// How a walk's document is opened.
enum class start_kind { recording, relinked, missing_template, with_template };
// Indexed by the value of start_kind, so the order must follow the enum. The names in WalkName and
// the `opened` files in the test follow the same order.
const char* const kStartNames[] = {"a recording", "a results file whose recording is missing (relinked)",
                                   "a results file whose template is missing", "a results file with its template"};

// Each kind has one case in Take, except sweep, which the test loop handles itself.
enum class step_kind {
    undo, redo, edit_phonemes, edit_words, edit_events, edit_gestures, edit_flash, delete_word, select_all,
    select_range, type_script, open_script, template_good, template_missing, import_plain, import_flash,
    reload_shorter, reload_longer, reload_original, noise_gate, extract_gestures, save, save_as, sweep
};
struct step_choice {
    step_kind kind;
    const char* name;
    // The relative chance of a choice. The weights below sum to 69, so Undo is drawn 14 times in
    // 69 and Noise Gate once in 69.
    int weight;
};
// Undo and Redo come often: coming back is where the walk checks.
const step_choice kChoices[] = {
    {step_kind::undo, "Undo", 14},
    {step_kind::redo, "Redo", 9},
    {step_kind::edit_phonemes, "edit phonemes", 2},
    {step_kind::edit_words, "edit words", 2},
    {step_kind::edit_events, "edit events", 2},
    {step_kind::edit_gestures, "edit gestures", 2},
    {step_kind::edit_flash, "edit Flash gestures", 2},
    {step_kind::delete_word, "Delete Word", 1},
    {step_kind::select_all, "Select All", 3},
    {step_kind::select_range, "select a range", 2},
    {step_kind::type_script, "type in the script", 3},
    {step_kind::open_script, "Open Text Transcription", 3},
    {step_kind::template_good, "Select Flash Character Template (good)", 3},
    {step_kind::template_missing, "Select Flash Character Template (missing)", 2},
    {step_kind::import_plain, "Import (no template)", 2},
    {step_kind::import_flash, "Import (with a template)", 2},
    {step_kind::reload_shorter, "Reload Audio (shorter)", 3},
    {step_kind::reload_longer, "Reload Audio (longer)", 2},
    {step_kind::reload_original, "Reload Audio (the first take)", 1},
    {step_kind::noise_gate, "Noise Gate", 1},
    {step_kind::extract_gestures, "Extract Gestures", 2},
    {step_kind::save, "Save", 2},
    {step_kind::save_as, "Save As", 2},
    // Undo to the first position and Redo back to the last, each one a step of the walk.
    {step_kind::sweep, "Undo all, then Redo all:", 2},
};

struct walk {
    // Seeds the std::mt19937 that drives every draw of one walk.
    uint32_t seed;
    start_kind start;
};

// gtest finds this overload for walk values, so a failing parameter prints its seed and start
// rather than raw bytes.
void PrintTo(const walk& w, std::ostream* out) {
    *out << "seed " << w.seed << " from " << kStartNames[static_cast<int>(w.start)];
}

class HistoryWalkTest : public ::testing::TestWithParam<walk> {
protected:
    void SetUp() override {
        // Each process gets its own folder through its pid. Removing the folder first clears what
        // an earlier run with the same pid left behind.
        folder = fs::path(::testing::TempDir()) / ("murmurex_walk_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // Created empty inside the folder that the test body gives the app.
        fs::create_directories(folder / "dicts");
        const std::string take = ReadFile(kSpeech / (std::string(kBase) + ".wav"));
        // takes[0] is the original, takes[1] is 55 percent of it and takes[2] is 140 percent. The
        // reload steps choose by these indices.
        takes[0] = take;
        takes[1] = TakeOfLength(take, 0.55);
        takes[2] = TakeOfLength(take, 1.4);
        // Every document of the walk links to this file, and the reload steps overwrite it in
        // place.
        WriteBytes(folder / "take.wav", take);
        fs::copy_file(kSpeech / (std::string(kBase) + ".txt"), folder / "take.txt");
        WriteBytes(folder / "a.txt", "A first script for the walk.\n");
        // This script uses CRLF line breaks, unlike a.txt, so both kinds of line ends pass through
        // the script view.
        WriteBytes(folder / "b.txt", "And a second one,\r\nwith other line breaks.\r\n");
        fs::copy_file(kTemplate, folder / "character.swf");
        const std::string audio = (folder / "take.wav").string();
        // Results naming take.wav, with no character section.
        WriteBytes(folder / "import_plain.zuvo", ResultsNaming(audio));
        // The same results with a character section naming the copied template, plus one gesture
        // line.
        WriteBytes(folder / "import_flash.zuvo", ResultsNaming(audio) + "character " + (folder / "character.swf").string() +
                                                     "\nend_character_info\ngesture 300 700 128 0 wave|idle\n");
        // gone.wav is never created, so opening this file needs the recording prompt answered in
        // the test body.
        WriteBytes(folder / "relinked.zuvo", ResultsNaming((folder / "gone.wav").string()));
        // nochar.swf is never created; the template_missing step names the same file.
        WriteBytes(folder / "missing_template.zuvo",
                   ResultsNaming(audio) + "character " + (folder / "nochar.swf").string() + "\nend_character_info\n");
        WriteBytes(folder / "with_template.zuvo", ResultsNaming(audio) + "character " + (folder / "character.swf").string() +
                                                      "\nend_character_info\ngesture 300 700 128 0 wave|idle\n");
    }
    void TearDown() override {
        if (app) {
            // Up to four prompts raised while the main frame closes are answered No.
            prompts.answers.assign(4, PromptAnswer::No);
            app->MainFrame()->close();
        }
        // The app is destroyed before the pub_queue instance, and the folder is removed after
        // both.
        app.reset();
        pub_queue::destroy_instance();
        fs::remove_all(folder);
    }

    // Delivers what the commands posted and lets the windows paint.
    static void Settle() {
        // Up to 20 rounds, because the Qt handlers run here can post to pub_queue again. The bound
        // keeps a command that keeps posting from hanging the test.
        for (int i = 0; i < 20; ++i) {
            pub_queue::dispatch();
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            // Stops once a round leaves nothing queued.
            if (pub_queue::pending_count() == 0) break;
        }
    }

    position_state Capture() const {
        position_state s;
        // A copy of the document's results file with track 1 put in, written through the same
        // flags the profile's save options give.
        sync_results_file file = doc->results_file();
        file.results = doc->track(1);
        const save_options options = ReadSaveOptions(profile);
        const uint32_t flags = SaveWriteFlags(options);
        // The recording's path is left out of the output when the options turn audio_link off.
        if (!options.audio_link) file.audio_path.clear();
        std::ostringstream out;
        std::string error;
        // A failed write is kept as text, so a position that was writable and later is not shows
        // up as a difference.
        if (!file.write(out, 0, flags, &error) || !doc->WriteExtraSections(0, static_cast<int>(flags), out))
            s.results = "<not writable: " + error + ">";
        else
            s.results = out.str();
        // A document opened from a recording has no results path, so that case reads as empty,
        // like a Save that asks for a name.
        s.results_path = IsResultsPath(doc->path_name()) ? doc->path_name() : "";
        s.script = frame->ScriptEdit()->GetText();
        s.script_path = frame->ScriptView().file_name();
        s.modified = doc->IsModified();
        return s;
    }

    // Runs a command as its menu item does, with the prompts' answers given for it only.
    bool Run(int id, std::deque<std::optional<std::string>> files = {}, std::deque<PromptAnswer> answers = {}) {
        // The files and answers are set for this command alone and cleared afterwards, so none of
        // them reach a later step.
        prompts.files = std::move(files);
        prompts.answers = std::move(answers);
        // Refreshes the enabled states first. The command then runs only if the router reports it
        // enabled, as a greyed menu item would not.
        main->UpdateCommands();
        const bool ran = app->Router().Update(id).enabled && app->Router().Execute(id);
        prompts.files.clear();
        prompts.answers.clear();
        return ran;
    }

    std::string CurrentTake() const { return ReadFile(folder / "take.wav"); }

    // One step of the given kind; false when it could not be taken in the document's state.
    bool Take(step_kind kind, std::mt19937& random);

    fs::path folder;
    // The three takes that SetUp builds from the bundled recording.
    std::string takes[3];
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    std::unique_ptr<CPhonarcApp> app;
    // main, frame and doc are set in the test body once the document is open, and stay null until
    // then.
    CMainFrame* main = nullptr;
    CDocumentFrame* frame = nullptr;
    CPhonarcDocFlash* doc = nullptr;
};

// Plain modulo over mt19937, whose output the standard fixes. std::uniform_int_distribution may
// differ between libraries, so a seed replays the same walk everywhere. `below` must be positive.
int Pick(std::mt19937& random, int below) { return static_cast<int>(random() % static_cast<uint32_t>(below)); }

bool HistoryWalkTest::Take(step_kind kind, std::mt19937& random) {
    // a and b are drawn at every step, even for kinds that ignore them, so each step consumes the
    // same random numbers. With a length of 3000 ms, a falls in 0–2799 and b lies 50–199 ms after
    // it. A length of 201 ms or less gives a = 0.
    const int length = RecordingLengthMs(doc->audio());
    const int a = Pick(random, std::max(1, length - 200));
    const int b = a + 50 + Pick(random, 150);
    // Copies track 1, changes the copy and commits it as one "Edit" step over a..b.
    const auto commit = [&](auto change) {
        app_sync_results t = doc->track(1);
        change(t);
        doc->CommitTrackEdit("Edit", t, 1, a, b);
        return true;
    };
    switch (kind) {
        case step_kind::undo:
            // Checked against the document's own Undo state first; Run then checks the router as
            // well.
            return doc->UpdateUndo().enabled && Run(cmd::EditUndo);
        case step_kind::redo:
            return doc->UpdateRedo().enabled && Run(cmd::EditRedo);
        case step_kind::edit_phonemes:
            return commit([&](app_sync_results& t) { t.phonemes.erase(a, b); });
        case step_kind::edit_words:
            return commit([&](app_sync_results& t) { t.words.merge(og_marker_list{{og_marker(a, b, "walk")}}); });
        case step_kind::edit_events:
            return commit([&](app_sync_results& t) { t.xml_events.merge(event_marker_list{{og_marker(a, a, "<beat/>")}}); });
        case step_kind::edit_gestures:
            return commit([&](app_sync_results& t) { t.gestures.insert_sorted({FGesture(FGesture::kPose, a, b, 0)}); });
        case step_kind::edit_flash: {
            // Not possible without a template. The animation is copied, extended by one gesture
            // and committed whole as one step.
            if (!doc->HasTemplate()) return false;
            FZuvoAnim anim = *doc->GetAnim();
            FGesture g(384, a, b, 100.0f);
            g.pose_name = "point";
            g.gesture_name = "talk";
            g.update_label();
            anim.get_gestures()->push_back(g);
            doc->CommitAnim("Edit", anim);
            return true;
        }
        case step_kind::delete_word:
            // The timeline selection is given in frames, converted from the drawn milliseconds.
            frame->View()->SetSelection(doc->audio()->MsToFrames(a), doc->audio()->MsToFrames(b), false);
            return Run(cmd::DeleteWord);
        case step_kind::select_all:
            return Run(cmd::SelectAll);
        case step_kind::select_range:
            // Only moves the selection without any command, and it counts as taken.
            frame->View()->SetSelection(doc->audio()->MsToFrames(a), doc->audio()->MsToFrames(b), false);
            return true;
        case step_kind::type_script: {
            QPlainTextEdit* edit = frame->ScriptEdit();
            QTextCursor caret = edit->textCursor();
            // The caret may land at any position from 0 to the text's length, so typing can append
            // at the end.
            caret.setPosition(Pick(random, static_cast<int>(edit->toPlainText().size()) + 1));
            edit->setTextCursor(caret);
            edit->setFocus();
            // Typed as key events, so the edit's own handling of keys takes part.
            QTest::keyClicks(edit, Pick(random, 2) ? "walk " : "on");
            return true;
        }
        case step_kind::open_script:
            return Run(cmd::OpenTextTranscription, {(folder / (Pick(random, 2) ? "a.txt" : "b.txt")).string()},
                       {PromptAnswer::Ok});
        case step_kind::template_good:
            return Run(cmd::SelectCharacter, {(folder / "character.swf").string()}, {PromptAnswer::Ok});
        case step_kind::template_missing:
            return Run(cmd::SelectCharacter, {(folder / "nochar.swf").string()}, {PromptAnswer::Ok});
        case step_kind::import_plain:
            return Run(cmd::ImportSyncMarkers, {(folder / "import_plain.zuvo").string()}, {PromptAnswer::Ok});
        case step_kind::import_flash:
            return Run(cmd::ImportSyncMarkers, {(folder / "import_flash.zuvo").string()}, {PromptAnswer::Ok});
        case step_kind::reload_shorter:
        case step_kind::reload_longer:
        case step_kind::reload_original: {
            const int which = kind == step_kind::reload_shorter ? 1 : kind == step_kind::reload_longer ? 2 : 0;
            // The chosen take replaces the linked file before Reload Audio reads it.
            WriteBytes(folder / "take.wav", takes[which]);
            return Run(cmd::ReloadAudio, {}, {PromptAnswer::Ok});
        }
        case step_kind::noise_gate: {
            bool seen = false;
            // With a 0 delay the lambda runs from inside the dialog's modal event loop that Run
            // starts. `seen` records that the dialog came up at all.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<CNoiseGateDlg*>(QApplication::activeModalWidget());
                if (!dialog) return;
                seen = true;
                dialog->cutoffEdit->setText("-12");  // the take has no real pauses
                dialog->accept();
                // If accepting left the dialog open, rejecting it ends the modal loop so that Run
                // returns.
                if (dialog->isVisible()) dialog->reject();
            });
            // Run's result is ignored; the step counts as taken only when the dialog was seen.
            Run(cmd::NoiseGate, {}, {PromptAnswer::Ok});
            return seen;
        }
        case step_kind::extract_gestures:
            return Run(cmd::ExtractGestures, {}, {PromptAnswer::Ok, PromptAnswer::Ok});
        case step_kind::save:
            // The file name is used only if Save asks for one.
            return Run(cmd::FileSave, {(folder / "saved_a.zuvo").string()}, {PromptAnswer::Yes});
        case step_kind::save_as:
            return Run(cmd::FileSaveAs, {(folder / (Pick(random, 2) ? "saved_a.zuvo" : "saved_b.zuvo")).string()},
                       {PromptAnswer::Yes});
        case step_kind::sweep:
            // Never reached from the loop: the test queues the sweep's steps itself, and this kind
            // ends as false.
            break;  // the walk queues its Undo and Redo steps
    }
    return false;
}

TEST_P(HistoryWalkTest, ComingBackByUndoOrRedoGivesBackWhatSaveWritesAndWhatTheScreenShows) {
    walk w = GetParam();
    int steps = kSteps;
    // The seed is read as decimal and replaces the parameter's seed, so a printed failure can be
    // replayed.
    if (const char* seed = std::getenv("MURMUREX_WALK_SEED")) w.seed = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    if (const char* count = std::getenv("MURMUREX_WALK_STEPS")) steps = std::atoi(count);
    const auto began = std::chrono::steady_clock::now();

    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    main = app->MainFrame();
    // The 2D head: it repaints at once when the timeline's selection moves, which flushes what the
    // window had pending in the middle of a command.
    app->Actors().SelectActor(app->Actors().GetFirstActor());
    // A fixed size gives a replayed seed the same layout.
    main->resize(1600, 760);
    main->show();
    // Indexed by start_kind, in the same order as kStartNames.
    const char* opened[] = {"take.wav", "relinked.zuvo", "missing_template.zuvo", "with_template.zuvo"};
    // The relinked start needs the missing recording's file prompt answered with take.wav.
    if (w.start == start_kind::relinked) prompts.files = {(folder / "take.wav").string()};
    prompts.answers = {PromptAnswer::Ok};
    ASSERT_TRUE(app->OpenDocumentFile((folder / opened[static_cast<int>(w.start)]).string()));
    prompts.files.clear();
    prompts.answers.clear();
    frame = app->Documents()->ActiveFrame();
    ASSERT_NE(frame, nullptr);
    // Take uses the Flash members of the document, so any other document type ends the test here.
    doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
    ASSERT_NE(doc, nullptr);
    // The Flash bar shown, wide enough for every clip in one row and at its least height: a
    // rebuild then changes nothing of the canvas's size, so only the bar's own repaint shows it.
    frame->ShowFlashGesturesBar(true);
    Settle();
    frame->resizeDocks({frame->FlashBar()}, {1100}, Qt::Horizontal);
    // A height of 1 asks for the least height; the dock keeps its own minimum.
    frame->resizeDocks({frame->FlashBar()}, {1}, Qt::Vertical);
    Settle();
    FlashGesturesView* bar = CFlashDocumentBinding::Of(frame)->View();
    ASSERT_NE(bar, nullptr);
    // The wrap rule keeps a cell free after the last one of a row.
    ASSERT_GE(bar->viewport()->width(), 8 * FlashGesturesView::kCellWidth) << "the bundled template's 7 clips in one row";
    // One row of cells exactly, so a rebuild of the bar never changes the canvas height.
    ASSERT_EQ(bar->viewport()->height(), FlashGesturesView::kCellHeight);

    int total_weight = 0;
    for (const step_choice& c : kChoices) total_weight += c.weight;
    std::mt19937 random(w.seed);
    // The list of actions that Undo and Redo move through for this document.
    CActionManager* history = doc->GetUndoManager().Find(static_cast<undo_owner*>(doc));
    ASSERT_NE(history, nullptr);

    // The walk's own copy of the history: ids of positions, 0 the opened document.
    std::vector<int> undone_ids{0}, redo_ids;
    // Maps a position's id to the state captured there. Ids of positions that a new step made
    // unreachable are erased.
    std::map<int, position_state> kept;
    kept[0] = Capture();
    int next_id = 1;
    std::vector<std::string> taken;
    int failures = 0;
    // Every failure is counted, but only the first 12 are reported, each with the seed, the step
    // number and the step's name.
    const auto fail = [&](const std::string& what) {
        if (++failures <= 12)
            ADD_FAILURE() << "seed " << w.seed << " (" << kStartNames[static_cast<int>(w.start)] << "), step "
                          << taken.size() << " (" << taken.back() << "): " << what;
    };
    int checked_returns = 0;

    // Steps queued by a sweep run before any new draw from the weights.
    std::deque<const step_choice*> queued;
    // A linear search that assumes the kind is listed in kChoices.
    const auto choice_of = [](step_kind kind) {
        const step_choice* c = kChoices;
        while (c->kind != kind) ++c;
        return c;
    };
    for (int step = 0; step < steps; ++step) {
        const step_choice* choice = kChoices;
        if (!queued.empty()) {
            choice = queued.front();
            queued.pop_front();
        } else {
            // The roll falls in [0, 69), and the weights are subtracted in order until the roll is
            // below the current one. A roll of 20 passes Undo (20 ≥ 14, leaving 6) and stops at
            // Redo (6 < 9).
            int roll = Pick(random, total_weight);
            while (roll >= choice->weight) roll -= (choice++)->weight;
        }
        if (choice->kind == step_kind::sweep) {
            // A depth of 3 queues three Undos and then three Redos. Queued steps left over when
            // the step count runs out are never taken.
            const size_t depth = history->undo_stack().size();
            for (size_t n = 0; n < depth; ++n) queued.push_back(choice_of(step_kind::undo));
            for (size_t n = 0; n < depth; ++n) queued.push_back(choice_of(step_kind::redo));
            taken.push_back(std::string(choice->name) + " " + std::to_string(depth) + " steps");
            continue;
        }
        // Recorded before the step, to tell afterwards whether it added, replaced or moved history
        // entries.
        const size_t undo_before = history->undo_stack().size();
        const CAction* top_before = undo_before ? history->undo_stack().back().get() : nullptr;
        const size_t redo_before = history->redo_stack().size();
        taken.push_back(choice->name);
        // A step that could not be taken is only settled, and it skips the screen check too.
        if (!Take(choice->kind, random)) {
            taken.back() += " (not possible here)";
            Settle();
            continue;
        }
        Settle();
        const size_t undo_after = history->undo_stack().size();
        const CAction* top_after = undo_after ? history->undo_stack().back().get() : nullptr;

        const bool came_back = choice->kind == step_kind::undo || choice->kind == step_kind::redo;
        if (came_back) {
            const bool undo = choice->kind == step_kind::undo;
            std::vector<int>& from = undo ? undone_ids : redo_ids;
            std::vector<int>& to = undo ? redo_ids : undone_ids;
            // Undo must shrink the undo stack by exactly one, and Redo must grow it by exactly
            // one.
            if (undo ? undo_after + 1 != undo_before : undo_after != undo_before + 1) {
                fail("the history did not move by one step");
            } else if (undo ? from.size() > 1 : !from.empty()) {
                to.push_back(from.back());
                from.pop_back();
                ++checked_returns;
                const position_state now = Capture();
                // undone_ids.back() is now the position that Undo or Redo came back to.
                if (const std::string d = Differences(kept[undone_ids.back()], now); !d.empty()) {
                    fail("back at a position by " + std::string(choice->name) + ", it differs from when the walk was there:" + d);
                    // The state found replaces the kept one, so later returns are judged against
                    // it and the same difference is not reported again.
                    kept[undone_ids.back()] = now;
                }
            }
        } else {
            // A new step either grows the stack, or leaves it the same size with a different top
            // entry when a full history has dropped its oldest.
            if (undo_after > undo_before || (undo_after == undo_before && top_after != top_before && undo_after > 0)) {
                // A new step (a full history drops its oldest one): the steps undone are gone.
                for (int id : redo_ids) kept.erase(id);
                redo_ids.clear();
                // One new id for each entry added: two entries give two ids.
                for (size_t n = undo_before; n < undo_after; ++n) undone_ids.push_back(next_id++);
                if (undo_after == undo_before) undone_ids.push_back(next_id++);
            } else if (history->redo_stack().size() != redo_before) {
                fail("the steps to redo changed without a new step");
                for (int id : redo_ids) kept.erase(id);
                redo_ids.clear();
            }
            const position_state now = Capture();
            if (choice->kind == step_kind::save || choice->kind == step_kind::save_as) {
                // A Save counts only when it cleared the modified flag.
                if (!now.modified) {
                    // Modified is relative to the last save: every other position now reads as changed.
                    for (auto& [id, state] : kept) {
                        // Each kept position now differs from the saved one, and Save would write
                        // to the new path.
                        state.modified = true;
                        state.results_path = now.results_path;
                    }
                    // The bytes on disk must match what Capture built from the writers.
                    if (ReadFile(doc->path_name()) != now.results)
                        fail("Save wrote other bytes than the writers give: " +
                             FirstDifference(now.results, ReadFile(doc->path_name())));
                } else {
                    taken.back() += " (not saved)";
                }
            }
            // A command that changes what Save writes without a step leaves the other positions
            // as they were kept: coming back to one of them shows it.
            kept[undone_ids.back()] = now;
        }

        // The screen: the timeline and the bar as shown, and as drawn afresh.
        const auto check_screen = [&](QWidget* shown_widget, QWidget* repainted, const char* what) {
            // `shown` comes from the backing store, while grab() renders the widget anew.
            const QImage shown = OnScreen(shown_widget);
            const QImage fresh = shown_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const std::string d = PixelDifference(shown, fresh);
            if (d.empty()) return;
            fail(std::string("the ") + what + " on screen differs from a fresh drawing of it: " + d);
            QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
            // Named by seed, step number and screen part, with spaces made underscores, so both
            // images of one failure sort together.
            const QString name = QString(MURMUREX_SCREENSHOT_DIR "/walk_%1_%2_%3").arg(w.seed).arg(taken.size()).arg(what).replace(' ', '_');
            shown.save(name + "_shown.png");
            fresh.save(name + "_fresh.png");
            // Put right, so that the next step is judged on its own.
            repainted->repaint();
        };
        frame->View()->Grab();  // composes the whole back buffer afresh
        // The timeline is compared and repainted as the same widget.
        check_screen(frame->View(), frame->View(), "timeline");
        // The bar's viewport is compared, but its inner widget is the one repainted.
        if (bar->isVisible()) check_screen(bar->viewport(), bar->widget(), "Flash Gestures bar");
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::ostringstream list;
    // A numbered list of every step, including the sweeps and the steps that were not possible,
    // for replaying the walk.
    for (size_t i = 0; i < taken.size(); ++i) list << "  " << i + 1 << ". " << taken[i] << "\n";
    if (failures > 0)
        ADD_FAILURE() << failures << " failures in the walk of seed " << w.seed << " from "
                      << kStartNames[static_cast<int>(w.start)] << "; its steps:\n"
                      << list.str();
    // Printed for every walk, passing or failing.
    std::printf("walk of seed %u from %s: %d steps, %d returns checked, %.1f s\n", w.seed,
                kStartNames[static_cast<int>(w.start)], steps, checked_returns, seconds);
    // With 90 steps, more than 9 returns must have been checked.
    EXPECT_GT(checked_returns, steps / 10) << "the walk should come back often";
}

std::string WalkName(const ::testing::TestParamInfo<walk>& info) {
    // Follows the order of start_kind; a walk of seed 1 from a recording is named Recording_seed1.
    static const char* const names[] = {"Recording", "Relinked", "MissingTemplate", "WithTemplate"};
    return std::string(names[static_cast<int>(info.param.start)]) + "_seed" + std::to_string(info.param.seed);
}

// Four walks, one for each start, with seeds 1 to 4.
INSTANTIATE_TEST_SUITE_P(Seeds, HistoryWalkTest,
                         ::testing::Values(walk{1, start_kind::recording}, walk{2, start_kind::relinked},
                                           walk{3, start_kind::missing_template}, walk{4, start_kind::with_template}),
                         WalkName);

}  // namespace
