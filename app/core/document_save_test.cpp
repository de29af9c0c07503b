// Saving the document where its name or its place is hard: a results-file name near the folder's
// length limit, and a Save As onto one of the files the document is made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/document_test_support.h"
#include "app/core/phonarc_doc.h"
#include "app/core/phonarc_doc_flash.h"

namespace {

namespace fs = std::filesystem;
using document_test::kBase;
using document_test::kSpeech;
using document_test::ReadFile;

class DocumentSaveTest : public document_test::DocumentFixture {
protected:
    // The bundled recording, its script and a phoneme file under the base name "take".
    std::unique_ptr<CPhonarcDoc> OpenTake() {
        fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), dir_ / "take.wav");
        fs::copy_file(kSpeech / (std::string(kBase) + ".txt"), dir_ / "take.txt");
        std::ofstream(dir_ / "take.phn") << "3200 4800 AA\n";
        auto doc = std::make_unique<CPhonarcDoc>(host_);
        if (!doc->OnOpenDocument((dir_ / "take.wav").string())) return nullptr;
        app_sync_results edited = doc->track(1);
        edited.words.push_back(og_marker(0, 100, "edited"));
        doc->CommitTrackEdit("Edit", edited, 1, -1, -1);
        return doc;
    }
};

// A results file named with 78 CJK characters (240 bytes) is saved through Save As and opens
// again with what was saved; its temporary name would pass the 255-byte limit in full.
TEST_F(DocumentSaveTest, ALongCjkNameIsSavedAndOpensAgain) {
    auto doc = OpenTake();
    ASSERT_TRUE(doc);
    std::string name;
    while (name.size() < 234) name += "\xE5\xA3\xB0";  // 78 characters
    name += "a.zuvo";
    ASSERT_EQ(name.size(), 240u);
    const std::string path = (dir_ / name).string();
    prompts_.files = {path};
    ASSERT_TRUE(doc->OnFileSaveAs()) << (prompts_.messages.empty() ? "" : prompts_.messages.back());
    EXPECT_EQ(doc->path_name(), path);
    EXPECT_FALSE(doc->IsModified());
    doc.reset();

    CPhonarcDoc again(host_);
    ASSERT_TRUE(again.OnOpenDocument(path));
    ASSERT_EQ(again.track(1).words.size(), 1u);
    EXPECT_EQ(again.track(1).words[0].label, "edited");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".saving."), std::string::npos) << entry.path();
}

// Save As onto the recording, the script or the phoneme file the document was opened with,
// however the name is spelled, is refused naming the file; the file and the document stay as
// they were, and another name still saves.
TEST_F(DocumentSaveTest, SaveAsOntoTheDocumentsOwnFilesIsRefused) {
    auto doc = OpenTake();
    ASSERT_TRUE(doc);
    fs::create_directories(dir_ / "sub");
    fs::create_symlink(dir_ / "take.wav", dir_ / "link.wav");
    fs::create_hard_link(dir_ / "take.wav", dir_ / "hard.wav");
    const std::string wav = (dir_ / "take.wav").string();
    const struct {
        std::string target;
        std::string named;  // the document's file the message names
        const char* role;
    } cases[] = {
        {wav, wav, "the recording"},
        {(dir_ / "sub" / ".." / "take.wav").string(), wav, "the recording"},
        {(dir_ / "link.wav").string(), wav, "the recording"},
        {(dir_ / "hard.wav").string(), wav, "the recording"},
        {(dir_ / "take.txt").string(), (dir_ / "take.txt").string(), "the script file"},
        {(dir_ / "take.phn").string(), (dir_ / "take.phn").string(), "the phoneme file"},
    };
    const std::string wav_bytes = ReadFile(dir_ / "take.wav");
    const std::string txt_bytes = ReadFile(dir_ / "take.txt");
    const std::string phn_bytes = ReadFile(dir_ / "take.phn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        prompts_.messages.clear();
        prompts_.files = {c.target};
        EXPECT_FALSE(doc->OnFileSaveAs());
        ASSERT_EQ(prompts_.messages.size(), 1u);
        const std::string& message = prompts_.messages[0];
        EXPECT_NE(message.find("\"" + c.named + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.role), std::string::npos) << message;
        EXPECT_EQ(doc->path_name(), wav);
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_EQ(ReadFile(dir_ / "take.wav"), wav_bytes);
    EXPECT_EQ(ReadFile(dir_ / "take.txt"), txt_bytes);
    EXPECT_EQ(ReadFile(dir_ / "take.phn"), phn_bytes);

    prompts_.messages.clear();
    prompts_.files = {(dir_ / "take.zuvo").string()};
    EXPECT_TRUE(doc->OnFileSaveAs());
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_FALSE(doc->IsModified());
    // Saved over itself the results file is replaced as always.
    EXPECT_TRUE(doc->OnFileSave());
    EXPECT_TRUE(prompts_.messages.empty());
}

// A Flash document's template is one of its files too.
TEST_F(DocumentSaveTest, SaveOntoTheFlashTemplateIsRefused) {
    fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), dir_ / (std::string(kBase) + ".wav"));
    const fs::path swf = dir_ / "figure.swf";
    fs::copy_file(fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf", swf);
    const fs::path zuvo = dir_ / "flash.zuvo";
    std::ofstream(zuvo, std::ios::binary) << ReadFile(kSpeech / (std::string(kBase) + ".zuvo")) << "character "
                                          << swf.string() << "\nend_character_info\n";
    CPhonarcDocFlash doc(host_);
    ASSERT_TRUE(doc.OnOpenDocument(zuvo.string()));
    ASSERT_TRUE(doc.HasTemplate()) << doc.logged();
    const std::string bytes = ReadFile(swf);
    prompts_.messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(swf.string()));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_NE(prompts_.messages[0].find("\"" + swf.string() + "\": it is the Flash template"), std::string::npos)
        << prompts_.messages[0];
    EXPECT_EQ(ReadFile(swf), bytes);
    EXPECT_TRUE(doc.OnSaveDocument(zuvo.string()));
}

}  // namespace
