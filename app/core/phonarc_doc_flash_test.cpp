// The Flash document: its two results-file sections, the template they name (also when it does not
// load), Extract Gestures and gesture edits as undoable steps.
#include "app/core/document_open.h"
#include "app/core/phonarc_doc_flash.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/core/document_test_support.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/memory_pcm_stream.h"
#include "flash/char_test_support.h"
#include "flash/gesture_generation.h"
#include "flash/gesture_selection.h"
#include "model/marker_spool.h"
#include "swf/swf_inflate.h"

namespace {

namespace fs = std::filesystem;
using document_test::AlignmentWithEnergies;
using document_test::kBase;
using document_test::kSpeech;
using document_test::ReadFile;
const fs::path kTemplate = fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf";
constexpr const char* kGestures =
    "gesture 100 900 128 0 wave|idle\n"
    "gesture 1200 1800 384 0 point|talk\n";

// What follows the base file's last line.
std::string Sections(const std::string& text) {
    const size_t at = text.find("end_markers\n");
    return at == std::string::npos ? "" : text.substr(at + 12);
}

// The bundled template as a compressed file whose body is padded with zeros (after its End tag)
// to `body` bytes and whose header claims 4 GiB.
std::string CompressedTemplate(uint64_t body) {
    std::string movie = ReadFile(kTemplate);
    movie.resize(8 + body);
    uLongf size = compressBound(static_cast<uLong>(body));
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                        reinterpret_cast<const Bytef*>(movie.data()) + 8, static_cast<uLong>(body), 1),
              Z_OK);
    packed.resize(size);
    return std::string("CWS") + movie[3] + std::string(4, '\xFF') + packed;
}

// A packed template of one sprite of `frames` bare frames: a few hundred bytes that unpack to two
// bytes a frame.
std::string SpriteOfFrames(uint32_t frames) {
    std::string body("\x08\x00\x00\x0C\x01\x00", 6);  // 1 x 1 px stage, 12 frames a second, 1 frame
    const uint32_t length = 4 + 2 * frames + 2;
    const char sprite[] = {'\xFF', '\x09', static_cast<char>(length), static_cast<char>(length >> 8),
                           static_cast<char>(length >> 16), static_cast<char>(length >> 24), 1, 0, '\xFF', '\xFF'};
    body.append(sprite, sizeof sprite);
    for (uint32_t i = 0; i < frames; ++i) body.append("\x40\x00", 2);
    body.append(4, '\0');  // the sprite's End tag and the movie's
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                        static_cast<uLong>(body.size()), 9),
              Z_OK);
    packed.resize(size);
    const uint32_t file = static_cast<uint32_t>(8 + body.size());
    const char header[] = {'C', 'W', 'S', 6, static_cast<char>(file), static_cast<char>(file >> 8),
                           static_cast<char>(file >> 16), static_cast<char>(file >> 24)};
    return std::string(header, sizeof header) + packed;
}

// Lets this process map only `headroom` bytes more than it has mapped now.
void LimitAddressSpace(uint64_t headroom) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kib = 0;
    while (status >> key && key != "VmSize:") status.ignore(1 << 10, '\n');
    status >> kib;
    const rlimit limit{static_cast<rlim_t>(kib * 1024 + headroom),
                       static_cast<rlim_t>(kib * 1024 + headroom)};
    setrlimit(RLIMIT_AS, &limit);
}

TEST(CharacterInfo, WriterLinesAndOrder) {
    flash_character_info info;
    info.character_path = "/tmp/figure.swf";
    std::ostringstream out;
    WriteCharacterInfo(out, info, 12);
    EXPECT_EQ(out.str(),
              "character /tmp/figure.swf\nframe_rate 0\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n");

    info.frame_rate = 12;
    info.publish_file = "out.swf";
    info.compress = true;
    info.audio_bitrate = 0;
    info.protect = false;
    info.ambients = false;
    std::ostringstream all;
    WriteCharacterInfo(all, info, 12);
    EXPECT_EQ(all.str(),
              "character /tmp/figure.swf\npublish_file out.swf\nswf6_compress 1\nno_protect\nno_ambients\n"
              "end_character_info\n");
}

TEST(CharacterInfo, Reader) {
    struct Case {
        const char* text;
        std::string path;
        int rate;
        bool protect;
        int bitrate;
        const char* after;  // the next word after the section
    };
    const Case cases[] = {
        {"CHARACTER   /a b/c.swf  \nFrame_Rate 24\nend_character_info\ngesture", "/a b/c.swf", 24, true, 24, "gesture"},
        {"character x.swf\nno_protect\nwhatever\nend_character_info\nnext", "x.swf", 0, false, 24, "next"},
        {"character x.swf\naudio_bitrate fast\nframe_rate 8\nend_character_info\nnext", "x.swf", 8, true, 24, "next"},
        {"character x.swf\naudio_bitrate 64", "x.swf", 0, true, 64, ""},
        {"", "", 0, true, 24, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        flash_character_info info;
        ReadCharacterInfo(in, info);
        EXPECT_EQ(info.character_path, c.path) << c.text;
        EXPECT_EQ(info.frame_rate, c.rate) << c.text;
        EXPECT_EQ(info.protect, c.protect) << c.text;
        EXPECT_EQ(info.audio_bitrate, c.bitrate) << c.text;
        std::string next;
        in >> next;
        EXPECT_EQ(next, c.after) << c.text;
    }
}

class fake_selection : public flash_gesture_selection {
public:
    int GetSelectedGesture() const override { return selected; }
    bool OnCharacterChanged(bool) override { return ++rebuilds > 0; }
    int selected = -1;
    int rebuilds = 0;
};

class fake_frame : public flash_document_frame {
public:
    void ShowFlashGesturesBar(bool show) override { bar = show; }
    void ShowChannel(uint32_t bit) override { shown |= bit; }
    flash_gesture_selection* FindFlashGesturesView() override { return &view; }
    bool bar = false;
    uint32_t shown = 0;
    fake_selection view;
};

class FlashDocumentTest : public document_test::DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        CopySpeech(".wav", std::string(kBase) + ".wav");
    }

    // The bundled results file with the given sections after it.
    fs::path Results(const std::string& sections) {
        const fs::path path = dir_ / "flash.zuvo";
        std::ofstream(path, std::ios::binary) << ReadFile(kSpeech / (std::string(kBase) + ".zuvo")) << sections;
        return path;
    }
    std::unique_ptr<CPhonarcDocFlash> Open(const fs::path& path) {
        auto doc = std::make_unique<CPhonarcDocFlash>(host_);
        doc->SetFrame(&frame_);
        if (!doc->OnOpenDocument(path.string())) return nullptr;
        return doc;
    }

    fake_frame frame_;
};

// A new user's first file: every bundled results file opens, as the program opens it, with its
// recording and script and nothing said in the Output Window (no marker cut to fit the recording).
TEST_F(FlashDocumentTest, EveryBundledResultsFileOpensWithAnEmptyLog) {
    int opened = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSpeech)) {
        if (entry.path().extension() != ".zuvo") continue;
        SCOPED_TRACE(entry.path().filename().string());
        log_.text.clear();
        auto doc = Open(entry.path());
        ASSERT_TRUE(doc);
        EXPECT_EQ(log_.text, "");
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
        EXPECT_FALSE(doc->results_file().script_text.empty());
        EXPECT_FALSE(doc->track(1).phonemes.empty());
        ++opened;
    }
    EXPECT_EQ(opened, 10);
}

TEST_F(FlashDocumentTest, OpensBothSectionsAndSavesThemBackEqual) {
    const std::string sections = "CHARACTER " + kTemplate.string() + "\nframe_rate 24\nend_character_info\n" + kGestures;
    auto doc = Open(Results(sections));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->HasTemplate()) << doc->logged();
    EXPECT_EQ(doc->character_path(), kTemplate.string());
    EXPECT_EQ(doc->GetAnim()->get_frame_rate(), 24);
    EXPECT_TRUE(frame_.bar);
    EXPECT_EQ(frame_.view.rebuilds, 1);
    const gesture_marker_list& g = *doc->GetAnim()->get_gestures();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].pose_name, "idle");
    EXPECT_EQ(g[0].gesture_name, "wave");
    EXPECT_GE(g[0].clip_index, 0);
    EXPECT_EQ(doc->character()->get_gestures()[g[0].clip_index].gesture, "wave");

    const fs::path saved = dir_ / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    // The template runs at 12 frames a second, so 24 is kept.
    const std::string expected = "character " + kTemplate.string() +
                                 "\nframe_rate 24\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n"
                                 "frame_rate 24\n" +
                                 kGestures;
    EXPECT_EQ(Sections(ReadFile(saved)), expected);

    auto again = Open(saved);
    ASSERT_TRUE(again);
    const fs::path resaved = dir_ / "resaved.zuvo";
    ASSERT_TRUE(again->OnSaveDocument(resaved.string()));
    EXPECT_EQ(Sections(ReadFile(resaved)), expected);
}

// A template named relative to the results file is found beside it, not in the current folder,
// and the document holds its full name, as the other files it uses.
TEST_F(FlashDocumentTest, RelativeTemplateIsFoundBesideTheResultsFile) {
    fs::create_directories(dir_ / "art");
    fs::copy_file(kTemplate, dir_ / "art" / "figure.swf");
    auto doc = Open(Results("character art/figure.swf\nend_character_info\n"));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->HasTemplate()) << doc->logged();
    EXPECT_EQ(doc->character_path(), (dir_ / "art" / "figure.swf").string());
}

TEST_F(FlashDocumentTest, TemplateThatDoesNotLoadKeepsTheSections) {
    const fs::path broken = dir_ / "broken.swf";
    std::ofstream(broken, std::ios::binary) << "FWS\x06 not a movie";
    // A header claiming 4 GiB over a body that inflates just past what a template may hold.
    const fs::path bomb = dir_ / "bomb.swf";
    std::ofstream(bomb, std::ios::binary) << CompressedTemplate(kSwfMaxBodyBytes + 1);
    // Tiny tags past what a template may build: once gigabytes of objects, now refused unbuilt.
    const fs::path frames = dir_ / "frames.swf";
    std::ofstream(frames, std::ios::binary) << SpriteOfFrames(65536);
    // One clip action of one record more than a movie may hold: a few kilobytes packed once built
    // millions of records.
    const fs::path actions = dir_ / "actions.swf";
    const std::vector<uint8_t> clipActions = ClipActionsEveryFrameFile(2, kMaxMovieActionRecords + 1);
    std::ofstream(actions, std::ios::binary)
        .write(reinterpret_cast<const char*>(clipActions.data()), static_cast<std::streamsize>(clipActions.size()));
    struct Case {
        fs::path path;
        std::string message;
    };
    fs::create_directories(dir_ / "folder.swf");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.swf").c_str(), 0600), 0);
    const Case cases[] = {
        {dir_ / "missing.swf",
         "Can't open character file " + (dir_ / "missing.swf").string() + ": No such file or directory\n"},
        {dir_ / "folder.swf",
         "Can't open character file " + (dir_ / "folder.swf").string() + ": it is a folder, not a file\n"},
        {dir_ / "pipe.swf",
         "Can't open character file " + (dir_ / "pipe.swf").string() + ": it is a pipe, not an ordinary file\n"},
        {"/dev/null", "Can't open character file /dev/null: it is a device, not an ordinary file\n"},
        {broken, "Reading Character file " + broken.string() + ": "},
        {bomb, "Reading Character file " + bomb.string() +
                   ": The compressed SWF body inflates to more than 64 MiB"},
        {frames, "Reading Character file " + frames.string() + ": sprite 1 has more than 65535 frames\n"},
        {actions, "Reading Character file " + actions.string() + ": the movie holds more than " +
                      std::to_string(kMaxMovieActionRecords) + " action records\n"}};
    for (const Case& c : cases) {
        const std::string info = "character " + c.path.string() + "\nno_ambients\nend_character_info\n";
        auto doc = Open(Results(info + kGestures));
        ASSERT_TRUE(doc) << c.path;
        EXPECT_FALSE(doc->HasTemplate());
        EXPECT_EQ(doc->character(), nullptr);
        EXPECT_EQ(doc->character_path(), c.path.string());
        EXPECT_NE(doc->logged().find(c.message), std::string::npos) << doc->logged();
        // One line names the template.
        EXPECT_EQ(doc->logged().find(c.path.string()), doc->logged().rfind(c.path.string())) << doc->logged();
        EXPECT_TRUE(doc->GetAnim()->get_gestures()->empty());

        const fs::path saved = dir_ / "saved.zuvo";
        ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
        EXPECT_EQ(Sections(ReadFile(saved)), "character " + c.path.string() +
                                             "\nswf6_compress 0\naudio_bitrate 24\nno_ambients\nend_character_info\n" +
                                             kGestures);
    }
}

// Cancels when first asked (when cancel is set), and notes what it was shown.
class cancelling_template_progress : public document_progress {
public:
    cancelling_template_progress(std::vector<std::string>* shown, bool cancel) : shown_(shown), cancel_(cancel) {}
    void SetStatusText(const char* text) override { shown_->push_back(text); }
    bool Progress(int, int) override { return cancel_; }

private:
    std::vector<std::string>* shown_;
    bool cancel_;
};

TEST_F(FlashDocumentTest, CancelWhileTheTemplateLoadsOpensTheResultsWithoutItAndKeepsTheSections) {
    std::vector<std::string> shown;
    host_.begin_progress = [&shown](const std::string& status) {
        shown.push_back(status);
        // Only the template's load is cancelled, not the recording's.
        return std::make_unique<cancelling_template_progress>(&shown, status == "Loading character template...");
    };
    const std::string info = "character " + kTemplate.string() + "\nend_character_info\n";
    auto doc = Open(Results(info + kGestures));
    host_.begin_progress = nullptr;
    ASSERT_TRUE(doc);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Loading character template..."), shown.end());
    EXPECT_FALSE(doc->HasTemplate());
    EXPECT_NE(doc->logged().find("Reading Character file " + kTemplate.string() + ": loading was cancelled\n"),
              std::string::npos)
        << doc->logged();
    const fs::path saved = dir_ / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    EXPECT_EQ(Sections(ReadFile(saved)),
              "character " + kTemplate.string() + "\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n" + kGestures);
}

// A gesture section of any size is read with the dialog asked every few thousand records, and
// the sections become the document's only when the open succeeds: a cancel in the middle of the
// section leaves the document as it was (no template, no gestures, the bar as it was), as does a
// cancel of an import's section, whose template and gestures stay the document's own.
TEST_F(FlashDocumentTest, LargeGestureSectionsAskTheDialogAndCancelChangesNothing) {
    constexpr int kRecords = 30000;
    std::string many;
    for (int i = 0; i < kRecords; ++i) {
        const std::string t = std::to_string(i % 1900);
        many += i % 3 == 0 ? "tween " + t + " " + t + " 16 2 wave|idle\ntween_end " + t + " " + t + " 16 0 wave|idle\n"
                           : "gesture " + t + " " + t + " 128 0 wave|idle\n";
    }
    const std::string info = "character " + kTemplate.string() + "\nend_character_info\n";
    const fs::path path = Results(info + many);
    {
        document_test::marker_count count;
        host_.begin_progress = count.Host();
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->anim().get_gestures()->size(), static_cast<size_t>(kRecords));
        // A tween record makes its step too.
        EXPECT_LE(count.MostBetweenQuestions(), static_cast<uint32_t>(2 * kRecordsPerProgressAsk));
    }
    {
        document_test::marker_count count(kRecords / 2);
        host_.begin_progress = count.Host();
        frame_ = fake_frame();
        CPhonarcDocFlash doc(host_);
        doc.SetFrame(&frame_);
        EXPECT_FALSE(doc.OnOpenDocument(path.string()));
        EXPECT_TRUE(count.Cancelled());
        EXPECT_FALSE(doc.HasTemplate());
        EXPECT_TRUE(doc.anim().get_gestures()->empty());
        EXPECT_EQ(doc.info().character_path, "");
        EXPECT_FALSE(frame_.bar);
        EXPECT_EQ(frame_.view.rebuilds, 0);
    }
    {
        // Cancelled after the sections were read, while the recording loads (the dialog after the
        // template's).
        std::vector<std::string> shown;
        int dialogs = 0;
        host_.begin_progress = [&](const std::string&) {
            return std::make_unique<cancelling_template_progress>(&shown, ++dialogs == 3);
        };
        frame_ = fake_frame();
        CPhonarcDocFlash doc(host_);
        doc.SetFrame(&frame_);
        EXPECT_FALSE(doc.OnOpenDocument(path.string()));
        EXPECT_EQ(dialogs, 3);
        EXPECT_FALSE(doc.HasTemplate());
        EXPECT_TRUE(doc.anim().get_gestures()->empty());
        EXPECT_FALSE(frame_.bar);
        EXPECT_EQ(frame_.view.rebuilds, 0);
    }
    // Imported into a document with a template and gestures of its own.
    fs::copy_file(path, dir_ / "import.txt");
    document_test::marker_count* counting = nullptr;
    host_.begin_progress = [&counting](const std::string& status) -> std::unique_ptr<document_progress> {
        return counting ? counting->Host()(status) : nullptr;
    };
    auto doc = Open(Results(info + kGestures));
    ASSERT_TRUE(doc);
    const fs::path saved = dir_ / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    const std::string before = ReadFile(saved);
    document_test::marker_count count(kRecords / 2);
    counting = &count;
    prompts_.files = {(dir_ / "import.txt").string()};
    doc->OnImportSyncMarkers();
    counting = nullptr;
    EXPECT_TRUE(count.Cancelled());
    EXPECT_FALSE(doc->UpdateUndo().enabled);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    EXPECT_EQ(ReadFile(saved), before);

    // Choosing the template again reads the document's gestures back into it, under the dialog.
    fs::copy_file(dir_ / "import.txt", dir_ / "many.zuvo");
    auto chosen = Open(dir_ / "many.zuvo");
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(chosen->OnSaveDocument(saved.string()));
    const std::string opened = ReadFile(saved);
    document_test::marker_count choosing(kRecords / 2);
    counting = &choosing;
    std::ostringstream errors;
    EXPECT_FALSE(chosen->SelectCharacterTemplate(kTemplate.string(), errors));
    counting = nullptr;
    EXPECT_TRUE(choosing.Cancelled());
    EXPECT_EQ(errors.str(), "Reading Character file " + kTemplate.string() + ": loading was cancelled\n");
    EXPECT_FALSE(chosen->UpdateUndo().enabled);
    ASSERT_TRUE(chosen->OnSaveDocument(saved.string()));
    EXPECT_EQ(ReadFile(saved), opened);
    host_.begin_progress = nullptr;
}

namespace {

// The lines of the Output Window that name the file.
std::vector<std::string> LinesNaming(const std::string& logged, const std::string& file) {
    std::vector<std::string> said;
    std::istringstream lines(logged);
    for (std::string line; std::getline(lines, line);)
        if (line.find(file) != std::string::npos) said.push_back(line);
    return said;
}

}  // namespace

// Every distinct fault of a template is named, also when many read alike (hookups to gestures
// the template lacks, labels without parentheses); only repeats of one text are counted.
TEST_F(FlashDocumentTest, EveryDistinctFaultOfATemplateIsNamed) {
    std::vector<template_clip> clips = {{"G(idle)", {1, 2}}};
    for (int k = 1; k <= 6; ++k) clips.push_back({"H(idle, gone" + std::to_string(k) + ")", {2 + k}});
    for (const char* label : {"Intro", "Outro", "Blink", "Intro", "Wink", "Intro"})
        clips.push_back({label, {20}});
    FSWFMovie movie = MakeTemplateMovie(clips);
    const fs::path faulty = dir_ / "faulty.swf";
    const std::vector<uint8_t> bytes = WrittenMovie(movie);
    std::ofstream(faulty, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    auto doc = Open(Results("character " + faulty.string() + "\nend_character_info\n" + kGestures));
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->HasTemplate());
    const std::string file = "Reading Character file " + faulty.string() + ": ";
    const std::string funny = file + "funny label expected: G(poseName, [gestureName, minT, maxT]) ";
    std::vector<std::string> expected = {funny + "Intro", file + "the fault above, 3 times in all",
                                         funny + "Outro", funny + "Blink", funny + "Wink"};
    for (int k = 1; k <= 6; ++k)
        expected.push_back(file + "invalid hookup declaration at frame " + std::to_string(1 + k) +
                           " can't find gesture G(gone" + std::to_string(k) + ")");
    EXPECT_EQ(LinesNaming(doc->logged(), faulty.string()), expected) << doc->logged();
}

// Select Flash Character Template shows a template's faults in a message box: past a screenful
// it shows the first ones and the Output Window names every one.
TEST_F(FlashDocumentTest, SelectingATemplateOfManyFaultsKeepsItsMessageBoxWithinAScreen) {
    auto doc = Open(Results(""));
    ASSERT_TRUE(doc);
    for (const int labels : {3, 40}) {
        SCOPED_TRACE(labels);
        std::vector<template_clip> clips = {{"G(idle)", {1, 2}}};
        for (int k = 1; k <= labels; ++k) clips.push_back({"Label" + std::to_string(k), {20}});
        FSWFMovie movie = MakeTemplateMovie(clips);
        const std::vector<uint8_t> bytes = WrittenMovie(movie);
        const fs::path faulty = dir_ / ("faulty" + std::to_string(labels) + ".swf");
        std::ofstream(faulty, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        prompts_.files = {faulty.string()};
        prompts_.messages.clear();
        log_.text.clear();
        EXPECT_FALSE(doc->OnSelectCharacter());
        ASSERT_EQ(prompts_.messages.size(), 1u);
        const std::string& box = prompts_.messages[0];
        EXPECT_EQ(LinesNaming(box, faulty.string()).size(), std::min(labels, 20)) << box;
        if (labels <= 20) {
            EXPECT_EQ(box.find("Output Window"), std::string::npos) << box;
            EXPECT_EQ(log_.text, "");
        } else {
            EXPECT_NE(box.find("... and " + std::to_string(labels - 20) + " more, all named in the Output Window."),
                      std::string::npos)
                << box;
            EXPECT_EQ(LinesNaming(log_.text, faulty.string()).size(), static_cast<size_t>(labels)) << log_.text;
        }
        EXPECT_FALSE(doc->HasTemplate());
    }
}

// A crafted template of thousands of one fault names it once with its count, in the Output Window
// and on the error stream alike.
TEST_F(FlashDocumentTest, RepeatsOfATemplateFaultAreCounted) {
    constexpr int kFaults = 4000;
    // 1 x 1 px stage, 12 frames a second, 1 frame; then kFaults SetBackgroundColor tags with two
    // bytes more than they read, two bare frames with a byte each, and the End tag.
    std::string body("\x08\x00\x00\x0C\x01\x00", 6);
    for (int i = 0; i < kFaults; ++i) body.append("\x45\x02\x01\x02\x03\xEE\xEE", 7);
    for (int i = 0; i < 2; ++i) body.append("\x41\x00\xEE", 3);
    body.append(2, '\0');
    const auto size = static_cast<uint32_t>(8 + body.size());
    const fs::path crafted = dir_ / "crafted.swf";
    std::ofstream(crafted, std::ios::binary)
        << std::string("FWS\x06", 4) << static_cast<char>(size) << static_cast<char>(size >> 8)
        << static_cast<char>(size >> 16) << static_cast<char>(size >> 24) << body;

    testing::internal::CaptureStderr();
    auto doc = Open(Results("character " + crafted.string() + "\nend_character_info\n" + kGestures));
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->HasTemplate());
    const std::string file = "Reading Character file " + crafted.string() + ": ";
    const std::string color = "Extra data encountered for tag tagSetBackgroundColor";
    const std::string frame = "Extra data encountered for tag tagShowFrame";
    EXPECT_EQ(LinesNaming(doc->logged(), crafted.string()),
              (std::vector<std::string>{
                  file + color, file + "the fault above, " + std::to_string(kFaults) + " times in all",
                  file + frame, file + "the fault above, 2 times in all"}))
        << doc->logged();
    EXPECT_LT(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 20) << stderr_text;
}

TEST_F(FlashDocumentTest, TemplateThatMemoryCannotHoldIsLeftOutNotFatal) {
    // The largest body a template may have loads; with too little memory for it the results file
    // opens without it and says why.
    const fs::path large = dir_ / "large.swf";
    std::ofstream(large, std::ios::binary) << CompressedTemplate(kSwfMaxBodyBytes);
    const fs::path results = Results("character " + large.string() + "\nend_character_info\n" + kGestures);
    auto doc = Open(results);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->HasTemplate()) << doc->logged();
    EXPECT_EQ(doc->GetAnim()->get_gestures()->size(), 2u);
    doc.reset();

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit would stop the sanitizer's own mappings";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "an address-space limit would stop the sanitizer's own mappings";
#endif
#endif
    const std::string expected =
        "Reading Character file " + large.string() + ": there is not enough memory to load it\n";
    EXPECT_EXIT(
        {
            LimitAddressSpace(kSwfMaxBodyBytes / 2);
            auto limited = Open(results);
            const bool ok = limited && !limited->HasTemplate() &&
                            limited->logged().find(expected) != std::string::npos &&
                            limited->kept_gesture_section() == kGestures;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The sections kept for a template that did not load are the document's until the user chooses
// another template: Undo of that choice gives them back as they were, Redo reads them into the
// chosen template again, and every save between writes what the document then holds.
TEST_F(FlashDocumentTest, UndoOfTheTemplateChoiceGivesBackTheKeptSections) {
    const fs::path broken = dir_ / "broken.swf";
    std::ofstream(broken, std::ios::binary) << "FWS\x06 not a movie";
    for (const fs::path& kept : {dir_ / "missing.swf", broken}) {
        SCOPED_TRACE(kept);
        const std::string sections =
            "character " + kept.string() +
            "\nswf6_compress 0\naudio_bitrate 24\nno_ambients\nend_character_info\n" + kGestures;
        auto doc = Open(Results(sections));
        ASSERT_TRUE(doc && !doc->HasTemplate());
        const fs::path saved = dir_ / "saved.zuvo";
        const auto saved_sections = [&] {
            EXPECT_TRUE(doc->OnSaveDocument(saved.string()));
            return Sections(ReadFile(saved));
        };

        prompts_.files = {kTemplate.string()};
        ASSERT_TRUE(doc->OnSelectCharacter());
        const std::string chosen =
            "character " + kTemplate.string() +
            "\nframe_rate 0\nswf6_compress 0\naudio_bitrate 24\nno_ambients\nend_character_info\n" +
            kGestures;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(doc->HasTemplate());
            EXPECT_EQ(doc->character_path(), kTemplate.string());
            const gesture_marker_list& g = *doc->GetAnim()->get_gestures();
            ASSERT_EQ(g.size(), 2u);
            EXPECT_GE(g[1].clip_index, 0);
            EXPECT_EQ(doc->character()->get_gestures()[g[1].clip_index].gesture, "point");
            EXPECT_TRUE(frame_.bar);
            EXPECT_EQ(saved_sections(), chosen);

            doc->OnEditUndo();
            EXPECT_FALSE(doc->HasTemplate());
            EXPECT_TRUE(frame_.bar);  // left for the user to put away
            EXPECT_EQ(doc->character_path(), kept.string());
            EXPECT_EQ(doc->kept_gesture_section(), kGestures);
            EXPECT_EQ(saved_sections(), sections);
            doc->OnEditRedo();
        }
    }
}

// A line that stops the reading of the kept section into the chosen template is named in the
// Output Window, and the gestures read are fitted to the recording as an opened file's are; Undo
// gives back the section as it was.
TEST_F(FlashDocumentTest, KeptGesturesReadIntoTheChosenTemplateAreFittedAndAStopIsNamed) {
    const std::string gestures =
        "gesture 100 900 128 0 wave|idle\ngesture 1500 3000 384 0 point|talk\nwiggle 1 2\n"
        "gesture 3000 4000 384 0 point|talk\n";
    auto doc =
        Open(Results("character " + (dir_ / "missing.swf").string() + "\nend_character_info\n" + gestures));
    ASSERT_TRUE(doc && !doc->HasTemplate());
    log_.text.clear();
    prompts_.files = {kTemplate.string()};
    ASSERT_TRUE(doc->OnSelectCharacter());
    const gesture_marker_list& g = *doc->GetAnim()->get_gestures();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].end, RecordingLengthMs(doc->audio()));
    EXPECT_NE(log_.text.find("Reading the gesture section into the template " + kTemplate.string() +
                             ":\nError: Line[3]: unrecognized marker 'wiggle'\n"),
              std::string::npos)
        << log_.text;
    EXPECT_NE(log_.text.find("markers reach 3.000 s, past the end of the recording at 2.010 s"),
              std::string::npos)
        << log_.text;
    EXPECT_TRUE(prompts_.messages.empty());
    doc->OnEditUndo();
    EXPECT_EQ(doc->kept_gesture_section(), gestures);
}

// Importing a results file that names a template changes the document's template and gestures
// with its markers, as one Import step that Undo takes back whole. A template that does not load
// leaves the document's own as it was.
TEST_F(FlashDocumentTest, ImportedSectionsAreOneStepWithTheMarkers) {
    const std::string base = ReadFile(kSpeech / (std::string(kBase) + ".zuvo"));
    const std::string missing = (dir_ / "missing.swf").string();
    const std::string kept =
        "character " + missing + "\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n" + kGestures;
    const std::string loaded = "character " + kTemplate.string() +
                               "\nframe_rate 0\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n" +
                               kGestures;
    const std::string one = "gesture 300 1000 128 0 wave|idle\n";
    const std::string other = (dir_ / "other.swf").string();
    const std::string left_out = "This file's character section and gesture section ";
    struct Case {
        std::string opened;    // the document's sections
        std::string imported;  // the imported file's
        std::string after;     // saved after the import
        std::string said;      // in the Output Window when the file's sections are left out
    };
    const Case cases[] = {
        {kept, "character " + kTemplate.string() + "\nend_character_info\n" + one,
         "character " + kTemplate.string() +
             "\nframe_rate 0\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n" + one,
         ""},
        {loaded, "character " + missing + "\nend_character_info\n" + one, loaded,
         left_out + "(1 line) were not imported: the document keeps its own template, " + kTemplate.string() +
             ".\n"},
        {kept, "character " + other + "\nend_character_info\n\n" + kGestures, kept,
         left_out + "(2 lines) were not imported: the document keeps its own template, " + missing + ".\n"},
        // Without a template of its own the document keeps the file's, as opening it would.
        {"", "character " + missing + "\nframe_rate 30\npublish_file out.swf\nend_character_info\n" + kGestures,
         "character " + missing +
             "\nframe_rate 30\npublish_file out.swf\nswf6_compress 0\naudio_bitrate 24\nend_character_info\n" +
             kGestures,
         ""},
    };
    const fs::path imported = dir_ / "import.txt";
    const fs::path saved = dir_ / "saved.zuvo";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imported);
        auto doc = Open(Results(c.opened));
        ASSERT_TRUE(doc);
        log_.text.clear();
        std::ofstream(imported, std::ios::binary) << base << c.imported;
        prompts_.files = {imported.string()};
        doc->OnImportSyncMarkers();
        EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
        EXPECT_EQ(doc->UpdateUndo().text, "Undo Import\tCtrl+Z");
        if (c.said.empty()) {
            EXPECT_EQ(log_.text.find(left_out), std::string::npos) << log_.text;
        } else {
            EXPECT_NE(log_.text.find(imported.string() + ":\n"), std::string::npos) << log_.text;
            EXPECT_NE(log_.text.find(c.said), std::string::npos) << log_.text;
        }
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
            EXPECT_EQ(Sections(ReadFile(saved)), c.after);
            doc->OnEditUndo();
            EXPECT_FALSE(doc->UpdateUndo().enabled);
            ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
            EXPECT_EQ(Sections(ReadFile(saved)), c.opened);
            EXPECT_EQ(doc->HasTemplate(), c.opened == loaded);
            doc->OnEditRedo();
        }
    }
}

TEST_F(FlashDocumentTest, NoSectionsWithoutCharacter) {
    auto doc = Open(Results(""));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->character_path(), "");
    const fs::path saved = dir_ / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    EXPECT_EQ(Sections(ReadFile(saved)), "");
    EXPECT_FALSE(frame_.bar);
}

TEST_F(FlashDocumentTest, ExtractGesturesIsOneUndoStep) {
    const fs::path path = dir_ / "energies.zuvo";
    std::ofstream(path, std::ios::binary) << AlignmentWithEnergies() << "character " << kTemplate.string()
                                          << "\nend_character_info\n";
    auto doc = Open(path);
    ASSERT_TRUE(doc && doc->HasTemplate());
    ASSERT_FALSE(doc->track(1).phonemes.empty());
    doc->OnExtractGestures();
    EXPECT_FALSE(doc->GetAnim()->get_gestures()->empty());
    EXPECT_FALSE(doc->track(1).gestures.empty());
    EXPECT_EQ(frame_.shown, 0x60000u);
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Auto Gesture\tCtrl+Z");
    doc->OnEditUndo();
    EXPECT_TRUE(doc->GetAnim()->get_gestures()->empty());
    EXPECT_TRUE(doc->track(1).gestures.empty());
    EXPECT_FALSE(doc->UpdateUndo().enabled);
    doc->OnEditRedo();
    EXPECT_FALSE(doc->GetAnim()->get_gestures()->empty());
    EXPECT_FALSE(doc->track(1).gestures.empty());
}

// Counts its reports; cancels at the first when asked to.
class counting_progress : public document_progress {
public:
    counting_progress(int* reports, bool cancel) : reports_(reports), cancel_(cancel) {}
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        ++*reports_;
        return cancel_;
    }

private:
    int* reports_;
    bool cancel_;
};

TEST_F(FlashDocumentTest, ExtractGesturesRunsUnderProgressAndCancelChangesNothing) {
    const fs::path path = dir_ / "energies.zuvo";
    std::ofstream(path, std::ios::binary) << AlignmentWithEnergies() << "character " << kTemplate.string()
                                          << "\nend_character_info\n";
    std::vector<std::string> shown;
    int reports = 0;
    bool cancel = false;  // the loads are not cancelled
    host_.begin_progress = [&](const std::string& status) {
        shown.push_back(status);
        return std::make_unique<counting_progress>(&reports, cancel);
    };
    auto doc = Open(path);
    ASSERT_TRUE(doc && doc->HasTemplate());
    for (const bool cancelled : {true, false}) {
        cancel = cancelled;
        shown.clear();
        reports = 0;
        doc->OnExtractGestures();
        EXPECT_EQ(shown, std::vector<std::string>{"Extracting gestures..."}) << cancelled;
        EXPECT_GT(reports, 0) << cancelled;
        EXPECT_EQ(doc->GetAnim()->get_gestures()->empty(), cancelled);
        EXPECT_EQ(doc->track(1).gestures.empty(), cancelled);
        EXPECT_EQ(doc->UpdateUndo().enabled, !cancelled);
    }
    host_.begin_progress = nullptr;
}

// Clips that differ only by a morph ratio make long transition searches: the dialog is asked
// during them (a question with nothing to count), and a cancel there ends Extract Gestures with
// the document as it was.
TEST_F(FlashDocumentTest, ExtractGesturesAsksTheDialogDuringTransitionSearches) {
    // Clips of two seconds: long enough for the search to ask, short enough for gestures.
    FSWFMovie movie = MakeTemplateMovie(RatioOnlyClips(24));
    const std::vector<uint8_t> bytes = WrittenMovie(movie);
    const fs::path morph = dir_ / "morph.swf";
    std::ofstream(morph, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A minute of silence for the take, so that many gestures are placed on it.
    ASSERT_TRUE(audio_test::WriteWav((dir_ / "minute.wav").string(), std::vector<int16_t>(60 * 16000, 0)));
    std::string results = AlignmentWithEnergies();
    const std::string audio = "audio " + std::string(kBase) + ".wav\n";
    ASSERT_NE(results.find(audio), std::string::npos);
    results.replace(results.find(audio), audio.size(), "audio minute.wav\n");
    const fs::path path = dir_ / "morph.zuvo";
    std::ofstream(path, std::ios::binary) << results << "character " << morph.string() << "\nend_character_info\n";
    class asking_progress : public document_progress {
    public:
        asking_progress(int* asked, bool cancel) : asked_(asked), cancel_(cancel) {}
        void SetStatusText(const char*) override {}
        bool Progress(int done, int total) override {
            if (done != 0 || total != 0) return false;
            ++*asked_;
            return cancel_;
        }

    private:
        int* asked_;
        bool cancel_;
    };
    int asked = 0;
    bool cancel = false;
    host_.begin_progress = [&](const std::string&) { return std::make_unique<asking_progress>(&asked, cancel); };
    auto doc = Open(path);
    ASSERT_TRUE(doc && doc->HasTemplate()) << (doc ? doc->logged() : "");
    // Pauses through the take give gestures to place, and transitions to search between them.
    app_sync_results track = doc->track(1);
    track.phonemes.clear();
    for (int t = 0; t + 900 <= 60000; t += 900) {
        track.phonemes.push_back(phn_marker(t, t + 500, "x", 0));
        track.phonemes.push_back(phn_marker(t + 500, t + 900, "AA", 95));
    }
    doc->CommitTrackEdit("Pauses", track, 1, -1, -1);
    const auto undo = doc->UpdateUndo().text;
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        cancel = cancelled;
        asked = 0;
        doc->OnExtractGestures();
        EXPECT_GT(asked, 0) << doc->GetAnim()->get_gestures()->size();
        EXPECT_EQ(doc->GetAnim()->get_gestures()->empty(), cancelled);
        EXPECT_EQ(doc->UpdateUndo().text == undo, cancelled);
    }
    host_.begin_progress = nullptr;
}

TEST_F(FlashDocumentTest, ExtractGesturesNeedsPhonemesAndWorksWithoutTemplate) {
    CPhonarcDocFlash empty(host_);
    empty.SetFrame(&frame_);
    empty.OnExtractGestures();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], kTextLipsyncFirst);
    EXPECT_FALSE(empty.UpdateUndo().enabled);

    auto doc = Open(Results(""));
    ASSERT_TRUE(doc);
    doc->OnExtractGestures();
    // The track's gestures come from the generation without a template; the animation stays.
    EXPECT_TRUE(doc->GetAnim()->get_gestures()->empty());
    EXPECT_EQ(frame_.shown, 0x20000u);
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Auto Gesture\tCtrl+Z");
}

// The trailing pose changes step on past the speech, and a track read from a file may run past
// the recording: whatever is generated stays on the recording, tween steps included.
TEST_F(FlashDocumentTest, ExtractedGesturesLieWithinTheRecording) {
    const struct {
        const char* name;
        std::string sections;
        bool past_the_end;  // the track runs 6 s past the recording
        bool some_kept;     // gestures on the recording are expected
    } cases[] = {
        {"template, the take's own track", "character " + kTemplate.string() + "\nend_character_info\n", false, true},
        {"template, a longer track", "character " + kTemplate.string() + "\nend_character_info\n", true, true},
        {"no template, a longer track", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Open(Results(c.sections));
        ASSERT_TRUE(doc);
        const int duration = RecordingLengthMs(doc->audio());
        if (c.past_the_end) {
            // A pause inside the recording and one after it: the track was aligned on a longer take.
            app_sync_results track = doc->track(1);
            track.phonemes.clear();
            const struct {
                int start, end;
                const char* label;
                float value;
            } phonemes[] = {{0, 600, "x", 0}, {600, 800, "AA", 95}, {800, duration + 500, "n", 50},
                            {duration + 500, duration + 3000, "x", 0}, {duration + 3000, duration + 3300, "AA", 95},
                            {duration + 3300, duration + 3500, "b", 10}};
            for (const auto& p : phonemes) track.phonemes.push_back(phn_marker(p.start, p.end, p.label, p.value));
            doc->CommitTrackEdit("Longer", track, 1, -1, -1);
        }
        // The generation draws at random: several rounds.
        for (int round = 0; round < 8; ++round) {
            doc->OnExtractGestures();
            ASSERT_EQ(doc->UpdateUndo().text, "Undo Auto Gesture\tCtrl+Z");
            if (c.some_kept) { EXPECT_FALSE(doc->track(1).gestures.empty()); }
            for (const FGesture& g : doc->track(1).gestures) {
                EXPECT_LE(g.start, duration);
                EXPECT_LE(g.end, duration);
            }
            for (const FGesture& g : *doc->GetAnim()->get_gestures()) {
                EXPECT_LE(g.start, duration);
                EXPECT_LE(g.end, duration);
                for (const tween_gesture_marker& step : g.tweens) EXPECT_LE(step.end, duration);
            }
            doc->OnEditUndo();
        }
    }
}

// The gestures the user chose a clip for or kept are carried through Extract Gestures as they
// were, also where they lie past the recording's end; only what the run made is cut there. (A file
// opened no longer brings such gestures, as they are fitted: they are set here as an edit would.)
TEST_F(FlashDocumentTest, ExtractGesturesKeepsTheUsersGesturesPastTheRecordingsEnd) {
    const struct {
        const char* name;
        const char* gestures;
    } cases[] = {
        {"across and past the end",
         "gesture 1500 2600 128 0 wave|idle\n"
         "gesture 3000 4000 384 0 point|talk\n"
         "gesture 5500 7000 128 0 shrug|idle\n"},
        {"all past the end, so the generated ones reach towards them",
         "gesture 3000 4000 384 0 point|talk\n"
         "gesture 5500 7000 128 0 shrug|idle\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Open(Results("character " + kTemplate.string() + "\nend_character_info\n"));
        ASSERT_TRUE(doc && doc->HasTemplate()) << (doc ? doc->logged() : "");
        FZuvoAnim users = *doc->GetAnim();
        std::istringstream section(c.gestures);
        std::ostringstream errors;
        ASSERT_TRUE(users.read_gesture_section(section, errors)) << errors.str();
        doc->CommitAnim("Edit", users);
        const int duration = RecordingLengthMs(doc->audio());
        ASSERT_LT(duration, 3000);
        // Two pauses early in the take give gestures to place before the user's.
        app_sync_results track = doc->track(1);
        track.phonemes.clear();
        const struct {
            int start, end;
            const char* label;
            float value;
        } phonemes[] = {{0, 400, "x", 0},      {400, 700, "AA", 95},   {700, 1000, "x", 0},
                        {1000, 1300, "AA", 95}, {1300, duration, "n", 50}};
        for (const auto& p : phonemes) track.phonemes.push_back(phn_marker(p.start, p.end, p.label, p.value));
        doc->CommitTrackEdit("Pauses", track, 1, -1, -1);
        const gesture_marker_list before = *doc->GetAnim()->get_gestures();
        // The generation draws at random: several rounds.
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(round);
            doc->OnExtractGestures();
            ASSERT_EQ(doc->UpdateUndo().text, "Undo Auto Gesture\tCtrl+Z");
            const gesture_marker_list& after = *doc->GetAnim()->get_gestures();
            for (const FGesture& was : before) {
                const int at = after.index_of_id(was.id);
                ASSERT_GE(at, 0) << was.label;
                const FGesture& now = after[at];
                EXPECT_EQ(now.start, was.start) << was.label;
                EXPECT_EQ(now.end, was.end) << was.label;
                EXPECT_EQ(now.type, was.type) << was.label;
                EXPECT_EQ(now.label, was.label);
            }
            for (const FGesture& g : after) {
                if (before.index_of_id(g.id) >= 0) continue;
                EXPECT_LE(g.start, duration) << g.label;
                EXPECT_LE(g.end, duration) << g.label;
                for (const tween_gesture_marker& step : g.tweens) EXPECT_LE(step.end, duration) << g.label;
            }
            doc->OnEditUndo();
        }
    }
}

// The gestures of a results file fit the recording as its other markers do, whether the file is
// opened or imported, counted in the same warning; Save writes them as fitted. A shorter recording
// reloaded fits them too, in the reload's one undoable step.
TEST_F(FlashDocumentTest, GesturesAreFittedToTheRecording) {
    const fs::path zuvo = Results("character " + kTemplate.string() + "\nend_character_info\n"
                                  "gesture 100 900 128 0 wave|idle\n"
                                  "gesture 1500 3000 384 0 point|talk\n"
                                  "gesture 3000 4000 384 0 point|talk\n");
    const std::string warning = zuvo.string() +
                                ":\nWarning: markers reach 4.000 s, past the end of the recording at 2.010 s: 1 cut to "
                                "fit it, 1 outside it left out.\n";
    const auto spans = [](CPhonarcDocFlash& d) {
        std::string out;
        for (const FGesture& g : *d.GetAnim()->get_gestures())
            out += "[" + std::to_string(g.start) + "," + std::to_string(g.end) + "]";
        return out;
    };
    auto doc = Open(zuvo);
    ASSERT_TRUE(doc && doc->HasTemplate()) << (doc ? doc->logged() : "");
    EXPECT_EQ(spans(*doc), "[100,900][1500,2010]");
    EXPECT_EQ(doc->logged(), warning);
    EXPECT_FALSE(doc->IsModified());
    const fs::path saved = dir_ / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    EXPECT_NE(Sections(ReadFile(saved)).find("\ngesture 1500 2010 384 0 point|talk\n"), std::string::npos)
        << Sections(ReadFile(saved));
    EXPECT_EQ(Sections(ReadFile(saved)).find("4000"), std::string::npos) << Sections(ReadFile(saved));

    auto recording = Open(dir_ / (std::string(kBase) + ".wav"));
    ASSERT_TRUE(recording);
    prompts_.files = {zuvo.string()};
    recording->OnImportSyncMarkers();
    EXPECT_EQ(spans(*recording), "[100,900][1500,2010]");
    EXPECT_EQ(recording->logged(), warning);

    // The recording on disk becomes 1.2 s long.
    ASSERT_TRUE(audio_test::WriteBytes((dir_ / (std::string(kBase) + ".wav")).string(),
                                       audio_test::BuildWav(audio_test::WavSpec{},
                                                            audio_test::Pcm16(std::vector<int16_t>(19200, 500)))));
    doc->OnReloadAudio();
    EXPECT_EQ(spans(*doc), "[100,900]");
    EXPECT_NE(doc->logged().find("past the end of the recording at 1.200 s"), std::string::npos) << doc->logged();
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    EXPECT_EQ(spans(*doc), "[100,900][1500,2010]");
    EXPECT_EQ(RecordingLengthMs(doc->audio()), 2010);
    EXPECT_EQ(doc->GetAnim()->get_character(), doc->character());
    doc->OnEditRedo();
    EXPECT_EQ(spans(*doc), "[100,900]");
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
}

// A gesture or tween step that ends before it starts has no place on the timeline. Whichever way
// the gesture section comes in (opened, imported, or kept from a template that did not load and
// read into the one chosen), it is left out with a warning naming its line, as a reversed word is;
// the rest is read on, and Save writes back only what was kept.
TEST_F(FlashDocumentTest, ReversedGesturesAreLeftOutOnEveryWayIn) {
    struct Case {
        const char* what;
        const char* section;
        const char* kept;  // each gesture's span, and its steps' after a '+'
        const char* warning;
    } cases[] = {
        {"a gesture",
         "gesture 100 900 128 0 wave|idle\ngesture 900 100 128 0 wave|idle\ngesture 1200 1800 384 0 point|talk\n",
         "[100,900] [1200,1800]", "Line[2]: 'gesture' record ends at 100 before it starts at 900: left out"},
        {"a tween gesture goes with its steps, and more like it are counted",
         "gesture 100 900 128 0 wave|idle\ntween 900 1000 16 3 wave|idle\ntween_end 1800 1000 384 0 point|talk\n"
         "gesture 1500 1400 128 0 wave|idle\n",
         "[100,900]", "Line[3]: 'tween_end' record ends at 1000 before it starts at 1800: left out (1 more like it)"},
        {"one step of a tween",
         "gesture 100 900 128 0 wave|idle\ntween 1000 900 16 3 wave|idle\ntween 1000 1100 16 4 wave|idle\n"
         "tween_end 1000 1800 384 0 point|talk\n",
         "[100,900] [1000,1800]+[1000,1100]", "Line[2]: 'tween' record ends at 900 before it starts at 1000: left out"},
    };
    const auto spans = [](CPhonarcDocFlash& d) {
        std::string out;
        for (const FGesture& g : *d.GetAnim()->get_gestures()) {
            out += std::string(out.empty() ? "" : " ") + "[" + std::to_string(g.start) + "," + std::to_string(g.end) + "]";
            for (const tween_gesture_marker& step : g.tweens)
                out += "+[" + std::to_string(step.start) + "," + std::to_string(step.end) + "]";
        }
        return out;
    };
    auto recording = Open(dir_ / (std::string(kBase) + ".wav"));
    ASSERT_TRUE(recording);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string warning = std::string("Warning: ") + c.warning + "\n";
        const fs::path zuvo = Results("character " + kTemplate.string() + "\nend_character_info\n" + c.section);
        auto doc = Open(zuvo);
        ASSERT_TRUE(doc && doc->HasTemplate()) << (doc ? doc->logged() : "");
        EXPECT_EQ(spans(*doc), c.kept);
        EXPECT_EQ(doc->logged(), zuvo.string() + ":\n" + warning);
        // Saved and opened again: nothing left to warn of.
        const fs::path saved = dir_ / "saved.zuvo";
        ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
        auto again = Open(saved);
        ASSERT_TRUE(again);
        EXPECT_EQ(spans(*again), c.kept);
        EXPECT_EQ(again->logged(), "");

        const size_t logged = recording->logged().size();
        prompts_.files = {zuvo.string()};
        recording->OnImportSyncMarkers();
        EXPECT_EQ(spans(*recording), c.kept);
        EXPECT_EQ(recording->logged().substr(logged), zuvo.string() + ":\n" + warning);
        recording->OnEditUndo();

        const fs::path kept = Results("character " + (dir_ / "missing.swf").string() + "\nend_character_info\n" + c.section);
        auto missing = Open(kept);
        ASSERT_TRUE(missing && !missing->HasTemplate());
        EXPECT_EQ(missing->kept_gesture_section(), c.section);
        const size_t opened = missing->logged().size();
        prompts_.files = {kTemplate.string()};
        ASSERT_TRUE(missing->OnSelectCharacter());
        EXPECT_EQ(spans(*missing), c.kept);
        // Left out with a warning; reading went on, so no line stopped it.
        EXPECT_EQ(missing->logged().substr(opened), kept.string() + ":\nReading the gesture section into the template " +
                                         kTemplate.string() + ":\n" + warning);
        missing->OnEditUndo();
        EXPECT_EQ(missing->kept_gesture_section(), c.section);
    }
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();
}

TEST_F(FlashDocumentTest, AnimationEditsUndoAndMarkModified) {
    auto doc = Open(Results("character " + kTemplate.string() + "\nend_character_info\n" + kGestures));
    ASSERT_TRUE(doc && doc->HasTemplate());
    EXPECT_FALSE(doc->IsModified());
    FZuvoAnim edited = *doc->GetAnim();
    ASSERT_TRUE(edited.delete_gesture((*edited.get_gestures())[0].id));
    doc->CommitAnim("Delete Gesture", edited);
    EXPECT_EQ(doc->GetAnim()->get_gestures()->size(), 1u);
    EXPECT_EQ(doc->GetAnim()->get_character(), doc->character());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->UpdateUndo().text, "Undo Delete Gesture\tCtrl+Z");
    doc->OnEditUndo();
    EXPECT_EQ(doc->GetAnim()->get_gestures()->size(), 2u);
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace
