// The player control over movie files: a movie whose sprite places itself shows nothing and says
// why, where drawing it once never ended; the sample template shows its frames.
#include "flash/ui/swf_player_control.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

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

}  // namespace
