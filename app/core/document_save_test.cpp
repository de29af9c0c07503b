// Saving the document where its name or its place is hard: a results-file name near the folder's
// length limit, a Save As onto one of the files the document is made from, and every writer's
// check against the files any open document or the shown head uses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "app/core/document_test_support.h"
#include "app/core/edit_control.h"
#include "app/core/file_use.h"
#include "app/core/phonarc_doc.h"
#include "app/core/phonarc_doc_flash.h"
#include "app/core/transcription_view.h"
#include "platform/inode_attribute_test_support.h"
#include "platform/ordinary_user_test_support.h"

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

    // A target every writer fails to write, and what the failure message says of it.
    struct failing_target {
        const char* what;
        std::string path;
        std::string reason;
        // Written under a file size limit of a few bytes: the write is cut off part-way after the
        // temporary file was made, as a full disk cuts it off.
        bool cut_off = false;
    };

    // The script editor holds the user's script, opened from a folder nothing else lists, and the
    // document its results file. Each writer's failed Save As onto each target leaves both names as
    // they were: the next Save of each goes to its own file unasked, and each file stays guarded
    // against the other writer. The message names the target and why it failed.
    void ExpectFailedWritesKeepTheirNames(const std::vector<failing_target>& targets) {
        auto a = OpenTake();
        ASSERT_TRUE(a);
        const std::string results = (dir_ / "take.zuvo").string();
        prompts_.files = {results};
        ASSERT_TRUE(a->OnFileSaveAs());
        fs::create_directories(dir_ / "lines");
        const std::string script = (dir_ / "lines" / "my_script.txt").string();
        std::ofstream(script) << "the words as they were\n";
        memory_edit_control control;
        CTranscriptionView editor(control, {});
        transcription_host script_host;
        script_host.prompts = &prompts_;
        script_host.document = a.get();
        script_host.document_name = [&a] { return a->UserName(); };
        editor.SetHost(script_host);
        editor.SetOwner(static_cast<sync_track_target*>(a.get()));
        ASSERT_TRUE(editor.OpenScriptFile(script));
        editor.SetInitialText("the edited script\n");

        const struct {
            const char* writer;
            std::function<bool()> save_as;
        } writers[] = {
            {"Save Text Transcription As", [&] { return editor.OnSaveTextTranscriptionAs(); }},
            {"Save As", [&] { return a->OnFileSaveAs(); }},
        };
        for (const auto& w : writers) {
            for (const failing_target& t : targets) {
                SCOPED_TRACE(std::string(w.writer) + " onto " + t.what);
                prompts_.messages.clear();
                prompts_.files = {t.path};
                prompts_.answers = {PromptAnswer::No};  // no other name
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                const rlimit small{4, limit.rlim_max};
                void (*handler)(int) = SIG_DFL;
                if (t.cut_off) {
                    handler = std::signal(SIGXFSZ, SIG_IGN);
                    ::setrlimit(RLIMIT_FSIZE, &small);
                }
                const bool saved = w.save_as();
                if (t.cut_off) {
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    std::signal(SIGXFSZ, handler);
                }
                EXPECT_FALSE(saved);
                ASSERT_EQ(prompts_.messages.size(), 1u);
                EXPECT_EQ(prompts_.messages[0].rfind("Sorry, " + t.path + " could not be saved:\n", 0), 0u)
                    << prompts_.messages[0];
                EXPECT_NE(prompts_.messages[0].find(t.reason), std::string::npos) << prompts_.messages[0];
                EXPECT_EQ(editor.file_name(), script);
                EXPECT_EQ(a->path_name(), results);

                // Each file is still guarded against the other writer.
                prompts_.messages.clear();
                prompts_.files = {script, results};
                prompts_.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
                EXPECT_FALSE(a->OnFileSaveAs());
                EXPECT_FALSE(editor.OnSaveTextTranscriptionAs());
                ASSERT_EQ(prompts_.messages.size(), 2u);
                EXPECT_NE(prompts_.messages[0].find("it is the script file of " + a->UserName()), std::string::npos)
                    << prompts_.messages[0];
                EXPECT_NE(prompts_.messages[1].find("it is the results file of " + a->UserName()), std::string::npos)
                    << prompts_.messages[1];
                EXPECT_EQ(ReadFile(results).rfind("version", 0), 0u);

                // The next Save of each goes to its own file, unasked.
                std::ofstream(script) << "the words as they were\n";
                prompts_.messages.clear();
                prompts_.files.clear();
                EXPECT_TRUE(editor.OnSaveTextTranscription());
                EXPECT_TRUE(a->OnFileSave());
                EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages[0];
                EXPECT_EQ(ReadFile(script), "the edited script\n");
            }
        }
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

// Writing where the write fails, in every way a test can make fail, also for root: a name past
// the folder's limit, links in a loop, a folder under an ordinary file, a pipe, a folder, and a
// write cut off part-way.
TEST_F(DocumentSaveTest, AFailedWriteKeepsEveryWritersNameAndItsGuard) {
    const std::string long_name = (dir_ / (std::string(300, 'n') + ".txt")).string();
    fs::create_symlink(dir_ / "loop_b.txt", dir_ / "loop_a.txt");
    fs::create_symlink(dir_ / "loop_a.txt", dir_ / "loop_b.txt");
    std::ofstream(dir_ / "plain.txt") << "plain\n";
    const std::string pipe = (dir_ / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.txt");
    ExpectFailedWritesKeepTheirNames({
        {"a name past 255 bytes", long_name, "File name too long"},
        {"links in a loop", (dir_ / "loop_a.txt").string(), "its symbolic links lead round in a loop"},
        {"a folder under an ordinary file", (dir_ / "plain.txt" / "x.txt").string(), "Not a directory"},
        {"a pipe", pipe, "is a pipe, not an ordinary file"},
        {"a folder", (dir_ / "folder.txt").string(), "is a folder, not an ordinary file"},
        {"a write cut off part-way", (dir_ / "cut.txt").string(), "File too large", true},
    });
    EXPECT_FALSE(fs::exists(dir_ / "cut.txt"));
    EXPECT_EQ(ReadFile(dir_ / "plain.txt"), "plain\n");
}

// A folder the user may not write to (root writes there all the same: run as an ordinary user).
TEST_F(DocumentSaveTest, AFailedWriteIntoAReadOnlyFolderKeepsEveryWritersName) {
    const fs::path shut = dir_ / "shut";
    ASSERT_NO_FATAL_FAILURE(ordinary_user::GiveFolder(dir_.string()));
    ordinary_user::Run([&] {
        fs::create_directories(shut);
        fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec);
        ExpectFailedWritesKeepTheirNames({{"a read-only folder", (shut / "x.txt").string(), "Permission denied"}});
        fs::permissions(shut, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(shut));
    });
}

// An append-only or immutable file passes every permission check, for root too, and only the
// rename at the end of a save would fail: no writer asks to replace it, each says why it cannot.
TEST_F(DocumentSaveTest, NoWriterAsksToReplaceAnAppendOnlyOrImmutableFile) {
    const std::string appended = (dir_ / "appended.txt").string(), frozen = (dir_ / "frozen.txt").string();
    std::ofstream(appended) << "kept\n";
    std::ofstream(frozen) << "kept\n";
    const inode_attribute::held append_only(appended, FS_APPEND_FL), immutable(frozen, FS_IMMUTABLE_FL);
    if (!append_only.why().empty()) GTEST_SKIP() << "cannot set the attribute: " << append_only.why();
    if (!immutable.why().empty()) GTEST_SKIP() << "cannot set the attribute: " << immutable.why();
    ExpectFailedWritesKeepTheirNames({
        {"an append-only file", appended, "the file is append-only (chattr +a)"},
        {"an immutable file", frozen, "the file is immutable (chattr +i)"},
    });
    EXPECT_EQ(ReadFile(appended), "kept\n");
    EXPECT_EQ(ReadFile(frozen), "kept\n");
}

// A file its owner protected against writing, in a folder the user may write, is replaced by no
// writer. Save As and Save Text Transcription As do not ask to replace it: each says the file
// could not be saved and why, and keeps its own name. A plain Save of each onto its own file,
// protected since, says so too (the script's offering another name); the document stays modified.
TEST_F(DocumentSaveTest, NoWriterReplacesAFileTheUserMayNotWrite) {
    ASSERT_NO_FATAL_FAILURE(ordinary_user::GiveFolder(dir_.string()));
    const std::string locked = (dir_ / "locked.txt").string();
    ordinary_user::Run([&] {
        std::ofstream(locked) << "protected\n";
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        ExpectFailedWritesKeepTheirNames({{"a write-protected file", locked, "Permission denied"}});
        EXPECT_EQ(ReadFile(locked), "protected\n");
    });

    ordinary_user::Run([&] {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        auto doc = OpenTake();
        ASSERT_TRUE(doc);
        const std::string results = (dir_ / "take.zuvo").string();
        prompts_.files = {results};
        ASSERT_TRUE(doc->OnFileSaveAs());
        const std::string script = (dir_ / "lines.txt").string();
        std::ofstream(script) << "the words as they were\n";
        memory_edit_control control;
        CTranscriptionView editor(control, {});
        transcription_host script_host;
        script_host.prompts = &prompts_;
        script_host.document = doc.get();
        editor.SetHost(script_host);
        editor.SetOwner(static_cast<sync_track_target*>(doc.get()));
        ASSERT_TRUE(editor.OpenScriptFile(script));
        editor.SetInitialText("the edited script\n");
        app_sync_results edited = doc->track(1);
        edited.words.push_back(og_marker(200, 300, "again"));
        doc->CommitTrackEdit("Edit", edited, 1, -1, -1);
        const std::string saved_results = ReadFile(results);
        ASSERT_EQ(::chmod(results.c_str(), 0444), 0);
        ASSERT_EQ(::chmod(script.c_str(), 0444), 0);
        const std::string why = "Permission denied (the file is protected against writing)";

        prompts_.messages.clear();
        EXPECT_FALSE(doc->OnFileSave());
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0], "Sorry, " + results + " could not be saved:\nCannot save over \"" + results +
                                            "\": " + why + "\n\nThe file on disk was not changed.");
        EXPECT_EQ(ReadFile(results), saved_results);
        EXPECT_TRUE(doc->IsModified());

        prompts_.messages.clear();
        prompts_.answers = {PromptAnswer::No};  // no other name
        EXPECT_FALSE(editor.OnSaveTextTranscription());
        EXPECT_EQ(prompts_.messages,
                  std::vector<std::string>{ScriptSaveFailedMessage(script, "Cannot save over \"" + script + "\": " + why)});
        EXPECT_EQ(ReadFile(script), "the words as they were\n");
        EXPECT_EQ(editor.file_name(), script);
    });
}

}  // namespace

// Every writer of a file the user names asks one check: a file that any open document or the
// shown head uses, however it is spelled, is refused naming it and its user before anything is
// asked; another existing file is replaced only after a Yes. The writer's own file stays its own.
TEST_F(DocumentSaveTest, EveryWriterRefusesEveryFileInUseBeforeAskingToReplace) {
    auto a = OpenTake();
    ASSERT_TRUE(a);
    const std::string a_results = (dir_ / "take.zuvo").string();
    prompts_.files = {a_results};
    ASSERT_TRUE(a->OnFileSaveAs());
    // The script editor of the first document, as its frame binds it.
    memory_edit_control control;
    CTranscriptionView editor(control, {});
    transcription_host script_host;
    script_host.prompts = &prompts_;
    script_host.document = a.get();
    script_host.document_name = [&a] { return a->UserName(); };
    editor.SetHost(script_host);
    editor.SetOwner(static_cast<sync_track_target*>(a.get()));
    editor.SetInitialText("the edited script\n");

    // Another open document, with its own recording, script and Flash template.
    const fs::path b = dir_ / "b";
    fs::create_directories(b);
    fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), b / "other.wav");
    std::ofstream(b / "other_script.txt") << "other words\n";
    fs::copy_file(fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf", b / "figure.swf");
    std::string markers = ReadFile(kSpeech / (std::string(kBase) + ".zuvo"));
    markers = markers.substr(markers.find("\nphn ") + 1);
    std::ofstream(b / "other.zuvo", std::ios::binary)
        << "version 1.2\naudio " << (b / "other.wav").string() << "\ntext_file " << (b / "other_script.txt").string()
        << "\n" << markers << "character " << (b / "figure.swf").string() << "\nend_character_info\n";
    CPhonarcDocFlash other(host_);
    ASSERT_TRUE(other.OnOpenDocument((b / "other.zuvo").string())) << other.logged();
    ASSERT_TRUE(other.HasTemplate()) << other.logged();
    // The head the View bar shows lists its character file and a model the same way.
    std::ofstream(dir_ / "head.txt") << "head\n";
    std::ofstream(dir_ / "mouth.obj") << "v 0 0 0\n";
    const int head = 0;
    const file_use_listing shown([&] {
        const std::string user = "the head \"Head\" shown in the View bar";
        return std::vector<file_in_use>{{(dir_ / "head.txt").string(), "the character file", user, &head},
                                        {(dir_ / "mouth.obj").string(), "a file the character is made from", user,
                                         &head}};
    });
    fs::create_directories(dir_ / "sub");
    fs::create_symlink(b / "other.zuvo", dir_ / "link.zuvo");
    // Files the other document's recognition and articulation read.
    std::ofstream(b / "rules.txt") << "rules\n";
    std::ofstream(b / "constraints.txt") << "constraints\n";
    other.settings().current_articulator = (b / "rules.txt").string();
    other.settings().PhnConstraintsFile = (b / "constraints.txt").string();
    other.settings().UsePhnConstraints = true;

    const struct {
        const char* writer;
        std::function<bool()> save;
    } writers[] = {
        {"Save As", [&] { return a->OnFileSaveAs(); }},
        {"Save Text Transcription As", [&] { return editor.OnSaveTextTranscriptionAs(); }},
    };
    const struct {
        std::string target;  // as the user spells it
        std::string file;    // the file in use the refusal names
        const char* role;
        std::string user;
        bool results_own;  // the results writer's own file
        bool script_own;   // the script writer's own file
    } used[] = {
        {(dir_ / "take.wav").string(), (dir_ / "take.wav").string(), "the recording", a->UserName(), false, false},
        {a_results, a_results, "the results file", a->UserName(), true, false},
        {(dir_ / "take.txt").string(), (dir_ / "take.txt").string(), "the script file", a->UserName(), false, true},
        {(dir_ / "take.phn").string(), (dir_ / "take.phn").string(), "the phoneme file", a->UserName(), false, false},
        {(b / "other.wav").string(), (b / "other.wav").string(), "the recording", other.UserName(), false, false},
        {(dir_ / "link.zuvo").string(), (b / "other.zuvo").string(), "the results file", other.UserName(), false,
         false},
        {(b / "other_script.txt").string(), (b / "other_script.txt").string(), "the script file", other.UserName(),
         false, false},
        {(b / "figure.swf").string(), (b / "figure.swf").string(), "the Flash template", other.UserName(), false,
         false},
        {(b / "rules.txt").string(), (b / "rules.txt").string(), "the articulation rules file", other.UserName(), false,
         false},
        {(b / "constraints.txt").string(), (b / "constraints.txt").string(), "the phone constraints file",
         other.UserName(), false, false},
        {(dir_ / "head.txt").string(), (dir_ / "head.txt").string(), "the character file", "the head \"Head\"", false,
         false},
        {(dir_ / "sub" / ".." / "mouth.obj").string(), (dir_ / "mouth.obj").string(), "the character is made from",
         "the head \"Head\"", false, false},
    };
    for (const auto& w : writers) {
        for (const auto& u : used) {
            SCOPED_TRACE(std::string(w.writer) + " onto " + u.target);
            const bool own = std::string(w.writer) == "Save As" ? u.results_own : u.script_own;
            const std::string bytes = ReadFile(u.file);
            prompts_.messages.clear();
            prompts_.files = {u.target};
            prompts_.answers = {PromptAnswer::No};
            EXPECT_FALSE(w.save());
            // One message: the refusal alone, with no question before it.
            ASSERT_EQ(prompts_.messages.size(), 1u);
            const std::string& message = prompts_.messages[0];
            if (own) {
                // Not refused: asked, and No keeps the file.
                EXPECT_EQ(message, ReplaceQuestion(u.target));
            } else {
                EXPECT_NE(message.find("\"" + u.file + "\""), std::string::npos) << message;
                EXPECT_NE(message.find(u.role), std::string::npos) << message;
                EXPECT_NE(message.find(u.user), std::string::npos) << message;
            }
            EXPECT_EQ(ReadFile(u.file), bytes);
        }
    }
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(editor.file_name(), "");

    // Any other existing file is replaced after a Yes; the script then saves to it unasked.
    const std::string free = (dir_ / "free.txt").string();
    std::ofstream(free) << "old\n";
    prompts_.messages.clear();
    prompts_.files = {free};
    prompts_.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(editor.OnSaveTextTranscriptionAs());
    EXPECT_EQ(prompts_.messages, std::vector<std::string>{ReplaceQuestion(free)});
    EXPECT_EQ(ReadFile(free), "the edited script\n");
    prompts_.messages.clear();
    EXPECT_TRUE(editor.OnSaveTextTranscription());
    EXPECT_TRUE(prompts_.messages.empty());
    // The script's file is in use now: the results cannot go there.
    prompts_.files = {free};
    EXPECT_FALSE(a->OnFileSaveAs());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_NE(prompts_.messages[0].find("the script file of " + a->UserName()), std::string::npos)
        << prompts_.messages[0];
}
