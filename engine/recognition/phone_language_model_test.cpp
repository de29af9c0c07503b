// Tests of the phone constraints and the phone trigram language model.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "engine/recognition/acoustic_hmm.h"
#include "engine/recognition/model_image_test_support.h"
#include "engine/util/error_codes.h"
#include "engine/util/comma_locale_test_support.h"

namespace {

// A model with the given labels, three states and tiny mixtures.
class PhoneModel : public ::testing::Test {
protected:
    // Builds a model image with these labels, three states, one mixture and one feature, then
    // reads it into model. Three states make a constraint in milliseconds divide by 30 to give
    // frames per state. The fatal assertion inside this helper ends only the helper, not the test.
    void Load(std::vector<std::string> labels) {
        ModelImageLayout layout;
        layout.models = static_cast<int32_t>(labels.size());
        layout.states = 3;
        layout.mixtures = 1;
        layout.features.numFeatures = 1;
        layout.labels = std::move(labels);
        const std::vector<uint8_t> image = BuildModelImage(layout);
        const unsigned char* cursor = image.data();
        unsigned remaining = static_cast<unsigned>(image.size());
        char error[kAccErrorTextSize];
        ASSERT_TRUE(model.Read(&cursor, &remaining, error)) << error;
    }
    // Returns the label's index as FindLabel reports it, or -1 if FindLabel leaves it unset.
    int Index(const char* label) const {
        int index = -1;
        model.FindLabel(label, &index);
        return index;
    }
    // The frame limit stored for a label; only meaningful after a constraint load has sized
    // constraints.
    int Limit(const char* label) const { return model.constraints[static_cast<size_t>(Index(label))]; }

    CAccousticHMM model;
};

// The same phoneme may appear in more than one token, so the later token's limit replaces the
// earlier one.
const char kDefaultConstraints[] =
    "mpbvfZHCHjSHszDHTHtNGgkhynd 180\ngds 240\nrERwUHUWAWIYIHAEAYEYEHlAAAHAOOWOY 350\n";

}  // namespace

TEST_F(PhoneModel, ConstraintsBecomeFramesPerState) {
    Load(InventoryLabels());
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "nd 180", -1, 0), 0);
    // 180 ms / (3 states * 10 ms) = 6 frames per state; "m" was not named, so it keeps 0.
    EXPECT_EQ(Limit("n"), 6);
    EXPECT_EQ(Limit("d"), 6);
    EXPECT_EQ(Limit("m"), 0);
    const int n = Index("n");
    // The limit is exceeded only when framesInState is greater than it: 6 frames pass and 7 are
    // penalised.
    EXPECT_EQ(model.SelfLoopWeight(n, n, 6), 1.0f);
    EXPECT_EQ(model.SelfLoopWeight(n, n, 7), 1e-7f);
    // Moving between models is never penalised.
    EXPECT_EQ(model.SelfLoopWeight(n, Index("d"), 100), 1.0f);
    // Below 30 ms the limit is 0, which means none.
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "s 29", -1, 0), 0);
    // 29 / 30 truncates to 0.
    EXPECT_EQ(Limit("s"), 0);
    EXPECT_EQ(model.SelfLoopWeight(Index("s"), Index("s"), 1000), 1.0f);

    // The default text: a later token overrides an earlier one.
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, kDefaultConstraints, -1, 0), 0);
    EXPECT_EQ(Limit("ZH"), 6);
    // "g" and "d" first get 180 / 30 = 6, then "gds 240" gives 240 / 30 = 8; "OY" gets 350 / 30 =
    // 11.67, truncated to 11.
    EXPECT_EQ(Limit("g"), 8);
    EXPECT_EQ(Limit("d"), 8);
    EXPECT_EQ(Limit("OY"), 11);
    // "x" appears in none of the three tokens, so it keeps the 0 it was assigned.
    EXPECT_EQ(Limit("x"), 0);
}

TEST_F(PhoneModel, UnknownPhonemeLoadsNoConstraints) {
    Load(InventoryLabels());
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "nd 180", -1, 0), 0);
    // "nqd" is not a run of phoneme codes, so the whole load fails with 12 and even the valid "nd
    // 180" before it is discarded.
    EXPECT_EQ(LoadPhoneConstraintsIntoHMM(&model, "nd 180 nqd 200 m 90", -1, 0), 12);
    EXPECT_TRUE(model.constraints.empty());
    // With constraints empty, SelfLoopWeight fails its size check and returns 1.0.
    EXPECT_EQ(model.SelfLoopWeight(Index("n"), Index("n"), 100), 1.0f);

    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "nd 180", -1, 0), 0);
    // A null text clears the constraints and still counts as success.
    EXPECT_EQ(LoadPhoneConstraintsIntoHMM(&model, nullptr, 0, 0), 0);
    EXPECT_TRUE(model.constraints.empty());
    // A null model returns 2.
    EXPECT_EQ(LoadPhoneConstraintsIntoHMM(nullptr, "nd 180", -1, 0), 2);
}

// A text that is not "codes milliseconds" pairs throughout loads nothing, and the fault is named by
// its line and its token, escaped so that the bytes at fault can be seen.
TEST_F(PhoneModel, MalformedConstraintsLoadNothingAndNameTheirLine) {
    using namespace std::string_literals;
    Load(InventoryLabels());
    const struct {
        const char* what;
        std::string text;
        const char* fault;
    } cases[] = {
        {"unknown phoneme", "nd 180\nq 240\n", "line 2: \"q\" is not a phoneme code"},
        {"a word for the number", "m abc\n", "line 1: \"m\" is followed by \"abc\", not a whole number"},
        {"a negative number", "nd 180\r\nm -5\r\n", "line 2: \"m\" is followed by \"-5\""},
        {"a number beyond int", "nd 180\n\nm 99999999999999999999\n", "line 3: \"m\" is followed by \"99999999999999999999\""},
        {"digits then letters", "m 180abc", "\"180abc\""},
        {"the number on the next line", "nd 180\rm\r\rabc", "line 4: \"m\" is followed by \"abc\""},
        {"no number", "nd 180\nm", "line 2: \"m\" has no duration after it"},
        {"a NUL inside a token", "nd 180\nm\0 90\n"s, "line 2: \"m\\0\" is not a phoneme code"},
        {"NULs alone", "nd 180\n\0\0\0\n"s, "line 2: \"\\0\\0\\0\" is not a phoneme code"},
        {"NUL in the number", "nd 1\08\n"s, "line 1: \"nd\" is followed by \"1\\08\""},
        {"a control byte", "nd 180\nm\x01 90", "line 2: \"m\\x01\" is not a phoneme code"},
        {"UTF-16", "\xff\xfem\0 \0" "9\0" "0\0"s, "line 1: \"\\xff\\xfem\\0\" is not a phoneme code (the file is UTF-16"},
    };
    for (const auto& c : cases) {
        // Each case first loads a valid text, so the empty check below shows that the failed load
        // removed the earlier limits.
        ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "nd 180", -1, 0), 0);
        // The explicit length lets embedded NULs and UTF-16 bytes reach the parser; with -1 the
        // text would end at the first NUL.
        EXPECT_EQ(LoadPhoneConstraintsIntoHMM(&model, c.text.data(), static_cast<int>(c.text.size()), 0), 12) << c.what;
        EXPECT_TRUE(model.constraints.empty()) << c.what;
        // DescribeConstraintsFault reparses without storing anything; the expected fault is
        // matched as a substring of its message.
        const std::string fault = DescribeConstraintsFault(model, c.text);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
    // What loads has no fault: the default text, a "+", blank lines and a number past the limit
    // of a frame.
    for (const std::string& text : {std::string(""), std::string(kDefaultConstraints),
                                   std::string("\n\n m +90\n\tnd 2147483647\n")}) {
        // The empty text parses to an all-zero table and succeeds; each of the three texts reloads
        // the constraints from scratch.
        EXPECT_EQ(LoadPhoneConstraintsIntoHMM(&model, text.data(), static_cast<int>(text.size()), 0), 0) << text;
        EXPECT_EQ(DescribeConstraintsFault(model, text), "") << text;
    }
    // These values come from the last text: "+90" is 90 / 30 = 3, and 2147483647 / 30 fits in a
    // frame count.
    EXPECT_EQ(Limit("m"), 3);
    EXPECT_EQ(Limit("n"), 2147483647 / 30);
}

TEST_F(PhoneModel, ConstraintAndTrigramFiles) {
    Load(InventoryLabels());
    const std::string path = std::string(::testing::TempDir()) + "phone_lm_test_constraints.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("nd 180\n", f);
    std::fclose(f);
    // The file holds the same text as "nd 180", so "n" again gets 6 frames.
    EXPECT_EQ(LoadPhoneConstraintsFileIntoHMM(&model, path.c_str(), 0), 0);
    EXPECT_EQ(Limit("n"), 6);
    EXPECT_EQ(LoadPhoneConstraintsFileIntoHMM(nullptr, path.c_str(), 0), 2);
    // The trigram reader takes "nd" as a label pair with the value 180; one stored entry is enough
    // for success.
    EXPECT_EQ(LoadTrigramFileIntoHMM(&model, path.c_str(), 0), 0);  // read as one bigram count
    std::remove(path.c_str());
    // Once the file is deleted, both loaders return 10, the code for a file that does not open.
    EXPECT_EQ(LoadPhoneConstraintsFileIntoHMM(&model, path.c_str(), 0), 10);
    EXPECT_EQ(LoadTrigramFileIntoHMM(&model, path.c_str(), 0), 10);
}

TEST_F(PhoneModel, TrigramCountsWithoutVersionAreNormalisedByTheirOwnSums) {
    Load({"x", "AH", "h"});
    // Tabs and CR LF are ordinary white space for the stream reader; "qq" does not split into
    // labels and is skipped without being counted.
    const char text[] =
        "x\t2\r\nAH\t6\r\nh\t2\r\nxAH\t3\r\nxh\t1\r\nAHx\t4\r\nxAHh\t2\r\nxAHx\t6\r\nxAHAH\t-1\r\n"
        "qq 5\r\n";
    ASSERT_EQ(LoadTrigramIntoHMM(&model, text, -1, 0), 0);
    const int x = 0, ah = 1, h = 2;
    EXPECT_EQ(model.trigramVersion1, 0);
    // Unigrams are divided by their total, 2 + 6 + 2 = 10.
    EXPECT_FLOAT_EQ(model.Unigram(x), 0.2f);
    EXPECT_FLOAT_EQ(model.Unigram(ah), 0.6f);
    // Each bigram row is divided by its own sum: row x has 3 + 1 = 4, so the values are 0.75 and
    // 0.25; row h has no entries and stays 0.
    EXPECT_FLOAT_EQ(model.Bigram(x, ah), 0.75f);
    EXPECT_FLOAT_EQ(model.Bigram(x, h), 0.25f);
    EXPECT_FLOAT_EQ(model.Bigram(ah, x), 1.0f);
    EXPECT_FLOAT_EQ(model.Bigram(h, x), 0.0f);
    // Only the positive entries of a trigram row are summed and divided.
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, x), 0.75f);
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, h), 0.25f);
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, ah), -1.0f);
}

TEST_F(PhoneModel, TrigramVersionOneTakesProbabilitiesFromTrigramCounts) {
    Load({"x", "AH", "h"});
    // With version 1, a bigram count only marks that a pair exists.
    const char text[] =
        "version 1\nx 2\nAH 6\nh 2\nxAH 1\nxh 1\nAHx 1\nxAHh 2\nxAHx 6\nAHxAH 4\nhxAH 5\n";
    ASSERT_EQ(LoadTrigramIntoHMM(&model, text, -1, 0), 0);
    const int x = 0, ah = 1, h = 2;
    EXPECT_EQ(model.trigramVersion1, 1);
    // (x, AH) gets its trigram sum 8 as its count; the trigrams become 6/8 and 2/8. Row x then
    // sums to s = 8, so the unigram of x is 8 / 10 = 0.8 and the bigram (x, AH) is 8 / 8 = 1.
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, x), 0.75f);
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, h), 0.25f);
    EXPECT_FLOAT_EQ(model.Unigram(x), 0.8f);
    EXPECT_FLOAT_EQ(model.Bigram(x, ah), 1.0f);
    // A pair with a bigram count but no trigram counts keeps its count, divided by the row sum.
    EXPECT_FLOAT_EQ(model.Bigram(x, h), 0.125f);
    // Row AH has s = 4 from "AHxAH 4", so the unigram of AH is 4 / 10 = 0.4.
    EXPECT_FLOAT_EQ(model.Trigram(ah, x, ah), 1.0f);
    EXPECT_FLOAT_EQ(model.Unigram(ah), 0.4f);
    // Trigram counts of a pair without a bigram count are dropped; a phone whose trigram sums are
    // all 0 keeps zeros instead of dividing by them.
    EXPECT_FLOAT_EQ(model.Trigram(h, x, ah), 0.0f);
    EXPECT_FLOAT_EQ(model.Unigram(h), 0.0f);
    EXPECT_FLOAT_EQ(model.Bigram(h, x), 0.0f);
}

TEST_F(PhoneModel, ConditionalTrigramCountsDivideByTheirContext) {
    Load({"x", "AH", "h"});
    std::istringstream in("x 2\nAH 6\nh 2\nxAH 3\nxh 1\nAHx 4\nxAHh 2\nxAHx 6\nhAHx 1\n");
    // ReadTrigrams is called directly so that countsAreConditional is true. Trigrams are divided
    // by the raw bigram counts before the bigrams themselves are divided by the unigrams.
    ASSERT_TRUE(model.ReadTrigrams(in, true));
    const int x = 0, ah = 1, h = 2;
    // 6 / bi(x, AH) = 6 / 3 = 2 and 2 / 3; the results may exceed 1.
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, x), 2.0f);
    EXPECT_FLOAT_EQ(model.Trigram(x, ah, h), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(model.Trigram(h, ah, x), 0.0f);  // its bigram is 0
    // 3 / unigram x (2) = 1.5, and 4 / 6; the unigrams are then divided by their total, 10.
    EXPECT_FLOAT_EQ(model.Bigram(x, ah), 1.5f);
    EXPECT_FLOAT_EQ(model.Bigram(ah, x), 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(model.Unigram(ah), 0.6f);
}

TEST_F(PhoneModel, EmptyTrigramTextIsAFailure) {
    Load({"x", "AH", "h"});
    // Each of these stores no entry: the empty text, a version line alone, and tokens that do not
    // split into labels. All fail with 12.
    EXPECT_EQ(LoadTrigramIntoHMM(&model, "", 0, 0), 12);
    EXPECT_EQ(LoadTrigramIntoHMM(&model, "version 1\n", -1, 0), 12);
    EXPECT_EQ(LoadTrigramIntoHMM(&model, "qq 1 zz 2", -1, 0), 12);
    EXPECT_EQ(LoadTrigramIntoHMM(nullptr, "x 1", -1, 0), 2);
}

namespace {

TEST_F(PhoneModel, CountsAndConstraintsReadTheSameUnderACommaDecimalLocale) {
    Load({"x", "AH", "h"});
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << CommaDecimalLocale::MissingMessage();
    // ClassicNumbersScope makes "2.5" read with a dot under the comma locale: 2.5 / 10 = 0.25, and
    // 1.5 / (1.5 + 0.5) = 0.75.
    ASSERT_EQ(LoadTrigramIntoHMM(&model, "x 2.5\nAH 5\nh 2.5\nxAH 1.5\nxh 0.5\n", -1, 0), 0);
    EXPECT_FLOAT_EQ(model.Unigram(0), 0.25f);
    EXPECT_FLOAT_EQ(model.Bigram(0, 1), 0.75f);
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "AH 1200", -1, 0), 0);
    // Constraints use their own digit parser: 1200 / 30 = 40.
    EXPECT_EQ(Limit("AH"), 40);
}

TEST_F(PhoneModel, FailedLoadsLeaveNoLanguageModelOrConstraints) {
    Load({"x", "AH", "h"});
    const std::string missing = std::string(::testing::TempDir()) + "phone_lm_test_missing.txt";
    const struct {
        const char* what;
        std::function<int()> load;
        int code;
    } failures[] = {
        {"no pair", [&] { return LoadTrigramIntoHMM(&model, "qq 1 zz 2", -1, 0); }, 12},
        {"null text", [&] { return LoadTrigramIntoHMM(&model, nullptr, 0, 0); }, 12},
        {"missing file", [&] { return LoadTrigramFileIntoHMM(&model, missing.c_str(), 0); }, 10},
        // What is no ordinary file is named as what it is, and a device is not read at all.
        {"folder", [&] { return LoadTrigramFileIntoHMM(&model, "/tmp", 0); }, kErrIsFolder},
        {"endless device", [&] { return LoadTrigramFileIntoHMM(&model, "/dev/zero", 0); }, kErrIsDevice},
    };
    for (const auto& f : failures) {
        // Each failure is preceded by a load that fills all three tables, so the empty checks show
        // that the failure cleared them.
        ASSERT_EQ(LoadTrigramIntoHMM(&model, "x 1 xAH 1 xAHx 1", -1, 0), 0);
        ASSERT_FALSE(model.trigrams.empty());
        EXPECT_EQ(f.load(), f.code) << f.what;
        EXPECT_TRUE(model.trigrams.empty()) << f.what;
        EXPECT_TRUE(model.bigrams.empty()) << f.what;
        EXPECT_TRUE(model.unigrams.empty()) << f.what;
    }
    ASSERT_EQ(LoadPhoneConstraintsIntoHMM(&model, "x 180", -1, 0), 0);
    // A device path is refused before any read, and the failed file load clears the earlier "x
    // 180" limit.
    EXPECT_EQ(LoadPhoneConstraintsFileIntoHMM(&model, "/dev/zero", 0), kErrIsDevice);
    EXPECT_TRUE(model.constraints.empty());
}

}  // namespace
