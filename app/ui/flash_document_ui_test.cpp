// The Flash document in the program: a results file with both Flash sections opens with the
// "Flash Gestures" bar showing the template's clips, Extract Gestures fills the gesture channel as
// one undo step, and saving then reopening gives the same sections. Writes a screenshot of the
// bar and the channel.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "app/core/document_open.h"
#include "app/core/document_commands.h"
#include "app/core/document_test_support.h"
#include "app/core/flash_gesture_commands.h"
#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/ui/document_frame.h"
#include "app/ui/document_manager.h"
#include "app/ui/flash_document_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/phonarc_app.h"
#include "engine/audio/memory_pcm_stream.h"
#include "flash/gesture_generation.h"
#include "flash/ui/flash_gestures_view.h"
#include "flash/ui/flash_gestures_view_test_support.h"
#include "flash/ui/swf_player_control.h"
#include "model/pub_queue.h"
#include "views/flash_channel/flash_gesture_channel.h"
#include "views/offscreen/offscreen_dib.h"
#include "views/timeline/phonarc_view.h"

namespace {

namespace fs = std::filesystem;
using document_test::AlignmentWithEnergies;
using document_test::kBase;
using document_test::kSpeech;
using document_test::ReadFile;
const fs::path kTemplate = fs::path(MURMUREX_TESTDATA_DIR) / "flash" / "sample_character.swf";

std::string Sections(const std::string& text) {
    const size_t at = text.find("end_markers\n");
    return at == std::string::npos ? "" : text.substr(at + 12);
}

class FlashDocumentUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("murmurex_flash_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "dicts");
        fs::copy_file(kSpeech / (std::string(kBase) + ".wav"), folder / (std::string(kBase) + ".wav"));
    }
    void TearDown() override {
        app.reset();
        pub_queue::destroy_instance();
        fs::remove_all(folder);
    }

    fs::path folder;
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    std::unique_ptr<CPhonarcApp> app;
};

TEST_F(FlashDocumentUiTest, OpensWithTheBarExtractsGesturesAndSavesTheSections) {
    const fs::path zuvo = folder / "flash.zuvo";
    std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies() << "character "
                                          << kTemplate.string()
                                          << "\nend_character_info\ngesture 300 700 128 0 wave|idle\n";
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
    CMainFrame* main = app->MainFrame();
    CDocumentFrame* frame = app->Documents()->ActiveFrame();
    auto* doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasTemplate()) << doc->logged();
    ASSERT_EQ(doc->GetAnim()->get_gestures()->size(), 1u);

    CFlashDocumentBinding* binding = CFlashDocumentBinding::Of(frame);
    ASSERT_NE(binding, nullptr);
    main->resize(1100, 640);
    main->show();
    QTest::qWait(50);
    FlashGesturesView* view = binding->View();
    EXPECT_TRUE(frame->FlashBar()->isVisible());
    EXPECT_EQ(view->CellCount(), static_cast<int>(doc->character()->get_gestures().size()));
    for (CSwfPlayerControl* control : view->Controls()) {
        EXPECT_TRUE(control->HasMovie());
        EXPECT_FALSE(control->Snapshot().isNull());
    }

    // Extract Gestures through the menu command shows both gesture channels on the timeline.
    frame->View()->SetDisplayMode(frame->View()->DisplayMode() & ~0x60000u);
    main->UpdateCommands();
    ASSERT_TRUE(main->Action(cmd::ExtractGestures)->isEnabled());
    EXPECT_TRUE(app->Router().Execute(cmd::ExtractGestures));
    EXPECT_EQ(frame->View()->DisplayMode() & 0x60000u, 0x60000u);
    int flashChannels = 0;
    for (const auto& c : frame->View()->Channels())
        if (dynamic_cast<CMXChannelSWFGestures*>(c.get())) ++flashChannels;
    EXPECT_EQ(flashChannels, 1);
    const size_t extracted = doc->GetAnim()->get_gestures()->size();
    // On a 2-second take the generated gestures are few, and all of them lie on the recording.
    EXPECT_GE(extracted, 1u);
    ASSERT_FALSE(doc->track(1).gestures.empty());
    const int length = RecordingLengthMs(doc->audio());
    for (const FGesture& g : doc->track(1).gestures) EXPECT_LE(g.end, length);
    for (const FGesture& g : *doc->GetAnim()->get_gestures()) EXPECT_LE(g.end, length);
    main->UpdateCommands();
    EXPECT_EQ(main->Action(cmd::EditUndo)->text(), "Undo Auto Gesture\tCtrl+Z");

    // The channel over the recording and every gesture shows the extracted gestures.
    TimelineState state;
    state.stream = doc->audio();
    const int width = 1100;
    int lastMs = RecordingLengthMs(doc->audio());
    for (const FGesture& g : *doc->GetAnim()->get_gestures()) lastMs = std::max(lastMs, g.end);
    state.map.samplesPerPixel = doc->audio()->MsToFrames(lastMs) / (width - 30) + 1;
    CMXChannelSWFGestures channel(&state, doc);
    channel.band = {15, 0, width, CMXChannelSWFGestures::kHeight};
    int found = 0;
    for (const FGesture& g : *doc->GetAnim()->get_gestures())
        if (channel.GestureAt(state.map.MsToX(state.stream, (g.start + g.end) / 2))) ++found;
    EXPECT_EQ(found, static_cast<int>(extracted));

    frame->resizeDocks({frame->FlashBar()}, {260}, Qt::Vertical);
    QTest::qWait(50);
    view->SelectAt(view->GetCellRect(1, 0).center().x(), view->GetCellRect(1, 0).center().y());
    COffscreenDib dib;
    ASSERT_TRUE(dib.Create(width, CMXChannelSWFGestures::kHeight, 32));
    dib.Image().fill(Qt::white);
    channel.Draw(dib, channel.band);
    const QImage window = main->grab().toImage();
    QImage shot(width, window.height() + dib.GetHeight() + 4, QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    {
        QPainter p(&shot);
        p.drawImage(0, 0, window);
        p.drawImage(0, window.height() + 4, dib.Image());
    }
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(MURMUREX_SCREENSHOT_DIR "/flash_document.png"));

    // Undo takes the extraction back whole; redo brings it again.
    EXPECT_TRUE(app->Router().Execute(cmd::EditUndo));
    EXPECT_EQ(doc->GetAnim()->get_gestures()->size(), 1u);
    EXPECT_TRUE(doc->track(1).gestures.empty());
    EXPECT_TRUE(app->Router().Execute(cmd::EditRedo));
    EXPECT_EQ(doc->GetAnim()->get_gestures()->size(), extracted);
    EXPECT_FALSE(doc->track(1).gestures.empty());

    const fs::path saved = folder / "saved.zuvo";
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    const std::string sections = Sections(ReadFile(saved));
    EXPECT_EQ(sections.rfind("character " + kTemplate.string() + "\n", 0), 0u) << sections;
    ASSERT_TRUE(app->OpenDocumentFile(saved.string()));
    auto* again = dynamic_cast<CPhonarcDocFlash*>(app->Documents()->ActiveDocument());
    ASSERT_TRUE(again && again != doc);
    EXPECT_EQ(again->GetAnim()->get_gestures()->size(), extracted);
    const fs::path resaved = folder / "resaved.zuvo";
    ASSERT_TRUE(again->OnSaveDocument(resaved.string()));
    EXPECT_EQ(Sections(ReadFile(resaved)), sections);

    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    main->close();
}

// Gestures dragged with the mouse in the program's timeline follow the pointer: one lying past the
// end of a short recording (as read from a file made on a longer take) goes no further out but
// comes back as far as the pointer does, and one on the recording stops at its end. A drag that
// moved nothing commits no step.
TEST_F(FlashDocumentUiTest, DraggedGesturesFollowThePointerAndKeepToTheRecording) {
    const fs::path zuvo = folder / "flash.zuvo";
    std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies() << "character " << kTemplate.string()
                                          << "\nend_character_info\n";
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
    CMainFrame* main = app->MainFrame();
    CDocumentFrame* frame = app->Documents()->ActiveFrame();
    auto* doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
    ASSERT_TRUE(doc && doc->HasTemplate());
    const int length = RecordingLengthMs(doc->audio());
    ASSERT_LT(length, 2100);
    // One gesture at a time: a move is refused within 1.5 s of a neighbour.
    const auto Only = [&](int start, int end) {
        FZuvoAnim anim = *doc->GetAnim();
        anim.get_gestures()->clear();
        FGesture g(384, start, end, 100.0f);
        g.pose_name = "point";
        g.gesture_name = "talk";
        g.update_label();
        anim.get_gestures()->push_back(g);
        doc->CommitAnim("Edit", anim);
    };
    main->resize(1100, 640);
    main->show();
    CPhonarcView* view = frame->View();
    view->SetDisplayMode(view->DisplayMode() | kShowFlashGestures);
    view->ZoomOut();
    view->ZoomOut();
    QTest::qWait(50);
    const CPhonarcChannelView* channel = nullptr;
    for (const auto& c : view->Channels())
        if (dynamic_cast<CMXChannelSWFGestures*>(c.get())) channel = c.get();
    ASSERT_NE(channel, nullptr);
    const auto X = [&](int ms) { return channel->view->map.MsToX(channel->stream, ms); };
    const auto Ms = [&](int x) { return channel->view->map.XToMs(channel->stream, x); };
    ASSERT_LT(X(4000) + 10, view->width());
    ASSERT_GT(Ms(X(1000) + 1) - 1000, 2) << "a column of several ms, so that a move is seen";
    // The column of an edge whose time lies on the gesture's side of it.
    const auto Start = [&](int ms) { return Ms(X(ms)) >= ms ? X(ms) : X(ms) + 1; };
    const auto End = [&](int ms) { return Ms(X(ms)) <= ms ? X(ms) : X(ms) - 1; };
    const auto Span = [&](int within) {
        for (const FGesture& g : *doc->GetAnim()->get_gestures())
            if (g.start <= within && within <= g.end && !(g.type & FGesture::kTween)) return std::pair{g.start, g.end};
        return std::pair{-1, -1};
    };
    const int y = (channel->band.top + channel->band.bottom) / 2;
    const int pastEnd = X(length) + 30;

    struct Case {
        const char* what;
        Qt::KeyboardModifiers keys;
        int grabX, toX;
        int start, end;  // -1: where the pointer is, or moved by its displacement when Ctrl is held
    };
    const Case cases[] = {
        {"start edge out", Qt::NoModifier, Start(3000), Start(3000) + 1, 3000, 4000},
        {"start edge back", Qt::NoModifier, Start(3000), Start(3000) - 5, -1, 4000},
        {"end edge out", Qt::NoModifier, End(4000), End(4000) + 2, 3000, 4000},
        {"end edge back", Qt::NoModifier, End(4000), End(4000) - 5, 3000, -1},
        {"whole out", Qt::ControlModifier, X(3500), X(3500) + 1, 3000, 4000},
        {"whole back", Qt::ControlModifier, X(3500), X(3500) - 7, -1, -1},
        {"end on the take, past its end", Qt::NoModifier, End(1800), pastEnd, 1200, length},
        {"whole on the take, past its end", Qt::ControlModifier, X(1500), pastEnd, 1200 + length - 1800, length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Only(c.grabX < X(length) ? 1200 : 3000, c.grabX < X(length) ? 1800 : 4000);
        const auto [start, end] = Span(Ms(c.grabX));
        ASSERT_GE(start, 0);
        QTest::mousePress(view, Qt::LeftButton, c.keys, QPoint(c.grabX, y));
        QTest::mouseMove(view, QPoint(c.toX, y));
        QTest::mouseRelease(view, Qt::LeftButton, c.keys, QPoint(c.toX, y));
        const int shift = Ms(c.toX) - Ms(c.grabX);
        const bool whole = c.keys & Qt::ControlModifier;
        const int wantStart = c.start >= 0 ? c.start : whole ? start + shift : Ms(c.toX);
        const int wantEnd = c.end >= 0 ? c.end : whole ? end + shift : Ms(c.toX);
        const auto [movedStart, movedEnd] = Span((wantStart + wantEnd) / 2);
        EXPECT_EQ(movedStart, wantStart);
        EXPECT_EQ(movedEnd, wantEnd);
        main->UpdateCommands();
        const bool moved = wantStart != start || wantEnd != end;
        EXPECT_EQ(main->Action(cmd::EditUndo)->text(), moved ? "Undo Move\tCtrl+Z" : "Undo Edit\tCtrl+Z");
    }

    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    main->close();
}

// A template chosen on a document that had none, then the choice undone: the bar loses the
// template's thumbnails and its selection, and the gesture channel offers nothing to add.
TEST_F(FlashDocumentUiTest, UndoingTheTemplateChoiceClearsTheBar) {
    const fs::path zuvo = folder / "plain.zuvo";
    std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies();
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
    CMainFrame* main = app->MainFrame();
    CDocumentFrame* frame = app->Documents()->ActiveFrame();
    auto* doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->HasTemplate());
    main->resize(1100, 640);
    main->show();
    QTest::qWait(50);

    prompts.files = {kTemplate.string()};
    EXPECT_TRUE(app->Router().Execute(cmd::SelectCharacter));
    ASSERT_TRUE(doc->HasTemplate());
    FlashGesturesView* view = CFlashDocumentBinding::Of(frame)->View();
    QTest::qWait(50);
    ASSERT_EQ(view->CellCount(), 7);
    QTest::mouseClick(view->Controls()[1], Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(view->GetSelectedGesture(), 1);

    TimelineState state;
    state.stream = doc->audio();
    state.map.samplesPerPixel = 16;
    CMXChannelSWFGestures channel(&state, doc);
    const auto addItem = [&channel]() -> channel_menu_item {
        for (const channel_menu_item& item : channel.BuildMenu(nullptr))
            if (item.id == cmd::FlashAddSelected) return item;
        return {};
    };
    EXPECT_TRUE(addItem().enabled);

    main->UpdateCommands();
    EXPECT_TRUE(app->Router().Execute(cmd::EditUndo));
    EXPECT_FALSE(doc->HasTemplate());
    EXPECT_EQ(view->CellCount(), 0);
    EXPECT_TRUE(view->Controls().empty());
    EXPECT_EQ(view->GetSelectedGesture(), -1);
    const channel_menu_item add = addItem();
    EXPECT_EQ(add.id, cmd::FlashAddSelected);
    EXPECT_FALSE(add.enabled) << add.text;

    // Redo brings the template and its thumbnails back.
    EXPECT_TRUE(app->Router().Execute(cmd::EditRedo));
    EXPECT_EQ(view->CellCount(), 7);
    EXPECT_EQ(view->GetSelectedGesture(), 0);

    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    main->close();
}

// A results file whose template did not load opens without thumbnails. Once a template loads at
// that same path (put right, or damaged and mended) or at another one, choosing it through the
// menu or a click on the empty bar shows its clips with the first selected, ready for Add Selected
// Gesture; Undo takes them away again and Redo brings them back.
TEST_F(FlashDocumentUiTest, TemplateChosenAfterOneThatFailedFillsTheBar) {
    struct choice {
        const char* name;
        bool damaged;    // the named file exists but is no movie (else it is missing)
        bool samePath;   // the template is put at the named path (else chosen from another)
        bool clickBar;   // chosen through a click on the empty bar (else the menu command)
    };
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame* main = app->MainFrame();
    main->resize(1100, 640);
    main->show();
    int opened = 0;
    for (const choice& c : {choice{"missing, put there, menu", false, true, false},
                            choice{"damaged, mended, click", true, true, true},
                            choice{"damaged, another path, click", true, false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(++opened);
        const fs::path named = folder / ("character" + n + ".swf");
        if (c.damaged) std::ofstream(named, std::ios::binary) << "FWS\x06 not a movie";
        const fs::path zuvo = folder / ("failed" + n + ".zuvo");
        std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies() << "character " << named.string()
                                              << "\nend_character_info\n";
        ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
        CDocumentFrame* frame = app->Documents()->ActiveFrame();
        auto* doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
        ASSERT_NE(doc, nullptr);
        ASSERT_FALSE(doc->HasTemplate());
        ASSERT_EQ(doc->character_path(), named.string());
        main->UpdateCommands();
        main->Action(cmd::ShowFlashGesturesBar)->trigger();
        QTest::qWait(50);
        frame->resizeDocks({frame->FlashBar()}, {600}, Qt::Horizontal);
        QTest::qWait(20);
        FlashGesturesView* view = CFlashDocumentBinding::Of(frame)->View();
        ASSERT_TRUE(view->isVisible());
        ASSERT_EQ(view->CellCount(), 0);

        fs::path chosen = named;
        if (!c.samePath) chosen = folder / ("other" + n + ".swf");
        fs::copy_file(kTemplate, chosen, fs::copy_options::overwrite_existing);
        prompts.files = {chosen.string()};
        // Where the fifth thumbnail will be, in a bar wide enough to keep five in its first row:
        // the click that asked for the template must not select what the template puts there.
        const QPoint fifth(4 * FlashGesturesView::kCellWidth + 30, 40);
        if (c.clickBar) {
            ASSERT_GT(view->viewport()->width(), 5 * FlashGesturesView::kCellWidth);
            QTest::mouseClick(view->widget(), Qt::LeftButton, {}, fifth);
            for (int i = 0; i < 50 && !prompts.files.empty(); ++i) QTest::qWait(10);
        } else {
            EXPECT_TRUE(app->Router().Execute(cmd::SelectCharacter));
        }
        ASSERT_TRUE(prompts.files.empty());
        ASSERT_TRUE(doc->HasTemplate()) << doc->logged();
        QTest::qWait(20);
        EXPECT_EQ(view->ShownPath(), chosen.string());
        ASSERT_EQ(view->CellCount(), 7);
        for (CSwfPlayerControl* control : view->Controls()) EXPECT_TRUE(control->HasMovie());
        EXPECT_EQ(view->SelectedCell(), 0);
        EXPECT_EQ(SelectedFlashClip(*doc), 0);
        TimelineState state;
        state.stream = doc->audio();
        state.map.samplesPerPixel = 16;
        CMXChannelSWFGestures channel(&state, doc);
        bool addable = false;
        for (const channel_menu_item& item : channel.BuildMenu(nullptr))
            if (item.id == cmd::FlashAddSelected) addable = item.enabled;
        EXPECT_TRUE(addable);
        if (c.clickBar && c.samePath) {
            QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
            EXPECT_TRUE(frame->FlashBar()->grab().save(MURMUREX_SCREENSHOT_DIR "/flash_bar_mended_template.png"));
        }
        if (c.clickBar) {
            // With thumbnails, a click on one selects it and asks for nothing.
            const size_t asked = prompts.fileRequests.size();
            QWidget* thumbnail = view->widget()->childAt(fifth);
            ASSERT_NE(thumbnail, nullptr);
            QTest::mouseClick(thumbnail, Qt::LeftButton, {}, thumbnail->mapFrom(view->widget(), fifth));
            QTest::qWait(20);
            EXPECT_EQ(prompts.fileRequests.size(), asked);
            EXPECT_EQ(view->SelectedCell(), 4);
            EXPECT_EQ(SelectedFlashClip(*doc), 4);
        }

        main->UpdateCommands();
        EXPECT_TRUE(app->Router().Execute(cmd::EditUndo));
        EXPECT_FALSE(doc->HasTemplate());
        EXPECT_EQ(view->CellCount(), 0);
        EXPECT_EQ(SelectedFlashClip(*doc), -1);
        EXPECT_TRUE(app->Router().Execute(cmd::EditRedo));
        EXPECT_EQ(view->CellCount(), 7);
        EXPECT_EQ(SelectedFlashClip(*doc), 0);
    }

    prompts.answers.assign(2 * opened, PromptAnswer::No);
    main->close();
}

// The bar as wide as the template's seven clips in one row and at its least height, so the canvas
// of the thumbnails has just the size of the empty invitation's. A choice of template on a document
// whose own did not load, then Edit > Undo: the bar shows the invitation, not the old frames and
// names, though no resize repaints it; Redo shows the thumbnails again as a fresh drawing has them.
TEST_F(FlashDocumentUiTest, UndoToATemplateThatDidNotLoadRepaintsTheBarInAnExactFit) {
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame* main = app->MainFrame();
    main->resize(1500, 640);
    main->show();
    const fs::path missing = folder / "missing.swf";
    const fs::path zuvo = folder / "failed.zuvo";
    std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies() << "character " << missing.string()
                                          << "\nend_character_info\n";
    ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
    CDocumentFrame* frame = app->Documents()->ActiveFrame();
    auto* doc = dynamic_cast<CPhonarcDocFlash*>(&frame->Document());
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->HasTemplate());
    main->UpdateCommands();
    main->Action(cmd::ShowFlashGesturesBar)->trigger();
    QTest::qWait(50);
    FlashGesturesView* view = CFlashDocumentBinding::Of(frame)->View();
    ASSERT_TRUE(view->isVisible());

    prompts.files = {kTemplate.string()};
    EXPECT_TRUE(app->Router().Execute(cmd::SelectCharacter));
    ASSERT_TRUE(doc->HasTemplate()) << doc->logged();
    ASSERT_EQ(view->CellCount(), 7);
    // Seven cells stay in one row while the seventh's thumbnail and one more cell end short of
    // the right edge.
    frame->resizeDocks({frame->FlashBar(), frame->ScriptBar()}, {8 * FlashGesturesView::kCellWidth + 40, 300},
                       Qt::Horizontal);
    frame->resizeDocks({frame->FlashBar()}, {1}, Qt::Vertical);
    QTest::qWait(50);
    ASSERT_EQ(view->ScrollSize(), view->viewport()->size()) << "not the exact fit this test is about";
    ASSERT_EQ(view->viewport()->height(), FlashGesturesView::kCellHeight);
    EXPECT_EQ(FlashBarOnScreen(*view), FlashBarFresh(*view));

    main->UpdateCommands();
    main->Action(cmd::EditUndo)->trigger();
    ASSERT_FALSE(doc->HasTemplate());
    ASSERT_EQ(view->CellCount(), 0);
    QTest::qWait(50);
    const QImage undone = FlashBarOnScreen(*view);
    QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(undone.save(MURMUREX_SCREENSHOT_DIR "/flash_bar_after_undo_exact_fit.png"));
    EXPECT_EQ(undone, FlashBarFresh(*view)) << "the old thumbnails' frames and names are still painted";

    main->UpdateCommands();
    main->Action(cmd::EditRedo)->trigger();
    ASSERT_EQ(view->CellCount(), 7);
    QTest::qWait(50);
    EXPECT_EQ(FlashBarOnScreen(*view), FlashBarFresh(*view));

    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    main->close();
}

// The bar's close box hides it; the View menu brings it back and hides it again, with its check
// mark following, while a Flash document is active.
TEST_F(FlashDocumentUiTest, ViewMenuShowsTheClosedGesturesBarAgain) {
    const fs::path zuvo = folder / "flash.zuvo";
    std::ofstream(zuvo, std::ios::binary) << AlignmentWithEnergies() << "character " << kTemplate.string()
                                          << "\nend_character_info\n";
    app = std::make_unique<CPhonarcApp>(profile, prompts, folder.string());
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame* main = app->MainFrame();
    main->resize(1100, 640);
    main->show();
    main->UpdateCommands();
    EXPECT_FALSE(main->Action(cmd::ShowFlashGesturesBar)->isEnabled());  // no document

    ASSERT_TRUE(app->OpenDocumentFile(zuvo.string()));
    CDocumentFrame* frame = app->Documents()->ActiveFrame();
    QTest::qWait(50);
    CSizingControlBar* bar = frame->FlashBar();
    ASSERT_TRUE(bar->isVisible());
    QMenu* menu = main->MenuOf(QStringLiteral("View"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(main->Action(cmd::ShowFlashGesturesBar)));

    auto* close_box = bar->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close_box, nullptr);
    QTest::mouseClick(close_box, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(bar->isVisible());
    for (const bool shown : {true, false, true}) {
        main->UpdateCommands();
        QAction* item = main->Action(cmd::ShowFlashGesturesBar);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->isChecked(), !shown);
        item->trigger();
        QApplication::processEvents();
        EXPECT_EQ(bar->isVisible(), shown);
    }

    prompts.answers = {PromptAnswer::No, PromptAnswer::No};
    main->close();
}

}  // namespace
