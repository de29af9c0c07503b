// The player control over movie files: a movie whose sprite places itself shows nothing and says
// why, where drawing it once never ended; the sample template shows its frames; the controls of
// one unchanged file share one load of it and draw exactly as a control of their own would.
#include "flash/ui/swf_player_control.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>

#include "flash/ui/swf_frame_renderer.h"

#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_stream.h"
#include "swf/swf_shape_builder.h"

namespace {

// A movie whose sprite 5 shows a square and places itself twice, written to path.
void WriteSelfPlacingMovie(const std::string& path) {
    FSWFMovie movie;
    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 2000, 2000);
    header.rateInteger = 12;
    header.frameCount = 1;
    movie.SetHeader(header);
    movie.mainTimeline.frameCount = 1;
    swf_shape_builder b(1);
    b.Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, b.AddSolidFill(FlashRGBA(255, 0, 0)));
    movie.AddCharacter(b.Take());
    FlashTagSprite sprite;
    sprite.SetID(5);
    sprite.frameCount = sprite.timeline.frameCount = 1;
    for (uint16_t depth : {1, 2, 3}) {
        FDisplayRecord r;
        r.flags = kDisplayHasCharacter;
        r.characterId = depth == 1 ? 1 : 5;
        r.depth = depth;
        sprite.timeline.AddRecord(r, 0);
    }
    movie.AddCharacter(sprite);
    FDisplayRecord r;
    r.flags = kDisplayHasCharacter;
    r.characterId = 5;
    r.depth = 1;
    movie.mainTimeline.AddRecord(r, 0);
    flash_ostream out;
    ASSERT_TRUE(movie.Write(out));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.bytes().data()),
                                                static_cast<std::streamsize>(out.bytes().size()));
}

TEST(SwfPlayerControl, SelfPlacingSpriteShowsNothingAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("self_place.swf").toStdString();
    WriteSelfPlacingMovie(path);

    CSwfPlayerControl control;
    control.resize(71, 80);
    control.SetMovie(QString::fromStdString(path));
    EXPECT_FALSE(control.HasMovie());
    ASSERT_EQ(control.LoadErrors().size(), 1u);
    EXPECT_EQ(control.LoadErrors()[0], "sprite 5 places itself, so drawing it would never end");
    const QImage shown = control.Snapshot();
    EXPECT_EQ(shown.pixelColor(35, 40), control.palette().color(QPalette::Window));

    control.SetMovie(QString::fromStdString(std::string(MURMUREX_TESTDATA_DIR) + "/flash/sample_character.swf"));
    EXPECT_TRUE(control.HasMovie());
    EXPECT_TRUE(control.LoadErrors().empty());
}

const std::string kSample = std::string(MURMUREX_TESTDATA_DIR) + "/flash/sample_character.swf";

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The gestures bar makes one control per clip: a template with thousands of clips was read and
// parsed once per clip, each with its own shape caches.
TEST(SwfPlayerControl, ControlsOfOneUnchangedFileShareOneLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("template.swf").toStdString();
    const std::vector<char> sample = FileBytes(kSample);
    ASSERT_GT(sample.size(), 100u);
    WriteBytes(path, sample);

    const int64_t loads = CSwfPlayerControl::MovieLoads();
    std::vector<std::unique_ptr<CSwfPlayerControl>> controls;
    for (int i = 0; i < 4; ++i) {
        controls.push_back(std::make_unique<CSwfPlayerControl>());
        controls.back()->SetMovie(QString::fromStdString(path));
        ASSERT_TRUE(controls.back()->HasMovie());
        EXPECT_EQ(controls.back()->LoadedMovie(), controls.front()->LoadedMovie());
    }
    EXPECT_EQ(CSwfPlayerControl::MovieLoads(), loads + 1);

    // A file changed on disk is read again by the next SetMovie, whether its size changed or only
    // its modification time; the controls already showing it keep what they show.
    struct change {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<char> grown = sample;
    grown.insert(grown.end(), 16, '\0');  // after the end tag
    for (const change& c : std::vector<change>{{"grown", grown}, {"same bytes, later time", sample}}) {
        const FSWFMovie* before = controls.back()->LoadedMovie();
        const auto stamp = std::filesystem::last_write_time(path);
        WriteBytes(path, c.bytes);
        std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
        const int64_t count = CSwfPlayerControl::MovieLoads();
        controls.push_back(std::make_unique<CSwfPlayerControl>());
        controls.back()->SetMovie(QString::fromStdString(path));
        EXPECT_EQ(CSwfPlayerControl::MovieLoads(), count + 1) << c.what;
        EXPECT_TRUE(controls.back()->HasMovie()) << c.what;
        EXPECT_NE(controls.back()->LoadedMovie(), before) << c.what;
        EXPECT_TRUE(controls.front()->HasMovie()) << c.what;
    }

    // A file that stops loading is said to every control of it; once the last control of a file
    // is gone, its movie goes too, and the next control reads the file again.
    WriteSelfPlacingMovie(path);
    const int64_t count = CSwfPlayerControl::MovieLoads();
    CSwfPlayerControl a, b;
    a.SetMovie(QString::fromStdString(path));
    b.SetMovie(QString::fromStdString(path));
    EXPECT_EQ(CSwfPlayerControl::MovieLoads(), count + 1);
    for (const CSwfPlayerControl* control : {&a, &b}) {
        EXPECT_FALSE(control->HasMovie());
        ASSERT_EQ(control->LoadErrors().size(), 1u);
        EXPECT_EQ(control->LoadErrors()[0], "sprite 5 places itself, so drawing it would never end");
    }
    WriteBytes(path, sample);
    controls.clear();
    a.SetMovie(QString::fromStdString(path));
    b.SetMovie(QString::fromStdString(path));
    EXPECT_EQ(CSwfPlayerControl::MovieLoads(), count + 2);
    EXPECT_TRUE(a.HasMovie());
    EXPECT_EQ(a.LoadedMovie(), b.LoadedMovie());
}

// The controls of a template share its renderer and its caches: each frame still draws exactly as
// a renderer of its own movie draws it, whichever frames the other controls drew first.
TEST(SwfPlayerControl, SharedControlsDrawAsTheirOwnRendererWould) {
    FSWFMovie own;
    std::vector<std::string> errors;
    flash_ifstream in(kSample);
    ASSERT_TRUE(own.Load(in, errors));
    const int frames = own.mainTimeline.GetFrameCount();
    ASSERT_GT(frames, 10);

    std::vector<std::unique_ptr<CSwfPlayerControl>> controls;
    for (int frame = frames - 1; frame >= 0; --frame) {
        controls.push_back(std::make_unique<CSwfPlayerControl>());
        CSwfPlayerControl& control = *controls.back();
        control.resize(71, 80);
        control.SetMovie(QString::fromStdString(kSample));
        control.GotoFrame(frame);
        CSwfFrameRenderer alone(own);
        EXPECT_EQ(control.Snapshot(), alone.RenderFrame(frame, QSize(71, 80))) << "frame " << frame;
    }
    EXPECT_EQ(controls.front()->LoadedMovie(), controls.back()->LoadedMovie());
}

}  // namespace
