// Fuzz target: the transition search of a Flash character template. The input is loaded as the
// document loads a template, and its bytes also make a template whose frames differ only by morph
// ratios (written and loaded the same way). For each, for every pair of its clips, the frame where
// the search by frame summaries meets is checked against comparing every pair of frames, and the
// transition between the clips is built. Any difference aborts. Only small templates are searched:
// comparing every pair of frames grows with the product of the clips' frames.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "flash/char_test_support.h"
#include "flash/swf_char.h"
#include "fuzz/fuzz_support.h"
#include "swf/flash_stream.h"

namespace {

// Clips whose pairs are searched; a template of more clips is searched among its first ones.
constexpr size_t kMaxClips = 12;
// The most display records the every-pair comparison may read for one template: the clips' frames
// taken two at a time, each with the depths a frame can show.
constexpr uint64_t kMaxRecordsCompared = uint64_t{1} << 18;
// The most display records and clip actions the searches of one template may copy or compare.
constexpr uint64_t kMaxRecordsCopied = uint64_t{1} << 21;

// Where a transition from source to destination is searched from (its rest clips' marks).
void SearchBounds(const zuvo_swf_char& c, int source, int destination, int& i0, int& j0) {
    const swf_char_gesture& s = c.gestures[static_cast<size_t>(source)];
    const swf_char_gesture& d = c.gestures[static_cast<size_t>(destination)];
    i0 = 0;
    j0 = 0;
    if (s.pose != d.pose) return;
    if (c.rest_gesture(s.pose) == source) i0 = s.src_end_mark;
    if (c.rest_gesture(d.pose) == destination) j0 = d.dst_start_mark;
}

bool HasHookup(const zuvo_swf_char& c, int source, int destination) {
    const auto row = c.transitions.find(source);
    return row != c.transitions.end() && row->second.count(destination) != 0;
}

// Loads a template as the document does; false when it does not load. A template the document
// would refuse for its labels still searches as one that it keeps.
bool LoadTemplate(const uint8_t* data, size_t size, zuvo_swf_char& character) {
    flash_istream in(data, size);
    std::vector<std::string> errors;
    return character.load(in, errors);
}

// A template of two poses whose frames all show the same sprites in place and differ only by
// their ratios, made from the input's bytes (zeros past its end): a byte of 1 to 4 clips, a byte of
// 1 to 32 depths, and per depth after the first a byte saying whether it is an outlier; per clip,
// a byte of 1 to 24 frames, then per frame one byte per depth choosing its ratio: values at and
// across the edges of equality (less than 30 apart), moved on by 60 at a time, or none; an
// outlier depth stays at 0 but where its byte is a multiple of 8, where it stands at 65535 (the
// widest spread, telling few frames apart), so a template has any number of varying records.
std::vector<uint8_t> RatioTemplate(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    static const int kEdges[] = {-1, 0, 1, 20, 28, 29, 30, 31, 45, 58, 59, 60, 89, 65000, 65506, 65535};
    auto ratio = [&](uint8_t b) {
        const int edge = kEdges[b % 16];
        return edge < 0 ? -1 : std::min(edge + 60 * (b / 16), 65535);
    };
    const int clips = 1 + next() % 4;
    const int depths = 1 + next() % 32;
    std::vector<bool> outlier(static_cast<size_t>(depths), false);
    for (int d = 1; d < depths; ++d) outlier[static_cast<size_t>(d)] = next() % 2 == 0;
    static const char* kLabels[] = {"G(p)", "G(p, a)", "G(q)", "G(q, b)"};
    std::vector<template_clip> labelled;
    std::vector<std::vector<int>> deeper;  // per frame, the ratios of depths 2 and on
    for (int c = 0; c < clips; ++c) {
        template_clip clip{kLabels[c], {}, {}};
        for (int f = 1 + next() % 24; f > 0; --f) {
            clip.positions.push_back(0);
            clip.ratios.push_back(ratio(next()));
            std::vector<int>& more = deeper.emplace_back();
            for (int d = 1; d < depths; ++d) {
                const uint8_t b = next();
                more.push_back(outlier[static_cast<size_t>(d)] ? (b % 8 == 0 ? 65535 : 0) : ratio(b));
            }
        }
        labelled.push_back(std::move(clip));
    }
    FSWFMovie movie = MakeTemplateMovie(labelled);
    for (size_t frame = 0; frame < deeper.size(); ++frame)
        for (size_t d = 0; d < deeper[frame].size(); ++d) {
            FDisplayRecord r = PlacedRecord(10, static_cast<int>(d) + 2, "head", 0);
            if (deeper[frame][d] >= 0) {
                r.flags |= kDisplayHasRatio;
                r.ratio = deeper[frame][d];
            }
            movie.mainTimeline.AddRecord(r, static_cast<int>(frame));
        }
    return WrittenMovie(movie);
}

void CheckTransitions(zuvo_swf_char& character) {
    const int clips = static_cast<int>(std::min(character.gestures.size(), kMaxClips));
    uint64_t frames = 0;
    for (int k = 0; k < clips; ++k)
        frames += static_cast<uint64_t>(std::max(character.gestures[k].frame_count, 1));
    const uint64_t depths = character.get_movie().mainTimeline.elements.size() + 1;
    if (frames * frames * depths * 4 > kMaxRecordsCompared) return;
    // Each search copies the display list of every frame it reads and compares lists; the frames of
    // one placement share its clip actions, but lists of two placements compare action by action: a
    // list is weighed by its depths and the most clip actions each depth ever carries.
    uint64_t actions = 0;
    for (const auto& [depth, element] : character.get_movie().mainTimeline.elements) {
        uint64_t most = 0;
        for (const FDisplayRecord& r : element.records) most = std::max<uint64_t>(most, r.clipActions.size());
        actions += most;
    }
    const uint64_t clip_pairs = static_cast<uint64_t>(clips) * static_cast<uint64_t>(clips);
    if (clip_pairs * 4 * frames * (depths + actions) > kMaxRecordsCopied) return;

    for (int s = 0; s < clips; ++s) {
        for (int d = 0; d < clips; ++d) {
            const swf_char_gesture& src = character.gestures[static_cast<size_t>(s)];
            const swf_char_gesture& dst = character.gestures[static_cast<size_t>(d)];
            // The search from where a transition searches, and from the clips' first and last frames.
            int i0 = 0, j0 = 0;
            SearchBounds(character, s, d, i0, j0);
            for (const auto& [from, to] :
                 {std::pair{i0, j0}, std::pair{0, 0}, std::pair{src.frame_count - 1, dst.frame_count - 1}}) {
                int fi = -7, fj = -7, ei = -7, ej = -7;
                const bool expected = SharedFrameByEveryPair(character, s, d, from, to, ei, ej);
                if (character.latest_shared_frame(s, d, from, to, fi, fj) != expected) std::abort();
                if (expected && (fi != ei || fj != ej)) std::abort();
            }

            swf_char_path path;
            const bool result = character.find_transition(s, d, path);
            if (HasHookup(character, s, d)) {
                if (!result || path != character.transitions.at(s).at(d)) std::abort();
                continue;
            }
            // Where the frames meet, the transition leaves the source there and enters the destination
            // after it, with nothing between.
            int ei = -7, ej = -7;
            if (!SharedFrameByEveryPair(character, s, d, i0, j0, ei, ej)) continue;
            swf_char_path expected;
            for (int k = src.frame_count - 2; k >= ei; --k) expected.push_back({s, k});
            for (int k = ej + 1; k <= dst.frame_count - 2; ++k) expected.push_back({d, k});
            if (!result || path != expected) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInput) return 0;
    zuvo_swf_char character;
    if (LoadTemplate(data, size, character)) CheckTransitions(character);
    const std::vector<uint8_t> morph = RatioTemplate(data, size);
    zuvo_swf_char by_ratio;
    if (!LoadTemplate(morph.data(), morph.size(), by_ratio)) std::abort();  // our own writer's movie
    CheckTransitions(by_ratio);
    return 0;
}
