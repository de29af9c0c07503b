// A character template whose sprites place themselves is refused when it loads, naming the sprites;
// the same template without the cycle loads.
#include <gtest/gtest.h>

#include "flash/char_test_support.h"
#include "flash/swf_char.h"
#include "swf/flash_stream.h"

namespace {

// The test template (a "head" sprite 10 on every frame) with extra sprites and placements added.
std::vector<uint8_t> TemplateBytes(void (*change)(FSWFMovie&)) {
    // The base template has two clips, so a load that succeeds yields two gestures. The change is
    // applied before the movie is written, so the loader sees it in the bytes.
    FSWFMovie movie = MakeTemplateMovie({{"G(idle)", {1, 2, 3}}, {"G(talk)", {4, 5}}});
    change(movie);
    flash_ostream out;
    EXPECT_TRUE(movie.Write(out));
    return out.bytes();
}

// A dynamic_cast to a reference throws std::bad_cast if character 10 is not a sprite.
FlashTagSprite& Head(FSWFMovie& movie) { return dynamic_cast<FlashTagSprite&>(*movie.dictionary.at(10)); }

TEST(TemplateSpriteCycle, RefusedAtLoadWithTheSpritesNamed) {
    struct item {
        const char* name;
        void (*change)(FSWFMovie&);
        const char* message;  // null: loads
    };
    const std::vector<item> cases = {
        {"the head places itself twice",
         [](FSWFMovie& m) {
             // Two self-placements, at depths 3 and 4, still give exactly one error: the cycle is
             // reported once, not once per placement.
             Head(m).timeline.AddRecord(PlacedRecord(10, 3, "again", 10), 0);
             Head(m).timeline.AddRecord(PlacedRecord(10, 4, "and again", 20), 0);
         },
         "sprite 10 places itself, so drawing it would never end"},
        {"the head places a hat that places the head",
         [](FSWFMovie& m) {
             FlashTagSprite hat;
             hat.SetID(20);
             hat.frameCount = hat.timeline.frameCount = 1;
             // The hat places sprite 10 again, which closes the cycle 10 → 20 → 10.
             hat.timeline.AddRecord(PlacedRecord(10, 1, "head", 0), 0);
             m.AddCharacter(hat);
             Head(m).timeline.AddRecord(PlacedRecord(20, 3, "hat", 0), 0);
         },
         "sprite 10 places itself through sprite 20, so drawing it would never end"},
        {"the head places a hat twice, which places the mouth",
         [](FSWFMovie& m) {
             FlashTagSprite hat;
             hat.SetID(20);
             hat.frameCount = hat.timeline.frameCount = 1;
             hat.timeline.AddRecord(PlacedRecord(1, 1, "brim", 0), 0);
             m.AddCharacter(hat);
             // Placing one sprite twice is not a cycle. The hat places only character 1, so this
             // case must load.
             Head(m).timeline.AddRecord(PlacedRecord(20, 3, "hat", 0), 0);
             Head(m).timeline.AddRecord(PlacedRecord(20, 4, "hat2", 50), 0);
         },
         nullptr},
    };
    // Each case builds its movie afresh from the template, so no change carries over into the next
    // case.
    for (const item& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = TemplateBytes(c.change);
        flash_istream in(bytes.data(), bytes.size());
        zuvo_swf_char loaded;
        std::vector<std::string> errors;
        if (c.message) {
            EXPECT_FALSE(loaded.load(in, errors));
            // A refused template leaves no gestures behind.
            EXPECT_TRUE(loaded.get_gestures().empty());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.message);
        } else {
            EXPECT_TRUE(loaded.load(in, errors));
            // The streamed message runs only when the check fails, so front() is reached only when
            // errors is non-empty.
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(loaded.get_gestures().size(), 2u);
        }
    }
}

}  // namespace
