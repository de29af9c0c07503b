// Character templates for the tests, benchmarks and fuzz targets, built with our own SWF classes:
// a sprite "head" holding the instances "mouth" and "eyes", placed on the main timeline at a
// horizontal position that tells the frames apart (frames with equal positions show equal display
// lists).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/swf_char.h"
#include "swf/flash_actions.h"
#include "swf/flash_control_tags.h"
#include "swf/flash_display.h"
#include "swf/flash_header.h"
#include "swf/flash_movie.h"
#include "swf/flash_shape.h"
#include "swf/flash_sprite.h"
#include "swf/flash_stream.h"

// One labelled run of frames; the label stands on its first frame (no label when empty). A frame
// with a ratio of its own (ratios beside positions, -1 for none) places the sprite at that morph
// ratio.
struct template_clip {
    std::string label;
    std::vector<int> positions;
    std::vector<int> ratios = {};
};

inline FDisplayRecord PlacedRecord(uint16_t character, int depth, const char* name, int x) {
    FDisplayRecord r;
    r.flags = kDisplayHasCharacter;
    r.characterId = character;
    r.depth = depth;
    r.name = name;
    r.matrix.translateX = x * 20;
    return r;
}

inline FSWFMovie MakeTemplateMovie(const std::vector<template_clip>& clips, int rate = 12) {
    FSWFMovie movie;
    for (uint16_t id : {1, 2}) {
        FlashTagDefineShape1 shape;
        shape.SetID(id);
        shape.bounds = FlashRect(0, 0, 200, 100);
        movie.AddCharacter(shape);
    }
    FlashTagSprite head;
    head.SetID(10);
    head.frameCount = 1;
    head.timeline.frameCount = 1;
    head.timeline.AddRecord(PlacedRecord(1, 1, "mouth", 0), 0);
    head.timeline.AddRecord(PlacedRecord(2, 2, "eyes", 5), 0);
    movie.AddCharacter(head);

    FTimeline& main = movie.mainTimeline;
    int frame = 0;
    for (const template_clip& clip : clips) {
        if (!clip.label.empty())
            main.frames.emplace(static_cast<uint32_t>(frame), FTimelineFrame(FlashTagLabelFrame(clip.label.c_str())));
        for (size_t k = 0; k < clip.positions.size(); ++k) {
            FDisplayRecord r = PlacedRecord(10, 1, "head", clip.positions[k]);
            if (k < clip.ratios.size() && clip.ratios[k] >= 0) {
                r.flags |= kDisplayHasRatio;
                r.ratio = clip.ratios[k];
            }
            main.AddRecord(r, frame++);
        }
    }
    main.frameCount = frame;

    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 11000, 8000);
    header.rateInteger = static_cast<uint8_t>(rate);
    header.frameCount = static_cast<uint16_t>(frame);
    movie.SetHeader(header);
    return movie;
}

// Per clip, per frame, the ratio of each depth from 1 on (-1 for none).
using ratio_clips = std::vector<std::vector<std::vector<int>>>;

// A template of one pose whose clips show the sprite "head" in place at depths 1, 2, ..., each
// frame at its own ratios; every frame has as many as the first frame of the first clip. The first
// clip is the rest clip. In place, the same frames tell themselves apart by the sprites'
// positions instead (each a ratio's value), without ratios. A depth is moved only where it
// changes, as an authoring tool writes it.
inline FSWFMovie RatiosTemplateMovie(const ratio_clips& clips, bool in_place = false) {
    std::vector<template_clip> labels;
    for (size_t c = 0; c < clips.size(); ++c) {
        template_clip clip{c == 0 ? "G(p)" : "G(p, g" + std::to_string(c) + ")", {}, {}};
        for (const std::vector<int>& ratios : clips[c]) {
            clip.positions.push_back(in_place ? ratios.at(0) + 2 : 0);
            clip.ratios.push_back(in_place ? -1 : ratios.at(0));
        }
        labels.push_back(std::move(clip));
    }
    FSWFMovie movie = MakeTemplateMovie(labels);
    const size_t depths = clips.empty() || clips[0].empty() ? 1 : clips[0][0].size();
    std::vector<int> shown(depths, -2);
    int frame = 0;
    for (const auto& clip : clips)
        for (const std::vector<int>& ratios : clip) {
            for (size_t d = 1; d < depths; ++d) {
                if (ratios.at(d) == shown[d]) continue;
                shown[d] = ratios[d];
                FDisplayRecord r = PlacedRecord(10, static_cast<int>(d) + 1, "head", in_place ? ratios[d] + 2 : 0);
                if (!in_place && ratios[d] >= 0) {
                    r.flags |= kDisplayHasRatio;
                    r.ratio = ratios[d];
                }
                movie.mainTimeline.AddRecord(r, frame);
            }
            ++frame;
        }
    return movie;
}

// Clips of one record stepping by 60 (the clips 30 apart: no frame of one is a frame of another)
// and outliers - 1 more records at 0 but on one frame of each gesture clip, where they stand at
// 65535: the widest spread, yet they tell only that frame apart. A rest clip of 10 frames at
// 65000 leads.
inline ratio_clips OutlierRatioClips(int frames, int records, int clips = 2) {
    ratio_clips out(1, std::vector<std::vector<int>>(10, std::vector<int>(static_cast<size_t>(records), 0)));
    for (auto& f : out[0]) f[0] = 65000;
    for (int c = 0; c < clips; ++c) {
        auto& clip = out.emplace_back();
        for (int k = 0; k < frames; ++k) {
            std::vector<int>& f = clip.emplace_back(static_cast<size_t>(records), 0);
            f[0] = (30 * c + 60 * k) % 60000;
            for (int d = 1; d < records; ++d)
                if (k == static_cast<int>((static_cast<int64_t>(d) * 7919 + 13 * c) % frames)) f[static_cast<size_t>(d)] = 65535;
        }
    }
    return out;
}

// Positions first, first + 1, ... for n frames.
inline std::vector<int> Positions(int first, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(first + i);
    return out;
}

// A pose whose gesture clips differ only by morph ratio: a rest clip at ratio 65000, then clips
// of n frames stepping by 60 (from 0, 30, ...) modulo 60000. No frame of one clip shows a frame of
// another (their ratios stay 30 apart), so a transition between them looks at every frame.
inline std::vector<template_clip> RatioOnlyClips(int n, int clips = 2) {
    std::vector<template_clip> out = {{"G(p)", std::vector<int>(10, 0), std::vector<int>(10, 65000)}};
    for (int c = 0; c < clips; ++c) {
        template_clip clip{"G(p, g" + std::to_string(c) + ")", std::vector<int>(static_cast<size_t>(n), 0), {}};
        for (int k = 0; k < n; ++k) clip.ratios.push_back((30 * c + 60 * k) % 60000);
        out.push_back(std::move(clip));
    }
    return out;
}

inline zuvo_swf_char MakeTemplate(const std::vector<template_clip>& clips, std::vector<std::string>& errors,
                                  int rate = 12) {
    zuvo_swf_char c;
    c.movie = MakeTemplateMovie(clips, rate);
    c.build(errors);
    return c;
}

// Every pair of frames compared, latest destination frame first: what the search must find.
inline bool SharedFrameByEveryPair(const zuvo_swf_char& c, int source, int destination, int i0, int j0,
                                   int& fi, int& fj) {
    const swf_char_gesture& s = c.gestures[source];
    const swf_char_gesture& d = c.gestures[destination];
    // Each source frame's list is made once: copying a list with many clip actions costs far more
    // than comparing two.
    std::vector<std::vector<FDisplayRecord>> sources;
    for (int i = i0; i < s.frame_count; ++i) {
        s.clip.GetDisplayList(i, sources.emplace_back());
        FTimeline::RenumberDisplayDepths(sources.back());
    }
    std::vector<FDisplayRecord> b;
    for (int j = d.frame_count - 1; j >= j0; --j) {
        d.clip.GetDisplayList(j, b);
        FTimeline::RenumberDisplayDepths(b);
        for (int i = s.frame_count - 1; i >= i0; --i) {
            const std::vector<FDisplayRecord>& a = sources[static_cast<size_t>(i - i0)];
            if (DisplayListsEqual(a, b)) {
                fi = i;
                fj = j;
                return true;
            }
        }
    }
    return false;
}

// A template file of one shape that carries `actions` clip actions of `records` one-byte actions in
// all and moves on each of `frames` frames: G(p) on frame 0 (where the shape and its actions are
// placed), G(p, a) from frame 1 and G(p, b) from the middle on. Every frame's state holds those
// actions, so a loader that copied them into each state would hold frames x records of them.
// Written tag by tag, not through a timeline (which would hold the actions as the loader does);
// uncompressed, version 6.
inline std::vector<uint8_t> ClipActionsEveryFrameFile(int frames, int records, int actions = 1) {
    flash_ostream tags;
    tags.version = 6;
    FlashTagDefineShape1 shape;
    shape.SetID(1);
    shape.bounds = FlashRect(0, 0, 200, 100);
    shape.shape.fillStyles.styles.push_back(std::make_unique<FlashFillStyleSolid>(FlashRGBA(200, 0, 0)));
    shape.Write(tags);
    FlashTagLabelFrame("G(p)").Write(tags);
    FlashTagPlaceObject2 place(1);
    place.hasCharacter = 1;
    place.characterId = 1;
    place.hasMatrix = 1;
    std::vector<FlashClipAction> list;
    for (int a = 0; a < actions; ++a) {
        FlashClipAction action;
        action.eventFlags = 1;  // on load
        const int n = records / actions + (a < records % actions ? 1 : 0);
        for (int k = 0; k < n; ++k) action.actions.records.push_back(std::make_unique<FlashActionRecord>(0x07));
        list.push_back(std::move(action));
    }
    place.clipActions = std::move(list);
    place.Write(tags);
    for (int f = 1; f < frames; ++f) {
        FlashTagShowFrame().Write(tags);
        if (f == 1) FlashTagLabelFrame("G(p, a)").Write(tags);
        if (f == frames / 2 && f > 1) FlashTagLabelFrame("G(p, b)").Write(tags);
        FlashTagPlaceObject2 move(1);
        move.move = 1;
        move.hasMatrix = 1;
        move.matrix.translateX = f * 20;
        move.Write(tags);
    }
    FlashTagShowFrame().Write(tags);
    WriteTagHeader(tags, 0, 0);

    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 4000, 3000);
    header.rateInteger = 12;
    header.frameCount = static_cast<uint16_t>(frames);
    header.fileLength = static_cast<uint32_t>(tags.size());
    flash_ostream file;
    header.Write(file);
    WriteBytes(file, tags.bytes());
    return file.bytes();
}

inline std::vector<uint8_t> WrittenMovie(FSWFMovie& movie) {
    flash_ostream out;
    movie.Write(out);
    return out.bytes();
}

// Two poses with clips of both kinds and two hookups:
//   0 idle (rest)  1 idle:nod  2 idle:shrug  3 talk (rest)  4 talk:wave
//   5 hookup idle -> talk  6 hookup idle:nod -> talk:wave
// nod starts and ends on idle's first and last pictures, so idle <-> nod need no frames between.
inline std::vector<template_clip> StudioClips() {
    return {
        {"G(idle)", {1, 2, 3, 4, 5, 6}},
        {"G(idle, nod, 500, 1500)", {1, 11, 12, 13, 6}},
        {"G(idle, shrug)", {21, 22, 23, 24}},
        {"G(talk)", {31, 32, 33, 34}},
        {"G(talk, wave, 500, 1500)", {41, 42, 43, 44, 45}},
        {"H(idle, talk)", {51, 52, 53}},
        {"H(idle, nod, talk, wave)", {61, 62, 63}},
    };
}

// The fields of one clip action as a movie file holds them.
struct clip_action_fields {
    uint32_t event_flags;
    uint8_t key_code;  // kept when the key-press event flag is set
    int actions;       // one-byte actions before the End action
};

// A version 6 movie of two one-frame clips, G(a) and G(b): a's frame shows a shape at ratio 0
// carrying the given clip actions, b's frame shows the shape twice at ratio 0.
inline FSWFMovie ClipActionsMovie(const std::vector<clip_action_fields>& actions) {
    FSWFMovie movie;
    FlashTagDefineShape1 shape;
    shape.SetID(1);
    shape.bounds = FlashRect(0, 0, 200, 100);
    movie.AddCharacter(shape);

    FDisplayRecord r;
    r.flags = kDisplayHasCharacter | kDisplayHasRatio;
    r.characterId = 1;
    r.ratio = 0;
    FDisplayRecord with_actions = r;
    with_actions.depth = 1;
    std::vector<FlashClipAction> list;
    for (const clip_action_fields& f : actions) {
        FlashClipAction action;
        action.eventFlags = f.event_flags;
        if (f.event_flags & 0x20000) action.keyCode = f.key_code;  // the key-press event
        for (int k = 0; k < f.actions; ++k)
            action.actions.records.push_back(std::make_unique<FlashActionRecord>(0x07));
        list.push_back(std::move(action));
    }
    with_actions.clipActions = std::move(list);
    FTimeline& main = movie.mainTimeline;
    main.SetDisplayList(0, {with_actions});
    FDisplayRecord second = r, third = r;
    second.depth = 2;
    third.depth = 3;
    main.SetDisplayList(1, {second, third});
    main.frames.emplace(0u, FTimelineFrame(FlashTagLabelFrame("G(a)")));
    main.frames.emplace(1u, FTimelineFrame(FlashTagLabelFrame("G(b)")));
    main.frameCount = 2;

    FlashHeader header;
    header.version = 6;
    header.frame = FlashRect(0, 0, 4000, 3000);
    header.rateInteger = 12;
    header.frameCount = 2;
    movie.SetHeader(header);
    return movie;
}
