#include "app/core/transcription_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/prompts.h"
#include "engine/text/text_encoding.h"

namespace {

namespace fs = std::filesystem;

class history_owner : public undo_owner {
public:
    history_owner() { undo.Register(this, 25000, nullptr); }
    CUndoManager& GetUndoManager() override { return undo; }
    CUndoManager undo;
};

struct script_editor {
    explicit script_editor(const std::string& text) : view(control, {}) {
        transcription_host host;
        host.prompts = &prompts;
        host.audio_path = [] { return std::string("/voices/take1.wav"); };
        host.recording_ms = [] { return 5000; };
        host.ms_to_frames = [](int32_t ms) { return static_cast<int64_t>(ms) * 16; };
        host.select_audio = [this](int64_t s, int64_t e) { audio = {s, e}; };
        view.SetHost(host);
        view.SetOwner(&owner);
        view.SetInitialText(text);
    }
    std::string text() const { return control.GetText(); }

    history_owner owner;
    memory_edit_control control;
    CScriptedPrompts prompts;
    CTranscriptionView view;
    std::pair<int64_t, int64_t> audio{-1, -1};
};

struct temp_dir {
    temp_dir() : path(fs::temp_directory_path() / ("murmurex_script_" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~temp_dir() { fs::remove_all(path); }
    std::string file(const std::string& name, const std::string& bytes) const {
        std::string p = (path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path path;
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TranscriptionViewTest, CutSegmentAroundTheCaret) {
    //                      0         1         2         3         4
    //                      0123456789012345678901234567890123456789012345
    const std::string text = "Hi <cut ms=\"100\"/>there <cut ms=\"250\"/>you <CUT ms=\"9\"/>end";
    const int32_t first = 3, after_first = 18, second = 24, after_second = 39;
    script_editor ed(text);
    struct Case {
        const char* name;
        int32_t caret;
        int32_t start, length, start_ms, end_ms;
    };
    const Case cases[] = {
        {"before every tag", 1, 0, first, 0, 100},
        {"between two tags", 20, after_first, second - after_first, 100, 250},
        {"inside a tag", first + 4, after_first, second - after_first, 100, 250},
        {"at the start of a tag", second, after_first, second - after_first, 100, 250},
        {"after the last tag (capitals are no tag)", 42, after_second,
         static_cast<int32_t>(text.size()) - after_second, 250, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t start = -1, length = -1, start_ms = -1, end_ms = -1;
        ed.view.FindCutSegment(c.caret, &start, &length, &start_ms, &end_ms);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(start_ms, c.start_ms);
        EXPECT_EQ(end_ms, c.end_ms);
    }

    // A tag without a time opens at 0; one left unclosed leaves an empty segment, never a negative one.
    script_editor odd("a <cut id=\"1\"/> b <cut ms=\"7\" <cut ms=\"9\"/> c");
    int32_t start = -1, length = -1, start_ms = -1, end_ms = -1;
    odd.view.FindCutSegment(17, &start, &length, &start_ms, &end_ms);
    EXPECT_EQ(start, 15);
    EXPECT_EQ(start_ms, 0);
    EXPECT_EQ(end_ms, 7);
    odd.view.FindCutSegment(25, &start, &length, &start_ms, &end_ms);
    EXPECT_GE(length, 0);
}

TEST(TranscriptionViewTest, HilightSelectsTheSegmentAndItsAudio) {
    script_editor ed("Hi <cut ms=\"100\"/>there <cut ms=\"250\"/>you");
    ed.control.SetSel(20, 20);
    ed.view.HilightCutMarker();
    EXPECT_EQ(ed.view.GetSelectedText(), "there ");
    EXPECT_EQ(ed.audio, std::make_pair(int64_t{1600}, int64_t{4000}));
}

TEST(TranscriptionViewTest, CueMarkerIsOneUndoableStep) {
    script_editor ed("Hello world");
    ed.view.OnChar('!', 1, 0);  // an open typing run at the start
    ed.view.InsertCutTagAt(1234, 6);
    EXPECT_EQ(ed.text(), "!Hello<cut ms=\"1234\"/> world");
    EXPECT_EQ(ed.owner.undo.GetActionName(&ed.owner, false, 0), "Cue Marker");
    ed.view.OnEditUndo();
    EXPECT_EQ(ed.text(), "!Hello world");
    ed.view.OnEditRedo();
    EXPECT_EQ(ed.text(), "!Hello<cut ms=\"1234\"/> world");
}

// The cue tag a run's tag takes the place of: one at an end of the selection with white space at
// most between, outside it first, else inside it; a whole "<cut" tag in lower case.
TEST(TranscriptionViewTest, CutTagBesideAPosition) {
    struct {
        const char* text;  // '|' marks an empty selection, '[' and ']' a selection
        bool after;        // at the selection's end
        const char* tag;   // null: none
    } cases[] = {
        {"on |<cut ms=\"1042\"/>frain", true, "<cut ms=\"1042\"/>"},
        {"on| \r\n\t<cut ms=\"1042\"/>frain", true, "<cut ms=\"1042\"/>"},
        {"on|\f\v<cut ms=\"1042\"/>frain", true, "<cut ms=\"1042\"/>"},
        {"on|x<cut ms=\"1042\"/>", true, nullptr},
        {"on|<CUT ms=\"1042\"/>", true, nullptr},
        {"on|<cutter ms=\"1042\"/>", true, nullptr},
        {"on|<smile/><cut ms=\"1042\"/>", true, nullptr},
        {"on|<cut ms=\"1042\"", true, nullptr},  // never closed
        {"on|", true, nullptr},
        {"Yang <cut ms=\"272\"/>|spragg", false, "<cut ms=\"272\"/>"},
        {"Yang <cut ms=\"272\"/>\r\n |spragg", false, "<cut ms=\"272\"/>"},
        {"Yang <cut ms=\"272\"/>\v\f|spragg", false, "<cut ms=\"272\"/>"},
        {"<cut ms=\"0\"/><cut ms=\"272\"/>|spragg", false, "<cut ms=\"272\"/>"},
        {"Yang <cut ms=\"272\"/>x|spragg", false, nullptr},
        {"Yang <smile/>|spragg", false, nullptr},
        {"Yang <cut ms=\"272\"/><smile/>|spragg", false, nullptr},
        {"Yang <CUT ms=\"272\"/>|spragg", false, nullptr},
        {"|spragg", false, nullptr},
        // The selection's own last (first) tag, when nothing but white space follows (precedes) it.
        {"[on <cut ms=\"1042\"/>]frain", true, "<cut ms=\"1042\"/>"},
        {"[on <cut ms=\"1042\"/>\f\r\n]frain", true, "<cut ms=\"1042\"/>"},
        {"[on <cut ms=\"1042\"/>x]frain", true, nullptr},
        {"[on <cut ms=\"1042\"/>]<cut ms=\"1040\"/>frain", true, "<cut ms=\"1040\"/>"},
        {"<cut ms=\"1042\"/>[ ]frain", true, nullptr},  // before the selection
        {"Yang [<cut ms=\"272\"/>spragg]", false, "<cut ms=\"272\"/>"},
        {"Yang [\v <cut ms=\"272\"/>spragg]", false, "<cut ms=\"272\"/>"},
        {"Yang [x<cut ms=\"272\"/>spragg]", false, nullptr},
        {"Yang <cut ms=\"272\"/>[<cut ms=\"275\"/>spragg]", false, "<cut ms=\"272\"/>"},
        {"Yang [ ]<cut ms=\"272\"/>spragg", false, nullptr},  // after the selection
        {"Yang [<cut ms=\"272\"/>]spragg", true, "<cut ms=\"272\"/>"},
        {"Yang [<cut ms=\"272\"/>]spragg", false, "<cut ms=\"272\"/>"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        int32_t from = 0, to = 0;
        if (const size_t at = text.find('|'); at != std::string::npos) {
            text.erase(at, 1);
            from = to = static_cast<int32_t>(at);
        } else {
            from = static_cast<int32_t>(text.find('['));
            text.erase(static_cast<size_t>(from), 1);
            to = static_cast<int32_t>(text.find(']'));
            text.erase(static_cast<size_t>(to), 1);
        }
        int32_t start = -1, end = -1;
        const bool found = FindCutTagBeside(text, from, to, c.after, &start, &end);
        ASSERT_EQ(found, c.tag != nullptr) << c.text;
        if (found) {
            EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), c.tag) << c.text;
        }
    }
}

TEST(TranscriptionViewTest, UndoAfterOpeningAScriptNeverCorruptsText) {
    temp_dir dir;
    std::string path = dir.file("new.txt", "A whole\nnew script\n");
    script_editor ed("old text");
    ed.control.SetSel(8, 8);
    for (char c : std::string("ABC")) ed.view.OnChar(static_cast<unsigned char>(c), 1, 0);
    ed.view.OnChar(kKeyReturn, 1, 0);
    ASSERT_EQ(ed.text(), "old textABC\r\n");
    ASSERT_TRUE(ed.view.OpenScriptFile(path));
    EXPECT_EQ(ed.text(), "A whole\nnew script\n");  // the file's own line breaks
    EXPECT_EQ(ed.view.file_name(), path);
    // Typing in the new script, then undoing everything step by step.
    ed.control.SetSel(0, 0);
    ed.view.OnChar('X', 1, 0);
    ed.view.OnChar(kKeyReturn, 1, 0);
    EXPECT_EQ(ed.text(), "X\nA whole\nnew script\n");
    ed.view.OnEditUndo();
    EXPECT_EQ(ed.text(), "A whole\nnew script\n");
    ed.view.OnEditUndo();
    EXPECT_EQ(ed.text(), "old textABC\r\n");
    ed.view.OnEditUndo();
    EXPECT_EQ(ed.text(), "old text");
    ed.view.OnRedoLevel(3);
    EXPECT_EQ(ed.text(), "X\nA whole\nnew script\n");
}

TEST(TranscriptionViewTest, NonAsciiScriptRoundTripsThroughOpenEditSaveAndAlignment) {
    temp_dir dir;
    // Accents, curly quotes and an em dash, with CR LF line breaks.
    const std::string script = "Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9\r\nDeux\r\n";
    std::string in = dir.file("in.txt", script);
    script_editor ed("");
    ASSERT_TRUE(ed.view.OpenScriptFile(in));
    EXPECT_EQ(ed.text(), script);
    // An edit after the em dash, then undone and redone.
    ed.control.SetSel(static_cast<int32_t>(script.find("Deux")), static_cast<int32_t>(script.find("Deux")));
    for (char32_t c : std::u32string(U"\u00E0 ")) ed.view.OnChar(static_cast<uint32_t>(c), 1, 0);
    ed.view.OnEditUndo();
    ed.view.OnEditRedo();
    const std::string edited = "Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9\r\n\xC3\xA0 Deux\r\n";
    EXPECT_EQ(ed.text(), edited);
    std::string out = (dir.path / "out.txt").string();
    ASSERT_TRUE(ed.view.SaveScriptFile(out));
    EXPECT_EQ(ReadBytes(out), edited);

    // What the engine gets: one code page 1252 byte per character, mapped back to the editor's offsets.
    Cp1252Text cp = ConvertUtf8ToCp1252(ed.text());
    size_t dash = cp.bytes.find('\x97');
    ASSERT_NE(dash, std::string::npos);
    EXPECT_EQ(cp.Utf8Offset(static_cast<int32_t>(dash)), static_cast<int32_t>(edited.find("\xE2\x80\x94")));
    size_t deux = cp.bytes.find("Deux");
    EXPECT_EQ(cp.Utf8Offset(static_cast<int32_t>(deux)), static_cast<int32_t>(edited.find("Deux")));

    // A script written in code page 1252 opens as the same characters.
    std::string legacy = dir.file("legacy.txt", "Caf\xE9 \x93hi\x94 \x97 ok");
    ASSERT_TRUE(ed.view.OpenScriptFile(legacy));
    EXPECT_EQ(ed.text(), "Caf\xC3\xA9 \xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x94 ok");
}

TEST(TranscriptionViewTest, FileCommandsAskAndReportAsTheyShould) {
    temp_dir dir;
    script_editor ed("Some words\r\n");
    // Saving without a file name asks for one, proposing the recording's name with ".txt".
    std::string target = (dir.path / "take1.txt").string();
    ed.prompts.files.push_back(target);
    EXPECT_TRUE(ed.view.OnSaveTextTranscription());
    ASSERT_EQ(ed.prompts.fileRequests.size(), 1u);
    EXPECT_EQ(ed.prompts.fileRequests[0].initialPath, "/voices/take1.txt");
    EXPECT_EQ(ed.prompts.fileRequests[0].filter, kScriptFileFilter);
    EXPECT_FALSE(ed.prompts.fileRequests[0].open);
    EXPECT_EQ(ReadBytes(target), "Some words\r\n");
    // From then on it saves without asking.
    EXPECT_TRUE(ed.view.OnSaveTextTranscription());
    EXPECT_EQ(ed.prompts.fileRequests.size(), 1u);

    // A file that can't be written is named with the reason, and the editor asks whether to save
    // under another name; No gives up, and the editor still has no file.
    script_editor blocked("x");
    const std::string unwritable = (dir.path / "no_such_dir" / "x.txt").string();
    blocked.prompts.files.push_back(unwritable);
    blocked.prompts.answers.push_back(PromptAnswer::No);
    EXPECT_FALSE(blocked.view.OnSaveTextTranscriptionAs());
    ASSERT_EQ(blocked.prompts.messages.size(), 1u);
    EXPECT_EQ(blocked.prompts.messages[0],
              ScriptSaveFailedMessage(unwritable, "Cannot create a file in the folder of \"" + unwritable +
                                                      "\": No such file or directory"));
    EXPECT_EQ(blocked.view.file_name(), "");

    // A file that can't be read is reported with its name and why, in the words every reader
    // uses, and leaves the script as it was, with no undo step.
    const fs::path pipe = dir.path / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [path, why] : {std::pair<fs::path, std::string>{dir.path / "missing.txt", "No such file or directory"},
                                    {pipe, "is a pipe, not an ordinary file"},
                                    {"/dev/null", "is a device, not an ordinary file"}}) {
        SCOPED_TRACE(path);
        script_editor reader("keep");
        reader.prompts.files.push_back(path.string());
        EXPECT_FALSE(reader.view.OnOpenTextTranscription());
        ASSERT_EQ(reader.prompts.messages.size(), 1u);
        EXPECT_EQ(reader.prompts.messages[0], std::string(kTextReadScriptFailed) + ":\n\"" + path.string() + "\": " + why);
        EXPECT_EQ(reader.text(), "keep");
        EXPECT_FALSE(reader.view.CanUndo());
    }
}

TEST(TranscriptionViewTest, AFileThatIsNoTextIsRefusedByNameAndTheScriptStays) {
    using namespace std::string_literals;
    temp_dir dir;
    const std::string wav = "RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0"s + std::string(64, '\0');
    std::string noise;  // binary data without a NUL
    for (int i = 0; i < 512; ++i) noise += static_cast<char>(1 + (i * 37) % 255);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // empty: opens as the script
    } cases[] = {
        {"take.wav", wav, "it is a WAV recording"},
        {"take.ogg", "OggS\0\x02"s + std::string(40, '\x01'), "it is an Ogg recording"},
        {"take.mp3", "ID3\x03\0\0\0\0\x0f\x76TIT2"s, "it is an MP3 recording"},
        {"nul.txt", "Some words\0and more\n"s, "it holds binary data (NUL bytes)"},
        {"noise.txt", noise, "it holds binary data (control bytes)"},
        // What text files hold: their line breaks, a form feed, an old editor's Ctrl-Z at the end,
        // code page 1252, UTF-16 with its mark, and words that only look like a signature.
        {"plain.txt", "Yang spragg on frain.\r\n\fPage two.\r\n\x1A", ""},
        {"legacy.txt", "Caf\xE9 \x93hi\x94", ""},
        {"wide.txt", "\xFF\xFEH\0i\0\n\0"s, ""},
        {"riff.txt", "RIFF raff and ID3 tags.\n", ""},
        {"empty.txt", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_editor ed("keep");
        const std::string path = dir.file(c.name, c.bytes);
        ed.prompts.files.push_back(path);
        const bool opened = ed.view.OnOpenTextTranscription();
        if (*c.reason == '\0') {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(ed.prompts.messages.empty());
            EXPECT_EQ(ed.view.file_name(), path);
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(ed.prompts.messages.size(), 1u);
        EXPECT_EQ(ed.prompts.messages[0],
                  "Sorry, " + path + " is not a text file: " + c.reason + ".\n\nThe script was left as it was.");
        EXPECT_EQ(ed.text(), "keep");
        EXPECT_FALSE(ed.view.CanUndo());
        EXPECT_EQ(ed.view.file_name(), "");
    }
}

}  // namespace
