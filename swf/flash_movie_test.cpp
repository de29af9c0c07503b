// FSWFMovie: loading with error texts, writing each character before its first use, character ids,
// instance paths, and movies built here from every kind of character.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "swf/flash_actions.h"
#include "swf/flash_bitmap_tags.h"
#include "swf/flash_control_tags.h"
#include "swf/flash_display.h"
#include "swf/flash_morph.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"
#include "swf/swf_character_dump.h"
#include "swf/swf_test_support.h"

namespace {

// The stored sample movies that DownloadedMoviesWriteBackAsAFixedPoint loads, under the test-data
// directory the build defines.
const std::string kDir = std::string(MURMUREX_TESTDATA_DIR) + "/swf/";

// A file from its tags: header (version 6, 550 x 400 px, 12 fps), the tags, End.
std::vector<uint8_t> File(const std::vector<FlashTag*>& tags, uint8_t rateInteger = 12) {
    // The body is written first, into its own stream, so that its size is known before the header
    // that carries the length is written.
    flash_ostream body;
    // Set on the stream so that each tag is written in its version-6 form, the version the header
    // below declares.
    body.version = 6;
    for (FlashTag* t : tags) t->Write(body);
    // Every file built here ends with an End tag; FileOf can leave it out to test the warning a
    // load gives without one.
    FlashTagEnd().Write(body);
    FlashHeader h;
    h.version = 6;
    // The frame is in twips, twenty to a pixel: 11000 / 20 = 550 and 8000 / 20 = 400.
    h.frame = FlashRect(0, 0, 11000, 8000);
    h.rateInteger = rateInteger;
    // One frame whatever the tags hold; LoadsAndWritesAOneShapeMovie passes exactly one ShowFrame,
    // so the header matches the timeline the movie builds.
    h.frameCount = 1;
    h.fileLength = static_cast<uint32_t>(body.size());
    flash_ostream out;
    h.Write(out);
    WriteBytes(out, body.bytes());
    return out.bytes();
}

// A tag given as its finished bytes, for bodies the library's own classes would not build.
class RawTag : public FlashTag {
public:
    // The code given to FlashTag is never written: Write emits the stored bytes whole, so they
    // must already begin with their own tag header.
    explicit RawTag(std::vector<uint8_t> b) : FlashTag(0), bytes(std::move(b)) {}
    void Write(flash_ostream& out) override { WriteBytes(out, bytes); }
    std::vector<uint8_t> bytes;
};

// A tag with a short header from its code and body.
std::vector<uint8_t> ShortTag(uint16_t code, const std::vector<uint8_t>& body) {
    // A short header is one little-endian 16-bit word, the code in the top ten bits and the length
    // in the low six. For ShowFrame (code 1, empty body): (1 << 6 | 0) & 0xFF = 0x40 and 1 >> 2 =
    // 0, giving {0x40, 0x00}, the pair FileOf counts as a frame. The length must stay below 63,
    // the value that marks a long header, so the bodies passed here are kept short.
    return Concat(Bytes({static_cast<int>((code << 6 | body.size()) & 0xFF), code >> 2}), body);
}

// What TagsOf records of each top-level tag, enough to check the order of codes and of defined ids
// in a written file.
struct TagSeen {
    uint16_t code;
    uint32_t length;
    int id;  // the defined character, or -1
};

// The top-level tags of a file.
std::vector<TagSeen> TagsOf(const std::vector<uint8_t>& file) {
    // Only the top level is walked: a sprite's nested tags arrive inside the sprite tag and are
    // not listed separately.
    flash_istream in(file.data(), file.size());
    FlashHeader h;
    std::string error;
    // The header must be read before any tag, and its version is copied onto the stream so that
    // tags are read in the form that version uses.
    EXPECT_TRUE(ReadFlashHeader(in, h, error, nullptr));
    in.version = h.version;
    std::vector<TagSeen> seen;
    for (bool more = true; more;) {
        std::unique_ptr<FlashTag> tag;
        // The returned flag says whether more tags follow; a null tag also ends the walk, so a
        // file that ends mid-tag stops here rather than looping.
        more = ReadFlashTag(in, tag, nullptr);
        if (!tag) break;
        // Any tag that defines a character reports its id; control tags are recorded with -1.
        auto* def = dynamic_cast<FlashIDEnabled*>(tag.get());
        seen.push_back({tag->code, tag->GetLength(), def ? def->GetID() : -1});
    }
    return seen;
}

// One solid red fill and a path that moves, picks that fill and draws three straight edges that
// return to the start: (size, 0) + (0, size) + (-size, -size) = (0, 0). Its bounds are size by
// size.
FlashTagDefineShape1 Square(uint16_t id, int size) {
    FlashTagDefineShape1 s;
    s.characterId = id;
    s.bounds = FlashRect(0, 0, size, size);
    s.shape.fillStyles.styles.push_back(std::make_unique<FlashFillStyleSolid>(FlashRGBA(200, 0, 0)));
    FlashShapeRecordChange c;
    c.stateMoveTo = c.stateFillStyle1 = 1;
    c.fillStyle1 = 1;
    s.shape.AddRecord(c);
    s.shape.AddRecord(FlashShapeRecordStraight(size, 0));
    s.shape.AddRecord(FlashShapeRecordStraight(0, size));
    s.shape.AddRecord(FlashShapeRecordStraight(-size, -size));
    return s;
}

// Places a character at a depth; the name flag is set only when a name is given, so unnamed
// placements write no name.
FlashTagPlaceObject2 PlaceAt(uint16_t depth, uint16_t id, const char* name = nullptr) {
    FlashTagPlaceObject2 p(depth);
    p.hasCharacter = p.hasMatrix = 1;
    p.characterId = id;
    if (name) {
        p.hasName = 1;
        p.name = name;
    }
    return p;
}

// A one-pixel lossless bitmap with a fixed data block; only its id matters to the tests that use
// it.
FlashTagDefineBitsLossless Bitmap(uint16_t id) {
    FlashTagDefineBitsLossless b;
    b.characterId = id;
    b.format = 5;
    b.width = b.height = 1;
    b.data = {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    return b;
}

// A sprite from its nested tags, with its timeline built from them.
std::unique_ptr<FlashTagSprite> Sprite(uint16_t id, std::vector<std::unique_ptr<FlashTag>> tags) {
    // The timeline is built from the nested tags here, because FindTimeline, the writer and the
    // display-list checks read the sprite's timeline, not its tag list.
    auto s = std::make_unique<FlashTagSprite>();
    s->characterId = id;
    s->tags = std::move(tags);
    s->timeline.BuildFromTags(s->tags);
    // The frame count comes from the built timeline, so it always matches the number of ShowFrames
    // among the nested tags.
    s->frameCount = static_cast<uint16_t>(s->timeline.GetFrameCount());
    return s;
}

template <typename T>
std::unique_ptr<FlashTag> Own(T tag) {
    // Moves a tag built on the stack into the owning pointers that nested tag lists hold.
    return std::make_unique<T>(std::move(tag));
}

// Every character a written file names is defined earlier in it.
void ExpectCharactersBeforeUse(const std::vector<uint8_t>& file) {
    // Walks the written file in order, collecting the ids each tag uses and checking them against
    // the ids defined by the tags before it.
    flash_istream in(file.data(), file.size());
    FlashHeader h;
    std::string error;
    ASSERT_TRUE(ReadFlashHeader(in, h, error, nullptr));
    in.version = h.version;
    std::set<uint16_t> defined;
    // The visitor sees placements only; the other kinds of reference (button records, bitmap fills
    // of shapes and morph shapes, fonts of texts) are gathered by hand below.
    class Uses : public FDefinedVisitor {
    public:
        void VisitPlaceObject2(FlashTagPlaceObject2& p) override {
            if (p.hasCharacter) ids.push_back(p.characterId);
        }
        std::vector<uint16_t> ids;
    };
    for (bool more = true; more;) {
        std::unique_ptr<FlashTag> tag;
        more = ReadFlashTag(in, tag, nullptr);
        if (!tag) break;
        // A fresh collector for each tag, so that each tag's uses are checked against what came
        // before that tag alone.
        Uses uses;
        tag->Accept(uses);
        // A sprite's nested placements are visited as well, so that a sprite placing a character
        // not yet defined is caught.
        if (auto* sprite = dynamic_cast<FlashTagSprite*>(tag.get())) sprite->AcceptTags(uses);
        if (auto* b = dynamic_cast<FlashTagDefineButton2*>(tag.get()))
            for (auto& r : b->records) uses.ids.push_back(r.characterId);
        if (auto* b = dynamic_cast<FlashTagDefineButton*>(tag.get()))
            for (auto& r : b->records) uses.ids.push_back(r.characterId);
        if (auto* m = dynamic_cast<FlashTagDefineMorphShape*>(tag.get()))
            for (auto& s : m->fillStyles.styles)
                if (auto* bm = dynamic_cast<FlashMorphFillStyleBitmap*>(s.get())) uses.ids.push_back(bm->bitmapId);
        // Both the first style arrays and the new styles that change records bring are searched,
        // since either can name a bitmap.
        if (auto* s = dynamic_cast<FlashTagDefineShapeBase*>(tag.get())) {
            auto add = [&](const FlashFillStyleArray& a) {
                for (auto& f : a.styles)
                    if (auto* bm = dynamic_cast<FlashFillStyleBitmap*>(f.get())) uses.ids.push_back(bm->bitmapId);
            };
            add(s->shape.fillStyles);
            for (auto& c : s->shape.changeRecords) add(c.fillStyles);
        }
        if (auto* t = dynamic_cast<FlashTagDefineTextBase*>(tag.get()))
            for (auto& r : t->records)
                if (auto* st = dynamic_cast<FlashTextRecordStyle*>(r.get()); st && st->hasFont)
                    uses.ids.push_back(st->fontId);
        // A tag's own id is added only after its uses are checked, so a character that names
        // itself would be reported as used before its definition.
        for (uint16_t id : uses.ids) EXPECT_TRUE(defined.count(id)) << "character " << id << " used before it is defined";
        if (auto* def = dynamic_cast<FlashIDEnabled*>(tag.get())) defined.insert(def->GetID());
    }
}

// A movie of every kind of character: shapes with several style changes, curves and gradients; a
// sprite with labels that nests another sprite; a button; a morph shape; fonts and texts.
FSWFMovie RichMovie() {
    // Built by hand rather than loaded, so that the write, load and dump tests start from
    // characters whose every field is known.
    FSWFMovie movie;
    movie.header.version = 6;
    movie.header.frame = FlashRect(0, 0, 11000, 8000);
    // A rate of 24 frames per second, which the load test reads back through GetFrameRate.
    movie.header.rateInteger = 24;

    // Bitmap 1 is named only by the new styles of shape 2, so it is written only because of that
    // shape.
    movie.AddCharacter(Bitmap(1));
    FlashTagDefineShape3 shape;
    shape.characterId = 2;
    shape.bounds = FlashRect(-500, -500, 2500, 2500);
    auto gradient = std::make_unique<FlashFillStyleGradient>(0x10);
    gradient->matrix.hasScale = 1;
    // The gradient's matrix scales it down to 0.05 in both directions; its three stops sit at
    // ratios 0, 128 and 255 with falling alpha.
    gradient->matrix.xScale = gradient->matrix.yScale = FlashFixed(0.05);
    gradient->gradient.ratios = {0, 128, 255};
    gradient->gradient.colors = {FlashRGBA(255, 0, 0, 255, 1), FlashRGBA(0, 255, 0, 128, 1), FlashRGBA(0, 0, 255, 0, 1)};
    shape.shape.fillStyles.styles.push_back(std::move(gradient));
    shape.shape.fillStyles.styles.push_back(std::make_unique<FlashFillStyleSolid>(FlashRGBA(1, 2, 3, 4, 1)));
    shape.shape.lineStyles.styles.push_back(FlashLineStyle(20, FlashRGBA(0, 0, 0, 255, 1)));
    // The first change record moves the pen, picks fill 1 and line style 1, then a straight edge
    // and a curve follow.
    FlashShapeRecordChange a;
    a.stateMoveTo = a.stateFillStyle1 = a.stateLineStyle = 1;
    a.moveDeltaX = -500;
    a.fillStyle1 = 1;
    a.lineStyle = 1;
    shape.shape.AddRecord(a);
    shape.shape.AddRecord(FlashShapeRecordStraight(1000, 0));
    shape.shape.AddRecord(FlashShapeRecordCurved(500, 500, -500, 500));
    // The second change record switches to fill 2 without moving.
    FlashShapeRecordChange b;
    b.stateFillStyle1 = b.stateLineStyle = 1;
    b.fillStyle1 = 2;
    shape.shape.AddRecord(b);
    shape.shape.AddRecord(FlashShapeRecordStraight(-1000, -1000));
    // The third change record brings new styles holding a bitmap fill of bitmap 1;
    // RenumberingKeepsEveryReferenceAndEveryCharacter reads it as changeRecords[2] and expects the
    // bitmap's new id there.
    FlashShapeRecordChange c;
    c.stateNewStyles = c.stateMoveTo = 1;
    c.moveDeltaX = c.moveDeltaY = 2000;
    c.fillStyles.styles.push_back(std::make_unique<FlashFillStyleBitmap>(1, true));
    shape.shape.AddRecord(c);
    // The fourth picks fill 0 from the new styles just brought in, then a closing curve is drawn.
    FlashShapeRecordChange d;
    d.stateFillStyle0 = 1;
    d.fillStyle0 = 1;
    shape.shape.AddRecord(d);
    shape.shape.AddRecord(FlashShapeRecordCurved(100, 0, 0, 100));
    movie.AddCharacter(shape);
    movie.AddCharacter(Square(3, 400));

    // Button 4 shows square 3 at depth 1 in the up, over and hit-test states and has one condition
    // action holding a single action record.
    FlashTagDefineButton2 button;
    button.characterId = 4;
    FlashButtonRecord r;
    r.stateFlags = kButtonUp | kButtonOver | kButtonHitTest;
    r.characterId = 3;
    r.depth = 1;
    button.records.push_back(r);
    button.conditionActions[0x0008].records.push_back(FlashActionRecord(0x07).Clone());
    movie.AddCharacter(button);

    // The morph shape goes from a 100-unit path in red to a 300-unit path in blue; its own ids are
    // zero since only the edges are taken from Square.
    FlashTagDefineMorphShape morph;
    morph.characterId = 5;
    morph.fillStyles.styles.push_back(
        std::make_unique<FlashMorphFillStyleSolid>(FlashRGBA(255, 0, 0), FlashRGBA(0, 0, 255)));
    morph.startEdges = Square(0, 100).shape;
    morph.endEdges = Square(0, 300).shape;
    movie.AddCharacter(morph);

    // Font 6 has two glyphs mapped to the codes 'o' and 'x'; text 7 below indexes them as 0 and 1.
    FlashTagDefineFont2 font;
    font.characterId = 6;
    font.flags = 0x0100 | kFont2WideCodes;
    font.name = "Sans";
    font.glyphs = {Square(0, 500).shape, Square(0, 300).shape};
    font.codes = {'o', 'x'};
    movie.AddCharacter(font);
    // Text 7 names font 6 in its style record, so the writer must put the font first; its glyph
    // record draws glyphs 0, 1, 0 with the given advances.
    FlashTagDefineText2 text;
    text.characterId = 7;
    text.bounds = FlashRect(0, 0, 2000, 500);
    auto style = std::make_unique<FlashTextRecordStyle>();
    style->hasFont = style->hasColor = 1;
    style->fontId = 6;
    style->textHeight = 400;
    style->color = FlashRGBA(0, 0, 0, 255, 1);
    text.records.push_back(std::move(style));
    auto glyphs = std::make_unique<FlashTextRecordGlyph>();
    glyphs->glyphs = {{0, 300}, {1, 280}, {0, 300}};
    text.records.push_back(std::move(glyphs));
    movie.AddCharacter(text);

    // A sprite with labels that nests another sprite, which moves the morph shape.
    auto morphPlace = PlaceAt(1, 5);
    morphPlace.hasRatio = 1;
    morphPlace.ratio = 0;
    FlashTagPlaceObject2 morphMove(1);
    morphMove.move = morphMove.hasRatio = 1;
    morphMove.ratio = 65535;
    // The tag list is built by a lambda called at once, because owning pointers cannot be copied
    // out of an initializer list.
    auto inner = Sprite(8, [&] {
        std::vector<std::unique_ptr<FlashTag>> t;
        t.push_back(Own(morphPlace));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(Own(morphMove));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(std::make_unique<FlashTagEnd>());
        return t;
    }());
    // AddCharacter keeps a copy, so the sprite made here stays owned by this function and is freed
    // on return.
    movie.AddCharacter(*inner);
    // Sprite 9 labels frame 0 "blink", places sprite 8 as "eye" at depth 1 and shape 2 at depth 2,
    // then labels frame 1 "open" and removes depth 2.
    auto outer = Sprite(9, [&] {
        std::vector<std::unique_ptr<FlashTag>> t;
        t.push_back(std::make_unique<FlashTagLabelFrame>("blink"));
        t.push_back(Own(PlaceAt(1, 8, "eye")));
        t.push_back(Own(PlaceAt(2, 2)));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(std::make_unique<FlashTagLabelFrame>("open"));
        t.push_back(std::make_unique<FlashTagRemoveObject2>(2));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(std::make_unique<FlashTagEnd>());
        return t;
    }());
    movie.AddCharacter(*outer);
    movie.AddCharacter(Square(10, 50));  // never placed

    // The main timeline is filled by visiting tags directly instead of loading them; EndBuild then
    // closes the build, and the two ShowFrames give the two frames the load test expects.
    auto& t = movie.GetTimeline();
    FlashTagBackgroundColor bg(255, 255, 255);
    t.VisitBackgroundColor(bg);
    FlashTagLabelFrame label("talk");
    t.VisitLabelFrame(label);
    // Each placement is copied out of the list because the visit methods take a non-const
    // reference. Frame 0 places sprite 9 as "face", button 4 and text 7.
    for (auto p : {PlaceAt(1, 9, "face"), PlaceAt(2, 4), PlaceAt(3, 7)}) t.VisitPlaceObject2(p);
    FlashTagShowFrame show;
    t.VisitShowFrame(show);
    FlashTagRemoveObject2 remove(2);
    // Frame 1 removes the button at depth 2.
    t.VisitRemoveObject2(remove);
    t.VisitShowFrame(show);
    t.EndBuild();
    return movie;
}

}  // namespace

TEST(FlashMovie, LoadsAndWritesAOneShapeMovie) {
    // A single triangle shape placed once in one frame: the smallest movie that needs every part
    // of load and write.
    FlashTagDefineShape1 square = Square(1, 200);
    FlashTagPlaceObject2 place = PlaceAt(1, 1);
    FlashTagShowFrame show;
    std::vector<uint8_t> file = File({&square, &place, &show});
    FSWFMovie movie;
    // The error list starts out non-empty to show that a load which succeeds leaves it empty.
    std::vector<std::string> errors{"stale"};
    EXPECT_TRUE(LoadMovie(movie, file, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(movie.dictionary.size(), 1u);
    EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 1);
    // Minimally encoded, so the first write gives the same bytes.
    std::vector<uint8_t> written = WrittenMovie(movie);
    // Byte equality shows that the writer puts the shape just before its placement, as the file
    // built here already does.
    EXPECT_EQ(written, file);
    std::vector<TagSeen> tags = TagsOf(written);
    ASSERT_EQ(tags.size(), 4u);
    // The codes in order: the shape definition, the PlaceObject2, the ShowFrame, End.
    EXPECT_EQ(tags[0].code, 2);
    EXPECT_EQ(tags[1].code, 26);
    EXPECT_EQ(tags[2].code, 1);
    EXPECT_EQ(tags[3].code, 0);
    // The header's length field (three low bytes, little endian) equals the whole written file,
    // header included.
    EXPECT_EQ(written[4] | written[5] << 8 | written[6] << 16, int(written.size()));
}

TEST(FlashMovie, LoadErrorsAreTextsAndTheRestIsRead) {
    struct Case {
        std::vector<uint8_t> tag;
        std::string error;
    } cases[] = {
        {{0x45, 0x02, 1, 2, 3, 4, 5}, "Extra data encountered for tag tagSetBackgroundColor"},
    };
    for (const auto& c : cases) {
        FlashTagDefineShape1 square = Square(1, 200);
        FlashTagPlaceObject2 place = PlaceAt(1, 1);
        std::vector<uint8_t> file = File({&square});
        std::vector<uint8_t> tail = WrittenBytes(place);
        // The tag under test goes before the End tag, which is the last two bytes of the file, and
        // the placement after it.
        file.insert(file.end() - 2, c.tag.begin(), c.tag.end());
        file.insert(file.end() - 2, tail.begin(), tail.end());
        FSWFMovie movie;
        std::vector<std::string> errors;
        testing::internal::CaptureStderr();
        // A failing load may also print to stderr; the capture keeps the test output quiet and its
        // text is not checked.
        EXPECT_FALSE(LoadMovie(movie, file, errors));
        testing::internal::GetCapturedStderr();
        // Exactly one error text, in the reader's words, for the damaged tag.
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        std::vector<FDisplayRecord> list;
        movie.GetTimeline().GetDisplayList(0, list);
        // The placement after the damaged tag still reaches frame 0, so one bad tag does not stop
        // the rest of the file from loading.
        EXPECT_EQ(list.size(), 1u) << c.error;
    }
    // Not a SWF file at all.
    FSWFMovie movie;
    std::vector<std::string> errors;
    // A file that starts with another format's signature fails with one error text and reads no
    // tag.
    EXPECT_FALSE(LoadMovie(movie, Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}), errors));
    EXPECT_EQ(errors.size(), 1u);
}

TEST(FlashMovie, TruncatedMoviesFailWithAnErrorText) {
    FSWFMovie rich = RichMovie();
    std::vector<uint8_t> file = WrittenMovie(rich);
    testing::internal::CaptureStderr();
    int failed = 0;
    // Cuts fall every seven bytes from an empty file up to one byte short of the whole, so the
    // load is tried both inside tags and, where a cut lands there, on tag boundaries.
    for (size_t cut = 0; cut + 1 < file.size(); cut += 7) {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        FSWFMovie movie;
        std::vector<std::string> errors;
        // A cut load either succeeds with the missing-End warning or fails with at least one error
        // text; neither fails silently.
        if (LoadMovie(movie, part, errors)) {
            // A cut at a tag boundary has only lost the End tag.
            ASSERT_FALSE(movie.warnings.empty()) << cut;
            EXPECT_EQ(movie.warnings.back(), "the SWF data ends without an End tag") << cut;
        } else {
            EXPECT_FALSE(errors.empty()) << cut;
            ++failed;
        }
    }
    testing::internal::GetCapturedStderr();
    // At least one cut must have failed, or the loop would show nothing about damaged data.
    EXPECT_GT(failed, 0);
}

TEST(FlashMovie, CharactersAreWrittenOnceJustBeforeTheirFirstUse) {
    FSWFMovie movie = RichMovie();
    std::vector<uint8_t> file = WrittenMovie(movie);
    // Every character the written file names is defined by an earlier tag.
    ExpectCharactersBeforeUse(file);
    std::vector<int> ids;
    for (const auto& t : TagsOf(file))
        if (t.id >= 0) ids.push_back(t.id);
    // The sprite 9 needs 8, which needs the morph 5; the shape 2 needs the bitmap 1; the button
    // needs the square 3; the text needs its font. Character 10 is never placed.
    EXPECT_EQ(ids, (std::vector<int>{5, 8, 1, 2, 9, 3, 4, 6, 7}));
}

TEST(FlashMovie, UseChainsOfAnyLengthAndCyclesAreWrittenOnceDeepestFirst) {
    // A crafted movie can chain sprites that place one another through nearly every id; writing it
    // must neither exhaust the stack nor change the order a short chain is written in.
    constexpr uint16_t kLast = 60000;
    // Sprite n places n + 1 for each n below kLast, and kLast itself is a shape, so the chain from
    // sprite 1 is kLast characters long.
    FSWFMovie movie;
    for (uint16_t id = 1; id < kLast; ++id) {
        std::vector<std::unique_ptr<FlashTag>> t;
        t.push_back(Own(PlaceAt(1, static_cast<uint16_t>(id + 1))));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(std::make_unique<FlashTagEnd>());
        // Stored straight into the dictionary, without the copy AddCharacter makes, to keep
        // building the chain cheap.
        movie.dictionary[id] = Sprite(id, std::move(t));
    }
    movie.AddCharacter(Square(kLast, 100));
    auto& t = movie.GetTimeline();
    FlashTagPlaceObject2 place = PlaceAt(1, 1);
    t.VisitPlaceObject2(place);
    FlashTagShowFrame show;
    t.VisitShowFrame(show);
    t.EndBuild();
    std::vector<uint8_t> file = WrittenMovie(movie);
    std::vector<TagSeen> tags = TagsOf(file);
    // kLast characters, then the one PlaceObject2, the ShowFrame and End.
    ASSERT_EQ(tags.size(), size_t{kLast} + 3);
    // Deepest first: the shape kLast comes first and sprite 1 last, tags[i] holding kLast - i.
    for (uint16_t i = 0; i < kLast; ++i) ASSERT_EQ(tags[i].id, kLast - i) << i;
    FSWFMovie back;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadMovie(back, file, errors)) << errors.front();
    // The long chain loads back and writes the same bytes again.
    EXPECT_EQ(WrittenMovie(back), file);

    // Sprites 1 and 2 place each other and 3 places itself: each is written once, after what it
    // uses that was not already on its way out.
    FSWFMovie cycle;
    auto placing = [](uint16_t id, uint16_t placed) {
        std::vector<std::unique_ptr<FlashTag>> t;
        t.push_back(Own(PlaceAt(1, placed)));
        t.push_back(std::make_unique<FlashTagShowFrame>());
        t.push_back(std::make_unique<FlashTagEnd>());
        return Sprite(id, std::move(t));
    };
    cycle.dictionary[1] = placing(1, 2);
    cycle.dictionary[2] = placing(2, 1);
    cycle.dictionary[3] = placing(3, 3);
    // The main timeline places 3, then 1, then 2. Sprite 3 uses only itself, which is already on
    // its way, so it goes out first; sprite 1 needs 2, and 2 needs 1, which is on its way, so 2
    // goes before 1; the later placement of 2 writes nothing more.
    for (auto p : {PlaceAt(1, 3), PlaceAt(2, 1), PlaceAt(3, 2)}) cycle.GetTimeline().VisitPlaceObject2(p);
    cycle.GetTimeline().VisitShowFrame(show);
    cycle.GetTimeline().EndBuild();
    std::vector<int> ids;
    for (const auto& seen : TagsOf(WrittenMovie(cycle)))
        if (seen.id >= 0) ids.push_back(seen.id);
    EXPECT_EQ(ids, (std::vector<int>{3, 2, 1}));
}

TEST(FlashMovie, FrameLabelAnchorsSurviveLoadAndWrite) {
    // Labels with a named-anchor byte in the main timeline and in a sprite, and one without it.
    FlashTagDefineShape1 square = Square(1, 200);
    FlashTagPlaceObject2 inSprite = PlaceAt(1, 1);
    // The sprite body starts with its id (2) and its frame count (2), both 16-bit little endian.
    std::vector<uint8_t> spriteBody = Bytes({2, 0, 2, 0});
    // A frame label "eye" followed by one byte more than its text, the anchor byte the label must
    // keep.
    spriteBody = Concat(spriteBody, ShortTag(43, Bytes({'e', 'y', 'e', 0, 1})));
    spriteBody = Concat(spriteBody, WrittenBytes(inSprite));
    spriteBody = Concat(spriteBody, ShortTag(1, {}));
    // A second label, "b", with no anchor byte after it.
    spriteBody = Concat(spriteBody, ShortTag(43, Bytes({'b', 0})));
    spriteBody = Concat(spriteBody, ShortTag(1, {}));
    spriteBody = Concat(spriteBody, ShortTag(0, {}));
    RawTag talk(ShortTag(43, Bytes({'t', 'a', 'l', 'k', 0, 1})));
    RawTag sprite(ShortTag(39, spriteBody));
    FlashTagPlaceObject2 place = PlaceAt(1, 2);
    FlashTagShowFrame show;
    std::vector<uint8_t> file = File({&talk, &square, &sprite, &place, &show});
    FSWFMovie movie;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadMovie(movie, file, errors)) << errors.front();
    std::string label;
    EXPECT_TRUE(movie.GetTimeline().GetFrameLabel(0, label));
    EXPECT_EQ(label, "talk");
    // The written file equals the input byte for byte, so each label comes back with or without
    // its anchor byte as it was read.
    EXPECT_EQ(WrittenMovie(movie), file);
}

TEST(FlashMovie, ABuiltMovieReadsBackAndWritingIsAFixedPoint) {
    FSWFMovie movie = RichMovie();
    std::vector<uint8_t> once = WrittenMovie(movie);
    FSWFMovie back;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadMovie(back, once, errors)) << errors.front();
    // Two frames, the two ShowFrames of the main timeline, and the 24 frames per second the movie
    // was built with.
    EXPECT_EQ(back.header.frameCount, 2);
    EXPECT_EQ(back.GetFrameRate(), 24);
    // Everything but the unused square decodes as it was built.
    movie.dictionary.erase(10);
    EXPECT_EQ(swf_dump::Characters(back), swf_dump::Characters(movie));
    std::string label;
    EXPECT_TRUE(back.GetTimeline().GetFrameLabel(0, label));
    EXPECT_EQ(label, "talk");
    auto* outer = dynamic_cast<FlashTagSprite*>(back.GetCharacter(9));
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(outer->timeline.GetFrameLabel(1, label));
    EXPECT_EQ(label, "open");
    auto* inner = dynamic_cast<FlashTagSprite*>(back.GetCharacter(8));
    ASSERT_NE(inner, nullptr);
    FDisplayRecord r;
    // The inner sprite's element at depth 1 keeps the moved state at frame 1 with ratio 65535.
    ASSERT_TRUE(inner->timeline.elements[1].GetPlacedRecord(r, 1));
    EXPECT_EQ(r.ratio, 65535);
    // Writing the loaded movie gives the same bytes as the first write.
    EXPECT_EQ(WrittenMovie(back), once);

    // Instance paths go through both sprites.
    FlashIDEnabled* character = nullptr;
    // Case does not matter and outer separators are trimmed: "face" finds sprite 9 on the main
    // timeline, "eye" finds sprite 8 inside it, and the record returned is the placement's own,
    // with its name as written.
    EXPECT_TRUE(back.FindTimeline("/Face/EYE/", 0, r, character));
    EXPECT_EQ(character, inner);
    EXPECT_EQ(r.name, "eye");
    // No instance named "mouth" exists inside sprite 9.
    EXPECT_FALSE(back.FindTimeline("face/mouth", 0, r, character));
}

TEST(FlashMovie, InstancePathsNeedSpritesOnTheWay) {
    FlashTagDefineShape1 square = Square(1, 200);
    FlashTagPlaceObject2 place = PlaceAt(1, 1, "box");
    FlashTagShowFrame show;
    FSWFMovie movie;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadMovie(movie, File({&square, &place, &show}), errors));
    FDisplayRecord r;
    FlashIDEnabled* character = nullptr;
    // A path of one part resolves on the main timeline even though the character is a shape.
    EXPECT_TRUE(movie.FindTimeline("box", 0, r, character));
    // A shape has no timeline to look into, so a second part after it fails.
    EXPECT_FALSE(movie.FindTimeline("box/inner", 0, r, character));
    // An empty part fails in the path splitter before any timeline is searched.
    EXPECT_FALSE(movie.FindTimeline("a//b", 0, r, character));
}

TEST(FlashMovie, SplitTimelinePath) {
    struct Case {
        std::string path;
        bool ok;
        std::vector<std::string> parts;
        int errorPos;
        std::string errorText;
    } cases[] = {
        {"a//b", false, {}, 2, "syntax error: two '/' in a row"},
        {" /a/b/ ", true, {"a", "b"}, 0, ""},
        {"  a//b", false, {}, 4, "syntax error: two '/' in a row"},
        {"\t /a b", false, {}, 4, "invalid character"},
        {"a b", false, {}, 1, "invalid character"},
        {"face/ey-e", false, {}, 7, "invalid character"},
        {"///", false, {}, 0, "no path specified"},
        {"Mouth_2", true, {"Mouth_2"}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        std::vector<std::string> parts;
        int pos = 0;
        std::string text;
        EXPECT_EQ(SplitTimelinePath(path, parts, '/', pos, text), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(parts, c.parts) << c.path;
        } else {
            EXPECT_EQ(pos, c.errorPos) << c.path;
            EXPECT_EQ(text, c.errorText) << c.path;
        }
    }
}

TEST(FlashMovie, IdAllocationAndImport) {
    FSWFMovie empty;
    std::vector<uint16_t> ids;
    // An empty dictionary hands out ids from 1 upwards.
    empty.AllocateIDs(ids, 3);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 3}));
    FSWFMovie seven;
    seven.AddCharacter(Square(7, 10));
    EXPECT_FALSE(seven.AddCharacter(Square(7, 20)));
    // With id 7 taken, allocation starts at 7 + 1 and counts on: 8, 9, 10.
    seven.AllocateIDs(ids, 3);
    EXPECT_EQ(ids, (std::vector<uint16_t>{8, 9, 10}));
    // Asking for none leaves the vector empty, replacing the three ids it held.
    seven.AllocateIDs(ids, 0);
    EXPECT_TRUE(ids.empty());

    FSWFMovie target, source;
    target.AddCharacter(Square(1, 10));
    target.AddCharacter(Square(2, 10));
    source.AddCharacter(Square(1, 30));
    source.AddCharacter(Square(5, 50));
    // The source's 1 collides with the target's; the first id neither movie uses is 3 (the target
    // has 1 and 2, the source 1 and 5). Source 5 collides with nothing and keeps its id, so the
    // target ends with 1, 2, 3 and 5.
    target.ImportCharacters(source);
    EXPECT_EQ(target.dictionary.size(), 4u);
    // The 30-unit square, source id 1, is now id 3 in the target.
    EXPECT_EQ(static_cast<FlashTagDefineShape1*>(target.GetCharacter(3))->bounds.xmax, 30);
    EXPECT_EQ(static_cast<FlashTagDefineShape1*>(target.GetCharacter(5))->bounds.xmax, 50);
}

TEST(FlashMovie, RenumberingKeepsEveryReferenceAndEveryCharacter) {
    // The movie to renumber uses the id the allocator would hand out first (3), and references its
    // characters from a shape's new styles, a button, a morph shape, a sprite and a text. Renumbering
    // once gave two characters one id, left buttons and morph bitmaps on the old ids, and dropped
    // bitmaps that only morph shapes use.
    FSWFMovie movie = RichMovie();
    FSWFMovie allocator;
    for (uint16_t id : {1, 2}) allocator.AddCharacter(Square(id, 10));
    // A bitmap fill of bitmap 1 is added to the morph, so bitmap 1 gains a user that only a morph
    // shape reaches.
    auto* morph = static_cast<FlashTagDefineMorphShape*>(movie.GetCharacter(5));
    morph->fillStyles.styles.push_back(std::make_unique<FlashMorphFillStyleBitmap>(1, true));
    movie.RenumberIDs(allocator);
    EXPECT_EQ(movie.dictionary.size(), 10u);
    std::set<uint16_t> ids;
    for (const auto& [id, tag] : movie.dictionary) {
        EXPECT_EQ(id, tag->GetID());
        ids.insert(id);
    }
    // 1 and 2 collide; 3 to 10 are taken by the movie itself, so they become 11 and 12.
    EXPECT_EQ(ids, (std::set<uint16_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    auto* shape = static_cast<FlashTagDefineShape3*>(movie.GetCharacter(12));
    ASSERT_NE(shape, nullptr);
    // The bitmap fill in the shape's third change record now names 11.
    EXPECT_EQ(static_cast<FlashFillStyleBitmap*>(shape->shape.changeRecords[2].fillStyles.styles[0].get())->bitmapId, 11);
    // The morph's added bitmap fill now names 11 as well; the pointer taken before renumbering
    // still points at the morph's tag.
    EXPECT_EQ(static_cast<FlashMorphFillStyleBitmap*>(morph->fillStyles.styles[1].get())->bitmapId, 11);
    auto* outer = static_cast<FlashTagSprite*>(movie.GetCharacter(9));
    std::vector<FDisplayRecord> list;
    outer->timeline.GetDisplayList(0, list);
    // The outer sprite's second display record at frame 0, the placement at depth 2, now names 12.
    EXPECT_EQ(list[1].characterId, 12);

    std::vector<uint8_t> file = WrittenMovie(movie);
    ExpectCharactersBeforeUse(file);
    std::set<int> written;
    for (const auto& t : TagsOf(file))
        if (t.id >= 0) written.insert(t.id);
    // Every id but 10 is written: 10 is the square nothing places.
    EXPECT_EQ(written, (std::set<int>{3, 4, 5, 6, 7, 8, 9, 11, 12}));

    allocator.ImportCharacters(movie);
    // The allocator's 1 and 2 and the movie's ten characters share no id, so all twelve are kept.
    EXPECT_EQ(allocator.dictionary.size(), 12u);
}

TEST(FlashMovie, FrameRateIsUnsignedAndThePeriodIsAlwaysFinite) {
    FSWFMovie movie;
    // The rate is 8.8 fixed point: 0x0C is 12 and 0x80 is 128 / 256 = 0.5, so 12.5 frames per
    // second, 12 when truncated, and 1000 / 12.5 = 80 ms a frame.
    movie.header.rateFraction = 0x80;
    movie.header.rateInteger = 0x0C;
    EXPECT_EQ(movie.GetFrameRate(), 12);
    EXPECT_DOUBLE_EQ(movie.GetFramePeriodMs(), 80.0);
    // 200 frames per second once read as -56.
    movie.header.rateInteger = 200;
    movie.header.rateFraction = 0;
    EXPECT_EQ(movie.GetFrameRate(), 200);
    EXPECT_DOUBLE_EQ(movie.GetFramePeriodMs(), 5.0);
    // A rate of 0 has no period of its own.
    movie.header.rateInteger = 0;
    EXPECT_EQ(movie.GetFrameRate(), 0);
    // With both bytes 0 the period falls back to 12 frames per second, 1000 / 12 ms.
    EXPECT_DOUBLE_EQ(movie.GetFramePeriodMs(), 1000.0 / 12);
    movie.header.rateFraction = 0x80;
    // An integer part of 0 with a fraction of 0.5 is still a rate: 1000 / 0.5 = 2000 ms.
    EXPECT_DOUBLE_EQ(movie.GetFramePeriodMs(), 2000.0);
}

TEST(FlashMovie, CopiesAreDeepAndLeaveTheErrorsBehind) {
    FSWFMovie movie = RichMovie();
    movie.protect = 1;
    FlashTagJPEGTables tables;
    tables.data = {0xFF, 0xD8, 0xFF, 0xD9};
    movie.SetJPEGTables(tables);
    // Errors are set by hand to show the assignment leaves them behind.
    movie.errors = {"old"};
    FSWFMovie copy;
    copy = movie;
    EXPECT_TRUE(copy.errors.empty());
    EXPECT_EQ(copy.dictionary.size(), movie.dictionary.size());
    // The copy holds its own tag objects: the same id resolves to different addresses.
    EXPECT_NE(copy.GetCharacter(2), movie.GetCharacter(2));
    ASSERT_NE(copy.GetJPEGTables(), nullptr);
    // The copy writes the same bytes, Protect flag and JPEG tables included.
    EXPECT_EQ(WrittenMovie(copy), WrittenMovie(movie));
    std::vector<TagSeen> tags = TagsOf(WrittenMovie(copy));
    // Protect, then the JPEG tables, come before the first character of the written file.
    EXPECT_EQ(tags[0].code, 24);
    EXPECT_EQ(tags[1].code, 8);
    // Emptying the copy drops its characters and tables and leaves the original's untouched.
    copy.DeleteAll();
    EXPECT_TRUE(copy.dictionary.empty());
    EXPECT_EQ(copy.GetJPEGTables(), nullptr);
    EXPECT_FALSE(movie.dictionary.empty());
}

TEST(FlashMovie, MovingTakesTheCharactersOverWithoutCopies) {
    FSWFMovie movie = RichMovie();
    // The address of shape 2 before the move, compared afterwards to show the tag object itself
    // changed hands.
    const FlashIDEnabled* shape = movie.GetCharacter(2);
    const std::vector<uint8_t> written = WrittenMovie(movie);
    FSWFMovie moved(std::move(movie));
    EXPECT_EQ(moved.GetCharacter(2), shape);
    EXPECT_TRUE(movie.dictionary.empty());
    // The moved-from movie is empty, with neither characters nor frames.
    EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 0);
    EXPECT_EQ(WrittenMovie(moved), written);
}

// A sprite that counts the copies made of it.
class CountedSprite : public FlashTagSprite {
public:
    static int copies;
    CountedSprite() = default;
    // Only a copy made through this constructor counts, and Clone uses it, so any clone taken of
    // the sprite counts too.
    CountedSprite(const CountedSprite& o) : FlashTagSprite(o) { ++copies; }
    std::unique_ptr<FlashTag> Clone() const override { return std::make_unique<CountedSprite>(*this); }
};
int CountedSprite::copies = 0;

TEST(FlashMovie, LoadingKeepsTheCharactersReadNotCopies) {
    FlashTagSprite sprite;
    sprite.characterId = 3;
    FlashTagShowFrame show;
    FlashTagPlaceObject2 place = PlaceAt(1, 3);
    const std::vector<uint8_t> file = File({&sprite, &place, &show});
    // Sprite tags, code 39, are built as CountedSprite during this load; the factory it replaces
    // is kept to put back.
    const FlashTagFactory before = RegisterFlashTagFactory(
        39, [](flash_istream&, const FlashTagHeader&) -> std::unique_ptr<FlashTag> {
            return std::make_unique<CountedSprite>();
        });
    CountedSprite::copies = 0;
    FSWFMovie movie;
    std::vector<std::string> errors;
    flash_istream in(file.data(), file.size());
    const bool loaded = movie.Load(in, errors);
    // The earlier factory is restored before any assertion can return early, so later tests read
    // sprites the usual way.
    RegisterFlashTagFactory(39, before);
    ASSERT_TRUE(loaded);
    // The dictionary holds the very tag the reader built, its CountedSprite type intact, and no
    // copy of it was made.
    EXPECT_NE(dynamic_cast<CountedSprite*>(movie.GetCharacter(3)), nullptr);
    EXPECT_EQ(CountedSprite::copies, 0);
}

TEST(FlashMovie, MoviesOfMoreFramesOrTagsThanATemplateNeedsAreRefusedWithTheReason) {
    // Bare tags: a ShowFrame, and a FreeCharacter that builds nothing at all.
    const std::vector<uint8_t> frame = ShortTag(1, {});
    const std::vector<uint8_t> freeCharacter = ShortTag(3, {9, 0});
    // n copies of a tag's bytes end to end; space is reserved first since n reaches the tag limit.
    const auto repeat = [](const std::vector<uint8_t>& tag, uint64_t n) {
        std::vector<uint8_t> out;
        out.reserve(tag.size() * n);
        for (uint64_t i = 0; i < n; ++i) out.insert(out.end(), tag.begin(), tag.end());
        return out;
    };
    // A sprite (id 1) of the given nested tags and an End tag, behind a long header.
    const auto sprite = [](const std::vector<uint8_t>& nested) {
        // The body length is the nested tags plus six bytes: the sprite id, the frame count and
        // the nested End tag, two bytes each.
        const uint32_t length = static_cast<uint32_t>(nested.size()) + 6;
        // The first two bytes are the long header word of code 39 with length 63, then the 32-bit
        // length; id 1 follows.
        std::vector<uint8_t> out = {0xFF, 0x09, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24),
                                    1, 0, 0xFF, 0xFF};
        out.insert(out.end(), nested.begin(), nested.end());
        out.insert(out.end(), {0, 0});
        return out;
    };
    // FreeCharacter tags repeated tags - 1 times plus the End tag make exactly kMaxMovieTags tags,
    // the largest count that loads.
    const uint64_t tags = kMaxMovieTags;  // with the End tag: that many, then one more
    const std::string frames = std::to_string(kMaxTimelineFrames);
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        std::string error;  // empty: it loads
        // Refused from the tag headers, before a tag is read: the load, which asks the progress
        // question every few thousand tags read, never asks it after the start.
        bool refusedUnread = false;
    } cases[] = {
        {"main timeline at the frame limit", repeat(frame, kMaxTimelineFrames), ""},
        {"one frame more", repeat(frame, kMaxTimelineFrames + 1), "the movie has more than " + frames + " frames"},
        {"sprite at the frame limit", sprite(repeat(frame, kMaxTimelineFrames)), ""},
        {"sprite of one frame more", sprite(repeat(frame, kMaxTimelineFrames + 1)),
         "sprite 1 has more than " + frames + " frames"},
        {"tags at the limit", repeat(freeCharacter, tags - 1), ""},
        {"one tag more", repeat(freeCharacter, tags), "the movie holds more than " + std::to_string(tags) + " tags",
         true},
        {"a sprite's tags count", Concat(sprite(repeat(freeCharacter, tags / 2)), repeat(freeCharacter, tags / 2)),
         "the movie holds more than " + std::to_string(tags) + " tags"},
    };
    for (const auto& c : cases) {
        RawTag body(c.body);
        const std::vector<uint8_t> file = File({&body});
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        int askedAfterReading = 0;
        // The progress never cancels; it only counts questions asked once reading has begun.
        const bool loaded = movie.Load(in, errors, [&](uint64_t done, uint64_t) {
            if (done > 0) ++askedAfterReading;
            return false;
        });
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << c.what << ": " << (errors.empty() ? "" : errors[0]);
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        if (c.refusedUnread) {
            EXPECT_EQ(askedAfterReading, 0) << c.what;
        }
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.what;
        // A refused load keeps no character and no frame.
        EXPECT_TRUE(movie.dictionary.empty()) << c.what;
        EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 0) << c.what;
    }
}

// Tags of one-byte Stop actions, as bytes, for the action-record limit.
namespace stops {

// 16-bit value as two little-endian bytes.
std::vector<uint8_t> U16(uint32_t v) { return Bytes({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF)}); }
std::vector<uint8_t> U32(uint32_t v) { return Concat(U16(v & 0xFFFF), U16(v >> 16)); }

// A tag with a long header.
std::vector<uint8_t> Tag(uint16_t code, const std::vector<uint8_t>& body) {
    // A long header: the code shifted left six with 63 in the low bits, then the body's 32-bit
    // length.
    return Concat(Concat(U16(code << 6 | 63), U32(static_cast<uint32_t>(body.size()))), body);
}

// n Stop actions and the End action.
std::vector<uint8_t> List(uint64_t n) {
    // n Stop actions are n bytes of 0x07; the last byte is overwritten with the End action 0, so
    // the list is n + 1 bytes long.
    std::vector<uint8_t> list(n + 1, 0x07);
    list.back() = 0;
    return list;
}

std::vector<uint8_t> DoAction(uint64_t n) { return Tag(12, List(n)); }

// A PlaceObject2 at depth 1 whose clip actions (on load) hold the given numbers of actions.
std::vector<uint8_t> Place(const std::vector<uint64_t>& actions) {
    // A PlaceObject2 at depth 1 with clip actions, then the reserved 16-bit word and the 32-bit
    // all-events flags.
    std::vector<uint8_t> body = Concat(Bytes({0x80, 1, 0}), Concat(U16(0), U32(1)));
    for (uint64_t n : actions)
        body = Concat(Concat(body, Concat(U32(1), U32(static_cast<uint32_t>(n + 1)))), List(n));
    return Tag(26, Concat(body, U32(0)));
}

// Buttons of id 2 without characters: DefineButton's actions, DefineButton2's one condition.
std::vector<uint8_t> Button(uint64_t n) { return Tag(7, Concat(Bytes({2, 0, 0}), List(n))); }
// Id 2, a flags byte, the 16-bit offset 3 to the first condition, the zero that ends the empty
// record list, the condition's zero offset (last) and zero conditions, then the actions.
std::vector<uint8_t> Button2(uint64_t n) { return Tag(34, Concat(Bytes({2, 0, 0, 3, 0, 0, 0, 0, 0, 0}), List(n))); }

// A sprite of id 3 holding the given tags and its End tag.
std::vector<uint8_t> Sprite(const std::vector<uint8_t>& nested) {
    // Id 3 and a frame count of 1 come first, and the sprite's End tag closes it.
    return Tag(39, Concat(Concat(Bytes({3, 0, 1, 0}), nested), Bytes({0, 0})));
}

}  // namespace stops

TEST(FlashMovie, MoviesOfMoreActionRecordsThanATemplateNeedsAreRefusedWithTheReason) {
    using namespace stops;
    const uint64_t limit = kMaxMovieActionRecords;
    // Cases split the limit in halves and quarters; a half plus a half plus one is one record past
    // the limit.
    const uint64_t half = limit / 2, quarter = limit / 4;
    std::vector<uint64_t> spread(64, limit / 64);
    std::vector<uint64_t> spreadOneMore = spread;
    // The last of 64 clip actions gains one Stop, bringing the total to limit + 1.
    ++spreadOneMore.back();
    const std::string refusal = "the movie holds more than " + std::to_string(limit) + " action records";
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        bool refused;
    } cases[] = {
        {"one clip action at the limit", Place({limit}), false},
        {"one clip action of one more", Place({limit + 1}), true},
        {"one clip action far past it", Place({8 * limit}), true},
        {"many clip actions at the limit", Place(spread), false},
        {"many clip actions of one more", Place(spreadOneMore), true},
        {"DoActions of two frames, one more", Concat(Concat(DoAction(half), ShortTag(1, {})), DoAction(half + 1)),
         true},
        {"button actions count", Concat(Button(half), Button2(half + 1)), true},
        {"a sprite's actions count with the movie's", Concat(DoAction(half), Sprite(DoAction(half + 1))), true},
        {"every kind together at the limit",
         Concat(Concat(DoAction(quarter), Place({quarter})), Concat(Button2(quarter), Sprite(DoAction(quarter)))),
         false},
    };
    for (const auto& c : cases) {
        RawTag body(c.body);
        const std::vector<uint8_t> file = File({&body});
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        const bool loaded = movie.Load(in, errors);
        if (!c.refused) {
            EXPECT_TRUE(loaded) << c.what << ": " << (errors.empty() ? "" : errors[0]);
            // A load that passes has read exactly the limit's worth of records.
            EXPECT_EQ(in.actionRecords, limit) << c.what;
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(errors, std::vector<std::string>{refusal}) << c.what;
        // Reading stopped at the first record past the limit instead of building the rest.
        EXPECT_EQ(in.actionRecords, limit + 1) << c.what;
        EXPECT_TRUE(movie.dictionary.empty()) << c.what;
        EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 0) << c.what;
    }
}

// Placements named by long names, as bytes, for the name limit and the sharing of names.
namespace names {

using stops::Tag;
using stops::U16;

// A PlaceObject2 of character 1 at the depth, named by n copies of the letter.
std::vector<uint8_t> Place(uint16_t depth, uint64_t n, char letter = 'a') {
    // The flag byte asks for a character and a name only; the depth, character 1 and the name of n
    // letters with its zero end follow.
    std::vector<uint8_t> body = Concat(Bytes({0x22}), Concat(U16(depth), U16(1)));
    body.insert(body.end(), n, static_cast<uint8_t>(letter));
    body.push_back(0);
    return Tag(26, body);
}

// A move of the depth to x; renamed when n is above 0.
std::vector<uint8_t> Move(uint16_t depth, int32_t x, uint64_t n = 0, char letter = 'a') {
    FlashMatrix m;
    m.translateX = x;
    flash_ostream matrix;
    m.Write(matrix);
    // Without a name the flags ask for a move with a matrix; with one a name follows the matrix.
    std::vector<uint8_t> body = Concat(Bytes({n > 0 ? 0x25 : 0x05}), Concat(U16(depth), matrix.bytes()));
    if (n > 0) {
        body.insert(body.end(), n, static_cast<uint8_t>(letter));
        body.push_back(0);
    }
    return Tag(26, body);
}

std::vector<uint8_t> Remove(uint16_t depth) { return ShortTag(28, U16(depth)); }
std::vector<uint8_t> Show() { return ShortTag(1, {}); }

// Frames of moves of the depths, each to a place of its own: each frame ends with a ShowFrame.
std::vector<uint8_t> Moves(int frames, uint16_t depths) {
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        for (uint16_t d = 1; d <= depths; ++d) {
            // Positions alternate between 20 and 40 from frame to frame, so each move changes its
            // depth and adds a record.
            const std::vector<uint8_t> move = Move(d, 20 * (f % 2 + 1));
            out.insert(out.end(), move.begin(), move.end());
        }
        const std::vector<uint8_t> show = Show();
        out.insert(out.end(), show.begin(), show.end());
    }
    return out;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace names

TEST(FlashMovie, MoviesNamingInstancesInMoreBytesThanATemplateNeedsAreRefusedWithTheReason) {
    using namespace names;
    const uint64_t limit = kMaxMovieNameBytes;
    std::vector<std::vector<uint8_t>> spread, spreadOneMore;
    // 64 names of limit / 64 bytes each, in different letters so no two depths share a text.
    for (uint16_t d = 1; d <= 64; ++d) spread.push_back(Place(d, limit / 64, static_cast<char>('a' + d % 26)));
    spreadOneMore = spread;
    // One more name of one byte makes the total limit + 1.
    spreadOneMore.push_back(Place(65, 1));
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        bool refused;
    } cases[] = {
        {"one name at the limit", Place(1, limit), false},
        {"one name of one more", Place(1, limit + 1), true},
        {"one name far past it", Place(1, 16 * limit), true},
        {"names of many depths at the limit", Join(spread), false},
        {"names of many depths, one more", Join(spreadOneMore), true},
        // Moves and frames of a placed name read no name again.
        {"a name at the limit moved on many frames", Join({Place(1, limit), Show(), Moves(2000, 1)}), false},
        {"a name read again counts again", Join({Place(1, limit / 2), Show(), Move(1, 0, limit / 2 + 1)}), true},
        {"a placement after a removal counts again",
         Join({Place(1, limit / 2), Show(), Remove(1), Show(), Place(1, limit / 2 + 1)}), true},
        {"a sprite's names count with the movie's", Join({Place(1, limit / 2), stops::Sprite(Place(1, limit / 2 + 1))}),
         true},
        {"a sprite's name alone past the limit", stops::Sprite(Place(1, limit + 1)), true},
    };
    for (const auto& c : cases) {
        RawTag body(c.body);
        const std::vector<uint8_t> file = File({&body});
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        const bool loaded = movie.Load(in, errors);
        if (!c.refused) {
            EXPECT_TRUE(loaded) << c.what << ": " << (errors.empty() ? "" : errors[0]);
            // The count read equals the limit, the largest total that loads.
            EXPECT_EQ(in.nameBytes, limit) << c.what;
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(errors, std::vector<std::string>{"the movie's placements name instances in more than 1048576 bytes"})
            << c.what;
        // The count only has to pass the limit; how far it got before stopping is not fixed here.
        EXPECT_GT(in.nameBytes, limit) << c.what;
        EXPECT_TRUE(movie.dictionary.empty()) << c.what;
        EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 0) << c.what;
    }
}

TEST(FlashMovie, StatesShareTheNameTheirPlacementsGave) {
    using namespace names;
    const uint64_t n = 4096;
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        // The distinct text addresses counted below; records sharing one name show up as one
        // entry.
        size_t texts;  // texts held (by address) for the names on the timeline that holds the placements
        size_t named;  // records that carry a name
    } cases[] = {
        {"one name moved on every frame", Join({Place(1, n), Show(), Moves(300, 1)}), 1, 301},
        {"one name on many depths", Join({Place(1, n), Place(2, n),
                                          Place(3, n), Place(4, n), Show(), Moves(100, 4)}),
         1, 404},
        {"one name given again after a removal",
         Join({Place(1, n), Show(), Moves(10, 1), Remove(1), Show(), Place(1, n), Show(), Moves(10, 1)}), 1, 22},
        {"a move that renames", Join({Place(1, n), Show(), Moves(10, 1), Move(1, 0, n, 'b'), Show(), Moves(10, 1)}), 2,
         22},
        {"one name moved on every frame of a sprite", stops::Sprite(Join({Place(1, n), Show(), Moves(300, 1)})), 1, 301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawTag body(c.body);
        const std::vector<uint8_t> file = File({&body});
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        ASSERT_TRUE(movie.Load(in, errors)) << (errors.empty() ? "" : errors[0]);
        // When the body holds a sprite (id 3), the placements are on its timeline rather than the
        // main one.
        const FTimeline* timeline = &movie.mainTimeline;
        if (auto it = movie.dictionary.find(3); it != movie.dictionary.end())
            timeline = &dynamic_cast<const FlashTagSprite&>(*it->second).timeline;
        std::set<const void*> texts;
        size_t named = 0;
        for (const auto& [depth, element] : timeline->elements)
            for (const FDisplayRecord& r : element.records) {
                if (r.name.empty()) continue;
                ++named;
                EXPECT_EQ(r.name.size(), n);
                // Collected by address: records sharing one text give the same pointer.
                texts.insert(r.name.c_str());
            }
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(texts.size(), c.texts);
        // A clip cut out of the timeline and the lists of its frames hold the same texts.
        const FTimeline clip = timeline->ExtractFrames(2, 5);
        std::vector<FDisplayRecord> list;
        clip.GetDisplayList(4, list);
        ASSERT_FALSE(list.empty());
        for (const FDisplayRecord& r : list) EXPECT_EQ(texts.count(r.name.c_str()), 1u);
    }
}

TEST(FlashMovie, APackedBodyAsksTheProgressWhileItInflatesAndACancelKeepsNothing) {
    // A name of 24 MiB packs into kilobytes; the body inflates twice (measured, then kept) before a
    // tag is read, which without questions froze the window for most of a second at 64 MiB.
    RawTag body(names::Place(1, 24u << 20));
    const std::vector<uint8_t> file = File({&body});
    uLongf size = compressBound(static_cast<uLong>(file.size() - 8));
    std::vector<uint8_t> packed(8 + size);
    // The eight header bytes (signature, version, length) are kept; 'C' marks the rest as
    // zlib-compressed, the bytes compress2 packs below.
    std::copy_n(file.begin(), 8, packed.begin());
    packed[0] = 'C';
    ASSERT_EQ(compress2(packed.data() + 8, &size, file.data() + 8, static_cast<uLong>(file.size() - 8), 9), Z_OK);
    packed.resize(8 + size);
    ASSERT_LT(packed.size(), 64u << 10);
    // Never cancelled, cancelled while measuring, cancelled while keeping.
    for (int cancelAt : {-1, 0, 7}) {
        SCOPED_TRACE(cancelAt);
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(packed.data(), packed.size());
        int whileInflating = 0;  // questions before the body was inflated (out of the packed bytes)
        const bool loaded = movie.Load(in, errors, [&](uint64_t, uint64_t total) {
            // Only questions counted out of the packed bytes, asked while the body inflates, are
            // counted; the rest never cancel.
            if (total != packed.size()) return false;
            // The question numbered cancelAt returns true and stops the load: -1 never, 0 on the
            // first, 7 on the eighth.
            return whileInflating++ == cancelAt;
        });
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(movie.dictionary.empty());
        if (cancelAt < 0) {
            // Uncancelled, the inflating asks at least ten questions before the name limit refuses
            // the body.
            EXPECT_GE(whileInflating, 10);
            EXPECT_EQ(errors, std::vector<std::string>{NameBytesRefusal()});
        } else {
            // A cancel stops the questions at once: exactly cancelAt + 1 were asked.
            EXPECT_EQ(whileInflating, cancelAt + 1);
            EXPECT_EQ(errors, std::vector<std::string>{kSwfLoadCancelled});
        }
    }
}

TEST(FlashMovie, MoviesOfMoreDisplayStatesThanATemplateNeedsAreRefusedWithTheReason) {
    // Every move below changes its depth, so each frame adds one record a depth moved (four depths
    // keep the frames within their own limit). Packed, a few kilobytes hold them all and the limit
    // stands at its floor; a file as long as its states (an honest long template) is not refused.
    using namespace names;
    const int limit = static_cast<int>(kMaxMovieDisplayRecords);
    // Places depths 1 to the given number with empty names in one frame.
    const auto placed = [](uint16_t depths) {
        std::vector<std::vector<uint8_t>> tags;
        for (uint16_t d = 1; d <= depths; ++d) tags.push_back(Place(d, 0));
        tags.push_back(Show());
        return Join(tags);
    };
    const auto pack = [](const std::vector<uint8_t>& file) {
        uLongf size = compressBound(static_cast<uLong>(file.size() - 8));
        std::vector<uint8_t> packed(8 + size);
        std::copy_n(file.begin(), 8, packed.begin());
        packed[0] = 'C';
        EXPECT_EQ(compress2(packed.data() + 8, &size, file.data() + 8, static_cast<uLong>(file.size() - 8), 9), Z_OK);
        packed.resize(8 + size);
        return packed;
    };
    // Four placements plus (limit / 4 - 1) frames of four moves give limit records; the single
    // extra move makes limit + 1.
    const std::vector<uint8_t> pastTheFloor = Join({placed(4), Moves(limit / 4 - 1, 4), Move(1, 0), Show()});
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        bool packed;
        bool refused;
    } cases[] = {
        {"four depths moved up to the limit", Join({placed(4), Moves(limit / 4 - 1, 4)}), true, false},
        {"one move more", pastTheFloor, true, true},
        {"eight depths moved together past it", Join({placed(8), Moves(limit / 8, 8)}), true, true},
        {"a sprite's states count with the movie's",
         Join({stops::Sprite(Join({placed(4), Moves(limit / 8, 4)})), placed(4), Moves(limit / 8, 4)}), true, true},
        {"a sprite's states alone past the limit", stops::Sprite(Join({placed(4), Moves(limit / 4, 4)})), true, true},
        {"one move more, unpacked: a byte a state", pastTheFloor, false, false},
    };
    for (const auto& c : cases) {
        RawTag body(c.body);
        const std::vector<uint8_t> file = c.packed ? pack(File({&body})) : File({&body});
        // Packed files stay under the floor, so their limit is the floor itself.
        if (c.packed) ASSERT_LT(file.size(), kMaxMovieDisplayRecords) << c.what;
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        const bool loaded = movie.Load(in, errors);
        if (!c.refused) {
            EXPECT_TRUE(loaded) << c.what << ": " << (errors.empty() ? "" : errors[0]);
            // A body that loads has built at least the floor's worth of display records.
            EXPECT_GE(movie.mainTimeline.recordsBuilt, kMaxMovieDisplayRecords) << c.what;
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(errors, std::vector<std::string>{"the movie's timelines hold more than 131072 display states"})
            << c.what;
        EXPECT_TRUE(movie.dictionary.empty()) << c.what;
        EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 0) << c.what;
    }
}

TEST(FlashMovie, SpritesNestedTooDeepAreRefusedWithTheReasonAndNothingOnStderr) {
    // Eight levels load; a ninth is named in the one error, and nothing of it is printed.
    for (int levels : {8, 9}) {
        // The nest is built from the inside out, starting with the innermost sprite's End tag.
        std::vector<uint8_t> body = Bytes({0x00, 0x00});  // End
        for (int level = levels; level >= 1; --level) {
            flash_ostream out;
            // Each level wraps the one inside with a sprite header of length body + 4, for its id
            // and frame count.
            WriteTagHeader(out, 39, static_cast<uint32_t>(body.size() + 4));
            // The id is the level, so the innermost sprite, the one past eight levels, is sprite
            // 9.
            WriteU16(out, static_cast<uint16_t>(level));
            WriteU16(out, 1);
            WriteBytes(out, body);
            body = out.bytes();
        }
        RawTag nest(body);
        const std::vector<uint8_t> file = File({&nest});
        FSWFMovie movie;
        std::vector<std::string> errors;
        flash_istream in(file.data(), file.size());
        testing::internal::CaptureStderr();
        const bool loaded = movie.Load(in, errors);
        // Neither the load that passes nor the refused one prints anything to stderr.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << levels;
        if (levels == 8) {
            EXPECT_TRUE(loaded) << (errors.empty() ? "" : errors[0]);
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(errors, std::vector<std::string>{"sprite definitions are nested more than 8 deep (sprite 9)"});
        }
    }
}

TEST(FlashMovie, DownloadedMoviesWriteBackAsAFixedPoint) {
    // Script-era movies carry tags the library does not decode: they load, keep those tags, and
    // write back as a fixed point.
    struct Case {
        const char* name;
        std::set<std::string> errors;
        // When true the written file must hold the same multiset of tag codes as the stored one.
        bool sameTags;  // false for the made file, whose old tag forms are written in the new ones
    } cases[] = {
        {"express_install", {}, true},
        {"soundmanager2", {}, true},
        {"videojs_player", {}, true},
        {"display_list", {}, false},
        {"mediaelement_player", {}, true},
        {"zeroclipboard", {}, true},
    };
    for (const auto& c : cases) {
        flash_ifstream in(kDir + c.name + ".swf");
        ASSERT_TRUE(in.good()) << c.name;
        FSWFMovie movie;
        std::vector<std::string> errors;
        testing::internal::CaptureStderr();
        // A stored movie with no expected errors must load; the set compared below is the exact
        // error texts expected.
        EXPECT_EQ(movie.Load(in, errors), c.errors.empty()) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()), c.errors) << c.name;
        std::vector<uint8_t> once = WrittenMovie(movie);
        // Nothing is dropped: the same tags, at most in another order.
        flash_ifstream again(kDir + c.name + ".swf");
        std::vector<uint8_t> original(again.data(), again.data() + again.size());
        std::multiset<uint16_t> before, after;
        for (const TagSeen& t : TagsOf(original)) before.insert(t.code);
        for (const TagSeen& t : TagsOf(once)) after.insert(t.code);
        // Order may change, since characters move to just before first use, but no code is gained
        // or lost.
        if (c.sameTags) { EXPECT_EQ(after, before) << c.name; }
        FSWFMovie back;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(LoadMovie(back, once, errors)) << c.name << ": " << errors.front();
        testing::internal::GetCapturedStderr();
        // The written file loads and writes the same bytes again, and keeps its frame count.
        EXPECT_EQ(WrittenMovie(back), once) << c.name;
        EXPECT_EQ(back.GetTimeline().GetFrameCount(), movie.GetTimeline().GetFrameCount()) << c.name;
    }
}

namespace {

// A file of the given version from finished tag bytes; with `end`, an End tag closes it.
std::vector<uint8_t> FileOf(const std::vector<std::vector<uint8_t>>& tags, uint8_t version = 8, bool end = true) {
    // Finished tag bytes are joined as they are; the End tag is added unless `end` is false.
    std::vector<uint8_t> body;
    for (const auto& t : tags) body.insert(body.end(), t.begin(), t.end());
    if (end) body.insert(body.end(), {0, 0});
    FlashHeader h;
    h.version = version;
    h.frame = FlashRect(0, 0, 11000, 8000);
    h.rateInteger = 12;
    h.frameCount = 0;
    // The frame count is the number of ShowFrame tags passed, each the two bytes {0x40, 0x00}.
    for (const auto& t : tags) h.frameCount += t == std::vector<uint8_t>{0x40, 0x00};
    flash_ostream out;
    h.Write(out);
    WriteBytes(out, body);
    std::vector<uint8_t> file = out.bytes();
    uint32_t n = static_cast<uint32_t>(file.size());
    // The length field, bytes 4 to 7, is set from the finished file, header included, little
    // endian.
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(n >> (8 * i));
    return file;
}

template <typename T>
std::vector<uint8_t> TagBytes(T tag, uint8_t version = 8) {
    // Writes a tag at the given version, defaulting to the version FileOf writes.
    return WrittenBytes(tag, version);
}

}  // namespace

TEST(FlashMovie, UndecodedTagsLoadAndWriteBackInTheirPlace) {
    // What a Flash 8 template opens with, a sprite that holds an undecoded tag, the sprite's
    // init actions, a character kind the library does not decode (placed) and a class list that
    // names a sprite no frame places.
    std::vector<std::unique_ptr<FlashTag>> nested;
    // A tag of code 66 with raw bytes, nested in sprite 2, that no class of the library decodes.
    auto tabIndex = std::make_unique<FlashTag>(66);
    tabIndex->rawData = Bytes({1, 0, 2, 0});
    nested.push_back(std::move(tabIndex));
    nested.push_back(Own(PlaceAt(1, 1)));
    nested.push_back(Own(FlashTagShowFrame()));
    std::unique_ptr<FlashTagSprite> sprite = Sprite(2, std::move(nested));
    // Sprite 5 has no tags and no frame places it; only the code-76 list names it.
    std::unique_ptr<FlashTagSprite> library = Sprite(5, {});
    FlashTagDefineShape1 square = Square(1, 200);
    std::vector<uint8_t> file = FileOf({
        ShortTag(69, {0x08, 0, 0, 0}),
        ShortTag(77, {'<', 'x', '/', '>', 0}),
        TagBytes(square),
        TagBytes(*sprite),
        ShortTag(59, {2, 0, 0}),
        TagBytes(*library),
        ShortTag(76, {2, 0, 5, 0, 'L', 0, 0, 0, 'M', 0}),
        TagBytes(PlaceAt(1, 2, "clip")),
        TagBytes(FlashTagShowFrame()),
        ShortTag(77, {'<', 'y', '/', '>', 0}),
        ShortTag(83, {4, 0, 0xAA, 0xBB}),
        TagBytes(PlaceAt(2, 4)),
        TagBytes(FlashTagShowFrame()),
    });
    FSWFMovie movie;
    std::vector<std::string> errors;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadMovie(movie, file, errors));
    std::string trace = testing::internal::GetCapturedStderr();
    // Undecoded tags are not errors: the load succeeds with an empty error list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Each undecoded code is named once, in the trace as well.
    EXPECT_EQ(movie.warnings.size(), 6u);
    EXPECT_EQ(std::count(movie.warnings.begin(), movie.warnings.end(), "unknown tag 77 is not decoded; kept as it is"), 1);
    EXPECT_NE(trace.find("unknown tag 66 is not decoded"), std::string::npos);
    FDisplayRecord record;
    FlashIDEnabled* character = nullptr;
    // The named placement of sprite 2 resolves as usual although the sprite holds an undecoded
    // tag.
    EXPECT_TRUE(movie.FindTimeline("clip", 0, record, character));

    testing::internal::CaptureStderr();
    std::vector<uint8_t> written = WrittenMovie(movie);
    testing::internal::GetCapturedStderr();
    // The kept tags come back in their places, so the written file equals the input byte for byte.
    EXPECT_EQ(written, file);

    // Renumbering follows the ids the kept tags name.
    movie.ReplaceID(2, 9);
    movie.ReplaceID(5, 8);
    std::vector<uint8_t> renumbered = WrittenMovie(movie);
    FSWFMovie back;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadMovie(back, renumbered, errors));
    testing::internal::GetCapturedStderr();
    const auto& kept = back.GetTimeline().keptTags;
    // Five kept tags: codes 69, 77, 59, 76 and 77 again; the code-83 tag defines a character and
    // is held in the dictionary instead.
    ASSERT_EQ(kept.size(), 5u);
    // The code-59 tag named sprite 2, now 9.
    EXPECT_EQ(kept[2].tag->rawData, Bytes({9, 0, 0}));
    // The code-76 list named 2 and 5, now 9 and 8.
    EXPECT_EQ(kept[3].tag->rawData, Bytes({2, 0, 8, 0, 'L', 0, 0, 0, 'M', 0}));
}

TEST(FlashMovie, SoundsAndAssetListsAreWrittenAndLeftOutCharactersNamed) {
    FlashTagDefineSound sound;
    sound.characterId = 4;
    sound.soundFlags = 0x02;
    sound.sampleCount = 1;
    sound.data = {0, 0};
    FlashTagStartSound start;
    start.soundId = 4;
    FlashTagImportAssets imports;
    imports.url = "lib.swf";
    // Id 6 comes from the import list and is defined nowhere in the file; the placement of 6 below
    // needs no definition written.
    imports.ids = {6};
    imports.names = {"Shared"};
    FlashTagExportAssets exports;
    exports.ids = {1};
    exports.names = {"Square"};
    FlashTagDefineShape1 square = Square(1, 200);
    FlashTagDefineShape1 unused = Square(7, 100);
    std::vector<uint8_t> file = FileOf({TagBytes(imports), TagBytes(sound), TagBytes(start), TagBytes(square),
                                        TagBytes(unused), TagBytes(exports), TagBytes(PlaceAt(1, 6)),
                                        TagBytes(FlashTagShowFrame())});
    FSWFMovie movie;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadMovie(movie, file, errors));
    testing::internal::CaptureStderr();
    std::vector<TagSeen> tags = TagsOf(WrittenMovie(movie));
    // What is still left out by design is named.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SWF: character 7 (tagDefineShape) is used by no frame and is not written\n");
    std::vector<uint16_t> codes;
    for (const auto& t : tags) codes.push_back(t.code);
    // Imports, the sound before the StartSound that uses it, square 1 before the export list that
    // names it, then the placement, the frame and End.
    EXPECT_EQ(codes, (std::vector<uint16_t>{57, 14, 15, 2, 56, 26, 1, 0}));
}

TEST(FlashMovie, DataEndingAtATagBoundaryLoadsWithAWarning) {
    FlashTagDefineShape1 square = Square(1, 200);
    // Version 6 and no End tag: the data stops cleanly after the ShowFrame.
    std::vector<uint8_t> file = FileOf({TagBytes(square), TagBytes(PlaceAt(1, 1)), TagBytes(FlashTagShowFrame())}, 6, false);
    FSWFMovie movie;
    std::vector<std::string> errors;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadMovie(movie, file, errors));
    testing::internal::GetCapturedStderr();
    // A clean end without End is one warning, not an error, and the frame read before it is kept.
    EXPECT_EQ(movie.warnings, std::vector<std::string>{"the SWF data ends without an End tag"});
    EXPECT_EQ(movie.GetTimeline().GetFrameCount(), 1);
    // Cut inside a tag is still an error.
    file.pop_back();
    FSWFMovie cut;
    testing::internal::CaptureStderr();
    // Four bytes off the end (one popped, three more cut) lands inside the PlaceObject2, which
    // fails the load.
    EXPECT_FALSE(LoadMovie(cut, std::vector<uint8_t>(file.begin(), file.end() - 3), errors));
    testing::internal::GetCapturedStderr();
}
