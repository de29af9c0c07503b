// The document on the bundled utterance with a scripted host: opening recordings and results
// files with their side files, missing audio, cancelled loads, edits, undo, import, atomic saves
// and the close question.
#include "app/core/phonarc_doc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/core/character_setup.h"
#include "app/core/document_commands.h"
#include "app/core/document_test_support.h"
#include "app/core/noise_gate.h"
#include "app/core/output_log.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/core/unblocked_pipe_test_support.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/memory_pcm_stream.h"
#include "model/marker_spool.h"

namespace {

namespace fs = std::filesystem;
using audio_test::BuildWav;
using audio_test::Pcm16;
using audio_test::WavSpec;
using audio_test::WriteBytes;

using document_test::kBase;
using document_test::kSpeech;

// Cancels at its first report.
class cancelling_progress : public document_progress {
public:
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override { return true; }
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A track as the results file writes it: equal text, equal markers.
std::string TrackText(const app_sync_results& track) {
    sync_results_file f;
    f.results = track;
    std::ostringstream out;
    f.write(out, 0, kWriteAll & ~kWriteHeader);
    return out.str();
}

class DocumentTest : public document_test::DocumentFixture {
protected:
    // The utterance's recording (and, when asked, its script) copied under a new base name.
    fs::path CopyRecording(const std::string& base, bool with_script) {
        fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), dir_ / (base + ".wav"));
        if (with_script) fs::copy_file(kSpeech / (std::string(kBase) + ".txt"), dir_ / (base + ".txt"));
        return dir_ / (base + ".wav");
    }
    std::unique_ptr<CPhonarcDoc> Open(const fs::path& path) {
        auto doc = std::make_unique<CPhonarcDoc>(host_);
        if (!doc->OnOpenDocument(path.string())) return nullptr;
        return doc;
    }
};

TEST_F(DocumentTest, SettingsDefaultTogglesAndWhatIsStored) {
    CPhonarcDoc doc(host_);
    EXPECT_EQ(doc.settings().model_uri, "GENERIC_HMM");
    EXPECT_TRUE(doc.settings().LipsyncEntireFile);
    EXPECT_TRUE(doc.settings().UseTrigram);
    EXPECT_FALSE(doc.UpdateUndo().enabled);
    EXPECT_FALSE(doc.UpdateRedo().enabled);
    doc.settings().OnToggleEnergy();
    doc.settings().OnToggleSmoothing();
    doc.settings().OnToggleSecondChannel();
    EXPECT_TRUE(doc.settings().UpdateSmoothing().checked);
    EXPECT_EQ(doc.GetRecognitionTrack(), 2);
    EXPECT_EQ(profile_.GetInt("UI", "LipsyncwithEnergy", 0), 1);
    EXPECT_EQ(profile_.GetInt("UI", "ArtFlags", 0), 1);
    CPhonarcDoc next(host_);
    EXPECT_TRUE(next.settings().LipsyncwithEnergy);
    EXPECT_FALSE(next.settings().second_channel);  // never stored
    EXPECT_EQ(next.GetRecognitionTrack(), 1);
    EXPECT_EQ(next.settings().UpdateArticulatorExternal().text, "<no external file>");
    EXPECT_FALSE(next.settings().UpdateArticulatorExternal().enabled);
}

TEST_F(DocumentTest, RecordingOpensWithItsScriptAndPhonemeFile) {
    const fs::path wav = CopyRecording("take", true);
    Write(dir_ / "take.phn", "3200 4800 AA\n4800 6400 b\nbroken line\n8000 9600 k\n");
    auto doc = Open(wav);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->results_file().script_text, Read(kSpeech / (std::string(kBase) + ".txt")));
    const phn_marker_list& phn = doc->track(0).phonemes;
    ASSERT_EQ(phn.size(), 2u);  // reading stops at the first line without three fields
    EXPECT_EQ(phn[0].start, 200);
    EXPECT_EQ(phn[0].end, 300);
    EXPECT_EQ(phn[0].label, "AA");
    EXPECT_FLOAT_EQ(phn[0].value, 75.0f);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->WindowTitle(), "The Phonarc! - take.wav");
    EXPECT_GT(doc->audio()->GetFrameCount(), 30000);
}

// Every script read at open takes the reader of Open Text Transcription: a recording or other
// binary file beside the recording or named by the results file gives no script (the editor would
// show its bytes), and the log names it with the reason, once; a code page 1252 script is read as
// the editor reads it.
TEST_F(DocumentTest, ScriptThatIsNoTextIsNamedAndLeftOut) {
    const fs::path wav = CopyRecording("take", false);
    const std::string txt = (dir_ / "take.txt").string();
    const std::string bin = (dir_ / "words.bin").string();
    Write(bin, std::string("hello\0\0\0there", 14));
    const std::string results = "version 1.2\naudio take.wav\ntext_file ";
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::path open;
        std::string script;
        std::string logged;
    } cases[] = {
        {"a recording as the script beside it", [&] { fs::copy_file(wav, txt); }, wav, "",
         txt + ":\nWarning: the script was not read: this is not a text file: it is a WAV recording.\n"},
        {"a recording named by the results file", [&] {
             fs::copy_file(wav, txt);
             Write(dir_ / "take.zuvo", results + "take.txt\nend_markers\n");
         },
         dir_ / "take.zuvo", "",
         txt + ":\nWarning: the script was not read: this is not a text file: it is a WAV recording.\n"},
        {"binary data named by the results file, a script beside the recording", [&] {
             Write(txt, "a script\n");
             Write(dir_ / "take.zuvo", results + "words.bin\nend_markers\n");
         },
         dir_ / "take.zuvo", "a script\n",
         bin + ":\nWarning: the script was not read: this is not a text file: it holds binary data (NUL bytes).\n"},
        {"a folder", [&] { fs::create_directory(txt); }, wav, "",
         txt + ":\nWarning: the script could not be read: it is a folder, not a file.\n"},
        {"code page 1252", [&] { Write(txt, "caf\xE9 na\xEFve\n"); }, wav, "caf\xC3\xA9 na\xC3\xAFve\n", ""},
        {"missing", [] {}, wav, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(txt);
        fs::remove(dir_ / "take.zuvo");
        c.make();
        log_.text.clear();
        auto doc = Open(c.open);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->results_file().script_text, c.script);
        EXPECT_EQ(log_.text, c.logged);
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    }
}

// The phoneme file holds sample positions; each phoneme is fitted to the recording as the markers
// of a results file are, one that ends before it starts is left out, and the log says so by line.
// Fields are read between blanks, as ever: a record may span lines, and reading stops at the first
// field that is no number an int holds; the log names the line it stopped at and why.
TEST_F(DocumentTest, PhonemeFileIsFittedToTheRecording) {
    const fs::path wav = CopyRecording("take", false);  // 2010 ms
    const std::string phn = (dir_ / "take.phn").string();
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string lines;
        const char* kept;
        const char* logged;  // after the file's name
    } cases[] = {
        {"inside", "3200 4800 AA\n  4800\n6400\tb\n", "AA[200,300] b[300,400]", ""},
        {"before the start", "-1600 1600 b\n-3200 -1600 k\n3200 4800 AA\n", "b[0,100] AA[200,300]",
         "Warning: Line[2]: markers start at -0.200 s, before the recording: 1 cut to fit it, 1 outside it left out.\n"},
        {"past the end", "30000 40000 s\n64000 65600 AA\n", "s[1875,2010]",
         "Warning: Line[2]: markers reach 4.100 s, past the end of the recording at 2.010 s: 1 cut to fit it, 1 "
         "outside it left out.\n"},
        {"ending before the start", "4800 3200 m\n3200 4800 AA\n9600 8000 k\n", "AA[200,300]",
         "Warning: Line[1]: phoneme ends at sample 3200 before it starts at sample 4800: left out (1 more like it).\n"},
        {"huge values", "1998720000 1998736000 x\n2147483647 2147483647 IY\n-2147483648 1600 b\n3200 4800 AA\n"
                        "99999999999 1 AA\n4800 6400 k\n",
         "b[0,100] AA[200,300]",
         "Error: Line[5]: the start sample position 99999999999 does not fit 32 bits; reading "
         "stopped there.\n"
         "Warning: Line[2]: markers reach 134217.727 s, past the end of the recording at 2.010 s: 1 cut to fit it, 2 "
         "outside it left out.\n"},
        {"a field that is no number", "3200 4800 AA\n4800 6400 b\n\nbroken line\n8000 9600 k\n", "AA[200,300] b[300,400]",
         "Error: Line[4]: \"broken\" is no start sample position; reading stopped there.\n"},
        {"a record cut short", "3200 4800 AA\n4800\n\n", "AA[200,300]",
         "Error: Line[2]: the record ends before its end sample position; reading stopped there.\n"},
        {"a NUL byte in a label", "3200 4800 AA\n4800 6400 A\0A\n8000 9600 k\n"s, "AA[200,300]",
         "Error: Line[2]: a NUL byte: binary data or text wider than 8 bits; reading stopped there.\n"},
        {"a byte-order mark", "\xEF\xBB\xBF" "3200 4800 AA\n", "",
         "Error: Line[1]: a byte-order mark, which a phoneme file does not hold; reading stopped there.\n"},
        {"UTF-16 text", "\xFF\xFE" "3\0" "2\0" " \0" "4\0" "8\0" " \0" "A\0" "A\0" "\n\0"s, "",
         "Error: Line[1]: UTF-16 text, where a phoneme file is 8-bit text; reading stopped there.\n"},
        {"UTF-16 text without its mark", "3\0" "2\0" " \0" "4\0" "8\0" " \0" "A\0" "A\0" "\n\0"s, "",
         "Error: Line[1]: a NUL byte: binary data or text wider than 8 bits; reading stopped there.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(phn, c.lines);
        log_.text.clear();
        auto doc = Open(wav);
        ASSERT_TRUE(doc);
        std::string kept;
        for (const phn_marker& m : doc->track(0).phonemes) {
            kept += std::string(kept.empty() ? "" : " ") + m.label + "[" + std::to_string(m.start) + "," +
                    std::to_string(m.end) + "]";
            EXPECT_FLOAT_EQ(m.value, 75.0f);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(log_.text, *c.logged ? phn + ":\n" + c.logged : "");
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    }
}

// A phoneme file may be of any size: it is read under a progress dialog of its own, whose Cancel
// ends the opening as a cancel while a results file is read does: no document, nothing said.
TEST_F(DocumentTest, CancelWhileThePhonemeFileIsReadOpensNothing) {
    const fs::path wav = CopyRecording("take", false);
    std::string lines;
    for (int i = 0; i < 200000; ++i) lines += std::to_string(i % 2000 * 16) + " " + std::to_string(i % 2000 * 16 + 16) + " AA\n";
    Write(dir_ / "take.phn", lines);
    // Cancels at its third report, a good way into the file.
    class cancel_later : public document_progress {
    public:
        void SetStatusText(const char*) override {}
        bool Progress(int, int) override { return ++calls_ == 3; }

    private:
        int calls_ = 0;
    };
    int dialogs = 0, cancel_at = 0;
    host_.begin_progress = [&](const std::string&) -> std::unique_ptr<document_progress> {
        if (++dialogs == cancel_at) return std::make_unique<cancel_later>();
        return nullptr;
    };
    auto doc = Open(wav);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->track(0).phonemes.size(), 200000u);
    EXPECT_EQ(dialogs, 2);  // the recording, the phoneme file

    dialogs = 0;
    cancel_at = 2;
    log_.text.clear();
    EXPECT_FALSE(Open(wav));
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    EXPECT_EQ(log_.text, "");
}

// Every section of an open, however large, is read with the dialog asked every few thousand
// records: short phoneme lines put many records in one block of the file, and lines ended by a
// carriage return alone are read from memory. A cancel in the middle of a section gives no
// document, says nothing and leaves the document as it was.
TEST_F(DocumentTest, LargeSectionsAskTheDialogEveryFewThousandRecordsAndCancelChangesNothing) {
    const fs::path wav = CopyRecording("take", false);
    constexpr int kRecords = 30000;
    const auto results = [&](const std::string& record, const std::string& line_end) {
        std::string text = "version 1.2" + line_end + "audio take.wav" + line_end;
        for (int i = 0; i < kRecords; ++i) {
            const std::string t = std::to_string(i % 2000);
            if (record == "phn")
                text += "phn " + t + " " + t + " 50 AA" + line_end + "energy " + t + " " + t + " 3";
            else if (record == "gest")
                text += "gest " + t + " " + t + " 8 nod|idle";
            else
                text += record + " " + t + " " + t + " x";
            text += line_end;
        }
        Write(dir_ / "take.zuvo", text + "end_markers" + line_end);
        return dir_ / "take.zuvo";
    };
    const auto phoneme_file = [&] {
        std::string lines;
        for (int i = 0; i < kRecords; ++i) lines += std::to_string(i * 2) + " " + std::to_string(i * 2 + 2) + " AA\n";
        Write(dir_ / "take.phn", lines);
        return wav;
    };
    struct Case {
        const char* what;
        std::function<fs::path()> make;
    };
    const Case cases[] = {
        {"a phoneme file of short lines", phoneme_file},
        {"words", [&] { return results("word", "\n"); }},
        {"events, lines ended by a carriage return", [&] { return results("xml", "\r"); }},
        {"phonemes with their energies", [&] { return results("phn", "\n"); }},
        {"gestures, lines ended by a carriage return", [&] { return results("gest", "\r"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "take.phn");
        const fs::path path = c.make();
        {
            document_test::marker_count count;
            host_.begin_progress = count.Host();
            auto doc = Open(path);
            ASSERT_TRUE(doc);
            EXPECT_LE(count.MostBetweenQuestions(), static_cast<uint32_t>(kRecordsPerProgressAsk));
            EXPECT_GE(count.Made(), static_cast<uint32_t>(kRecords));
        }
        document_test::marker_count count(kRecords / 2);
        host_.begin_progress = count.Host();
        log_.text.clear();
        CPhonarcDoc doc(host_);
        EXPECT_FALSE(doc.OnOpenDocument(path.string()));
        EXPECT_TRUE(count.Cancelled());
        EXPECT_LT(count.Made(), static_cast<uint32_t>(kRecords));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(TrackText(doc.track(i)), "end_markers\n");
        EXPECT_FALSE(doc.audio());
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
        EXPECT_EQ(log_.text, "");
    }
    host_.begin_progress = nullptr;
}

// An import is read as an open is; a cancel in the middle of its sections leaves the track, the
// history and the modified state as they were.
TEST_F(DocumentTest, CancelInTheMiddleOfALargeImportChangesNothing) {
    // The document keeps the host it was made with; the count is chosen later.
    document_test::marker_count* counting = nullptr;
    host_.begin_progress = [&counting](const std::string& status) -> std::unique_ptr<document_progress> {
        return counting ? counting->Host()(status) : nullptr;
    };
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results a = doc->track(1);
    a.words.push_back(og_marker(0, 100, "before"));
    doc->CommitTrackEdit("Edit", a, 1, 0, 100);
    const std::string before = TrackText(doc->track(1));
    constexpr int kRecords = 30000;
    for (const char* line_end : {"\n", "\r"}) {
        SCOPED_TRACE(line_end[0] == '\n' ? "line feeds" : "carriage returns");
        std::string text = std::string("version 1.2") + line_end;
        for (int i = 0; i < kRecords; ++i) text += "word " + std::to_string(i % 2000) + " 2005 hello" + line_end;
        Write(dir_ / "import.txt", text + "end_markers" + line_end);
        document_test::marker_count count(kRecords / 2);
        counting = &count;
        prompts_.files = {(dir_ / "import.txt").string()};
        doc->OnImportSyncMarkers();
        counting = nullptr;
        EXPECT_TRUE(count.Cancelled());
        EXPECT_EQ(TrackText(doc->track(1)), before);
        EXPECT_EQ(doc->UpdateUndo().text, "Undo Edit\tCtrl+Z");
        EXPECT_FALSE(doc->UpdateRedo().enabled);
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    }
}

TEST_F(DocumentTest, ResultsFileOpensWithAudioScriptAndArticulation) {
    CopyRecording("take", true);
    Write(dir_ / "take.phn", "3200 4800 AA\n");
    // Capital extension, no script block, an audio path written on Windows, a UTF-8 byte-order
    // mark from an editor.
    std::string zuvo = "\xEF\xBB\xBF" + Read(kSpeech / (std::string(kBase) + ".zuvo"));
    zuvo.replace(zuvo.find("audio "), zuvo.find('\n', zuvo.find("audio ")) - zuvo.find("audio "),
                 "audio C:\\Users\\someone\\take.wav");
    Write(dir_ / "take.ZUVO", zuvo);
    auto doc = Open(dir_ / "take.ZUVO");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();  // found beside the file
    EXPECT_EQ(doc->results_file().audio_path, (dir_ / "take.wav").string());
    EXPECT_TRUE(doc->opened_from_results());
    EXPECT_EQ(doc->results_file().script_text, Read(kSpeech / (std::string(kBase) + ".txt")));
    EXPECT_TRUE(doc->track(0).phonemes.empty());  // no ".phn" for a results file
    EXPECT_EQ(doc->track(1).phonemes.size(), 27u);
    EXPECT_FALSE(doc->track(1).articulation.empty());  // built from the phonemes
}

TEST_F(DocumentTest, MissingAudioAsksAndCancelGivesNoDocument) {
    struct Case {
        const char* audio_line;
        const char* message_start;
    } cases[] = {
        {"", "there was no audio file"},
        {"audio /nowhere/gone.wav\n", "Sorry, the audio file specified"},
    };
    for (const Case& c : cases) {
        Write(dir_ / "x.zuvo", std::string("version 1.2\n") + c.audio_line + "phn 0 100 0 AA\nend_markers\n");
        prompts_ = CScriptedPrompts();
        prompts_.answers = {PromptAnswer::Ok};
        EXPECT_FALSE(Open(dir_ / "x.zuvo")) << c.audio_line;
        // The question, then, once the dialog is cancelled, that nothing was opened.
        ASSERT_EQ(prompts_.messages.size(), 2u);
        EXPECT_EQ(prompts_.messages[0].rfind(c.message_start, 0), 0u) << prompts_.messages[0];
        EXPECT_NE(prompts_.messages[1].find("nothing was opened"), std::string::npos) << prompts_.messages[1];
        ASSERT_EQ(prompts_.fileRequests.size(), 1u);
        EXPECT_EQ(prompts_.fileRequests[0].title, "Select audio file for ZUVO file");
        const auto filter = SplitFileFilter(prompts_.fileRequests[0].filter);
        ASSERT_EQ(filter.size(), 4u);
        EXPECT_EQ(filter[0].second, "*.wav");
        EXPECT_EQ(filter[1].second, "*.mp3");
        EXPECT_EQ(filter[2].second, "*.ogg");
        EXPECT_EQ(filter[3].second, "*.*");
    }
    // The message names every place the file was looked for.
    EXPECT_NE(prompts_.messages[0].find("/nowhere/gone.wav"), std::string::npos) << prompts_.messages[0];
    EXPECT_NE(prompts_.messages[0].find((dir_ / "gone.wav").string()), std::string::npos) << prompts_.messages[0];
    // Answering the question opens the chosen recording; the new link is a change to save.
    const fs::path wav = CopyRecording("chosen", false);
    prompts_ = CScriptedPrompts();
    prompts_.files = {wav.string()};
    auto doc = Open(dir_ / "x.zuvo");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->results_file().audio_path, wav.string());
    EXPECT_TRUE(doc->IsModified());
    prompts_.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(doc->SaveModified());  // closing asks
}

// Markers beyond the recording would make opening work (and allocate) for the time they claim:
// they are cut to the recording or left out, with one line in the log naming the record.
TEST_F(DocumentTest, ResultsFileMarkersOutsideTheRecordingAreFitToIt) {
    CopyRecording("take", false);
    struct Case {
        const char* records;
        int line;  // of the record the log names
        const char* says;
        size_t phonemes, words;
    } cases[] = {
        // One phoneme to the end of time and no articulation keys: those are built on open.
        {"phn 0 2147483647 0 AA\n", 3, "reach 2147483.647 s, past the end of the recording at 2.010 s: 1 cut to fit it, 0",
         1, 0},
        {"phn 0 100 50 AA\nphn 100 900000 50 b\nphn 900000 900100 50 k\nword 950000 960000 far\n", 6,
         "reach 960.000 s, past the end of the recording at 2.010 s: 1 cut to fit it, 2 outside it left out", 2, 0},
        {"word -400 200 early\nphn 0 100 50 AA\n", 3, "start at -0.400 s, before the recording: 1 cut", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        Write(dir_ / "far.zuvo", std::string("version 1.2\naudio take.wav\n") + c.records + "end_markers\n");
        log_.text.clear();
        auto doc = Open(dir_ / "far.zuvo");
        ASSERT_TRUE(doc);
        const int length = doc->audio()->GetFrameCount() / 16;  // whole ms at 16 kHz
        const app_sync_results& t = doc->track(1);
        EXPECT_EQ(t.phonemes.size(), c.phonemes);
        EXPECT_EQ(t.words.size(), c.words);
        for (const phn_marker& p : t.phonemes) EXPECT_LE(p.end, length);
        for (const og_marker& w : t.words) EXPECT_GE(w.start, 0);
        ASSERT_FALSE(t.articulation.empty());
        EXPECT_LE(t.articulation.back().end, length + 100);
        EXPECT_EQ(std::count(log_.text.begin(), log_.text.end(), '\n'), 2) << log_.text;  // the path, one line
        EXPECT_NE(log_.text.find("Warning: Line[" + std::to_string(c.line) + "]: markers " + c.says), std::string::npos)
            << log_.text;
    }
}

// Every kind of marker but the articulation keys is fitted to the recording itself, whether the
// file is opened or imported; the keys may end up to a second after it (the articulator's frame
// grid reaches there). The log says which of the user's markers (phonemes, words, events,
// gestures) reaches out, by its line, and how many of them were cut and left out: the keys and
// envelopes the program makes from the phonemes are fitted unsaid. What Save writes back is what
// was kept.
TEST_F(DocumentTest, OpenedAndImportedMarkersFitTheRecording) {
    CopyRecording("take", false);  // 2010 ms
    const auto spans = [](const app_sync_results& t) {
        std::string out;
        const auto add = [&out](const char* kind, const auto& list) {
            out += std::string(out.empty() ? "" : " | ") + kind + ":";
            for (const auto& m : list) out += " " + m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "]";
        };
        add("phn", t.phonemes);
        add("word", t.words);
        add("xml", t.xml_events);
        add("gest", t.gestures);
        add("art", t.articulation);
        add("env", t.envelope);
        return out;
    };
    struct Case {
        const char* what;
        const char* records;  // from line 3
        const char* warning;  // "" for none
        const char* kept;
    } cases[] = {
        {"within the second after the end",
         "phn 1900 2400 50 AA\nword 2100 2300 late\ngest 1900 2500 8 nod|idle\nxml 1990 2020 <smile/>\n"
         "phn_env 1950 2200 m 0\nphn_vis 2000 2600 1 AA 1\n",
         "Line[5]: markers reach 2.500 s, past the end of the recording at 2.010 s: 3 cut to fit it, 1 outside it "
         "left out.",
         "phn: AA[1900,2010] | word: | xml: <smile/>[1990,2010] | gest: idle:nod[1900,2010] | art: art[2000,2600] | "
         "env: m[1950,2010]"},
        {"further past the end",
         "phn 0 100 50 AA\nphn 100 900000 50 b\nphn 900000 900100 50 k\nphn_vis 0 5000 1 AA 1\nphn_vis 5000 6000 1 b 1\n",
         "Line[5]: markers reach 900.100 s, past the end of the recording at 2.010 s: 1 cut to fit it, 1 outside it "
         "left out.",
         "phn: AA[0,100] b[100,2010] | word: | xml: | gest: | art: art[0,2010] | env:"},
        {"before the start",
         "word -400 200 early\nxml -300 -100 gone\nphn 0 100 50 AA\nphn_vis -50 100 1 AA 1\n",
         "Line[3]: markers start at -0.400 s, before the recording: 1 cut to fit it, 1 outside it left out.",
         "phn: AA[0,100] | word: early[0,200] | xml: | gest: | art: art[0,100] | env:"},
        {"keys alone past their second", "phn 0 100 50 AA\nphn_vis 0 100 1 AA 1\nphn_vis 2900 3500 1 b 1\n", "",
         "phn: AA[0,100] | word: | xml: | gest: | art: art[0,100] | env:"},
        {"an envelope past its phoneme, keys before the start",
         "phn_vis -300 100 1 AA 1\nphn 1900 2400 50 AA\nphn_env 1950 2600 m 0\nphn_env -200 100 AA 0\n",
         "Line[4]: markers reach 2.400 s, past the end of the recording at 2.010 s: 1 cut to fit it, 0 outside it "
         "left out.",
         "phn: AA[1900,2010] | word: | xml: | gest: | art: art[0,100] | env: m[1950,2010] AA[0,100]"},
        {"to the recording's last millisecond", "phn 1900 2010 50 AA\nword 1900 2010 end\nphn_vis 1990 2040 1 AA 1\n", "",
         "phn: AA[1900,2010] | word: end[1900,2010] | xml: | gest: | art: art[1990,2040] | env:"},
    };
    auto recording = Open(dir_ / "take.wav");
    ASSERT_TRUE(recording);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zuvo = dir_ / "fit.zuvo";
        Write(zuvo, std::string("version 1.2\naudio take.wav\n") + c.records + "end_markers\n");
        const std::string said = *c.warning ? zuvo.string() + ":\nWarning: " + c.warning + "\n" : "";
        log_.text.clear();
        auto doc = Open(zuvo);
        ASSERT_TRUE(doc);
        EXPECT_EQ(spans(doc->track(1)), c.kept);
        EXPECT_EQ(log_.text, said);

        log_.text.clear();
        prompts_.files = {zuvo.string()};
        recording->OnImportSyncMarkers();
        EXPECT_EQ(spans(recording->track(1)), c.kept);
        EXPECT_EQ(log_.text, said);
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();

        // Saved (without envelopes, as by default) and opened again: nothing is left to fit.
        ASSERT_TRUE(doc->OnSaveDocument((dir_ / "saved.zuvo").string()));
        log_.text.clear();
        auto again = Open(dir_ / "saved.zuvo");
        ASSERT_TRUE(again);
        const std::string kept = c.kept;
        EXPECT_EQ(spans(again->track(1)), kept.substr(0, kept.find(" | env:")) + " | env:");
        EXPECT_EQ(log_.text, "");
    }
}

// Records a reader can't place are reported, once per kind with their first line, and the
// document opens with the rest.
TEST_F(DocumentTest, DoubtfulResultsRecordsAreReportedAndTheRestOpens) {
    CopyRecording("take", false);
    std::string records = "phn 0 100 50 AA\nphn 300 200 50 AA\n";
    for (int i = 0; i < 1000; ++i) records += "phn " + std::to_string(1000 + i) + " " + std::to_string(999 + i) + " 5 b\n";
    records += "phn 100 200 50 QQ\nword 0 200 hello\n";
    Write(dir_ / "odd.zuvo", "version 1.2\naudio take.wav\n" + records + "end_markers\n");
    auto doc = Open(dir_ / "odd.zuvo");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(prompts_.messages.empty());
    const app_sync_results& t = doc->track(1);
    ASSERT_EQ(t.phonemes.size(), 2u);
    EXPECT_EQ(t.phonemes[1].label, "QQ");  // kept as written
    EXPECT_EQ(t.words.size(), 1u);
    EXPECT_NE(log_.text.find("Line[4]: 'phn' record ends at 200 before it starts at 300: left out (1000 more like it)"),
              std::string::npos)
        << log_.text;
    EXPECT_NE(log_.text.find("Line[1005]: 'QQ' is not a phoneme code"), std::string::npos) << log_.text;
    EXPECT_EQ(std::count(log_.text.begin(), log_.text.end(), '\n'), 3) << log_.text;
}

// A results file whose recording is no ordinary file says so before asking for another; a
// recording cut short opens with what it holds and a line in the log.
TEST_F(DocumentTest, AudioThatCannotBeOpenedSaysWhatIsWrong) {
    fs::create_directories(dir_ / "folder.wav");
    // A results file whose recording is a folder says so before asking for another.
    Write(dir_ / "linked.zuvo", "version 1.2\naudio folder.wav\nphn 0 100 0 AA\nend_markers\n");
    prompts_ = CScriptedPrompts();
    EXPECT_FALSE(Open(dir_ / "linked.zuvo"));
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_NE(prompts_.messages[0].find("is a folder, not an ordinary file"), std::string::npos) << prompts_.messages[0];

    // Cut short: the header announces a second, the file holds a tenth of it.
    std::vector<int16_t> tenth(1600, 1000);
    WavSpec spec;
    spec.dataSize = 32000;
    ASSERT_TRUE(WriteBytes((dir_ / "cut.wav").string(), BuildWav(spec, Pcm16(tenth))));
    prompts_ = CScriptedPrompts();
    log_.text.clear();
    auto doc = Open(dir_ / "cut.wav");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(doc->audio()->GetFrameCount(), 1600);
    EXPECT_NE(log_.text.find("the recording is cut short: its header announces 32000 bytes of samples, the file holds 3200"),
              std::string::npos)
        << log_.text;
}

TEST_F(DocumentTest, UnreadableResultsFileSaysWhichLineAndOpensNothing) {
    CopyRecording("take", false);
    Write(dir_ / "bad.zuvo", "version 1.2\naudio take.wav\nphn 0 100 0 AA\nbogus 1 2 3\nend_markers\n");
    EXPECT_FALSE(Open(dir_ / "bad.zuvo"));
    EXPECT_NE(log_.text.find("Line[4]"), std::string::npos) << log_.text;
    EXPECT_TRUE(prompts_.fileRequests.empty());
}

// What was read before the recording (a script that is no text, a results file's doubtful record)
// is logged when the recording fails to load, and not at all when the user cancelled it.
TEST_F(DocumentTest, CancelledOrFailedLoadGivesNoDocument) {
    const fs::path wav = CopyRecording("take", false);
    fs::copy_file(wav, dir_ / "take.txt");
    Write(dir_ / "take.zuvo", "version 1.2\naudio take.wav\nphn 300 200 50 AA\nend_markers\n");
    // The recording's dialog is the first one a recording opens with, the second of a results file.
    for (const auto& [name, dialog] : {std::pair{"take.wav", 1}, std::pair{"take.zuvo", 2}}) {
        SCOPED_TRACE(name);
        int dialogs = 0;
        host_.begin_progress = [&, dialog = dialog](const std::string&)
            -> std::unique_ptr<document_progress> {
            if (++dialogs < dialog) return nullptr;
            return std::make_unique<cancelling_progress>();
        };
        log_.text.clear();
        EXPECT_FALSE(Open(dir_ / name));
        EXPECT_EQ(dialogs, dialog);
        EXPECT_TRUE(prompts_.messages.empty());  // a cancel is never reported
        EXPECT_EQ(log_.text, "");
    }
    log_.text.clear();
    host_.begin_progress = nullptr;
    Write(dir_ / "noise.wav", "not a recording at all");
    fs::copy_file(wav, dir_ / "noise.txt");
    EXPECT_FALSE(Open(dir_ / "noise.wav"));
    EXPECT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(log_.text, (dir_ / "noise.txt").string() +
                             ":\nWarning: the script was not read: this is not a text file: it is a WAV "
                             "recording.\n");
}

// Opening a file can itself be long (here a walk through many empty chunks to a data chunk that
// never comes): the dialog hears of it, and its Cancel stops the opening of the recording, or of
// a results file naming it, with no message that the file is bad.
TEST_F(DocumentTest, CancelWhileTheRecordingIsStillOpeningIsNoError) {
    std::vector<unsigned char> bytes = BuildWav(WavSpec{}, {});
    bytes.resize(bytes.size() - 8);  // no data chunk
    for (int i = 0; i < 20000; ++i) {
        audio_test::PutTag(bytes, "JUNK");
        audio_test::PutU32(bytes, 0);
    }
    const uint32_t riff_size = static_cast<uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riff_size, 4);
    ASSERT_TRUE(WriteBytes((dir_ / "long.wav").string(), bytes));
    Write(dir_ / "long.zuvo", "version 1.2\naudio long.wav\nphn 0 100 0 AA\nend_markers\n");
    host_.begin_progress = [](const std::string&) { return std::make_unique<cancelling_progress>(); };
    for (const char* name : {"long.wav", "long.zuvo"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Open(dir_ / name));
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
        EXPECT_TRUE(prompts_.fileRequests.empty());
    }
}

// Cancels at the first report after the samples were all loaded (done == total): the file's
// counts are read by opening it once more, which for a file of a great many chunks takes as
// long as the first opening.
class cancel_after_load_progress : public document_progress {
public:
    void SetStatusText(const char*) override {}
    bool Progress(int done, int total) override {
        if (loaded) return true;
        loaded = total > 0 && done == total;
        return false;
    }
    bool loaded = false;
};

TEST_F(DocumentTest, CancelWhileTheRecordingIsOpenedAgainForItsCountsIsNoError) {
    std::vector<unsigned char> bytes = BuildWav(WavSpec{}, {});
    bytes.resize(bytes.size() - 8);  // the data chunk goes after the empty ones
    for (int i = 0; i < 20000; ++i) {
        audio_test::PutTag(bytes, "JUNK");
        audio_test::PutU32(bytes, 0);
    }
    const std::vector<unsigned char> samples = Pcm16(std::vector<int16_t>(1600, 1000));
    audio_test::PutTag(bytes, "data");
    audio_test::PutU32(bytes, static_cast<uint32_t>(samples.size()));
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    const uint32_t riff_size = static_cast<uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riff_size, 4);
    ASSERT_TRUE(WriteBytes((dir_ / "long.wav").string(), bytes));
    ASSERT_TRUE(Open(dir_ / "long.wav"));  // a good recording

    host_.begin_progress = [](const std::string&) { return std::make_unique<cancel_after_load_progress>(); };
    EXPECT_FALSE(Open(dir_ / "long.wav"));
    EXPECT_TRUE(prompts_.messages.empty());
}

// A pipe wherever the program opens a file the user named (or one beside it): each is refused or
// passed by at once, saying what it is, where opening it would wait for a writer for good.
TEST_F(DocumentTest, PipeWhereAFileIsOpenedIsRefusedWithoutWaiting) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    const app_sync_results before = doc->track(1);
    const auto pipe_at = [&](const char* name) { return (dir_ / name).string(); };
    // Each case returns what the user was told (a message, else the output log).
    const auto told = [&] { return prompts_.messages.empty() ? log_.text : prompts_.messages.back(); };
    struct {
        const char* where;
        const char* pipe;
        std::function<std::string()> run;
    } cases[] = {
        {"phoneme file beside the recording", "beside.phn",
         [&] {
             fs::copy_file(dir_ / "take.wav", dir_ / "beside.wav");
             auto opened = Open(dir_ / "beside.wav");
             EXPECT_TRUE(opened && opened->track(0).phonemes.empty());
             return told();
         }},
        {"results file opened", "x.zuvo",
         [&] {
             EXPECT_FALSE(Open(dir_ / "x.zuvo"));
             return told();
         }},
        {"results file imported", "markers.txt",
         [&] {
             prompts_.files = {pipe_at("markers.txt")};
             doc->OnImportSyncMarkers();
             EXPECT_EQ(TrackText(doc->track(1)), TrackText(before));
             return told();
         }},
        {"acoustic model chosen", "model.hmm",
         [&] {
             prompts_.files = {pipe_at("model.hmm")};
             doc->settings().OnChooseModelFile();
             EXPECT_EQ(doc->settings().external_model, "");
             EXPECT_EQ(doc->settings().model_uri, "GENERIC_HMM");
             return told();
         }},
        {"constraints file chosen", "rules.txt",
         [&] {
             prompts_.files = {pipe_at("rules.txt")};
             doc->settings().OnSelectConstraintsFile();
             EXPECT_EQ(doc->settings().PhnConstraintsFile, "");
             EXPECT_FALSE(doc->settings().UsePhnConstraints);
             return told();
         }},
        {"language model chosen", "phones.trig",
         [&] {
             prompts_.files = {pipe_at("phones.trig")};
             doc->settings().OnSelectLanguageModelFile();
             EXPECT_EQ(doc->settings().TrigramFile, "");
             return told();
         }},
        {"articulation file chosen", "art.txt",
         [&] {
             prompts_.files = {pipe_at("art.txt")};
             doc->settings().OnArticulatorChoose();
             EXPECT_EQ(doc->settings().current_articulator, "");
             return told();
         }},
        {"viseme model of a new 3d character", "viseme.x",
         [&] {
             std::vector<CharacterSetupRow> rows(kCharacterSetupRows);
             rows[0] = {"AA", pipe_at("viseme.x")};
             const CharacterSetupCheck check = ValidateCharacterSetup(rows);
             return check.messages.empty() ? std::string() : check.messages.front();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        prompts_.messages.clear();
        log_.text.clear();
        const UnblockedPipe pipe(pipe_at(c.pipe));
        const std::string text = c.run();
        EXPECT_FALSE(pipe.Released()) << "waited on the pipe";
        EXPECT_NE(text.find("is a pipe, not an ordinary file"), std::string::npos) << text;
        EXPECT_NE(text.find(c.pipe), std::string::npos) << text;
    }
}

// A results file grows with the user's work: it is read under the progress dialog, whose Cancel
// stops it there with nothing opened or imported and nothing said (here the recording it names is
// missing, so reading it to the end would ask for one).
TEST_F(DocumentTest, CancelWhileTheResultsFileIsReadStopsThereSilently) {
    std::string zuvo = "version 1.2\naudio gone.wav\n";
    for (int i = 0; i < 20000; ++i)
        zuvo += "phn " + std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) + " 60 AA\n";
    Write(dir_ / "long.zuvo", zuvo + "end_markers\n");
    bool cancel = false;
    host_.begin_progress = [&cancel](const std::string&) -> std::unique_ptr<document_progress> {
        if (cancel) return std::make_unique<cancelling_progress>();
        return nullptr;
    };
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    cancel = true;
    EXPECT_FALSE(Open(dir_ / "long.zuvo"));
    prompts_.files = {(dir_ / "long.zuvo").string()};
    doc->OnImportSyncMarkers();
    EXPECT_TRUE(doc->track(1).phonemes.empty());
    EXPECT_FALSE(doc->UpdateUndo().enabled);
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    EXPECT_TRUE(prompts_.fileRequests.size() == 1u);  // only the import's own dialog
}

// A results file without articulation keys has them built under a dialog of its own, whose Cancel
// ends the opening (or the import) as a cancel while reading does: nothing taken, nothing said.
TEST_F(DocumentTest, CancelWhileKeysAreBuiltStopsThereSilently) {
    CopyRecording("take", false);
    std::string zuvo = "version 1.2\naudio take.wav\n";
    for (int i = 0; i < 200; ++i)
        zuvo += "phn " + std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) + " 60 AA\n";
    Write(dir_ / "keyless.zuvo", zuvo + "end_markers\n");
    int dialogs = 0, cancel_at = 0;
    host_.begin_progress = [&](const std::string&) -> std::unique_ptr<document_progress> {
        if (++dialogs == cancel_at) return std::make_unique<cancelling_progress>();
        return nullptr;
    };
    auto doc = Open(dir_ / "keyless.zuvo");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->track(1).articulation.empty());
    EXPECT_EQ(dialogs, 3);  // the file, the recording, the keys

    const std::string logged = log_.text;
    dialogs = 0;
    cancel_at = 3;
    EXPECT_FALSE(Open(dir_ / "keyless.zuvo"));

    auto recording = Open(dir_ / "take.wav");
    ASSERT_TRUE(recording);
    prompts_.files = {(dir_ / "keyless.zuvo").string()};
    dialogs = 0;
    cancel_at = 2;  // the file, the keys
    recording->OnImportSyncMarkers();
    EXPECT_TRUE(recording->track(1).phonemes.empty());
    EXPECT_FALSE(recording->UpdateUndo().enabled);
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    EXPECT_EQ(log_.text, logged);
}

// Relative names in a results file are found beside it, wherever the program was started.
TEST_F(DocumentTest, RelativeTextFileOfAResultsFileIsFoundBesideIt) {
    CopyRecording("take", false);
    fs::create_directories(dir_ / "scripts");
    Write(dir_ / "scripts" / "words.txt", "hello there");
    Write(dir_ / "take.zuvo", "version 1.2\naudio take.wav\ntext_file scripts/words.txt\nend_markers\n");
    auto doc = Open(dir_ / "take.zuvo");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->results_file().script_text, "hello there");
    EXPECT_EQ(doc->results_file().text_file_path, (dir_ / "scripts" / "words.txt").string());
}

TEST_F(DocumentTest, EditSaveCloseReopenGivesTheSameTracksAndScript) {
    const fs::path wav = CopyRecording("take", true);
    auto doc = Open(wav);
    ASSERT_TRUE(doc);
    app_sync_results edited = doc->track(1);
    edited.phonemes.push_back(phn_marker(100, 250, "AA", 60.0f));
    edited.phonemes.push_back(phn_marker(250, 400, "k", 50.0f));
    edited.words.push_back(og_marker(100, 400, "hello"));
    doc->CommitTrackEdit("Move", edited, 1, 100, 400);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Move\tCtrl+Z");
    EXPECT_FALSE(doc->track(1).articulation.empty());

    // Save on a document opened from a recording asks for a results-file name; never the WAV.
    const std::string wav_bytes = Read(wav);
    prompts_.files = {(dir_ / "take.zuvo").string()};
    ASSERT_TRUE(doc->OnFileSave());
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].initialPath, (dir_ / "take.zuvo").string());
    EXPECT_EQ(Read(wav), wav_bytes);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->path_name(), (dir_ / "take.zuvo").string());
    const std::string saved_track = TrackText(doc->track(1));
    const std::string script = doc->results_file().script_text;
    ASSERT_EQ(script.back(), '\n');  // as the script file has it: it comes back as typed
    EXPECT_TRUE(doc->SaveModified());
    doc.reset();

    auto again = Open(dir_ / "take.zuvo");
    ASSERT_TRUE(again);
    EXPECT_EQ(TrackText(again->track(1)), saved_track);
    EXPECT_EQ(again->results_file().script_text, script);
    EXPECT_FALSE(again->IsModified());
}

TEST_F(DocumentTest, UndoBackToTheSavedStateClearsModified) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results a = doc->track(1);
    a.words.push_back(og_marker(0, 100, "one"));
    doc->CommitTrackEdit("First", a, 1, -1, -1);
    ASSERT_TRUE(doc->OnSaveDocument((dir_ / "saved.zuvo").string()));
    app_sync_results b = a;
    b.words.push_back(og_marker(100, 200, "two"));
    doc->CommitTrackEdit("Second", b, 1, -1, -1);
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->UpdateRedo().text, "Redo Second\tCtrl+Y");
    doc->OnEditUndo();
    EXPECT_TRUE(doc->IsModified());  // before the save
    doc->OnEditRedo();
    EXPECT_FALSE(doc->IsModified());
}

// The file holds the main track, the one the marker commands edit; what recognition put on the
// second channel is not in it, and the Output Window says so.
TEST_F(DocumentTest, SaveWritesTheMainTrackAndSaysTheSecondChannelStaysOut) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    doc->settings().OnToggleSecondChannel();
    app_sync_results main_track = doc->track(1);
    main_track.words.push_back(og_marker(0, 100, "edited"));
    doc->CommitTrackEdit("Edit", main_track, 1, -1, -1);
    app_sync_results second = doc->track(2);
    second.words.push_back(og_marker(200, 300, "recognised"));
    doc->CommitTrackEdit("Recognition", second, 2, -1, -1);
    ASSERT_TRUE(doc->OnSaveDocument((dir_ / "saved.zuvo").string()));
    const std::string saved = Read(dir_ / "saved.zuvo");
    EXPECT_NE(saved.find("word 0 100 edited"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("recognised"), std::string::npos) << saved;
    EXPECT_NE(log_.text.find("The second visual channel is not saved"), std::string::npos) << log_.text;
}

TEST_F(DocumentTest, ClosingAModifiedDocumentAsks) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results a = doc->track(1);
    a.words.push_back(og_marker(0, 100, "one"));
    doc->CommitTrackEdit("Edit", a, 1, -1, -1);

    prompts_.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(prompts_.messages.back(), "Save changes to take.wav?");
    prompts_.answers = {PromptAnswer::Yes};  // then the save-as dialog is cancelled
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(doc->IsModified());
    prompts_.answers = {PromptAnswer::No};
    EXPECT_TRUE(doc->SaveModified());
    prompts_.answers = {PromptAnswer::Yes};
    prompts_.files = {(dir_ / "kept.zuvo").string()};
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(fs::exists(dir_ / "kept.zuvo"));
}

TEST_F(DocumentTest, FailedSaveSaysWhyAndKeepsTheOldFile) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    const fs::path target = locked / "take.zuvo";
    Write(target, "old results, byte for byte\n");
    app_sync_results a = doc->track(1);
    a.words.push_back(og_marker(0, 100, "one"));
    doc->CommitTrackEdit("Edit", a, 1, -1, -1);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes anywhere: the save runs as another user for its permission checks.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const bool saved = doc->OnSaveDocument(target.string());
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(target), "old results, byte for byte\n");
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_NE(prompts_.messages.back().find("could not be saved"), std::string::npos);
    // The file is what was kept; the document keeps its edits.
    EXPECT_NE(prompts_.messages.back().find("The file on disk was not changed."), std::string::npos)
        << prompts_.messages.back();
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, ImportIsOneUndoableStep) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results a = doc->track(1);
    a.words.push_back(og_marker(0, 100, "before"));
    a.phonemes.push_back(phn_marker(0, 100, "AA", 50.0f));
    doc->CommitTrackEdit("Edit", a, 1, 0, 100);
    const std::string before = TrackText(doc->track(1));

    fs::copy_file(kSpeech / (std::string(kBase) + ".zuvo"), dir_ / "markers.txt");
    prompts_.files = {(dir_ / "markers.txt").string()};
    doc->OnImportSyncMarkers();
    const std::string imported = TrackText(doc->track(1));
    EXPECT_EQ(doc->track(1).phonemes.size(), 27u);
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Import\tCtrl+Z");
    doc->OnEditUndo();
    EXPECT_EQ(TrackText(doc->track(1)), before);
    doc->OnEditRedo();
    EXPECT_EQ(TrackText(doc->track(1)), imported);
}

// Importing the wrong file: text that fails before its first marker (a script, a newer version)
// changes nothing, as does one that holds no marker at all; one that fails later is applied as
// far as it read, and the user is told the file, the line, the reason and how to get the markers
// back; binary data and wide text are refused before anything is read.
TEST_F(DocumentTest, ImportOfTheWrongFileSaysSoAndUndoGivesTheMarkersBack) {
    using namespace std::string_literals;
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results a = doc->track(1);
    a.phonemes.push_back(phn_marker(0, 100, "AA", 50.0f));
    a.words.push_back(og_marker(0, 100, "before"));
    doc->CommitTrackEdit("Edit", a, 1, -1, -1);
    const std::string before = TrackText(doc->track(1));
    const std::string wav = Read(kSpeech / (std::string(kBase) + ".wav"));
    const struct {
        const char* what;
        std::string bytes;
        bool applied;             // the track became what was read
        size_t phonemes;          // then: how many were read
        const char* told;         // in the message
    } cases[] = {
        {"a script", "Yang spragg on frain to noyd rynearson?\n", false, 0, "Line[1]: unrecognized marker 'Yang'"},
        {"a script saved with a byte-order mark", "\xEF\xBB\xBFYang spragg on frain\n", false, 0,
         "Line[1]: unrecognized marker 'Yang'"},
        {"a newer version", "version 9\nphn 0 50 80 AA\n", false, 0, "version newer than this program"},
        {"cut off by a bad line", "phn 0 50 80 AA\nphn 50 90 80 b\nthat was all\n", true, 2,
         "Line[3]: unrecognized marker 'that'"},
        {"UTF-16 text", "\xFF\xFEp\0h\0n\0 \0"s, false, 0, "is not a results file: it is UTF-16 text"},
        {"a recording", wav, false, 0, "is not a results file: it holds binary data"},
        {"an empty file", "", false, 0, "holds no markers to import"},
        {"a header alone", "version 1.2\naudio take.wav\n\n", false, 0, "holds no markers to import"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "markers.txt";
        Write(file, c.bytes);
        prompts_.files = {file.string()};
        prompts_.messages.clear();
        log_.text.clear();
        doc->SetModifiedFlag(false);
        doc->OnImportSyncMarkers();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        const std::string& message = prompts_.messages[0];
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.told), std::string::npos) << message;
        EXPECT_LT(message.size(), 600u) << message;
        // The Output Window tells the same story as the message.
        EXPECT_EQ(log_.text.find("cut short"), std::string::npos) << log_.text;
        if (std::string_view(c.told) == "holds no markers to import") {
            EXPECT_NE(log_.text.find("holds no markers to import"), std::string::npos) << log_.text;
        }
        if (!c.applied) {
            EXPECT_EQ(TrackText(doc->track(1)), before);
            EXPECT_EQ(doc->UpdateUndo().text, "Undo Edit\tCtrl+Z");
            EXPECT_FALSE(doc->IsModified());
            EXPECT_EQ(message.find("Undo Import"), std::string::npos) << message;
            continue;
        }
        EXPECT_NE(message.find("Undo Import"), std::string::npos) << message;
        EXPECT_EQ(doc->track(1).phonemes.size(), c.phonemes);
        EXPECT_TRUE(doc->track(1).words.empty());
        ASSERT_EQ(doc->UpdateUndo().text, "Undo Import\tCtrl+Z");
        doc->OnEditUndo();
        EXPECT_EQ(TrackText(doc->track(1)), before);
    }
}

// The keys built for a track are those its phonemes give through a results collection, with
// smoothing and without.
TEST_F(DocumentTest, RecomputedKeysAreThoseOfTheTracksRecords) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    const char* codes[] = {"AA", "m", "IY", "b", "s", "OW", "x"};
    app_sync_results track;
    for (int i = 0; i < 300; ++i) track.phonemes.push_back(phn_marker(i * 40, i * 40 + 40, codes[i % 7], 30.0f + i % 70));
    const auto text = [](const articulation_list& keys) {
        std::ostringstream out;
        for (const art_marker& k : keys) {
            out << k.start << '-' << k.end;
            for (int i = 0; i < k.key.count; ++i) out << ' ' << k.key.pairs[i].code << '=' << k.key.pairs[i].weight;
            out << '\n';
        }
        return out.str();
    };
    for (int smoothing = 0; smoothing < 2; ++smoothing) {
        if (smoothing) doc->settings().OnToggleSmoothing();
        const articulator_guard copy = doc->MakeRunArticulator();
        ASSERT_TRUE(copy);
        const results_collection_guard collection = doc->CreateResultsCollection();
        track.phonemes.export_markers(collection.get(), -1, -1);
        copy->GenerateArticulations(collection.get(), 0);
        app_sync_results expected;
        expected.import_articulation(copy.get(), false);
        ASSERT_FALSE(expected.articulation.empty());

        app_sync_results built = track;
        ASSERT_TRUE(doc->RecomputeArticulation(&built));
        EXPECT_EQ(text(built.articulation), text(expected.articulation)) << smoothing;
    }
}

TEST_F(DocumentTest, CommitRedoesArticulationOnlyAroundTheEdit) {
    auto doc = Open(CopyRecording("take", false));
    ASSERT_TRUE(doc);
    app_sync_results track;
    for (int t = 0; t < 10000; t += 100) track.phonemes.push_back(phn_marker(t, t + 100, t % 200 ? "AA" : "m", 80.0f));
    doc->RecomputeArticulation(&track);
    ASSERT_FALSE(track.articulation.empty());
    doc->CommitTrackEdit("Base", track, 1, -1, -1);
    const articulation_list old_keys = doc->track(1).articulation;

    app_sync_results edited = doc->track(1);
    edited.phonemes[50].label = "OW";  // 5000-5100 ms
    doc->CommitTrackEdit("Change", edited, 1, 5000, 5100);
    const articulation_list& keys = doc->track(1).articulation;
    int changed_lo = 1 << 30, changed_hi = -1;
    for (const auto& k : keys) {
        bool same = false;
        for (const auto& o : old_keys) {
            same |= o.start == k.start && o.end == k.end && o.key.count == k.key.count &&
                                               (o.key.count == 0 || (std::string(o.key.pairs[0].code) == k.key.pairs[0].code &&
                                                                      o.key.pairs[0].weight == k.key.pairs[0].weight));
        }
        if (!same) changed_lo = std::min<int>(changed_lo, k.start), changed_hi = std::max<int>(changed_hi, k.end);
    }
    ASSERT_GE(changed_hi, 0);  // the new phoneme shows in the keys
    EXPECT_GT(changed_lo, 3000);
    EXPECT_LT(changed_hi, 7000);
    EXPECT_EQ(keys.front().start, old_keys.front().start);
    EXPECT_EQ(keys.back().end, old_keys.back().end);
}

TEST_F(DocumentTest, ReloadReplacesTheAudioAndAFailedReloadKeepsIt) {
    const fs::path wav = CopyRecording("take", false);
    auto doc = Open(wav);
    ASSERT_TRUE(doc);
    const int frames = doc->audio()->GetFrameCount();
    Write(wav, "no longer a recording");
    doc->OnReloadAudio();
    EXPECT_EQ(doc->audio()->GetFrameCount(), frames);
    EXPECT_EQ(prompts_.messages.size(), 1u);
    fs::remove(wav);
    fs::copy_file(kSpeech / "en_us_f4_0011_clean.wav", wav);
    doc->OnReloadAudio();
    EXPECT_NE(doc->audio()->GetFrameCount(), frames);
    EXPECT_NE(doc->range_stream(), nullptr);
}

// A recording replaced on disk by a shorter one: Reload Audio fits every track to it as opening
// does, says so in the log, and the new recording with the fitted tracks is one step that marks the
// document changed and that Undo takes back whole. A recording as long or longer changes nothing else.
TEST_F(DocumentTest, ReloadOfAShorterRecordingFitsTheTracksAsOneStep) {
    const fs::path wav = CopyRecording("take", false);  // 2010 ms
    Write(dir_ / "take.phn", "0 6400 AA\n6400 28800 m\n");  // track 0: 0-400, 400-1800 ms
    auto doc = Open(wav);
    ASSERT_TRUE(doc);
    const fs::path zuvo = dir_ / "markers.zuvo";
    Write(zuvo, "version 1.2\naudio take.wav\nphn 0 400 50 AA\nphn 400 900 50 b\nphn 900 1800 50 k\n"
                "phn 1800 1900 50 s\nword 300 1500 hello\nphn_vis 0 1900 1 AA 1\nend_markers\n");
    prompts_.files = {zuvo.string()};
    doc->OnImportSyncMarkers();
    const app_sync_results before[2] = {doc->track(0), doc->track(1)};
    const std::string before_text = TrackText(doc->track(1));
    const int before_frames = doc->audio()->GetFrameCount();
    doc->OnSaveDocument((dir_ / "saved.zuvo").string());
    ASSERT_FALSE(doc->IsModified());

    const auto write_wav = [&](int frames) {
        ASSERT_TRUE(WriteBytes(wav.string(), BuildWav(WavSpec{}, Pcm16(std::vector<int16_t>(frames, 500)))));
    };
    const auto spans = [](const app_sync_results& t) {
        std::string out;
        for (const phn_marker& m : t.phonemes) out += m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
        for (const og_marker& m : t.words) out += m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
        for (const art_marker& m : t.articulation) out += "art[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
        return out;
    };
    write_wav(16000);  // 1000 ms
    log_.text.clear();
    doc->OnReloadAudio();
    EXPECT_EQ(doc->audio()->GetFrameCount(), 16000);
    EXPECT_EQ(spans(doc->track(0)), "AA[0,400] m[400,1000] ");
    // The keys may reach a second past the end, as on open.
    EXPECT_EQ(spans(doc->track(1)), "AA[0,400] b[400,900] k[900,1000] hello[300,1000] art[0,1900] ");
    EXPECT_EQ(log_.text, wav.string() + ":\nWarning: markers reach 1.900 s, past the end of the recording at 1.000 s: 3 cut "
                                        "to fit it, 1 outside it left out.\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Reload Audio\tCtrl+Z");
    // Save writes what is shown.
    ASSERT_TRUE(doc->OnSaveDocument((dir_ / "fitted.zuvo").string()));
    EXPECT_EQ(Read(dir_ / "fitted.zuvo").find("1800"), std::string::npos) << Read(dir_ / "fitted.zuvo");

    doc->OnEditUndo();
    EXPECT_EQ(doc->audio()->GetFrameCount(), before_frames);
    EXPECT_EQ(TrackText(doc->track(0)), TrackText(before[0]));
    EXPECT_EQ(TrackText(doc->track(1)), before_text);
    EXPECT_NE(doc->range_stream(), nullptr);
    doc->OnEditRedo();
    EXPECT_EQ(doc->audio()->GetFrameCount(), 16000);
    EXPECT_EQ(spans(doc->track(1)), "AA[0,400] b[400,900] k[900,1000] hello[300,1000] art[0,1900] ");

    // The same recording again changes nothing (a longer one: see the next test).
    ASSERT_TRUE(doc->OnSaveDocument((dir_ / "fitted.zuvo").string()));
    log_.text.clear();
    const std::string kept = TrackText(doc->track(1));
    doc->OnReloadAudio();
    EXPECT_EQ(doc->audio()->GetFrameCount(), 16000);
    EXPECT_EQ(TrackText(doc->track(1)), kept);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Reload Audio\tCtrl+Z");  // no new step
    EXPECT_FALSE(doc->UpdateRedo().enabled);
    EXPECT_EQ(log_.text, "");
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
}

// A results file opened on a long recording that is then replaced by a shorter one and reloaded:
// the warning counts the user's markers past the new end, not the articulation keys and envelopes
// that the program built from the phonemes (or read with them) and fits with them.
TEST_F(DocumentTest, ReloadCountsTheUsersMarkersNotTheKeysAndEnvelopes) {
    const fs::path wav = dir_ / "long.wav";
    struct Case {
        const char* what;
        const char* records;
        const char* warning;
        const char* kept;  // the user's markers after the reload
    } cases[] = {
        {"five markers, two past the end, keys and envelopes built on open",
         "phn 0 400 50 AA\nphn 400 1500 50 m\nxml 0 100 <smile/>\nphn 4000 7000 50 s\ngest 5000 6000 8 nod|idle\n",
         "markers reach 7.000 s, past the end of the recording at 2.010 s: 0 cut to fit it, 2 outside it left out.",
         "AA[0,400] m[400,1500] <smile/>[0,100] "},
        {"words, events and gestures cut and left out beside them",
         "phn 0 400 50 AA\nphn 400 6000 50 m\nword 0 6000 hello\npunct 2500 2600 .\nxml 3000 3100 <smile/>\n"
         "gest 1500 2500 8 nod|idle\n",
         "markers reach 6.000 s, past the end of the recording at 2.010 s: 3 cut to fit it, 2 outside it left out.",
         "AA[0,400] m[400,2010] hello[0,2010] idle:nod[1500,2010] "},
        {"keys and envelopes read with the phonemes",
         "phn 0 400 50 AA\nphn 400 3000 50 m\nphn_vis 0 400 1 AA 1\nphn_vis 400 3000 1 m 1\nphn_vis 3000 3400 1 x 1\n"
         "phn_env 0 3500 m 0\nphn_env 2500 3500 x 0\n",
         "markers reach 3.000 s, past the end of the recording at 2.010 s: 1 cut to fit it, 0 outside it left out.",
         "AA[0,400] m[400,2010] "},
    };
    const auto users = [](const app_sync_results& t) {
        std::string out;
        const auto add = [&out](const auto& list) {
            for (const auto& m : list) out += m.label + "[" + std::to_string(m.start) + "," + std::to_string(m.end) + "] ";
        };
        add(t.phonemes);
        add(t.words);
        add(t.xml_events);
        add(t.gestures);
        return out;
    };
    // Keys and envelopes the reload has to fit: keys may end a second past the recording.
    const auto made_past = [](const app_sync_results& t, int length) {
        long n = 0;
        for (const art_marker& k : t.articulation) n += k.end > length + kArticulationMarginMs;
        for (const phn_env_marker& e : t.envelope) n += e.end > length;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(wav.string(), BuildWav(WavSpec{}, Pcm16(std::vector<int16_t>(8 * 16000, 500)))));
        Write(dir_ / "fit.zuvo", std::string("version 1.2\naudio long.wav\n") + c.records + "end_markers\n");
        auto doc = Open(dir_ / "fit.zuvo");
        ASSERT_TRUE(doc);
        // Past the end of the recording to come, far more keys and envelopes than markers.
        ASSERT_GT(made_past(doc->track(1), 2010), 2);

        fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), wav, fs::copy_options::overwrite_existing);
        log_.text.clear();
        doc->OnReloadAudio();
        ASSERT_EQ(RecordingLengthMs(doc->audio()), 2010);
        EXPECT_EQ(users(doc->track(1)), c.kept);
        EXPECT_EQ(made_past(doc->track(1), 2010), 0);
        EXPECT_EQ(log_.text, wav.string() + ":\nWarning: " + c.warning + "\n");
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
    }
}

// A recording as long or longer only replaces the samples while no step of the history holds a
// recording. Once one does (a shorter reload, the noise gate), it is a step of its own: else Undo
// and Redo of those steps would put a stale copy over the recording the user reloaded, and leave
// markers made on the longer one past the end of the one they put back.
TEST_F(DocumentTest, ReloadAmongStepsThatHoldRecordingsIsAStepOfItsOwn) {
    const fs::path wav = CopyRecording("take", false);  // 2010 ms
    const auto write_wav = [&](int frames, int16_t value = 500) {
        const std::vector<int16_t> samples(frames, value);
        ASSERT_TRUE(WriteBytes(wav.string(), BuildWav(WavSpec{}, Pcm16(samples))));
    };
    const auto add_phoneme = [](CPhonarcDoc& doc, const char* name, int start, int end) {
        app_sync_results t = doc.track(1);
        t.phonemes.push_back(phn_marker(start, end, "AA", 50.0f));
        doc.CommitTrackEdit(name, t, 1, -1, -1);
    };
    // Where the last phoneme ends and how long the recording is.
    const auto state = [](CPhonarcDoc& doc) {
        const phn_marker_list& p = doc.track(1).phonemes;
        return (p.empty() ? std::string("-") : std::to_string(p.back().end)) + " in " +
               std::to_string(RecordingLengthMs(doc.audio()));
    };
    // A sample half a second in: the noise gate fades its first 10 ms out.
    const auto sample = [](CPhonarcDoc& doc) {
        int16_t sample = 0;
        int count = 1;
        doc.audio()->ReadFrames16(&sample, 8000, &count, 0);
        return sample;
    };

    {
        SCOPED_TRACE("no step holds a recording");
        auto doc = Open(wav);
        ASSERT_TRUE(doc);
        add_phoneme(*doc, "Edit A", 0, 1500);
        ASSERT_TRUE(doc->OnSaveDocument((dir_ / "a.zuvo").string()));
        write_wav(48000);
        doc->OnReloadAudio();
        EXPECT_EQ(RecordingLengthMs(doc->audio()), 3000);
        EXPECT_EQ(doc->UpdateUndo().text, "Undo Edit A\tCtrl+Z");
        EXPECT_FALSE(doc->IsModified());
    }
    {
        SCOPED_TRACE("an edit, a shorter reload, a longer one, an edit past the shorter one's end");
        fs::remove(wav);
        CopyRecording("take", false);
        auto doc = Open(wav);
        ASSERT_TRUE(doc);
        add_phoneme(*doc, "Edit A", 0, 1500);
        write_wav(19200);  // 1200 ms
        doc->OnReloadAudio();
        write_wav(48000);  // 3000 ms
        doc->OnReloadAudio();
        EXPECT_EQ(doc->UpdateUndo().text, "Undo Reload Audio\tCtrl+Z");
        add_phoneme(*doc, "Edit B", 2500, 2900);
        std::vector<std::string> walked = {state(*doc)};
        while (doc->UpdateUndo().enabled) {
            doc->OnEditUndo();
            walked.push_back(state(*doc));
        }
        while (doc->UpdateRedo().enabled) {
            doc->OnEditRedo();
            walked.push_back(state(*doc));
        }
        EXPECT_EQ(walked, (std::vector<std::string>{"2900 in 3000", "1200 in 3000", "1200 in 1200",
                                                    "1500 in 2010", "- in 2010", "1500 in 2010",
                                                    "1200 in 1200", "1200 in 3000", "2900 in 3000"}));
    }
    {
        SCOPED_TRACE("a longer recording after a shorter reload was undone");
        auto doc = Open(wav);  // 3000 ms
        ASSERT_TRUE(doc);
        write_wav(19200);  // 1200 ms
        doc->OnReloadAudio();
        doc->OnEditUndo();
        write_wav(64000, 700);  // 4000 ms
        doc->OnReloadAudio();
        if (doc->UpdateRedo().enabled) doc->OnEditRedo();
        EXPECT_EQ(RecordingLengthMs(doc->audio()), 4000);
        EXPECT_EQ(sample(*doc), 700);
        doc->OnEditUndo();
        EXPECT_EQ(RecordingLengthMs(doc->audio()), 3000);
    }
    {
        SCOPED_TRACE("the noise gate, then a longer recording; then one as long with other samples");
        auto doc = Open(wav);  // 4000 ms of 700: all below the gate
        ASSERT_TRUE(doc);
        ASSERT_TRUE(ApplyNoiseGate(*doc, MeasureGateLevels(doc->audio()), -20));
        ASSERT_EQ(sample(*doc), 0);
        write_wav(80000, 900);
        doc->OnReloadAudio();
        doc->OnEditUndo();
        doc->OnEditRedo();
        EXPECT_EQ(RecordingLengthMs(doc->audio()), 5000);
        EXPECT_EQ(sample(*doc), 900);
        write_wav(80000, 1100);
        doc->OnReloadAudio();
        EXPECT_EQ(sample(*doc), 1100);
        doc->OnEditUndo();
        EXPECT_EQ(sample(*doc), 900);
        doc->OnEditUndo();
        EXPECT_EQ(RecordingLengthMs(doc->audio()), 4000);
        EXPECT_EQ(sample(*doc), 0);
        doc->OnEditUndo();
        EXPECT_EQ(sample(*doc), 700);
    }
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
}

TEST_F(DocumentTest, ArticulatorRulesFromAFileAreRememberedAndOffered) {
    CPhonarcDoc doc(host_);
    EXPECT_TRUE(doc.settings().UpdateArticulatorDefault().checked);
    const fs::path rules = dir_ / "rules.txt";
    Write(rules, "not rules at all");
    prompts_.files = {rules.string()};
    doc.settings().OnArticulatorChoose();
    EXPECT_EQ(profile_.GetString("UI", "external_art", ""), rules.string());
    EXPECT_EQ(profile_.GetString("UI", "current_articulator", ""), rules.string());
    const CommandState external = doc.settings().UpdateArticulatorExternal();
    EXPECT_TRUE(external.enabled && external.checked);
    EXPECT_EQ(external.text, rules.string());
    EXPECT_FALSE(doc.settings().UpdateArticulatorDefault().checked);
    EXPECT_NE(log_.text.find("rules.txt"), std::string::npos);  // the rules did not load: said so
    EXPECT_NE(log_.text.find("does not read as an articulator rule"), std::string::npos) << log_.text;
    doc.settings().OnArticulatorDefault();
    EXPECT_EQ(profile_.GetString("UI", "current_articulator", "x"), "");
    EXPECT_FALSE(doc.settings().UpdateArticulatorExternal().checked);
}

}  // namespace
