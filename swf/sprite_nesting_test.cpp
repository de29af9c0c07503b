// Cycles of sprites and buttons that place one another, found in movies read back from the writer.
#include "swf/sprite_nesting.h"

#include <gtest/gtest.h>

#include "swf/flash_display.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_stream.h"
#include "swf/swf_shape_builder.h"

namespace {

// Every case builds its placements with this, so each record names a character and a depth and
// carries no other flagged field.
FDisplayRecord Place(uint16_t id, int depth) {
    FDisplayRecord r;
    r.flags = kDisplayHasCharacter;
    r.characterId = id;
    r.depth = depth;
    return r;
}

// A sprite of `frames` frames placing each of `ids` at depths 1, 2, ... in frame `frame`.
FlashTagSprite Sprite(uint16_t id, std::vector<uint16_t> ids, int frame = 0, int frames = 1) {
    FlashTagSprite s;
    s.SetID(id);
    // Both the tag's frame count and its timeline's are set, so a record added to a later frame
    // (frame 2 of 3 for sprite 6 below) lies inside the frames the sprite declares.
    s.frameCount = static_cast<uint16_t>(frames);
    s.timeline.frameCount = frames;
    // Depth rises by one per entry, so {3, 3} gives two records, at depths 1 and 2.
    int depth = 1;
    for (uint16_t placed : ids) s.timeline.AddRecord(Place(placed, depth++), frame);
    return s;
}

// One button record shows `shows` at depth 1 in the given states. The third case puts sprite 8
// only in the over state, so its cycle runs through a state other than up.
FlashTagDefineButton2 Button(uint16_t id, uint16_t shows, uint8_t states) {
    FlashTagDefineButton2 b;
    b.SetID(id);
    FlashButtonRecord r;
    r.characterId = shows;
    r.depth = 1;
    r.stateFlags = states;
    b.records.push_back(r);
    return b;
}

// A filled triangle that places nothing, so a chain ending in it holds no cycle.
FlashTagDefineShape3 Shape(uint16_t id) {
    swf_shape_builder b(id);
    b.Polygon({{0, 0}, {100, 0}, {100, 100}}, b.AddSolidFill(FlashRGBA(255, 0, 0)));
    return b.Take();
}

// Written and read back, so the check sees what a file gives.
FSWFMovie RoundTrip(FSWFMovie& movie) {
    // The header and the main timeline both declare one frame, matching frame 0, the only
    // main-timeline frame the cases place into.
    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 2000, 2000);
    header.rateInteger = 12;
    header.frameCount = 1;
    movie.SetHeader(header);
    movie.mainTimeline.frameCount = 1;
    flash_ostream out;
    EXPECT_TRUE(movie.Write(out));
    flash_istream in(out.bytes().data(), out.bytes().size());
    FSWFMovie loaded;
    std::vector<std::string> errors;
    // A load failure shows the first error text, and the movie is still returned to the caller.
    EXPECT_TRUE(loaded.Load(in, errors)) << (errors.empty() ? "" : errors[0]);
    return loaded;
}

// Each case builds a movie, round-trips it unless `written` is false, and checks both the return
// value and the one message appended after an earlier one.
TEST(SpriteNesting, CyclesAreNamedAndAcyclicNestingPasses) {
    struct item {
        const char* name;
        void (*build)(FSWFMovie&);
        const char* message;  // null: no cycle
        bool written = true;  // the writer leaves out characters no frame places
    };
    const std::vector<item> cases = {
        {"a sprite placing itself twice",
         [](FSWFMovie& m) {
             // The shortest cycle is one sprite long, and its message has no "through" list.
             m.AddCharacter(Sprite(3, {3, 3}));
             m.mainTimeline.AddRecord(Place(3, 1), 0);
         },
         "sprite 3 places itself, so drawing it would never end"},
        {"through another sprite, in a later frame",
         [](FSWFMovie& m) {
             m.AddCharacter(Shape(1));
             m.AddCharacter(Sprite(5, {1, 6}));
             // Sprite 6 places 5 only in frame 2 of its 3 frames, so the cycle 5, 6, 5 is found
             // only by looking past frame 0. Shape 1 beside it leads nowhere.
             m.AddCharacter(Sprite(6, {5}, 2, 3));
             m.mainTimeline.AddRecord(Place(5, 1), 0);
         },
         "sprite 5 places itself through sprite 6, so drawing it would never end"},
        {"through a button's over state and two sprites",
         [](FSWFMovie& m) {
             // The cycle is 5, button 7, 8, 9 and back to 5. The message lists the characters in
             // between in the order they are reached, with "and" before the last.
             m.AddCharacter(Sprite(5, {7}));
             m.AddCharacter(Button(7, 8, kButtonOver));
             m.AddCharacter(Sprite(8, {9}));
             m.AddCharacter(Sprite(9, {5}));
             m.mainTimeline.AddRecord(Place(5, 1), 0);
         },
         "sprite 5 places itself through button 7, sprite 8 and sprite 9, so drawing it would never end"},
        {"a cycle no frame of the main timeline shows",
         [](FSWFMovie& m) {
             // Nothing places 10 or 11 on the main timeline, so this movie is checked as built,
             // and its cycle is still reported.
             m.AddCharacter(Sprite(10, {11}));
             m.AddCharacter(Sprite(11, {10}));
         },
         "sprite 10 places itself through sprite 11, so drawing it would never end", false},
        {"sprites sharing a sprite, and a chain eight deep",
         [](FSWFMovie& m) {
             // There is no cycle here, although sprite 2 is reached from 3, from 4 and from each
             // of 20 to 27, and 27 places button 28, which shows 4. The chain is 20 to 27, then
             // 28, 4, 3, 2 and 1, and being reached twice by different paths must not count as a
             // cycle.
             m.AddCharacter(Shape(1));
             m.AddCharacter(Sprite(2, {1, 1}));
             m.AddCharacter(Sprite(3, {2, 1}));
             m.AddCharacter(Sprite(4, {2, 3}));
             for (uint16_t id = 20; id < 28; ++id) m.AddCharacter(Sprite(id, {static_cast<uint16_t>(id + 1), 2}));
             m.AddCharacter(Button(28, 4, kButtonUp | kButtonDown));
             m.mainTimeline.AddRecord(Place(4, 1), 0);
             m.mainTimeline.AddRecord(Place(20, 2), 0);
         },
         nullptr},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.name);
        FSWFMovie movie;
        c.build(movie);
        FSWFMovie loaded = c.written ? RoundTrip(movie) : movie;
        // The earlier message shows that the check appends rather than replaces: a cycle leaves
        // two entries, none leaves one.
        std::vector<std::string> errors{"earlier message"};
        EXPECT_EQ(CheckSpriteNesting(loaded, errors), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[1], c.message);
        } else {
            EXPECT_EQ(errors.size(), 1u);
        }
    }
}

TEST(SpriteNesting, ALongCycleIsFoundWithoutRecursionAndNamedInOneLine) {
    // 20,000 sprites, each placing the next, the last placing the second: deeper than any call
    // stack would take one frame per sprite.
    FSWFMovie movie;
    // Sprite 100+i places 100+i+1, and the last, 20099, places 101. So 100 only leads into a cycle
    // of 19,999 sprites, 101 through 20099.
    constexpr uint16_t kFirst = 100, kCount = 20000;
    for (uint16_t i = 0; i < kCount; ++i) {
        const uint16_t next = i + 1 < kCount ? uint16_t(kFirst + i + 1) : uint16_t(kFirst + 1);
        movie.AddCharacter(Sprite(uint16_t(kFirst + i), {next}));
    }
    // The cycle runs from 101 to 20099, without 100.
    std::vector<uint16_t> cycle = FindSpriteCycle(movie);
    ASSERT_EQ(cycle.size(), kCount - 1u);
    EXPECT_EQ(cycle.front(), kFirst + 1);
    EXPECT_EQ(cycle.back(), kFirst + kCount - 1);
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSpriteNesting(movie, errors));
    ASSERT_EQ(errors.size(), 1u);
    // The first sprite and five more are named, and the rest are counted: 19,999 minus 1 minus 5
    // gives 19,993.
    EXPECT_EQ(errors[0],
              "sprite 101 places itself through sprite 102, sprite 103, sprite 104, sprite 105, sprite 106 and "
              "19993 more, so drawing it would never end");
}

}  // namespace
