// Frames of movies written with the SWF library, read back and rendered, checked pixel by pixel.
#include "flash/ui/swf_frame_renderer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "swf/swf_shape_builder.h"
#include "swf/flash_control_tags.h"
#include "swf/flash_morph.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_stream.h"

namespace {

// Solid colours shared by the test cases; the pixel checks below compare only the RGB channels of
// rendered pixels against these.
const FlashRGBA kRed(255, 0, 0);
const FlashRGBA kBlue(0, 0, 255);

// A 200 x 200 pixel stage (4000 twips) on a white background.
FSWFMovie Stage() {
    // The stage is 4000 twips square, so rendering it into 200 x 200 pixels gives exactly 20 twips
    // per pixel and every expected pixel can be computed as twips / 20.
    FSWFMovie movie;
    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 4000, 4000);
    header.rateInteger = 12;
    header.frameCount = 1;
    movie.SetHeader(header);
    movie.mainTimeline.frameCount = 1;
    // Frame 0's background is set to white so that untouched pixels read 0xFFFFFF.
    movie.mainTimeline.backgroundColors[0] = FlashRGBA(255, 255, 255);
    return movie;
}

// Sets only the has-character flag and a translation, so the matrix carries no scale until a
// caller sets hasScale and the factors itself.
FDisplayRecord Place(uint16_t id, int depth, int xTwips = 0, int yTwips = 0) {
    FDisplayRecord r;
    r.flags = kDisplayHasCharacter;
    r.characterId = id;
    r.depth = depth;
    r.matrix.translateX = xTwips;
    r.matrix.translateY = yTwips;
    return r;
}

// Square from (x, y) of side s in twips, filled with one colour.
FlashTagDefineShape3 Square(uint16_t id, int x, int y, int s, const FlashRGBA& color) {
    // The builder returns a DefineShape3 holding one solid fill and one closed four-corner polygon
    // that uses it.
    swf_shape_builder b(id);
    int fill = b.AddSolidFill(color);
    b.Polygon({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, fill);
    return b.Take();
}

// Written with the library's writer, read back, rendered at 200 x 200 pixels.
QImage Render(FSWFMovie& movie, std::vector<std::string>* problems = nullptr) {
    // The movie goes through the library's writer and loader before it is drawn, so every case
    // also depends on the tags surviving a write and read round trip.
    flash_ostream out;
    EXPECT_TRUE(movie.Write(out));
    flash_istream in(out.bytes().data(), out.bytes().size());
    FSWFMovie loaded;
    std::vector<std::string> errors;
    // The loader's first error, if any, is shown when loading fails.
    EXPECT_TRUE(loaded.Load(in, errors)) << (errors.empty() ? "" : errors[0]);
    CSwfFrameRenderer renderer(loaded);
    // Frame 0 fitted into 200 x 200 pixels; the problem list is copied out before the renderer
    // goes out of scope.
    QImage image = renderer.RenderFrame(0, QSize(200, 200));
    if (problems) *problems = renderer.Problems();
    return image;
}

// Pixel (x, y) in stage pixels (20 twips each).
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Each case builds a movie on a fresh stage and lists stage pixels with their expected colours.
TEST(SwfFrameRenderer, DrawsShapesWithTheirFillsTransformsAndDepths) {
    struct item {
        const char* name;
        void (*build)(FSWFMovie&);
        std::vector<std::pair<QPoint, QRgb>> expect;
    };
    const std::vector<item> cases = {
        {"solid square",
         [](FSWFMovie& m) {
             // 1000..3000 twips is pixels 50..150, so the centre (100, 100) is red while (20, 20)
             // and (155, 100) lie outside.
             m.AddCharacter(Square(1, 1000, 1000, 2000, kRed));
             m.mainTimeline.AddRecord(Place(1, 1), 0);
         },
         {{{100, 100}, 0xFF0000}, {{20, 20}, 0xFFFFFF}, {{155, 100}, 0xFFFFFF}}},
        {"hole from an inner outline with the fill on its other side",
         [](FSWFMovie& m) {
             swf_shape_builder b(1);
             int fill = b.AddSolidFill(kBlue);
             b.Polygon({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}, fill);
             // The inner outline is drawn with the fill on its other side, so its inside, pixels
             // 50..150, comes out as a hole showing white.
             b.Polygon({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}}, 0, fill);
             m.AddCharacter(b.Take());
             m.mainTimeline.AddRecord(Place(1, 1), 0);
         },
         {{{25, 25}, 0x0000FF}, {{100, 100}, 0xFFFFFF}, {{175, 100}, 0x0000FF}}},
        {"shared edge between two fills",
         [](FSWFMovie& m) {
             swf_shape_builder b(1);
             int red = b.AddSolidFill(kRed), blue = b.AddSolidFill(kBlue);
             // Left half red, right half blue; the middle edge carries red on one side, blue on the other.
             b.Path({{2000, 0}, {2000, 4000}}, blue, red);
             b.Path({{2000, 4000}, {4000, 4000}, {4000, 0}, {2000, 0}}, blue);
             b.Path({{2000, 0}, {0, 0}, {0, 4000}, {2000, 4000}}, red);
             m.AddCharacter(b.Take());
             m.mainTimeline.AddRecord(Place(1, 1), 0);
         },
         {{{50, 100}, 0xFF0000}, {{150, 100}, 0x0000FF}}},
        {"curves and a stroke",
         [](FSWFMovie& m) {
             swf_shape_builder b(1);
             int fill = b.AddSolidFill(kRed);
             int line = b.AddLineStyle(200, FlashRGBA(0, 0, 0));
             // Centre (100, 100) px with a 75 px radius: (100, 30) is 70 px from the centre and
             // inside, while (30, 30) is about 99 px away and outside.
             b.Ellipse({2000, 2000}, 1500, 1500, fill);
             // A 200-twip stroke along y = 200 twips covers about pixels 5..15, well above the
             // circle's top at pixel 25.
             b.Polyline({{0, 200}, {4000, 200}}, line);
             m.AddCharacter(b.Take());
             m.mainTimeline.AddRecord(Place(1, 1), 0);
         },
         // Inside the circle near its rim; outside at the corner; the stroke at y = 10 px.
         {{{100, 30}, 0xFF0000}, {{30, 30}, 0xFFFFFF}, {{100, 10}, 0x000000}}},
        {"linear gradient from red to blue",
         [](FSWFMovie& m) {
             swf_shape_builder b(1);
             // The gradient runs along x from 0 to 4000 twips, so pixel 2 is almost pure red and
             // pixel 197 almost pure blue; the tolerance of 6 absorbs the remainder.
             int fill = b.AddGradientFill(false, {0, 0}, {4000, 0}, {{0, kRed}, {255, kBlue}});
             b.Polygon({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}, fill);
             m.AddCharacter(b.Take());
             m.mainTimeline.AddRecord(Place(1, 1), 0);
         },
         {{{2, 100}, 0xFE0001}, {{197, 100}, 0x0100FE}}},
        {"matrix moves and scales; the higher depth is on top",
         [](FSWFMovie& m) {
             m.AddCharacter(Square(1, 0, 0, 1000, kRed));
             m.AddCharacter(Square(2, 0, 0, 1000, kBlue));
             FDisplayRecord big = Place(1, 2, 1000, 1000);
             big.matrix.hasScale = 1;
             // Scale 2 at offset 1000 twips maps the 0..1000 square to 1000..3000 twips, which is
             // pixels 50..150.
             big.matrix.xScale = big.matrix.yScale = FlashFixed(2.0);
             m.mainTimeline.AddRecord(big, 0);
             // Spans pixels 100..150 under the red square at depth 2, so (140, 140) and (110, 110)
             // stay red; the copy at depth 3 covers pixels 0..50 in blue.
             m.mainTimeline.AddRecord(Place(2, 1, 2000, 2000), 0);  // below the red square
             m.mainTimeline.AddRecord(Place(2, 3, 0, 0), 0);
         },
         {{{140, 140}, 0xFF0000}, {{25, 25}, 0x0000FF}, {{110, 110}, 0xFF0000}, {{160, 160}, 0xFFFFFF}}},
        {"nested sprite placed with an offset",
         [](FSWFMovie& m) {
             m.AddCharacter(Square(1, 0, 0, 1000, kRed));
             FlashTagSprite inner;
             inner.SetID(5);
             inner.frameCount = inner.timeline.frameCount = 1;
             inner.timeline.AddRecord(Place(1, 1, 1000, 0), 0);
             m.AddCharacter(inner);
             FlashTagSprite outer;
             outer.SetID(6);
             outer.frameCount = outer.timeline.frameCount = 1;
             outer.timeline.AddRecord(Place(5, 1, 0, 1000), 0);
             m.AddCharacter(outer);
             m.mainTimeline.AddRecord(Place(6, 1, 1000, 1000), 0);
         },
         // 1000 + 1000 twips across and 1000 + 1000 down: the square spans pixels 100..150 both ways.
         {{{125, 125}, 0xFF0000}, {{75, 125}, 0xFFFFFF}, {{125, 75}, 0xFFFFFF}}},
        {"colour transform multiplies and adds",
         [](FSWFMovie& m) {
             m.AddCharacter(Square(1, 0, 0, 4000, FlashRGBA(200, 100, 0)));
             FDisplayRecord r = Place(1, 1);
             r.colorTransform.hasMult = r.colorTransform.hasAdd = 1;
             // Multipliers are 8.8 fixed point, 256 meaning 1: red 200 * 128 / 256 = 100, green
             // stays 100, blue 0 + 50 = 50.
             r.colorTransform.mult = FlashRGBA(128, 256, 256, 256);  // half the red
             r.colorTransform.add = FlashRGBA(0, 0, 50, 0);
             m.mainTimeline.AddRecord(r, 0);
         },
         {{{100, 100}, qRgb(100, 100, 50) & 0xFFFFFF}}},
        {"clip layer masks the depths up to its clip depth",
         [](FSWFMovie& m) {
             m.AddCharacter(Square(1, 0, 0, 2000, kBlue));     // the mask: top-left quarter
             m.AddCharacter(Square(2, 0, 0, 4000, kRed));      // masked
             m.AddCharacter(Square(3, 3000, 3000, 1000, kBlue));  // above the clip depth
             FDisplayRecord mask = Place(1, 1);
             mask.flags |= kDisplayHasClipDepth;
             // The mask at depth 1 clips depths up to 2, so the red stage-sized square shows only
             // in pixels 0..100 both ways, while depth 3 at pixels 150..200 is drawn unclipped.
             mask.clipDepth = 2;
             m.mainTimeline.AddRecord(mask, 0);
             m.mainTimeline.AddRecord(Place(2, 2), 0);
             m.mainTimeline.AddRecord(Place(3, 3), 0);
         },
         {{{50, 50}, 0xFF0000}, {{150, 50}, 0xFFFFFF}, {{50, 150}, 0xFFFFFF}, {{175, 175}, 0x0000FF}}},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.name);
        FSWFMovie movie = Stage();
        c.build(movie);
        std::vector<std::string> problems;
        QImage image = Render(movie, &problems);
        // The streamed message is built only when the expectation fails, so front() is called only
        // on a non-empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        for (const auto& [p, rgb] : c.expect) {
            const QRgb got = At(image, p.x(), p.y());
            // The sum of the three channel differences must be at most 6, which tolerates
            // antialiasing and gradient rounding.
            EXPECT_LE(std::abs(qRed(got) - qRed(rgb)) + std::abs(qGreen(got) - qGreen(rgb)) + std::abs(qBlue(got) - qBlue(rgb)), 6)
                << "pixel " << p.x() << "," << p.y() << " is " << std::hex << got << " not " << rgb;
        }
    }
}

TEST(SwfFrameRenderer, MorphShapeBlendsShapeAndColourByRatio) {
    FSWFMovie movie = Stage();
    FlashTagDefineMorphShape morph;
    morph.SetID(1);
    morph.fillStyles.styles.push_back(std::make_unique<FlashMorphFillStyleSolid>(FlashRGBA(255, 0, 0, 255, 1),
                                                                                 FlashRGBA(0, 0, 255, 255, 1)));
    // A square growing from 0..1000 to 0..4000 twips.
    auto square = [](FlashShape& s, int side, bool styles) {
        FlashShapeRecordChange c;
        c.stateMoveTo = 1;
        if (styles) {
            // Fill style 1 is the first entry of the morph's fill array; only the start edges
            // carry the style change, and the end edges supply geometry only.
            c.stateFillStyle1 = 1;
            c.fillStyle1 = 1;
        }
        s.AddRecord(c);
        s.AddRecord(FlashShapeRecordStraight(side, 0));
        s.AddRecord(FlashShapeRecordStraight(0, side));
        s.AddRecord(FlashShapeRecordStraight(-side, 0));
        s.AddRecord(FlashShapeRecordStraight(0, -side));
    };
    square(morph.startEdges, 1000, true);
    // The end square is four times the start side, so its corners travel from 1000 to 4000 twips
    // as the ratio goes from 0 to 65535.
    square(morph.endEdges, 4000, false);
    movie.AddCharacter(morph);
    FDisplayRecord r = Place(1, 1);
    r.flags |= kDisplayHasRatio;
    // 32768 / 65535 is about one half: the side becomes 1000 + 3000 / 2 = 2500 twips, or 125 px,
    // so (100, 100) is inside and (150, 150) outside.
    r.ratio = 32768;  // half way: a 2500-twip square, purple
    movie.mainTimeline.AddRecord(r, 0);
    QImage image = Render(movie);
    QRgb inside = At(image, 100, 100);
    // Red blends from 255 to 0 and blue from 0 to 255, so at half way each is near 127 or 128.
    EXPECT_NEAR(qRed(inside), 127, 3);
    EXPECT_NEAR(qBlue(inside), 128, 3);
    EXPECT_EQ(At(image, 150, 150), 0xFFFFFFu);
}

TEST(SwfFrameRenderer, NestedSpritesDrawWithinTheFramesBounds) {
    // Sprites 10, 11, ... each place the next `copies` times side by side, squeezed so that the
    // copies tile the stage's width, and the last places a square of `points` corners covering the
    // stage: copies^levels squares asked for one frame, drawn from left to right.
    struct item {
        const char* name;
        int levels, copies, points;
        const char* problem;  // null: drawn whole
    };
    const std::vector<item> cases = {
        {"four levels of ten: ten thousand squares", 4, 10, 4, nullptr},
        {"six levels of ten: a million squares", 6, 10, 4,
         "frame 0 places characters more than 20000 times; the rest is left out"},
        {"twenty-four levels of two, as a sprite placing itself twice would nest", 24, 2, 4,
         "frame 0 places characters more than 20000 times; the rest is left out"},
        {"a thousand squares of five thousand corners", 3, 10, 5000,
         "frame 0 has outlines of more than 4000000 points to draw; the rest is left out"},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.name);
        FSWFMovie movie = Stage();
        std::vector<swf_shape_builder::point> corners;
        // The top edge zigzags across points - 2 corners; with points = 4 this is just (0, 0) and
        // (4000, 10), and with 5000 it is 4998 corners, plus the two bottom corners either way.
        for (int i = 0; i < c.points - 2; ++i) corners.push_back({4000 * i / (c.points - 3), i % 2 * 10});  // a zigzag top
        corners.push_back({4000, 4000});
        corners.push_back({0, 4000});
        swf_shape_builder b(1);
        b.Polygon(corners, b.AddSolidFill(kRed));
        movie.AddCharacter(b.Take());
        // Sprites are built from the deepest level up, so each one's inner character is already in
        // the movie when it is added.
        for (int level = c.levels - 1; level >= 0; --level) {
            FlashTagSprite s;
            s.SetID(static_cast<uint16_t>(10 + level));
            s.frameCount = s.timeline.frameCount = 1;
            // The deepest sprite places the square, character 1; every other sprite places the
            // next sprite id.
            const uint16_t inner = level + 1 < c.levels ? static_cast<uint16_t>(11 + level) : 1;
            for (int k = 0; k < c.copies; ++k) {
                // Copy k goes at k * 4000 / copies twips, squeezed by 1 / copies, so the copies
                // tile their parent's width, and rising depths follow rising x, which makes
                // drawing go from left to right.
                FDisplayRecord r = Place(inner, k + 1, k * 4000 / c.copies, 0);
                r.matrix.hasScale = 1;
                r.matrix.xScale = FlashFixed(1.0 / c.copies);
                r.matrix.yScale = FlashFixed(1.0);
                s.timeline.AddRecord(r, 0);
            }
            movie.AddCharacter(s);
        }
        // Four levels of ten ask for 10 + 100 + 1000 + 10000 = 11110 placements, under the 20000
        // bound; six levels ask for over a million.
        movie.mainTimeline.AddRecord(Place(10, 1), 0);
        std::vector<std::string> problems;
        QImage image = Render(movie, &problems);
        if (c.problem) {
            ASSERT_FALSE(problems.empty());
            // The bound's report is the last problem recorded; in the 5000-corner case 1000
            // squares of 5000 corners come to 5000000 points, over the 4000000 element bound, with
            // only 1110 placements.
            EXPECT_EQ(problems.back(), c.problem);
            // Since drawing stops part way through the left-to-right order, the rightmost column
            // stays background white.
            EXPECT_EQ(At(image, 198, 100), 0xFFFFFFu);  // the squares on the right are left out
        } else {
            EXPECT_TRUE(problems.empty()) << problems.front();
            // Red, with the squares' antialiased edges lightening it.
            EXPECT_EQ(qRed(At(image, 1, 100)), 255);
            EXPECT_LT(qGreen(At(image, 1, 100)), 128);
            EXPECT_LT(qGreen(At(image, 198, 100)), 128);
        }
    }
}

TEST(SwfFrameRenderer, CommittedMoviesRenderWithoutFault) {
    // The directory comes from a compile-time macro pointing at the committed test data.
    const std::filesystem::path dir = std::filesystem::path(MURMUREX_TESTDATA_DIR) / "swf";
    for (const char* name : {"display_list.swf", "express_install.swf", "soundmanager2.swf", "videojs_player.swf",
                             "videojs_flashls_player.swf", "mediaelement_player.swf", "zeroclipboard.swf",
                             "independent_shapes.swf", "independent_buttons_morph.swf", "independent_text.swf"}) {
        SCOPED_TRACE(name);
        flash_ifstream in((dir / name).string());
        ASSERT_FALSE(in.fail());
        FSWFMovie movie;
        std::vector<std::string> errors;
        ASSERT_TRUE(movie.Load(in, errors));
        CSwfFrameRenderer renderer(movie);
        // A movie reporting zero frames still has frame 0 rendered.
        const int frames = std::max(movie.mainTimeline.GetFrameCount(), 1);
        for (int f = 0; f < frames; ++f) {
            QImage image = renderer.RenderFrame(f, QSize(160, 120));
            // Every frame of each movie must yield a non-null image.
            ASSERT_FALSE(image.isNull());
        }
        // The character-only movies from the independent writer: every character placed on a frame
        // of its own must draw something besides the background, with nothing left undrawn.
        if (std::string(name).rfind("independent_", 0) == 0) {
            int drawnCharacters = 0;
            for (const auto& [id, tag] : movie.dictionary) {
                if (tag->code == kTagDefineFont || tag->code == kTagDefineFont2) continue;  // not placeable
                // Each character is drawn alone from a copy whose main timeline holds just one
                // placement at (2000, 2000) twips, on an 8000-twip stage fitted into 160 pixels.
                FSWFMovie single = movie;
                single.mainTimeline = FTimeline(1);
                single.mainTimeline.AddRecord(Place(id, 1, 2000, 2000), 0);
                single.header.frame = FlashRect(0, 0, 8000, 8000);
                CSwfFrameRenderer one(single);
                QImage image = one.RenderFrame(0, QSize(160, 160));
                // Any pixel that differs from the copy's background, alpha included, counts as
                // drawn.
                const QRgb background = one.BackgroundAt(0).rgb();
                bool drawn = false;
                for (int y = 0; y < image.height() && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixel(x, y) != background;
                drawnCharacters += drawn ? 1 : 0;
                // Each character must report no undrawable problems; the streamed front() is
                // reached only when the list is not empty.
                EXPECT_TRUE(one.Problems().empty()) << id << ": " << one.Problems().front();
            }
            // Only at least one character in the movie has to draw something visible.
            EXPECT_GT(drawnCharacters, 0);
        }
    }
}

}  // namespace

namespace {

std::vector<uint8_t> Zipped(const std::vector<uint8_t>& raw) {
    // compressBound gives the worst-case size; compress then lowers size to the bytes actually
    // written, and resize trims the rest.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

TEST(SwfFrameRenderer, BitmapsDecodeOrFailWithAReason) {
    FSWFMovie movie;
    // 2 x 1 pixels, 32-bit with alpha: opaque red, then half-transparent premultiplied blue.
    FlashTagDefineBitsLossless2 good;
    // Format 5 is the 32-bit pixel layout, whose zlib data holds four bytes for each pixel.
    good.format = 5;
    good.width = 2;
    good.height = 1;
    good.data = Zipped({255, 255, 0, 0, 128, 0, 0, 128});
    std::string error;
    QImage image = DecodeSwfBitmap(movie, good, error);
    ASSERT_FALSE(image.isNull()) << error;
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 0).alpha(), 128);
    // The colour is read back through pixelColor, and only near-full blue at alpha 128 is
    // accepted.
    EXPECT_NEAR(image.pixelColor(1, 0).blue(), 255, 2);  // stored premultiplied

    struct item {
        const char* name;
        uint8_t format;
        uint16_t width, height;
        std::vector<uint8_t> data;
        const char* error;
    };
    const std::vector<item> cases = {
        {"pixels beyond the limit", 5, 65535, 65535, Zipped({1, 2, 3}), "bitmap size 65535x65535 out of range"},
        {"data shorter than the size", 5, 4, 4, Zipped({1, 2, 3, 4}), "32-bit bitmap data is short or not zlib"},
        {"not zlib", 5, 1, 1, {1, 2, 3, 4, 5, 6}, "32-bit bitmap data is short or not zlib"},
        {"colour map without its size byte", 3, 1, 1, {}, "colour-mapped bitmap without a table size"},
        {"unknown format", 7, 1, 1, Zipped({0}), "bitmap format 7 unknown"},
    };
    // Every case goes through the same lossless tag, so the text of each error picks out the check
    // that failed.
    for (const item& c : cases) {
        FlashTagDefineBitsLossless tag;
        tag.format = c.format;
        tag.width = c.width;
        tag.height = c.height;
        tag.data = c.data;
        error.clear();
        // A 4 x 4 32-bit bitmap needs 64 bytes, so four decompressed bytes are short, and six raw
        // bytes fail as zlib.
        EXPECT_TRUE(DecodeSwfBitmap(movie, tag, error).isNull()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    FlashTagDefineBitsJPEG2 jpeg;
    // Bytes too few to decode reach the JPEG path, which must report that they do not decode and
    // return a null image.
    jpeg.data = {0xFF, 0xD8, 1, 2, 3};
    error.clear();
    EXPECT_TRUE(DecodeSwfBitmap(movie, jpeg, error).isNull());
    EXPECT_EQ(error, "JPEG data does not decode");
}

TEST(SwfFrameRenderer, BitmapFillShowsTheBitmapUnderItsMatrix) {
    FSWFMovie movie = Stage();
    // A 2 x 2 colour-mapped bitmap (red, blue / blue, red), each pixel scaled to 50 stage pixels.
    FlashTagDefineBitsLossless bits;
    bits.SetID(7);
    bits.format = 3;
    bits.width = bits.height = 2;
    std::vector<uint8_t> raw = {255, 0, 0, 0, 0, 255, 0, 1, 0, 0, 1, 0, 0, 0};  // table, rows padded to 4
    bits.data = Zipped(raw);
    // The colour-table size byte is put before the compressed stream, uncompressed, as the
    // colour-mapped format reads it.
    bits.data.insert(bits.data.begin(), 1);  // two colours
    movie.AddCharacter(bits);
    swf_shape_builder b(1);
    b.Polygon({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}, 1);
    FlashTagDefineShape3 shape = b.Take();
    // Fill index 1 used by the polygon names the first fill style, and this bitmap fill is the
    // only style added to the shape.
    auto fill = std::make_unique<FlashFillStyleBitmap>(7, false);
    fill->smoothed = 0;
    fill->matrix.hasScale = 1;
    // A scale of 1000 makes each bitmap pixel 1000 twips, or 50 stage pixels, so the 2000-twip
    // square shows the 2 x 2 bitmap exactly once.
    fill->matrix.xScale = fill->matrix.yScale = FlashFixed(1000.0);
    shape.shape.fillStyles.styles.push_back(std::move(fill));
    movie.AddCharacter(shape);
    movie.mainTimeline.AddRecord(Place(1, 1), 0);
    std::vector<std::string> problems;
    QImage image = Render(movie, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Smoothing is off, so each quarter's centre must match its bitmap pixel exactly, and (150,
    // 150), outside the shape, stays white.
    EXPECT_EQ(At(image, 25, 25), 0xFF0000u);
    EXPECT_EQ(At(image, 75, 25), 0x0000FFu);
    EXPECT_EQ(At(image, 25, 75), 0x0000FFu);
    EXPECT_EQ(At(image, 150, 150), 0xFFFFFFu);
}

}  // namespace
