// The marker channels inside the timeline view, driven with synthetic mouse events on the
// offscreen platform: the view dispatches the press to the channel under the pointer and the
// moves and the release to the capturing one, and the channel commits through the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "app/core/phonarc_doc.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "model/pub_queue.h"
#include "platform/wave_out.h"
#include "views/playback/wave_player.h"
#include "views/timeline/marker_channels.h"
#include "views/timeline/phonarc_view.h"
#include "views/timeline/timeline_test_support.h"

namespace {

class MarkerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.profile = &profile;
        host.prompts = &prompts;
        doc = std::make_unique<CPhonarcDoc>(host);
        ASSERT_TRUE(doc->OnOpenDocument(std::string(MURMUREX_TESTDATA_DIR) + "/speech/rms_0003_clean.wav"));
        auto audio = timeline_test::Recording(160000, timeline_test::SpeechLike);  // 10 s at 16 kHz
        ASSERT_TRUE(doc->SetAudioSamples(*audio));
        app_sync_results t;
        const char* labels[] = {"m", "AA", "b", "IY"};
        for (int i = 0; i < 4; ++i) t.phonemes.push_back(phn_marker(1000 + 500 * i, 1500 + 500 * i, labels[i], 80));
        t.words = {og_marker(1000, 2000, "one"), og_marker(2500, 3000, "two")};
        doc->SetTrackResults(t, 1);
        profile.WriteInt("display", "ulmode", kShowWaveform | kShowPhonemes | kShowPhonemeEnergy | kShowWords);
        view = Make({});
    }
    // A view on the silent device, made with that channel factory.
    std::unique_ptr<CPhonarcView> Make(MarkerChannelFactory factory) {
        timeline_view_setup setup;
        setup.channels = std::move(factory);
        setup.player = std::make_unique<pcmsrc_wave_player>(
            [](const wave_format& f, std::unique_ptr<wave_out_device>* out) { return open_wave_out(f, out, true); });
        auto made = std::make_unique<CPhonarcView>(*doc, std::move(setup));
        made->resize(815, 300);
        made->show();
        return made;
    }
    void TearDown() override {
        view.reset();
        doc.reset();
        pub_queue::destroy_instance();
    }
    static CPhonarcChannelView* Channel(const CPhonarcView& v, uint32_t bit) {
        for (const auto& c : v.Channels())
            if (c->displayBit == bit) return c.get();
        return nullptr;
    }
    CPhonarcChannelView* Channel(uint32_t bit) { return Channel(*view, bit); }
    int X(int ms) { return Channel(kShowPhonemes)->view->map.MsToX(Channel(kShowPhonemes)->stream, ms); }
    int Ms(int x) { return Channel(kShowPhonemes)->view->map.XToMs(Channel(kShowPhonemes)->stream, x); }
    int Mid(uint32_t bit) { return (Channel(bit)->band.top + Channel(bit)->band.bottom) / 2; }
    std::string UndoName() { return doc->GetUndoManager().GetActionName(doc.get(), false, 0); }
    // The document's marker of that label in the list the channel of that bit shows; null if none.
    const marker_base* Find(uint32_t bit, const char* label) {
        const app_sync_results& k = doc->track(1);
        const auto in = [label](const auto& list) -> const marker_base* {
            for (const auto& m : list)
                if (m.label == label) return &m;
            return nullptr;
        };
        if (bit == kShowPhonemes) return in(k.phonemes);
        if (bit == kShowWords) return in(k.words);
        if (bit == kShowEvents) return in(k.xml_events);
        return in(k.gestures);
    }
    bool CanUndo(int n) { return doc->GetUndoManager().CanUndo(doc.get(), n); }

    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    std::unique_ptr<CPhonarcDoc> doc;
    std::unique_ptr<CPhonarcView> view;
};

TEST_F(MarkerViewTest, DraggingABoundaryMovesBothNeighboursAsOneStep) {
    ASSERT_NE(dynamic_cast<CMXChannelPhns*>(Channel(kShowPhonemes)), nullptr) << "the editable channel";
    const int y = Mid(kShowPhonemes);
    const int x0 = X(1500), x1 = X(1800);
    int s = 0, e = 0;
    view->GetSelection(&s, &e);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x0, y));
    QTest::mouseMove(view.get(), QPoint((x0 + x1) / 2, y));
    QTest::mouseMove(view.get(), QPoint(x1, y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
    const phn_marker_list& p = doc->track(1).phonemes;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].end, Ms(x1));
    EXPECT_EQ(p[1].start, Ms(x1));
    EXPECT_EQ(p[1].end, 2000);
    EXPECT_EQ(UndoName(), kUndoMovePhoneme);
    EXPECT_FALSE(CanUndo(2));
    int s2 = 0, e2 = 0;
    view->GetSelection(&s2, &e2);
    EXPECT_EQ(s2, s) << "the press went to the channel, not to the selection";
    EXPECT_EQ(view->CapturingChannel(), nullptr);

    // There and back again: nothing.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
    QTest::mouseMove(view.get(), QPoint(x1 - 30, y));
    QTest::mouseMove(view.get(), QPoint(x1, y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x1, y));
    EXPECT_FALSE(CanUndo(2));
}

// Every view edits its own marker channels; the factory it is made with only fills the bands
// those leave (the Flash gestures), and only in that view: without one the band stays empty.
TEST_F(MarkerViewTest, AViewEditsItsMarkersAndItsFactoryAddsOnlyTheBandsLeft) {
    std::vector<uint32_t> asked;
    struct Marked : CPhonarcChannelView {
        using CPhonarcChannelView::CPhonarcChannelView;
    };
    auto flash = Make([&asked](const ChannelBand& band, const TimelineState* state) -> std::unique_ptr<CPhonarcChannelView> {
        asked.push_back(band.bit);
        if (band.bit != kShowFlashGestures) return nullptr;
        auto c = std::make_unique<Marked>(state);
        c->displayBit = band.bit;
        c->band = band.band;
        return c;
    });
    const uint32_t mask = kShowWaveform | kShowPhonemes | kShowPhonemeEnergy | kShowWords | kShowFlashGestures;
    flash->SetDisplayMode(mask);
    view->SetDisplayMode(mask);
    ASSERT_FALSE(asked.empty());
    for (uint32_t bit : asked) EXPECT_EQ(bit, static_cast<uint32_t>(kShowFlashGestures)) << "asked for the Flash band alone";
    for (CPhonarcView* v : {view.get(), flash.get()}) {
        for (uint32_t bit : {kShowPhonemes, kShowPhonemeEnergy, kShowWords})
            EXPECT_NE(dynamic_cast<CMXMarkerChannel*>(Channel(*v, bit)), nullptr) << "bit " << bit;
        ASSERT_NE(Channel(*v, kShowFlashGestures), nullptr);
    }
    EXPECT_NE(dynamic_cast<Marked*>(Channel(*flash, kShowFlashGestures)), nullptr);
    EXPECT_EQ(dynamic_cast<Marked*>(Channel(*view, kShowFlashGestures)), nullptr) << "an empty band";

    // Both edit the one document.
    const int y = Mid(kShowPhonemes);
    QTest::mousePress(flash.get(), Qt::LeftButton, Qt::NoModifier, QPoint(X(1500), y));
    QTest::mouseMove(flash.get(), QPoint(X(1800), y));
    QTest::mouseRelease(flash.get(), Qt::LeftButton, Qt::NoModifier, QPoint(X(1800), y));
    EXPECT_EQ(doc->track(1).phonemes[0].end, Ms(X(1800)));
    EXPECT_EQ(UndoName(), kUndoMovePhoneme);
}

// A new view gets its audio and several sizes before it shows; its channels are built once, when
// it shows, at the size it shows at (the factory is asked once per build).
TEST_F(MarkerViewTest, AHiddenViewBuildsItsChannelsOnceWhenItShows) {
    profile.WriteInt("display", "ulmode", kShowWaveform | kShowPhonemes | kShowFlashGestures);
    int builds = 0;
    timeline_view_setup setup;
    setup.channels = [&builds](const ChannelBand& band, const TimelineState* state) -> std::unique_ptr<CPhonarcChannelView> {
        ++builds;
        auto c = std::make_unique<CPhonarcChannelView>(state);
        c->displayBit = band.bit;
        c->band = band.band;
        return c;
    };
    CPhonarcView hidden(*doc, std::move(setup));
    for (int w : {300, 600, 815}) hidden.resize(w, 300);
    hidden.SetDisplayMode(hidden.DisplayMode());
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(hidden.Channels().empty());
    hidden.show();
    EXPECT_EQ(builds, 1);
    ASSERT_EQ(hidden.Channels().size(), 3u);
    EXPECT_EQ(hidden.Channels().back()->band.right, hidden.ChannelArea().right) << "laid out at the shown size";
    EXPECT_EQ(hidden.ChannelArea().right, 815);
}

TEST_F(MarkerViewTest, WordDraggedOutOfItsBandIsRemoved) {
    const int y = Mid(kShowWords);
    const int x = X(2750);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(x, y));
    QTest::mouseMove(view.get(), QPoint(x, Channel(kShowWords)->band.bottom + 20));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(x, Channel(kShowWords)->band.bottom + 20));
    ASSERT_EQ(doc->track(1).words.size(), 1u);
    EXPECT_EQ(doc->track(1).words[0].label, "one");
    EXPECT_EQ(UndoName(), kUndoMoveWords);
}

// Drags through the view stop at the recording's ends, also with the pointer past them (the view
// zoomed out so the recording fills half of it, or in the margin), and the saved file has no time
// outside the recording.
TEST_F(MarkerViewTest, DragsStopAtTheRecordingsEndsAndTheSavedFileKeepsWithinIt) {
    const int length = 10000;
    app_sync_results t = doc->track(1);
    t.phonemes.push_back(phn_marker(9500, 9800, "x", 0));
    t.words.push_back(og_marker(8600, 9000, "near"));
    t.words.push_back(og_marker(9000, 9600, "end"));
    t.xml_events = {og_marker(300, 500, "nod")};
    FGesture wave(384, 9200, 9900, 100.0f);
    wave.label = "wave";
    t.gestures = {wave};
    doc->SetTrackResults(t, 1);
    view->resize(815, 400);
    view->SetDisplayMode(view->DisplayMode() | kShowEvents | kShowGestures);
    view->ZoomOut();
    const int pastEnd = X(length) + 60, margin = 2;
    ASSERT_LT(pastEnd, view->width());
    // The column of an edge whose time lies on the marker's side of it.
    const auto Start = [&](int ms) { return Ms(X(ms)) >= ms ? X(ms) : X(ms) + 1; };
    const auto End = [&](int ms) { return Ms(X(ms)) <= ms ? X(ms) : X(ms) - 1; };

    struct Case {
        uint32_t bit;
        const char* label;
        Qt::KeyboardModifiers keys;
        int grabX, toX;
        int start, end;
    };
    const Case cases[] = {
        {kShowPhonemes, "x", Qt::NoModifier, End(9800), pastEnd, 9500, length},      // an end edge
        {kShowPhonemes, "m", Qt::ControlModifier, X(1250), margin, 0, 500},         // whole, to the left
        {kShowWords, "end", Qt::ControlModifier, X(9300), pastEnd, 9400, length},   // whole, to the right
        {kShowWords, "one", Qt::NoModifier, Start(1000), margin, 0, 2000},          // a start edge
        {kShowEvents, "nod", Qt::ControlModifier, X(400), margin, 0, 200},
        {kShowGestures, "wave", Qt::ControlModifier, X(9500), pastEnd, 9300, length},
        {kShowWords, "near", Qt::NoModifier, End(9000), pastEnd, 8600, 9700},       // pushes "end" on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int y = Mid(c.bit);
        QTest::mousePress(view.get(), Qt::LeftButton, c.keys, QPoint(c.grabX, y));
        QTest::mouseMove(view.get(), QPoint((c.grabX + c.toX) / 2, y));
        QTest::mouseMove(view.get(), QPoint(c.toX, y));
        QTest::mouseRelease(view.get(), Qt::LeftButton, c.keys, QPoint(c.toX, y));
        const marker_base* m = Find(c.bit, c.label);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->start, c.start);
        EXPECT_EQ(m->end, c.end);
    }
    const marker_base* pushed = Find(kShowWords, "end");
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->start, 9700) << "a pushed word keeps half of its length";
    EXPECT_EQ(pushed->end, length) << "and ends with the recording";

    // The selection's end dragged past the recording stops at its last sample.
    const int y = Mid(kShowWaveform);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(X(9000), y));
    QTest::mouseMove(view.get(), QPoint(pastEnd, y));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(pastEnd, y));
    int s = 0, e = 0;
    ASSERT_TRUE(doc->GetSelectionMs(&s, &e));
    EXPECT_EQ(e, length);

    const std::filesystem::path saved = std::filesystem::path(::testing::TempDir()) /
                                        ("murmurex_drags_" + std::to_string(::getpid()) + ".zuvo");
    ASSERT_TRUE(doc->OnSaveDocument(saved.string()));
    std::ifstream in(saved);
    int times = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string keyword;
        int a = 0, b = 0;
        if (!(fields >> keyword >> a >> b)) continue;
        ++times;
        EXPECT_TRUE(a >= 0 && b <= length) << line;
    }
    EXPECT_GT(times, 10);
    std::filesystem::remove(saved);
}

// Markers read from a file made on a longer take may lie past the recording's end. Dragged, they
// follow the pointer back in but go no further out: never against the pointer, nor further than it.
TEST_F(MarkerViewTest, MarkersPastTheEndFollowThePointerOnlyBack) {
    app_sync_results t = doc->track(1);
    t.phonemes.push_back(phn_marker(10600, 11400, "far", 0));
    t.words.push_back(og_marker(9800, 10400, "over"));  // reaches over the end
    t.words.push_back(og_marker(10600, 11400, "far"));
    t.xml_events = {og_marker(10600, 11400, "far")};
    FGesture far(384, 10600, 11400, 100.0f);
    far.label = "far";
    t.gestures = {far};
    view->resize(815, 400);
    view->SetDisplayMode(view->DisplayMode() | kShowEvents | kShowGestures);
    view->ZoomOut();
    ASSERT_LT(X(11400) + 10, view->width());
    ASSERT_GT(Ms(X(5000) + 1) - 5000, 5) << "a column of several ms, so that a move is seen";
    const auto Start = [&](int ms) { return Ms(X(ms)) >= ms ? X(ms) : X(ms) + 1; };
    const auto End = [&](int ms) { return Ms(X(ms)) <= ms ? X(ms) : X(ms) - 1; };

    enum Expect { kStays, kEdgeToPointer, kShiftedWithPointer };
    struct Case {
        const char* what;
        const char* label;
        Qt::KeyboardModifiers keys;
        int grabX, dx;
        Expect expect;
        bool startEdge;  // for kEdgeToPointer: which edge
    };
    const Case cases[] = {
        {"start edge out", "far", Qt::NoModifier, Start(10600), 1, kStays, true},
        {"start edge back", "far", Qt::NoModifier, Start(10600), -4, kEdgeToPointer, true},
        {"end edge out", "far", Qt::NoModifier, End(11400), 3, kStays, false},
        {"end edge back", "far", Qt::NoModifier, End(11400), -4, kEdgeToPointer, false},
        {"whole out", "far", Qt::ControlModifier, X(11000), 1, kStays, false},
        {"whole back", "far", Qt::ControlModifier, X(11000), -2, kShiftedWithPointer, false},
        {"whole back past the end", "far", Qt::ControlModifier, X(11000), -40, kShiftedWithPointer, false},
        {"over the end, out", "over", Qt::ControlModifier, X(10200), 3, kStays, false},
        {"over the end, back", "over", Qt::ControlModifier, X(10200), -3, kShiftedWithPointer, false},
    };
    for (uint32_t bit : {kShowPhonemes, kShowWords, kShowEvents, kShowGestures}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in channel " + std::to_string(bit));
            doc->SetTrackResults(t, 1);
            const marker_base* before = Find(bit, c.label);
            if (!before) continue;  // "over" is a word only
            const int start = before->start, end = before->end;
            const int y = Mid(bit), toX = c.grabX + c.dx;
            QTest::mousePress(view.get(), Qt::LeftButton, c.keys, QPoint(c.grabX, y));
            QTest::mouseMove(view.get(), QPoint(toX, y));
            QTest::mouseRelease(view.get(), Qt::LeftButton, c.keys, QPoint(toX, y));
            const marker_base* m = Find(bit, c.label);
            ASSERT_NE(m, nullptr);
            int wantStart = start, wantEnd = end;
            if (c.expect == kEdgeToPointer) (c.startEdge ? wantStart : wantEnd) = Ms(toX);
            if (c.expect == kShiftedWithPointer) {
                wantStart += Ms(toX) - Ms(c.grabX);
                wantEnd += Ms(toX) - Ms(c.grabX);
            }
            EXPECT_EQ(m->start, wantStart);
            EXPECT_EQ(m->end, wantEnd);
        }
    }
}

// A word pushes the words it runs into on, halving them; a drag goes only as far as they have
// room, so no pushed word is crushed to nothing at an end of the recording (where no press could
// grab it) or pushed out past it. At 0 the list cuts a pushed word as it always has.
TEST_F(MarkerViewTest, PushedWordsKeepTheirLengthWithinTheRecording) {
    const int length = 10000;
    view->resize(815, 400);
    view->ZoomOut();
    const int pastEnd = X(length) + 60;
    ASSERT_LT(pastEnd, view->width());
    const auto Start = [&](int ms) { return Ms(X(ms)) >= ms ? X(ms) : X(ms) + 1; };
    const auto End = [&](int ms) { return Ms(X(ms)) <= ms ? X(ms) : X(ms) - 1; };
    const int inside = Ms(X(9200));
    ASSERT_GT(inside, 9000);
    const int nearZero = Ms(X(100));
    ASSERT_GT(nearZero, 0);
    ASSERT_LT(nearZero, 200);  // the word pushed before it is cut at 0, not halved

    struct Word {
        const char* label;
        int start, end;
    };
    struct Case {
        const char* what;
        std::vector<Word> words;
        Qt::KeyboardModifiers keys;
        int grabX, toX;
        std::vector<Word> want;
    };
    const Case cases[] = {
        {"end edge past the end", {{"a", 8000, 9000}, {"b", 9000, 9600}}, Qt::NoModifier, End(9000), pastEnd,
         {{"a", 8000, 9700}, {"b", 9700, length}}},
        {"whole word past the end", {{"a", 8000, 9000}, {"b", 9000, 9600}}, Qt::ControlModifier, X(8500), pastEnd,
         {{"a", 8700, 9700}, {"b", 9700, length}}},
        {"on the recording, as the list pushes", {{"a", 8000, 9000}, {"b", 9000, 9600}}, Qt::NoModifier, End(9000),
         X(9200), {{"a", 8000, inside}, {"b", inside, inside + 300}}},
        {"a word across the end is not pushed out",
         {{"a", 9000, 9800}, {"b", 9800, 9950}, {"c", 9950, 10100}}, Qt::ControlModifier, X(9400), X(9400) + 40,
         {{"a", 9075, 9875}, {"b", 9875, 9950}, {"c", 9950, 10100}}},
        {"start edge near 0: the pushed word is clipped there", {{"b", 400, 1000}, {"a", 0, 400}}, Qt::NoModifier,
         Start(400), X(100), {{"a", 0, nearZero}, {"b", nearZero, 1000}}},
        {"start edge to 0: the pushed word keeps a millisecond", {{"b", 400, 1000}, {"a", 0, 400}}, Qt::NoModifier,
         Start(400), X(0), {{"a", 0, 1}, {"b", 1, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_sync_results t = doc->track(1);
        t.words.clear();
        for (const Word& w : c.words) t.words.push_back(og_marker(w.start, w.end, w.label));
        std::stable_sort(t.words.begin(), t.words.end(), [](const og_marker& x, const og_marker& y) { return x.start < y.start; });
        doc->SetTrackResults(t, 1);
        const int y = Mid(kShowWords);
        QTest::mousePress(view.get(), Qt::LeftButton, c.keys, QPoint(c.grabX, y));
        QTest::mouseMove(view.get(), QPoint((c.grabX + c.toX) / 2, y));
        QTest::mouseMove(view.get(), QPoint(c.toX, y));
        QTest::mouseRelease(view.get(), Qt::LeftButton, c.keys, QPoint(c.toX, y));
        for (const Word& w : c.want) {
            const marker_base* m = Find(kShowWords, w.label);
            ASSERT_NE(m, nullptr) << w.label;
            EXPECT_EQ(m->start, w.start) << w.label;
            EXPECT_EQ(m->end, w.end) << w.label;
        }
    }
}

// A shorter recording takes the cursor and the selection back within it: a command on the
// selection (a cut cue, a recognition range) never works past the end.
TEST_F(MarkerViewTest, AShorterRecordingTakesTheSelectionWithinIt) {
    const struct {
        int start, end;          // selected, in ms on the 10 s recording
        int want_start, want_end;  // after the recording became 2 s
    } cases[] = {{9000, 9500, 2000, 2000}, {1500, 9000, 1500, 2000}, {500, 1000, 500, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(doc->SetAudioSamples(*timeline_test::Recording(160000, timeline_test::SpeechLike)));
        view->SetSelection(c.start * 16, c.end * 16, false);
        ASSERT_TRUE(doc->SetAudioSamples(*timeline_test::Recording(32000, timeline_test::SpeechLike)));
        int s = -1, e = -1;
        ASSERT_TRUE(doc->GetSelectionMs(&s, &e));
        EXPECT_EQ(s, c.want_start);
        EXPECT_EQ(e, c.want_end);
    }
}

TEST_F(MarkerViewTest, CtrlClickInTheEnergyBand) {
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(X(2200), Channel(kShowPhonemeEnergy)->band.bottom - 28));
    EXPECT_EQ(doc->track(1).phonemes[2].value, 40.0f);
    EXPECT_EQ(UndoName(), kUndoEnergy);
}

TEST_F(MarkerViewTest, ScreenshotWithASelectionAndABoundaryHeldMidDrag) {
    view->SetSelection(16000 * 2, 16000 * 3, false);  // 2 to 3 seconds
    const int y = Mid(kShowPhonemes);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(X(2500), y));
    QTest::mouseMove(view.get(), QPoint(X(2800), y));
    QApplication::processEvents();
    std::filesystem::create_directories(MURMUREX_SCREENSHOT_DIR);
    EXPECT_TRUE(view->grab().save(QString(MURMUREX_SCREENSHOT_DIR) + "/marker_drag_view.png"));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(X(2800), y));
    EXPECT_EQ(doc->track(1).phonemes[2].end, Ms(X(2800)));
}

}  // namespace
