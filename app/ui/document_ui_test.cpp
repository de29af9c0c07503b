// Documents in the program on the offscreen platform with scripted prompts: opening from the
// command line, the menu and a drop, the recent list, the title, undo texts, closing with the
// save question, and the progress and Delete dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QDir>
#include <QFileDialog>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/core/command_ids.h"
#include "app/core/document_commands.h"
#include "app/core/phonarc_doc.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/core/transcription_view.h"
#include "app/ui/output_bar.h"
#include "engine/audio/memory_pcm_stream.h"
#include "app/ui/document_frame.h"
#include "app/ui/document_manager.h"
#include "app/ui/main_frame.h"
#include "app/ui/marker_dialogs.h"
#include "app/ui/phonarc_app.h"
#include "app/ui/progress_dlg.h"
#include "app/ui/qt_prompts.h"
#include "app/ui/shell_open.h"
#include "app/ui/transcription_edit.h"
#include "model/pub_queue.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSpeech = fs::path(MURMUREX_TESTDATA_DIR) / "speech";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("murmurex_docs_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "dicts");
        fs::copy_file(kSpeech / "en_us_f4_0003_clean.wav", folder / "take.wav");
        fs::copy_file(kSpeech / "en_us_f4_0003_clean.txt", folder / "take.txt");
        std::ofstream(folder / "take.phn") << "3200 4800 AA\n4800 6400 b\n";
    }
    void TearDown() override {
        app.reset();
        pub_queue::destroy_instance();
        fs::remove_all(folder);
    }
    CPhonarcApp& Start(const QStringList& args = {}) {
        app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
        EXPECT_TRUE(app->InitInstance(args));
        return *app;
    }
    std::string Wav() const { return (folder / "take.wav").string(); }
    void Edit(CPhonarcDoc& doc) {
        app_sync_results t = doc.track(1);
        t.words.push_back(og_marker(0, 100, "hello"));
        doc.CommitTrackEdit("Edit", t, 1, -1, -1);
    }

    fs::path folder;
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    std::unique_ptr<CPhonarcApp> app;
};

TEST_F(DocumentUiTest, CommandLineFileOpensAsADocumentWithItsSummaryAndTitle) {
    CPhonarcApp& a = Start({"--quit-when-shown", QString::fromStdString(Wav())});
    ASSERT_EQ(a.DocumentCount(), 1);
    CMainFrame* frame = a.MainFrame();
    EXPECT_EQ(frame->windowTitle(), "The Phonarc! - take.wav");
    CDocumentFrame* doc_frame = a.Documents()->ActiveFrame();
    ASSERT_NE(doc_frame, nullptr);
    EXPECT_TRUE(doc_frame->SummaryText().contains("Reference track: 2 phonemes")) << doc_frame->SummaryText().toStdString();
    EXPECT_EQ(a.RecentFiles().front(), Wav());
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), Wav());

    // Opening the same path again brings its frame forward instead of a second document.
    EXPECT_TRUE(a.OpenDocumentFile(Wav()));
    EXPECT_EQ(a.DocumentCount(), 1);

    // Undo is disabled on a fresh document and names the edit after one.
    frame->UpdateCommands();
    EXPECT_FALSE(frame->Action(cmd::EditUndo)->isEnabled());
    Edit(doc_frame->Document());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::EditUndo)->isEnabled());
    EXPECT_EQ(frame->Action(cmd::EditUndo)->text(), "Undo Edit\tCtrl+Z");
    EXPECT_TRUE(doc_frame->windowTitle().endsWith("*"));

    frame->resize(900, 600);
    QTest::qWait(50);
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->grab().save(MURMUREX_SCREENSHOT_DIR "/document_frame.png"));

    prompts.answers = {PromptAnswer::No};
    frame->close();
}

TEST_F(DocumentUiTest, ClosingAModifiedDocumentAsksAndCancelKeepsItOpen) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    CMainFrame* frame = a.MainFrame();
    Edit(*a.Documents()->ActiveDocument());

    // File Close, then the program: Cancel keeps both open.
    prompts.answers = {PromptAnswer::Cancel};
    a.Router().Execute(cmd::FileClose);
    QTest::qWait(10);
    EXPECT_EQ(a.DocumentCount(), 1);
    EXPECT_EQ(prompts.messages.back(), "Save changes to take.wav?");
    prompts.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(a.DocumentCount(), 1);

    // Save names a results file beside the recording; the recent list takes the new name.
    const std::string zuvo = (folder / "take.zuvo").string();
    prompts.answers = {PromptAnswer::Yes};
    prompts.files = {zuvo};
    a.Router().Execute(cmd::FileClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.DocumentCount() == 0; }, 5000));
    EXPECT_TRUE(fs::exists(zuvo));
    EXPECT_EQ(a.RecentFiles().front(), zuvo);
    EXPECT_EQ(frame->windowTitle(), "The Phonarc!");

    // The saved file opens again by a drop on the main window (the file the window reports).
    emit frame->FileDropped(QString::fromStdString(zuvo));
    ASSERT_EQ(a.DocumentCount(), 1) << (prompts.messages.empty() ? "" : prompts.messages.back());
    EXPECT_EQ(a.Documents()->ActiveDocument()->track(1).words.size(), 1u);
    EXPECT_TRUE(frame->close());
}

// Through the program's window: a results file with a phoneme to the end of time and a record
// that ends before it starts opens, cut to its recording, with the Output Window naming the lines;
// a recording that is a folder is refused with what is wrong, and nothing opens.
TEST_F(DocumentUiTest, BadResultsFileOpensWithWhatIsSoundAndAFolderIsRefused) {
    CPhonarcApp& a = Start();
    CMainFrame* frame = a.MainFrame();
    const std::string zuvo = (folder / "far.zuvo").string();
    std::ofstream(zuvo) << "version 1.2\naudio take.wav\nphn 0 100 50 AA\nphn 300 200 50 AA\nphn 100 2147483647 0 b\n"
                           "end_markers\n";
    ASSERT_TRUE(a.OpenDocumentFile(zuvo)) << (prompts.messages.empty() ? "" : prompts.messages.back());
    CPhonarcDoc* doc = a.Documents()->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    const int length = doc->audio()->GetFrameCount() / 16;  // whole ms at 16 kHz
    ASSERT_EQ(doc->track(1).phonemes.size(), 2u);
    EXPECT_EQ(doc->track(1).phonemes[1].end, length);
    EXPECT_FALSE(doc->track(1).articulation.empty());
    const QString log = frame->OutputBar()->Text();
    EXPECT_TRUE(log.contains("Line[4]: 'phn' record ends at 200 before it starts at 300: left out")) << log.toStdString();
    EXPECT_TRUE(log.contains("Line[5]: markers reach 2147483.647 s, past the end of the recording")) << log.toStdString();
    EXPECT_TRUE(frame->OutputBar()->isVisible());
    frame->resize(1000, 700);
    QTest::qWait(50);
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->grab().save(MURMUREX_SCREENSHOT_DIR "/bad_results_file.png"));

    fs::create_directories(folder / "folder.wav");
    prompts.messages.clear();
    EXPECT_FALSE(a.OpenDocumentFile((folder / "folder.wav").string()));
    EXPECT_EQ(a.DocumentCount(), 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("is a folder, not an ordinary file"), std::string::npos) << prompts.messages[0];
    EXPECT_TRUE(frame->close());
}

// Save through the program's command: the envelopes the saving preferences leave out (all of them
// by default) are named in one Output Window line, and the file holds none.
TEST_F(DocumentUiTest, SaveNamesTheEnvelopesThePreferencesLeaveOutInTheOutputWindow) {
    CPhonarcApp& a = Start();
    const std::string zuvo = (folder / "enveloped.zuvo").string();
    std::ofstream(zuvo) << "version 1.2\naudio take.wav\nphn_env 0 120 x 2 0 0 120 0\nphn 0 120 0 x\n"
                           "phn_env 120 300 AA 3 120 0 200 0.8 300 0\nphn 120 300 0 AA\nend_markers\n";
    ASSERT_TRUE(a.OpenDocumentFile(zuvo)) << (prompts.messages.empty() ? "" : prompts.messages.back());
    ASSERT_EQ(a.Documents()->ActiveDocument()->track(1).envelope.size(), 2u);
    const QString before = a.MainFrame()->OutputBar()->Text();
    a.Router().Execute(cmd::FileSave);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    const QString logged = a.MainFrame()->OutputBar()->Text().mid(before.size()).trimmed();
    EXPECT_EQ(logged.toStdString(), "2 envelope records are not saved in " + zuvo +
                                        ": \"Save Articulation Envelopes\" is off in Options > Preferences.");
    std::ifstream in(zuvo);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(saved.find("phn_env"), std::string::npos) << saved;
    EXPECT_NE(saved.find("phn 120 300"), std::string::npos) << saved;
}

// File > Save As onto the document's own recording (the overwrite question answered yes) is
// refused naming it: the recording, the window's document and the recent list stay as they were.
TEST_F(DocumentUiTest, SaveAsOntoTheRecordingIsRefusedNamingIt) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    CPhonarcDoc* doc = a.Documents()->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    Edit(*doc);
    const std::string wav_bytes = [&] {
        std::ifstream in(Wav(), std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }();
    fs::create_symlink(Wav(), folder / "voice.wav");
    const QString title = a.MainFrame()->windowTitle();
    for (const std::string& target : {Wav(), (folder / "voice.wav").string()}) {
        SCOPED_TRACE(target);
        prompts.messages.clear();
        prompts.files = {target};
        a.Router().Execute(cmd::FileSaveAs);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_NE(prompts.messages[0].find("\"" + Wav() + "\""), std::string::npos) << prompts.messages[0];
        EXPECT_NE(prompts.messages[0].find("the recording"), std::string::npos) << prompts.messages[0];
        std::ifstream in(Wav(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), wav_bytes);
        EXPECT_EQ(doc->path_name(), Wav());
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(a.MainFrame()->windowTitle().toStdString(), title.toStdString());
        EXPECT_EQ(a.RecentFiles().front(), Wav());
    }

    // Another name saves, and the results file names the recording as its audio.
    const std::string zuvo = (folder / "take.zuvo").string();
    prompts.messages.clear();
    prompts.files = {zuvo};
    a.Router().Execute(cmd::FileSaveAs);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    EXPECT_EQ(doc->path_name(), zuvo);
    std::ifstream in(zuvo, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(saved.find("take.wav"), std::string::npos) << saved;
    EXPECT_TRUE(a.MainFrame()->close());
}

// Through the program's window with two documents open: neither the results nor the script of one
// go over a file the other uses; the refusal names the file and the document using it and comes
// before any question, and the other document's file stays as it is on disk.
TEST_F(DocumentUiTest, WritersRefuseTheFilesOfAnotherOpenDocument) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    const std::string zuvo = (folder / "take.zuvo").string();
    prompts.files = {zuvo};
    a.Router().Execute(cmd::FileSaveAs);
    ASSERT_EQ(a.Documents()->ActiveDocument()->path_name(), zuvo);
    fs::copy_file(kSpeech / "en_us_f4_0003_clean.wav", folder / "other.wav");
    ASSERT_TRUE(a.OpenDocumentFile((folder / "other.wav").string()));
    ASSERT_EQ(a.DocumentCount(), 2);
    CPhonarcDoc* other = a.Documents()->ActiveDocument();
    Edit(*other);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    const struct {
        int command;
        std::string target;
        const char* role;
    } cases[] = {
        {cmd::FileSaveAs, zuvo, "the results file"},
        {cmd::FileSaveAs, Wav(), "the recording"},
        {cmd::SaveTextTranscriptionAs, zuvo, "the results file"},
        {cmd::SaveTextTranscriptionAs, (folder / "take.phn").string(), "the phoneme file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string bytes = read(c.target);
        prompts.messages.clear();
        prompts.files = {c.target};
        prompts.answers = {PromptAnswer::Yes};
        a.Router().Execute(c.command);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_NE(prompts.messages[0].find("\"" + c.target + "\": it is " + c.role + " of the document \"take.zuvo\""),
                  std::string::npos)
            << prompts.messages[0];
        EXPECT_EQ(read(c.target), bytes);
        EXPECT_TRUE(other->IsModified());
    }
    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    EXPECT_TRUE(a.MainFrame()->close());
}

// One document per file: a results file or a recording that is open, named again by any spelling
// (the same path, a folder and "..", a symbolic link, a hard link) through any way of opening (File
// > Open, the recent list, a drop, a file sent to the running window), brings its document to the
// front instead of making a second document of it. The one document then saves at exit.
TEST_F(DocumentUiTest, AnOpenFileNamedByAnySpellingBringsItsDocumentToTheFront) {
    const fs::path zuvo = folder / "take.zuvo";
    std::ofstream(zuvo) << "version 1.2\naudio take.wav\nphn 0 100 50 AA\nend_markers\n";
    fs::create_directories(folder / "sub");
    for (const char* ext : {".zuvo", ".wav"}) {
        fs::create_symlink("take" + std::string(ext), folder / ("link" + std::string(ext)));
        fs::create_hard_link(folder / ("take" + std::string(ext)), folder / ("hard" + std::string(ext)));
    }
    const auto spellings = [&](const std::string& ext) {
        return std::vector<std::string>{(folder / ("take" + ext)).string(), (folder / "sub" / ".." / ("take" + ext)).string(),
                                        (folder / ("link" + ext)).string(), (folder / ("hard" + ext)).string()};
    };
    // The recent list as left by earlier runs that opened the files under these names.
    std::vector<std::string> recent = spellings(".zuvo");
    for (const std::string& s : spellings(".wav")) recent.push_back(s);
    for (size_t i = 0; i < recent.size(); ++i) profile.WriteString("Recent File List", "File" + std::to_string(i + 1), recent[i]);

    // The results file from the command line, its recording from the menu: two files, two documents.
    CPhonarcApp& a = Start({QString::fromStdString(zuvo.string())});
    ASSERT_EQ(a.DocumentCount(), 1);
    CPhonarcDoc* const results_doc = a.Documents()->ActiveDocument();
    prompts.files = {Wav()};
    a.Router().Execute(cmd::FileOpen);
    ASSERT_EQ(a.DocumentCount(), 2);
    CPhonarcDoc* const recording_doc = a.Documents()->ActiveDocument();
    ASSERT_EQ(recording_doc->path_name(), Wav());
    const QString server = QStringLiteral("murmurex-test-%1-spellings").arg(::getpid());
    ASSERT_NE(ListenForShellOpens(a, server), nullptr);
    QMenu* recent_menu = CMainFrame::SubMenuOf(a.MainFrame()->MenuOf("File"), "Recent File");
    ASSERT_NE(recent_menu, nullptr);

    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> routes = {
        {"File > Open",
         [&](const std::string& path) {
             prompts.files = {path};
             a.Router().Execute(cmd::FileOpen);
         }},
        {"the recent list",
         [&](const std::string& path) {
             for (QAction* action : recent_menu->actions())
                 if (action->text().endsWith(" " + QString::fromStdString(path))) return action->trigger();
             ADD_FAILURE() << "no recent entry " << path;
         }},
        {"a drop", [&](const std::string& path) { emit a.MainFrame()->FileDropped(QString::fromStdString(path)); }},
        {"a file sent to the running window",
         [&](const std::string& path) {
             QLocalSocket socket;
             socket.connectToServer(server);
             ASSERT_TRUE(socket.waitForConnected(1000));
             socket.write("murmurex-open 1\n" + QUrl::toPercentEncoding(QString::fromStdString(path)) + "\n\n");
             QTRY_VERIFY(socket.state() == QLocalSocket::UnconnectedState);
             QTest::qWait(20);  // the files open at the next turn of the event loop
         }},
    };
    for (const auto& [route, open] : routes) {
        for (size_t i = 0; i < 4; ++i) {
            for (const char* ext : {".zuvo", ".wav"}) {
                const std::string path = spellings(ext)[i];
                SCOPED_TRACE(std::string(route) + ": " + path);
                prompts.messages.clear();
                open(path);
                EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
                ASSERT_EQ(a.DocumentCount(), 2);
                EXPECT_EQ(a.Documents()->ActiveDocument(), std::string(ext) == ".wav" ? recording_doc : results_doc);
            }
        }
    }

    // Exit's save question answered Yes saves the one document of the results file.
    Edit(*results_doc);
    prompts.messages.clear();
    prompts.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(a.MainFrame()->close());
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Save changes to take.zuvo?"});
    std::ifstream in(zuvo);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(saved.find("hello"), std::string::npos) << saved;
}

// A file sent to the running window while that file is being opened (the open's progress dialog
// handles the waiting events, the hand-over among them) waits for the open to end and then brings
// its one document to the front, which saves unrefused. When the user cancels the first open, the
// file sent meanwhile still opens.
TEST_F(DocumentUiTest, AFileSentWhileItIsBeingOpenedJoinsThatOpen) {
    const fs::path zuvo = folder / "take.zuvo";
    std::ofstream(zuvo) << "version 1.2\naudio take.wav\nphn 0 100 50 AA\nend_markers\n";
    fs::create_symlink("take.zuvo", folder / "link.zuvo");
    fs::create_symlink("take.wav", folder / "link.wav");
    CPhonarcApp& a = Start();
    const QString server = QStringLiteral("murmurex-test-%1-while-opening").arg(::getpid());
    ASSERT_NE(ListenForShellOpens(a, server), nullptr);
    const auto send = [&](const std::string& path) {
        QLocalSocket socket;
        socket.connectToServer(server);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write("murmurex-open 1\n" + QUrl::toPercentEncoding(QString::fromStdString(path)) + "\n\n");
        QTRY_VERIFY(socket.state() == QLocalSocket::UnconnectedState);
        QTest::qWait(20);  // the files open at the next turn of the event loop
    };

    const struct {
        const char* first;
        const char* second;
        bool cancel_first;
    } cases[] = {
        {"take.zuvo", "link.zuvo", false},
        {"take.zuvo", "take.zuvo", false},
        {"take.wav", "link.wav", false},
        {"take.zuvo", "link.zuvo", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + (c.cancel_first ? ", first cancelled" : ""));
        // The second file is sent from inside the first open's progress dialog.
        bool sent = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CProgressDlg*>(w);
                if (sent || !dialog || !dialog->isVisible()) continue;
                sent = true;
                send((folder / c.second).string());
                if (c.cancel_first) QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        watch.start();
        prompts.messages.clear();
        send((folder / c.first).string());
        watch.stop();
        ASSERT_TRUE(sent);
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
        ASSERT_EQ(a.DocumentCount(), 1);
        CPhonarcDoc* doc = a.Documents()->ActiveDocument();
        EXPECT_EQ(fs::path(doc->path_name()).filename(), c.cancel_first ? c.second : c.first);

        // A recording's document is saved as a results file of its own.
        Edit(*doc);
        prompts.files = {(folder / "saved.zuvo").string()};
        a.Router().Execute(cmd::FileSave);
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
        EXPECT_FALSE(doc->IsModified());
        prompts.files.clear();
        a.Router().Execute(cmd::FileClose);
        QTRY_COMPARE(a.DocumentCount(), 0);
    }
}

// Through the program's window: a Save Text Transcription As that fails (a name past the folder's
// limit) is named with its reason and leaves the script editor with the user's script, so the
// next Save goes there unasked and the document's Save As cannot replace it.
TEST_F(DocumentUiTest, AFailedScriptSaveAsKeepsTheUsersScriptAndItsGuard) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    fs::create_directories(folder / "lines");
    const std::string script = (folder / "lines" / "my_script.txt").string();
    std::ofstream(script) << "my own words\n";
    prompts.files = {script};
    a.Router().Execute(cmd::OpenTextTranscription);
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0];
    const std::string too_long = (folder / (std::string(300, 'n') + ".txt")).string();
    prompts.files = {too_long};
    prompts.answers = {PromptAnswer::No};
    a.Router().Execute(cmd::SaveTextTranscriptionAs);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              ScriptSaveFailedMessage(too_long, "Cannot save \"" + too_long + "\": File name too long"));
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    std::ofstream(script) << "changed on disk\n";
    prompts.messages.clear();
    a.Router().Execute(cmd::SaveTextTranscription);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0];
    EXPECT_EQ(read(script), "my own words\n");
    prompts.files = {script};
    prompts.answers = {PromptAnswer::Yes};
    a.Router().Execute(cmd::FileSaveAs);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("\"" + script + "\": it is the script file of the document \"take.wav\""),
              std::string::npos)
        << prompts.messages[0];
    EXPECT_EQ(read(script), "my own words\n");
    EXPECT_EQ(a.Documents()->ActiveDocument()->path_name(), Wav());
    prompts.answers = {PromptAnswer::No};
    EXPECT_TRUE(a.MainFrame()->close());
}

// Through the program's window: the script's file goes with its text through Undo and Redo of Open
// Text Transcription, so Save writes each text to the file it came from (or asks for a name where
// it had none), and the writers' check guards that file only. A Save As in between renames the
// file of its own stretch of the history: Redo comes back to the name saved to.
TEST_F(DocumentUiTest, UndoAndRedoOfOpenTextTranscriptionGiveBackTheScriptsFile) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    CTranscriptionEdit* edit = a.Documents()->ActiveFrame()->ScriptEdit();
    const QString take_script = edit->toPlainText();
    const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
    const std::string renamed = (folder / "renamed.txt").string();
    std::ofstream(first) << "first script\n";
    std::ofstream(second) << "second script\n";
    const auto run = [&](int id, std::optional<std::string> file = std::nullopt) {
        prompts.messages.clear();
        prompts.fileRequests.clear();
        prompts.files.clear();
        if (file) prompts.files = {*file};
        a.Router().Execute(id);
    };
    // Each file is changed on disk first, so a Save that writes it shows.
    const auto save_unasked = [&](const std::string& own) {
        for (const std::string& path : {first, second, renamed})
            if (fs::exists(path)) std::ofstream(path) << "on disk\n";
        run(cmd::SaveTextTranscription);
        EXPECT_TRUE(prompts.fileRequests.empty());
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
        const std::string text = edit->toPlainText().toStdString();
        for (const std::string& path : {first, second, renamed})
            if (fs::exists(path)) EXPECT_EQ(ReadBytes(path), path == own ? text : "on disk\n") << path;
    };
    // The results' Save As onto a script: refused while it is the editor's file, else only asked
    // about (and declined).
    const auto guarded = [&](const std::string& path) {
        prompts.answers = {PromptAnswer::No};
        run(cmd::FileSaveAs, path);
        prompts.answers.clear();
        return prompts.messages.size() == 1 &&
               prompts.messages[0].find("it is the script file of") != std::string::npos;
    };

    run(cmd::OpenTextTranscription, first);
    run(cmd::OpenTextTranscription, second);
    run(cmd::EditUndo);
    EXPECT_EQ(edit->toPlainText(), "first script\n");
    save_unasked(first);
    EXPECT_TRUE(guarded(first));
    EXPECT_FALSE(guarded(second));

    run(cmd::EditRedo);
    EXPECT_EQ(edit->toPlainText(), "second script\n");
    save_unasked(second);
    EXPECT_TRUE(guarded(second));
    EXPECT_FALSE(guarded(first));

    // Save As at the first script, then back to the take's own script, which had no file.
    run(cmd::EditUndo);
    run(cmd::SaveTextTranscriptionAs, renamed);
    EXPECT_EQ(ReadBytes(renamed), "first script\n");
    run(cmd::EditUndo);
    EXPECT_EQ(edit->toPlainText(), take_script);
    run(cmd::SaveTextTranscription);  // asks for a name; cancelled
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].initialPath, (folder / "take.txt").string());
    EXPECT_FALSE(guarded(renamed));
    run(cmd::EditRedo);
    save_unasked(renamed);
    EXPECT_EQ(ReadBytes(first), "on disk\n");
    run(cmd::EditRedo);
    save_unasked(second);

    prompts.answers = {PromptAnswer::No};
    EXPECT_TRUE(a.MainFrame()->close());
}

// A results file whose recording is missing opens with the one the user chooses: a change the
// file does not hold, so the document reads as changed (the title's "*", the close question)
// through any edit and its Undo until it is saved; from then on, as changed as the history says.
TEST_F(DocumentUiTest, ARelinkedRecordingKeepsTheDocumentChangedUntilSaved) {
    const std::string zuvo = (folder / "take.zuvo").string();
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    prompts.files = {zuvo};
    a.Router().Execute(cmd::FileSaveAs);
    a.Router().Execute(cmd::FileClose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.DocumentCount() == 0; }, 5000));
    const std::string moved = (folder / "moved.wav").string();
    fs::rename(Wav(), moved);
    prompts.answers = {PromptAnswer::Ok};
    prompts.files = {moved};
    ASSERT_TRUE(a.OpenDocumentFile(zuvo));
    CDocumentFrame* frame = a.Documents()->ActiveFrame();
    CPhonarcDoc& doc = frame->Document();
    ASSERT_EQ(doc.results_file().audio_path, moved);
    const auto changed = [&] { return doc.IsModified() && frame->windowTitle().endsWith(" *"); };
    const auto unchanged = [&] { return !doc.IsModified() && !frame->windowTitle().endsWith("*"); };
    EXPECT_TRUE(changed());
    Edit(doc);
    a.Router().Execute(cmd::EditUndo);
    EXPECT_TRUE(changed());
    a.Router().Execute(cmd::EditRedo);
    a.Router().Execute(cmd::EditUndo);
    EXPECT_TRUE(changed());
    prompts.messages.clear();
    prompts.answers = {PromptAnswer::Cancel};
    a.Router().Execute(cmd::FileClose);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Save changes to take.zuvo?");
    ASSERT_EQ(a.DocumentCount(), 1);

    a.Router().Execute(cmd::FileSave);
    EXPECT_TRUE(unchanged());
    EXPECT_NE(ReadBytes(zuvo).find("moved.wav"), std::string::npos);
    a.Router().Execute(cmd::EditRedo);
    EXPECT_TRUE(changed());
    a.Router().Execute(cmd::EditUndo);
    EXPECT_TRUE(unchanged());
    prompts.messages.clear();
    a.Router().Execute(cmd::FileClose);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.DocumentCount() == 0; }, 5000));
}

// Typing on after a save is a new step: the saved state stays the one the file holds, so Undo and
// Redo back to it read as unchanged only when the script is the one saved.
TEST_F(DocumentUiTest, TypingOnAfterASaveIsAChangeOfItsOwn) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    CDocumentFrame* frame = a.Documents()->ActiveFrame();
    CPhonarcDoc& doc = frame->Document();
    CTranscriptionEdit* edit = frame->ScriptEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "abc");
    const std::string zuvo = (folder / "take.zuvo").string();
    prompts.files = {zuvo};
    a.Router().Execute(cmd::FileSave);
    ASSERT_FALSE(doc.IsModified());
    const std::string saved = ReadBytes(zuvo);
    QTest::keyClicks(edit, "d");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(frame->windowTitle().endsWith(" *"));
    a.Router().Execute(cmd::EditUndo);
    EXPECT_TRUE(edit->toPlainText().endsWith("abc"));
    EXPECT_FALSE(doc.IsModified());
    a.Router().Execute(cmd::EditRedo);
    EXPECT_TRUE(edit->toPlainText().endsWith("abcd"));
    EXPECT_TRUE(doc.IsModified());
    a.Router().Execute(cmd::EditUndo);
    a.Router().Execute(cmd::FileSave);
    EXPECT_EQ(ReadBytes(zuvo), saved);
    prompts.answers = {PromptAnswer::No};
    EXPECT_TRUE(a.MainFrame()->close());
}

// The save dialog itself never asks to replace a file: the writers ask, after refusing a file in
// use, so the question never comes before the refusal.
TEST_F(DocumentUiTest, TheSaveDialogLeavesTheReplaceQuestionToTheWriter) {
    const std::string existing = (folder / "take.txt").string();
    CQtPrompts qt;
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked = true;
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (asked) {
                dialog->reject();  // a No leaves the dialog open
                return;
            }
            // Queued: a question it shows runs its own loop, which must see this timer again.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    poll.start(20);
    FileDialogRequest request;
    request.open = false;
    request.filter = "Text Files (*.txt)|*.txt||";
    request.initialPath = existing;  // as the writers propose a name
    const std::optional<std::string> chosen = qt.ChooseFile(request);
    poll.stop();
    EXPECT_FALSE(asked);
    EXPECT_EQ(chosen, std::optional<std::string>(existing));
}

TEST_F(DocumentUiTest, PhonemeTestDialogShowsTheLanguagesPhonemesOfTheScript) {
    CPhonarcApp& a = Start();
    ASSERT_TRUE(a.OpenDocumentFile(Wav()));
    CPhonemeDialog dlg(a.Languages(), prompts);
    ASSERT_EQ(dlg.languageList->count(), 1);
    EXPECT_EQ(dlg.languageList->currentText(), "English - Default");
    dlg.textEdit->setPlainText("hello world");
    QPushButton* generate = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "Generate Phonemes..") generate = b;
    ASSERT_NE(generate, nullptr);
    QTest::mouseClick(generate, Qt::LeftButton);
    EXPECT_TRUE(dlg.outputEdit->toPlainText().contains("\nhello=")) << dlg.outputEdit->toPlainText().toStdString();
    dlg.widthEdit->setText("3");
    dlg.accept();
    EXPECT_EQ(dlg.searchWidth, 300);
    EXPECT_EQ(dlg.text, "hello world");
}

TEST(ProgressDialog, ReportsPercentAndTakesOneCancelRequest) {
    CProgressDlg dlg;
    dlg.SetStatusText("Opening file...");
    dlg.CreateModeless();
    EXPECT_EQ(dlg.windowTitle(), "Progress");
    const int total = 22 * 60 * 16000;  // done x 100 overflows 32 bits here
    EXPECT_FALSE(dlg.Progress(total / 2, total));
    EXPECT_EQ(dlg.Position(), 50);
    EXPECT_EQ(dlg.PercentShown(), "50%");
    QPushButton* cancel = dlg.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());  // stays until the command ends
    EXPECT_TRUE(dlg.Progress(total - 1, total));
    EXPECT_FALSE(dlg.Progress(total, total));
    EXPECT_EQ(dlg.PercentShown(), "100%");
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(dlg.grab().save(MURMUREX_SCREENSHOT_DIR "/progress_dialog.png"));
}

// A dialog for work that is mostly over at once stays hidden, handling nothing and never
// cancelling, until its moment has passed; the first report after it shows the dialog.
TEST(ProgressDialog, DeferredDialogShowsOnlyOnceItsMomentHasPassed) {
    CProgressDlg waiting;
    waiting.CreateDeferred(3600 * 1000);
    EXPECT_FALSE(waiting.Progress(0, 0));
    EXPECT_FALSE(waiting.isVisible());

    CProgressDlg due;
    due.CreateDeferred(0);
    EXPECT_FALSE(due.isVisible());
    EXPECT_FALSE(due.Progress(0, 0));
    EXPECT_TRUE(due.isVisible());
    QPushButton* cancel = due.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(due.Progress(0, 0));
}

TEST(DeleteDialog, AllMarkerTypesDrivesTheFiveKindsAndTheMaskIsOfferedNextTime) {
    CMemoryProfileStore profile;
    {
        CDeleteMarkersDlg dlg(profile, false);
        EXPECT_FALSE(dlg.selectionOnly->isEnabled());
        QTest::mouseClick(dlg.all, Qt::LeftButton);
        EXPECT_TRUE(dlg.words->isChecked() && dlg.events->isChecked() && dlg.gestures->isChecked());
        QTest::mouseClick(dlg.all, Qt::LeftButton);
        EXPECT_FALSE(dlg.phonemes->isChecked() || dlg.articulation->isChecked());
        dlg.events->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.mask(), 0x10u);
    }
    CDeleteMarkersDlg next(profile, true);
    EXPECT_TRUE(next.selectionOnly->isEnabled());
    EXPECT_TRUE(next.selectionOnly->isChecked());  // the last use was on the whole file
    EXPECT_TRUE(next.events->isChecked());
    EXPECT_FALSE(next.words->isChecked());
}

}  // namespace
