// The menus, toolbars and pop-ups of the real main window, built from the command table: every
// command reachable, mnemonics unique in each menu as shown, states following the document, the
// selection and the clipboard without a timer, and the commands that only these places reach.
#include "app/ui/command_menus.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

#include "app/core/command_ids.h"
#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "engine/audio/memory_pcm_stream.h"
#include "app/core/prompts.h"
#include "app/ui/character_preview_dlg.h"
#include "app/ui/character_setup_dlg.h"
#include "app/ui/document_frame.h"
#include "app/ui/document_manager.h"
#include "app/ui/main_frame.h"
#include "app/ui/phonarc_app.h"
#include "app/ui/sizing_control_bar.h"
#include "app/ui/transcription_edit.h"
#include "flash/ui/swf_player_control.h"
#include "model/pub_queue.h"
#include "views/timeline/display_menu.h"
#include "views/timeline/marker_channels.h"
#include "views/timeline/phonarc_view.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSpeech = fs::path(MURMUREX_TESTDATA_DIR) / "speech";

class CommandMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps parallel runs and each test of one run in folders of
        // their own.
        folder = fs::path(::testing::TempDir()) / ("murmurex_menus_" + std::to_string(::getpid()) + "_" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a folder left over from an earlier run with the same name; copy_file refuses to
        // overwrite an existing file, so the copies below would fail without this.
        fs::remove_all(folder);
        fs::create_directories(folder / "dicts");
        // Two copies of one recording give the tests two distinct document paths with identical
        // audio.
        fs::copy_file(kSpeech / "en_us_f4_0003_clean.wav", folder / "one.wav");
        fs::copy_file(kSpeech / "en_us_f4_0003_clean.wav", folder / "two.wav");
        // The app reports through the fixture's scripted prompts, so tests read its file requests
        // and messages from that object and answer them by filling its queues beforehand.
        app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
        // An assertion failing in SetUp stops the test before its body runs.
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        // A fixed size keeps screenshots and the tiling geometry the same from run to run; the
        // tiling test sets its own smaller height.
        frame->resize(1000, 700);
    }
    void TearDown() override {
        // Eight No answers cover any save questions that closing the window may ask about modified
        // documents, so teardown never waits on an answer the test did not script.
        prompts.answers.assign(8, PromptAnswer::No);
        frame->close();
        app->ExitInstance();
        app.reset();
        // The publish queue outlives the app, so it is torn down here for the next test to start
        // with a fresh one.
        pub_queue::destroy_instance();
        fs::remove_all(folder);
    }
    // Full path of a file in this test's folder, as a string for OpenDocumentFile.
    std::string Wav(const char* name) const { return (folder / name).string(); }

    fs::path folder;
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    std::unique_ptr<CPhonarcApp> app;
    CMainFrame* frame = nullptr;
};

// Keeps the text before the first tab and drops every '&'; with no tab indexOf gives -1 and
// left(-1) keeps the whole string. "&Print...\tCtrl+P" becomes "Print..." and "Fl&ash" becomes
// "Flash".
QString Stripped(QString text) { return text.left(text.indexOf(QLatin1Char('\t'))).remove(QLatin1Char('&')); }

// The letter after a single '&'; 0 when none.
QChar Mnemonic(const QString& text) {
    // The bound stops one short of the end, so a trailing '&' with no letter after it yields no
    // mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        // "&&" is a literal ampersand: skip both characters so "A&&B" has no mnemonic while "Save
        // &As..." gives 'A'.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Upper-cased so '&a' and '&A' count as the same key.
        return text[i + 1].toUpper();
    }
    return {};
}

// Each call has its own map, so letters only need to be unique among siblings of one menu; a
// submenu is checked first under a path such as "menu bar > &File", then its own letter is checked
// among its siblings.
void CheckMnemonics(const QString& where, const QList<QAction*>& actions) {
    std::map<QChar, QString> taken;
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (a->menu()) CheckMnemonics(where + " > " + a->text(), a->menu()->actions());
        const QChar m = Mnemonic(a->text());
        if (m.isNull()) continue;
        // On a clash the message names both texts; the later text then takes the slot, so a third
        // clash on the same letter is reported against the second.
        EXPECT_FALSE(taken.count(m)) << where.toStdString() << ": " << a->text().toStdString() << " and "
                                     << taken[m].toStdString();
        taken[m] = a->text();
    }
}

// Entry texts as shown, '&' and tab-separated shortcut included; separators are skipped and a
// submenu counts by its title.
std::vector<QString> Titles(QMenu* menu) {
    std::vector<QString> titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) titles.push_back(a->text());
    return titles;
}

// Depth-first search for a leaf action whose data is the command id; a submenu's own action never
// matches, and actions without data read as 0.
bool Holds(QMenu* menu, int id) {
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == id && !a->menu()) return true;
        if (a->menu() && Holds(a->menu(), id)) return true;
    }
    return false;
}

// The window with the menu drawn where it opened (the offscreen platform keeps pop-ups apart).
void SaveWithMenu(QWidget* window, QMenu* menu, const QString& name) {
    // Lets pending layout and paint run so both grabs show their current state.
    QApplication::processEvents();
    QImage shot = window->grab().toImage();
    QPainter p(&shot);
    // The menu's global position is mapped into window coordinates so it lands over the spot where
    // it opened.
    p.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
    p.end();
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(MURMUREX_SCREENSHOT_DIR "/%1.png").arg(name)));
}

TEST_F(CommandMenusTest, MenuBarHasEveryMenuWithUniqueMnemonicsAndTheTextsUsersLookFor) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    // Refreshes the texts and states of the command actions before they are read.
    frame->UpdateCommands();
    CheckMnemonics(QStringLiteral("menu bar"), frame->menuBar()->actions());

    std::vector<QString> top;
    for (QAction* a : frame->menuBar()->actions()) top.push_back(a->text());
    // The Flash menu takes 'a' because 'F' belongs to File.
    EXPECT_EQ(top, (std::vector<QString>{"&File", "&Edit", "&View", "&Display", "&Lipsync", "&Markers", "Fl&ash",
                                         "&Playback", "&Options", "&Window", "&Help"}));

    // Every menu of the bar shown open, as a person sees it.
    for (QAction* a : frame->menuBar()->actions()) {
        QMenu* menu = a->menu();
        // Opens each menu under its own item: the item's bottom-left corner in menu-bar
        // coordinates, mapped to the frame and then to global coordinates.
        menu->popup(frame->mapToGlobal(frame->menuBar()->mapTo(frame, frame->menuBar()->actionGeometry(a).bottomLeft())));
        // A short wait lets the pop-up show and lay out before it is grabbed.
        QTest::qWait(10);
        // "&File" yields the file name "menu_file".
        SaveWithMenu(frame, menu, QStringLiteral("menu_") + Stripped(a->text()).toLower());
        menu->hide();
    }

    // Each row pairs a menu title and command id with the full expected text, mnemonic marker and
    // shortcut hint included.
    const struct {
        const char* menu;
        int id;
        const char* text;
    } items[] = {
        {"Playback", cmd::Play, "Play Audio\t<space key> or F5"},
        {"Playback", cmd::PlayOrStop, "Stop Audio"},
        {"Playback", cmd::Rewind, "Rewind <<"},
        {"File", cmd::SaveTextTranscriptionAs, "Save Text Transcription As..."},
        {"File", cmd::FileSaveAs, "Save &As..."},
        {"File", cmd::ReloadAudio, "Reload A&udio..."},
        {"File", cmd::PrintSetup, "P&rint Setup..."},
        {"File", cmd::Print, "&Print...\tCtrl+P"},
        {"File", cmd::PrintPreview, "Print Pre&view"},
        {"Lipsync", cmd::LipsyncWithText, "&Lipsync with Text"},
        {"Edit", cmd::EditCut, "Cu&t\tCtrl+X"},
        {"Edit", cmd::EditCopy, "&Copy\tCtrl+C"},
        {"Edit", cmd::EditPaste, "&Paste\tCtrl+V"},
        {"Edit", cmd::EditFind, "&Find...\tCtrl+F"},
        {"Edit", cmd::EditReplace, "Rep&lace...\tCtrl+H"},
        {"Edit", cmd::AddCutMarker, "Add Cut &Marker at cursor\tF4"},
        {"View", cmd::ShowTranscriptionEditor, "Script &Editor"},
        {"Flash", cmd::SelectCharacter, "Select Flash Character Template"},
        {"Flash", cmd::PreviewCharacter, "Preview the character in Flash"},
        {"Window", cmd::WindowCascade, "&Cascade"},
        {"Help", cmd::HelpFile, "Phonarc &Help..."},
    };
    for (const auto& item : items) {
        QMenu* menu = frame->MenuOf(item.menu);
        ASSERT_NE(menu, nullptr) << item.menu;
        // Holds only checks that the command is somewhere in that menu tree by id; the text is
        // checked on the window's one action for the command.
        EXPECT_TRUE(Holds(menu, item.id)) << item.text;
        EXPECT_EQ(frame->Action(item.id)->text().toStdString(), item.text);
    }
    // The text after the tab is only a hint; the real key binding is checked on its own here.
    EXPECT_EQ(frame->Action(cmd::AddCutMarker)->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(frame->Action(cmd::ImportSyncMarkers)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    // Publishing is not built: offered, never enabled.
    for (int id : {cmd::ExportLipsync, cmd::PublishSettings, cmd::PublishSwf})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;

    // The toolbars keep their buttons in their order.
    std::vector<int> playback;
    // Toolbars are told apart by their barId property, not their title, since document frames add
    // toolbars of their own to the same tree.
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (bar->property("barId").toInt() == toolbar_id::Playback)
            for (QAction* a : bar->actions())
                if (!a->isSeparator()) playback.push_back(a->data().toInt());
    // Separators are skipped, so only the order of the commands is compared.
    EXPECT_EQ(playback, (std::vector<int>{cmd::Play, cmd::PlayOrStop, cmd::Rewind, cmd::PlayRewindMode}));
}

TEST_F(CommandMenusTest, TimelineContextMenuIsMenu197AndRunsThroughTheRouter) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    CDocumentFrame* doc_frame = app->Documents()->ActiveFrame();
    CPhonarcView* view = doc_frame->View();
    CPhonarcDoc& doc = doc_frame->Document();
    // A 300–700 ms selection gives the phoneme commands a range to act on.
    view->SetSelection(doc.audio()->MsToFrames(300), doc.audio()->MsToFrames(700), false);

    // BuildPopup hands over a new menu; the unique_ptr deletes it, and its submenus with it, when
    // the test ends.
    std::unique_ptr<QMenu> menu(frame->BuildPopup(menu_id::TimelineContext));
    EXPECT_EQ(Titles(menu.get()),
              (std::vector<QString>{"Phoneme", "Gestures", "Events", "Words", "&Undo\tCtrl+Z", "Redo\tCtrl+Y"}));
    QMenu* phoneme = CMainFrame::SubMenuOf(menu.get(), "Phoneme");
    ASSERT_NE(phoneme, nullptr);
    EXPECT_EQ(Titles(phoneme),
              (std::vector<QString>{"All", "closed mouth", "consonants", "vowels", "semi-vowels", "Clear"}));
    QMenu* closed = CMainFrame::SubMenuOf(phoneme, "closed mouth");
    ASSERT_NE(closed, nullptr);
    // Each phoneme entry shows the code, then after the tab an example word.
    EXPECT_EQ(Titles(closed), (std::vector<QString>{"b\tbig", "m\tman", "p\tpet"}));
    EXPECT_EQ(Titles(CMainFrame::SubMenuOf(menu.get(), "Gestures")),
              (std::vector<QString>{"Add Gesture...", "Edit Gesture...", "Delete Gesture"}));

    menu->popup(view->mapToGlobal(QPoint(200, 60)));
    // The submenu opens at its item's top-right corner so the screenshot shows it beside its
    // parent.
    phoneme->popup(menu->mapToGlobal(menu->actionGeometry(phoneme->menuAction()).topRight()));
    QTest::qWait(10);
    {
        QApplication::processEvents();
        // As in SaveWithMenu, but both pop-ups are painted over the window grab.
        QImage shot = frame->grab().toImage();
        QPainter p(&shot);
        p.drawPixmap(frame->mapFromGlobal(menu->pos()), menu->grab());
        p.drawPixmap(frame->mapFromGlobal(phoneme->pos()), phoneme->grab());
        p.end();
        QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(MURMUREX_SCREENSHOT_DIR "/menu_timeline_context.png"));
    }
    phoneme->hide();
    menu->hide();

    // Choosing "p" sets the selection's phoneme through the document's command; Undo's item then
    // names the step and takes it back.
    closed->actions()[2]->trigger();
    // "p" is the third entry of "closed mouth" (b, m, p), and the selection gets exactly one
    // phoneme with that label.
    ASSERT_EQ(doc.track(1).phonemes.size(), 1u);
    EXPECT_EQ(doc.track(1).phonemes[0].label, "p");
    std::unique_ptr<QMenu> again(frame->BuildPopup(menu_id::TimelineContext));
    // Undo is the fifth entry of the rebuilt menu, after the four submenus.
    QAction* undo = again->actions()[4];
    EXPECT_TRUE(undo->isEnabled());
    // The item's text is rebuilt from the document's history, so it names the step just taken.
    EXPECT_TRUE(undo->text().startsWith("Undo Set Phoneme")) << undo->text().toStdString();
    undo->trigger();
    EXPECT_TRUE(doc.track(1).phonemes.empty());
}

// Both Display menus come from the channel table, each in its own order, and every switch works
// from both: the pitch estimate has no channel of its own, yet its item toggles it.
TEST_F(CommandMenusTest, DisplayMenusListTheChannelTableAndEverySwitchToggles) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    frame->UpdateCommands();
    CPhonarcView* view = app->Documents()->ActiveFrame()->View();
    // The seven channels both menus share, in the same order; only the last three differ.
    const std::vector<QString> shared = {"Waveform", "Spectral", "Flash Gesture Channel", "Raw Pitch Contour (slow)",
                                         "Phonemes Channel", "Morph/Energy Channel", "Words Channel"};
    std::vector<QString> bar = shared, popup = shared;
    bar.insert(bar.end(), {"User Events Channel", "Gestures Channel", "Energy Contour"});
    popup.insert(popup.end(), {"Gestures Channel", "User Events Channel", "Energy Contour"});
    QMenu* display = frame->MenuOf("Display");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Titles(display), bar);
    // The margin menu is built from the view's current mode bits, and its callback flips one
    // channel bit of the view.
    std::unique_ptr<QMenu> margin(MakeDisplayMenu(view, view->DisplayMode(), [view](uint32_t bit) {
        view->ToggleChannel(bit);
    }));
    EXPECT_EQ(Titles(margin.get()), popup);

    QAction* pitch = frame->Action(cmd::ShowPitch);
    ASSERT_NE(pitch, nullptr);
    EXPECT_TRUE(pitch->isEnabled());
    // Pitch starts hidden, so the trigger below must switch it on.
    EXPECT_FALSE(view->DisplayMode() & kShowPitch);
    pitch->trigger();
    EXPECT_TRUE(view->DisplayMode() & kShowPitch);
    // The checked mark is only read again by the update step, hence the call before checking it.
    frame->UpdateCommands();
    EXPECT_TRUE(pitch->isChecked());
    // Entry four of the margin menu is "Raw Pitch Contour (slow)" (Waveform, Spectral, Flash
    // Gesture Channel, then it), and it turns pitch back off.
    margin->actions()[3]->trigger();
    EXPECT_FALSE(view->DisplayMode() & kShowPitch);
}

TEST_F(CommandMenusTest, StatesFollowTheSelectionAndTheClipboardWithoutPolling) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    CDocumentFrame* doc_frame = app->Documents()->ActiveFrame();
    CPhonarcView* view = doc_frame->View();
    CPhonarcDoc& doc = doc_frame->Document();
    // Lets start-up's queued work settle so later state changes come only from what the test does.
    QApplication::processEvents();

    // Nothing in the windows wakes up on its own to ask the commands again.
    for (QObject* owner : {static_cast<QObject*>(frame), static_cast<QObject*>(doc_frame)})
        for (QTimer* t : owner->findChildren<QTimer*>())
            EXPECT_FALSE(t->isActive() && !t->isSingleShot()) << t->objectName().toStdString() << " polls";

    // An empty 0..0 selection leaves Clear Phonemes nothing to clear; no UpdateCommands call
    // follows, so the state must come from the selection change alone.
    view->SetSelection(0, 0, false);
    QApplication::processEvents();
    EXPECT_FALSE(frame->Action(cmd::ClearPhonemes)->isEnabled());
    view->SetSelection(doc.audio()->MsToFrames(100), doc.audio()->MsToFrames(400), false);
    QApplication::processEvents();
    // 100–400 ms is a real range, and events alone must have enabled the command.
    EXPECT_TRUE(frame->Action(cmd::ClearPhonemes)->isEnabled()) << "the selection changed";

    QApplication::clipboard()->clear();
    QApplication::processEvents();
    // Paste is enabled only while the clipboard holds text.
    EXPECT_FALSE(frame->Action(cmd::EditPaste)->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("hello"));
    QApplication::processEvents();
    EXPECT_TRUE(frame->Action(cmd::EditPaste)->isEnabled()) << "the clipboard changed";
    // The clipboard is shared with later tests, so it is left empty.
    QApplication::clipboard()->clear();
}

TEST_F(CommandMenusTest, ScriptEditorComesBackInNewFramesAndF4TiesTheScriptToTheSelection) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    CDocumentFrame* first = app->Documents()->ActiveFrame();
    QApplication::processEvents();
    // A fresh in-memory profile has no ShowTranscribeBar entry, and the frame's default of 1 shows
    // the script bar.
    ASSERT_TRUE(first->ScriptBar()->isVisible());
    frame->Action(cmd::ShowTranscriptionEditor)->trigger();
    // The one command hides both the dock bar and the script toolbar.
    EXPECT_FALSE(first->ScriptBar()->isVisible());
    EXPECT_FALSE(first->ScriptToolBar()->isVisible());
    // Closing the MDI sub-window closes the frame; a frame that really closes records the bar's
    // hidden state in the profile.
    first->parentWidget()->close();
    // The closed windows are deleted later; posting the deferred deletes now lets the document
    // count drop to zero.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(app->DocumentCount(), 0);

    // The next frame opens as the last one was left; the View menu brings both back.
    ASSERT_TRUE(app->OpenDocumentFile(Wav("two.wav")));
    CDocumentFrame* second = app->Documents()->ActiveFrame();
    QApplication::processEvents();
    // The new frame reads the profile entry the closed one wrote and starts with its bar hidden.
    EXPECT_FALSE(second->ScriptBar()->isVisible());
    // Enabled but unchecked: the command stays available to bring the bar back.
    EXPECT_TRUE(frame->Action(cmd::ShowTranscriptionEditor)->isEnabled());
    EXPECT_FALSE(frame->Action(cmd::ShowTranscriptionEditor)->isChecked());
    frame->Action(cmd::ShowTranscriptionEditor)->trigger();
    EXPECT_TRUE(second->ScriptBar()->isVisible());
    EXPECT_TRUE(second->ScriptToolBar()->isVisible());
    EXPECT_TRUE(frame->Action(cmd::ShowTranscriptionEditor)->isChecked());

    // F4 in the window: a cue tag for the timeline's cursor at the script's caret.
    CTranscriptionEdit* edit = second->ScriptEdit();
    edit->setPlainText(QStringLiteral("hello world"));
    QTextCursor c = edit->textCursor();
    // Caret at 6 sits just before "world".
    c.setPosition(6);
    edit->setTextCursor(c);
    CPhonarcDoc& doc = second->Document();
    // Start and end are both 500 ms, so only the start's tag goes in, at the caret: s == e skips
    // the end's tag.
    second->View()->SetSelection(doc.audio()->MsToFrames(500), doc.audio()->MsToFrames(500), false);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // The window must be active and the view focused for F4 to reach the main window's shortcut.
    second->View()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(second->View(), Qt::Key_F4);
    EXPECT_EQ(edit->toPlainText(), "hello <cut ms=\"500\"/>world");

    // Ctrl+I really imports: it asks for the file of sync markers.
    const size_t asked = prompts.fileRequests.size();
    QTest::keyClick(second->View(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(prompts.fileRequests.size(), asked + 1);
}

// The letters work from the keyboard: Alt+F opens File and A is Save As, nothing else.
TEST_F(CommandMenusTest, AltFThenARunsSaveAs) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QApplication::processEvents();
    // Alt+F is the File menu's mnemonic and opens it as the active pop-up.
    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    QApplication::processEvents();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup, frame->MenuOf("File"));
    // The save dialog's answer is scripted as cancelled, so nothing is written.
    prompts.files = {std::nullopt};
    // Inside the open menu a bare 'A' picks the entry whose mnemonic is A.
    QTest::keyClick(popup, Qt::Key_A);
    QApplication::processEvents();
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_FALSE(prompts.fileRequests[0].open) << "a save dialog";
    // Choosing an entry closes the menu.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(CommandMenusTest, WindowMenuListsTheDocumentsAndArrangesThem) {
    frame->show();
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    ASSERT_TRUE(app->OpenDocumentFile(Wav("two.wav")));
    QMdiArea* area = frame->MdiArea();
    ASSERT_EQ(area->subWindowList().size(), 2);
    QMenu* window = frame->MenuOf("Window");
    // The Window menu fills in its document entries when about to show; emitting the signal builds
    // them without opening a pop-up.
    emit window->aboutToShow();
    std::vector<QString> entries;
    QAction* first = nullptr;
    for (QAction* a : window->actions())
        if (a->data().toInt() >= cmd::WindowFirstDocument) {
            entries.push_back(a->text());
            if (!first) first = a;
        }
    ASSERT_EQ(entries.size(), 2u);
    // Entries are numbered in sub-window order with a mnemonic digit and hold the file name.
    EXPECT_TRUE(entries[0].startsWith("&1 ") && entries[0].contains("one.wav")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith("&2 ") && entries[1].contains("two.wav")) << entries[1].toStdString();
    first->trigger();
    // Choosing the first entry makes the first sub-window the active one.
    EXPECT_EQ(area->activeSubWindow(), area->subWindowList()[0]);

    frame->UpdateCommands();
    // With two documents open, the arranging commands are enabled after the update step.
    ASSERT_TRUE(frame->Action(cmd::WindowCascade)->isEnabled());
    frame->Action(cmd::WindowTile)->trigger();
    QApplication::processEvents();
    for (QMdiSubWindow* sub : area->subWindowList()) EXPECT_FALSE(sub->isMaximized());
    const QRect a = area->subWindowList()[0]->geometry(), b = area->subWindowList()[1]->geometry();
    EXPECT_FALSE(a.intersects(b)) << "tiled windows lie side by side";
    frame->Action(cmd::WindowCascade)->trigger();
    QApplication::processEvents();
    // Cascading offsets the windows, so no two share a position.
    EXPECT_NE(area->subWindowList()[0]->pos(), area->subWindowList()[1]->pos());
}

// Tiling shares the document area as it is: the main window keeps its size (its status bar stays
// on the screen) and every document lies inside the area, beside the others.
TEST_F(CommandMenusTest, TileKeepsTheWindowsSizeAndFitsEveryDocumentInTheArea) {
    // Two rows of documents at their smallest are taller than this window's document area.
    frame->resize(1000, 600);
    frame->show();
    QApplication::processEvents();
    const QSize size = frame->size();
    QMdiArea* area = frame->MdiArea();
    int opened = 0;
    // Runs twice; opened carries over, so the first pass opens three documents and the second adds
    // only a fourth.
    for (const int count : {3, 4}) {
        // Labels every failure in the pass with its document count.
        SCOPED_TRACE(count);
        while (opened < count) {
            const std::string name = "doc" + std::to_string(++opened) + ".wav";
            // Each document needs its own file, so the recording is copied under a new name.
            fs::copy_file(kSpeech / "en_us_f4_0003_clean.wav", folder / name);
            ASSERT_TRUE(app->OpenDocumentFile(Wav(name.c_str())));
        }
        QApplication::processEvents();
        frame->UpdateCommands();
        frame->Action(cmd::WindowTile)->trigger();
        QApplication::processEvents();
        // Tiling must not grow the main window to make room.
        EXPECT_EQ(frame->size(), size);
        const QRect inside = area->viewport()->rect();
        const QList<QMdiSubWindow*> subs = area->subWindowList();
        ASSERT_EQ(subs.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_FALSE(subs[i]->isMaximized());
            EXPECT_TRUE(inside.contains(subs[i]->geometry())) << i;
            // Every pair of documents is checked for overlap, not just neighbours.
            for (int j = i + 1; j < count; ++j) EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry())) << i << j;
        }
    }
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->grab().save(MURMUREX_SCREENSHOT_DIR "/tiled_four.png"));
}

// Closing the last document greys its commands at once, without waiting for the pointer to pass
// over the toolbar.
TEST_F(CommandMenusTest, ClosingTheLastDocumentGreysItsCommandsAtOnce) {
    frame->show();
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    CPhonarcDoc* doc = app->Documents()->ActiveDocument();
    // Copies track 1 and adds a word, then commits it as one edit, so the document is modified and
    // has an undo step.
    app_sync_results edited = doc->track(1);
    edited.words.push_back(og_marker(0, 100, "one"));
    doc->CommitTrackEdit("Edit", edited, 1, -1, -1);
    QApplication::processEvents();
    const int commands[] = {cmd::FileSave, cmd::EditUndo, cmd::TextlessLipsync, cmd::Play};
    // All four are enabled while the document is open, so their greying below comes from the
    // close.
    for (int id : commands) ASSERT_TRUE(frame->Action(id)->isEnabled()) << id;
    prompts.answers.assign(1, PromptAnswer::No);  // no save
    ASSERT_TRUE(app->Router().Execute(cmd::FileClose));
    // The frame's deletion may be deferred, so the count is waited for, up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->DocumentCount() == 0; }, 5000));
    QApplication::processEvents();
    // No pointer movement or explicit update step: the close alone must refresh the states.
    for (int id : commands) EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
}

TEST_F(CommandMenusTest, FlashTemplateIsChosenAsOneUndoableStepAndPreviewed) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    // A reference dynamic_cast throws if the active document is not the Flash kind, failing the
    // test.
    auto& doc = dynamic_cast<CPhonarcDocFlash&>(*app->Documents()->ActiveDocument());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::SelectCharacter)->isEnabled());
    // Preview needs a template, and none is chosen yet.
    EXPECT_FALSE(frame->Action(cmd::PreviewCharacter)->isEnabled());

    // A file that does not open: the reason in the results file's words, nothing changes.
    prompts.files = {(folder / "none.swf").string()};
    // Ok acknowledges the error message the failed open shows.
    prompts.answers = {PromptAnswer::Ok};
    frame->Action(cmd::SelectCharacter)->trigger();
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    // The file dialog offers Flash movies.
    EXPECT_NE(prompts.fileRequests[0].filter.find("*.swf"), std::string::npos);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              "Can't open character file " + (folder / "none.swf").string() + ": No such file or directory\n");
    EXPECT_FALSE(doc.HasTemplate());

    // A file that is not a movie.
    prompts.files = {Wav("one.wav")};
    prompts.answers = {PromptAnswer::Ok};
    frame->Action(cmd::SelectCharacter)->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    // rfind with position 0 tests that the message starts with this text.
    EXPECT_EQ(prompts.messages[1].rfind("Reading Character file ", 0), 0u) << prompts.messages[1];
    EXPECT_FALSE(doc.HasTemplate());

    const std::string swf = (fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf").string();
    // A valid movie raises no message, so no answers are scripted this time.
    prompts.files = {swf};
    frame->Action(cmd::SelectCharacter)->trigger();
    ASSERT_TRUE(doc.HasTemplate());
    EXPECT_EQ(doc.character_path(), swf);
    EXPECT_TRUE(doc.IsModified());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::PreviewCharacter)->isEnabled());
    // The choice is a single history step named after the command.
    EXPECT_TRUE(frame->Action(cmd::EditUndo)->text().startsWith("Undo Select Flash Character Template"));

    // The preview shows the template's clips in the program's player.
    bool shown = false;
    // The preview runs a modal dialog and the trigger blocks in it; a zero-delay timer runs this
    // check inside that dialog's event loop. An ASSERT failing here returns only from the lambda,
    // leaving shown false for the check after the trigger.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CCharacterPreviewDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        std::vector<const swf_char_gesture*> named;
        for (const swf_char_gesture& g : doc.GetCharacter()->get_gestures())
            if (!g.pose.empty() || !g.gesture.empty()) named.push_back(&g);
        ASSERT_EQ(dialog->clips->count(), static_cast<int>(named.size()));
        ASSERT_GE(named.size(), 2u);
        EXPECT_TRUE(dialog->player->HasMovie());
        dialog->clips->setCurrentRow(1);
        EXPECT_EQ(dialog->clips->currentItem()->text().toStdString(), named[1]->pose + " | " + named[1]->gesture);
        // Choosing a clip moves the player to that clip's first frame.
        EXPECT_EQ(dialog->player->CurrentFrame(), named[1]->first_frame);
        dialog->frame->setValue(dialog->frame->maximum());
        // The frame slider's maximum is the clip's last frame: first_frame 10 with frame_count 5
        // would give 14.
        EXPECT_EQ(dialog->player->CurrentFrame(), named[1]->first_frame + named[1]->frame_count - 1);
        QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
        dialog->grab().save(MURMUREX_SCREENSHOT_DIR "/character_preview.png");
        // Rejecting closes the dialog, so the blocked trigger returns.
        dialog->reject();
    });
    frame->Action(cmd::PreviewCharacter)->trigger();
    EXPECT_TRUE(shown);

    frame->Action(cmd::EditUndo)->trigger();
    // Undo clears both the template and its path; redo restores the template.
    EXPECT_FALSE(doc.HasTemplate());
    EXPECT_TRUE(doc.character_path().empty());
    frame->Action(cmd::EditRedo)->trigger();
    EXPECT_TRUE(doc.HasTemplate());
}

TEST_F(CommandMenusTest, DockingBarCaptionsFollowTheFocusAndTheirGlyphCloses) {
    ASSERT_TRUE(app->OpenDocumentFile(Wav("one.wav")));
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CDocumentFrame* doc_frame = app->Documents()->ActiveFrame();
    CSizingControlBar* script = doc_frame->ScriptBar();
    CSizingControlBar* viewer = frame->ViewerBar();
    // Both bars draw their own caption widgets, which carry the focus colour and the close glyph.
    ASSERT_NE(script->titleBarWidget(), nullptr);
    ASSERT_NE(viewer->titleBarWidget(), nullptr);

    doc_frame->ScriptEdit()->setFocus();
    QApplication::processEvents();
    // Focus inside the script editor lights only its own bar's caption.
    EXPECT_TRUE(script->CaptionActive());
    EXPECT_FALSE(viewer->CaptionActive());
    const QImage active = script->titleBarWidget()->grab().toImage();
    doc_frame->View()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(script->CaptionActive());
    const QImage inactive = script->titleBarWidget()->grab().toImage();
    // A single pixel near the caption's corner must differ between the focused and unfocused
    // grabs.
    EXPECT_NE(active.pixelColor(2, 2), inactive.pixelColor(2, 2)) << "the caption's colour shows the focus";
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    active.save(MURMUREX_SCREENSHOT_DIR "/bar_caption_active.png");

    // The close glyph is found by its object name among the caption's buttons.
    auto* glyph = script->titleBarWidget()->findChild<QToolButton*>(QStringLiteral("CloseGlyph"));
    ASSERT_NE(glyph, nullptr);
    glyph->click();
    EXPECT_FALSE(script->isVisible());
    frame->UpdateCommands();
    // The View menu's check mark follows the bar's visibility after the update step.
    EXPECT_FALSE(frame->Action(cmd::ShowTranscriptionEditor)->isChecked());
}

TEST(PhonemeListEdit, ContextMenuHasTheGroupsAndAppendsTheChosenCode) {
    // A stand-alone edit needs no fixture or main window.
    CPhonemeEditCtrl edit;
    edit.setText(QStringLiteral("AA"));
    std::unique_ptr<QMenu> menu(edit.MakeContextMenu());
    // Unlike the timeline's Phoneme submenu, there is no Clear entry.
    EXPECT_EQ(Titles(menu.get()), (std::vector<QString>{"All", "closed mouth", "consonants", "vowels", "semi-vowels"}));
    QMenu* all = CMainFrame::SubMenuOf(menu.get(), "All");
    ASSERT_NE(all, nullptr);
    // "All" holds 40 codes, silence first.
    ASSERT_EQ(all->actions().size(), 40);
    EXPECT_EQ(all->actions()[0]->text(), "x\tsilence");
    QMenu* semi = CMainFrame::SubMenuOf(menu.get(), "semi-vowels");
    ASSERT_NE(semi, nullptr);
    EXPECT_EQ(semi->actions()[2]->text(), "w\twet");
    semi->actions()[2]->trigger();
    // The chosen code is appended after a comma to the existing text.
    EXPECT_EQ(edit.text(), "AA,w");
}

}  // namespace
