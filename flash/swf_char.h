// A Flash character template: a SWF movie whose main-timeline frame labels declare the clips of
// each pose and the hookup clips between poses. Loaded by the Flash document; asked by the
// gesture animation which clips exist, how long they last and which frames lead between them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flash/char_labels.h"
#include "swf/flash_movie.h"
#include "swf/flash_timeline.h"

class flash_istream;
class CProgress;
class progress_poll;

// One clip of the template: a G declaration or a hookup clip (empty names).
class swf_char_gesture {
public:
    std::string pose;
    std::string gesture;
    int32_t first_frame = 0;  // where its label stands on the main timeline (0 for a hookup clip)
    FTimeline clip;           // its frames, renumbered from 0
    int32_t frame_count = 0;  // frames it really shows: trailing still frames are not counted
    int32_t min_time = -1;    // ms a gesture using this clip should at least last
    int32_t max_time = -1;    // ms it should at most last
    int32_t src_end_mark = 0;    // where a transition search out of a rest clip starts
    int32_t dst_start_mark = 0;  // where a transition search into a rest clip stops
    // For a hookup clip, the clips it leads from and to as its label names them: "pose", or
    // "pose|gesture"; empty for a G clip. Only shown: the transitions hold the clips themselves.
    std::string hookup_from;
    std::string hookup_to;
};

// The clips of one pose by index, with the rest clip the pose returns to.
class swf_char_pose {
public:
    int32_t rest = -1;
    std::vector<int32_t> clips;
};

// One frame of a transition: a clip index and a frame of that clip.
struct swf_char_step {
    int32_t clip = 0;
    int32_t frame = 0;
    bool operator==(const swf_char_step& o) const { return clip == o.clip && frame == o.frame; }
};

using swf_char_path = std::vector<swf_char_step>;

// What the transition search compares of each frame of one clip, made once per clip: a key of the
// frame's display list without its ratios (equal lists may differ in ratio by a little) and those
// ratios, so that only frames of one key need comparing. Frames of one key may still differ by
// their ratios alone (a morph played frame by frame, any number of sprites at once): a key's
// frames form a tree that halves them again and again by the ratio that best parts them, chosen
// at each node among every ratio that still varies there, each node holding the range of those
// ratios below it and its latest frame, so a search looks only where ratios can be close, latest
// frames first.
struct swf_clip_frames {
    // The frames of one key.
    struct group {
        uint64_t key;
        uint32_t root;     // node
        uint32_t records;  // the most records a frame of the key has ratios for (0 for one frame)
        uint32_t box;      // in boxes: lowest and highest ratio of each of those records
    };
    struct node {
        int32_t latest;       // the latest frame below it
        uint32_t begin, end;  // its frames: a run of order
        uint32_t low, high;   // its halves; 0 for a leaf
        uint32_t records;     // in bounded: the records its box bounds (those varying in its parent),
        uint32_t count;       // so many
        uint32_t box;         // in boxes: lowest and highest ratio of each of them
    };
    int32_t first = 0;                         // frame of entry 0: -1 for a clip of no frames
    std::vector<uint64_t> keys;                // per frame
    std::vector<std::vector<int32_t>> ratios;  // per frame, per record; empty when all are -1
    std::vector<group> groups;                 // by key
    std::vector<uint32_t> bounded;
    std::vector<node> nodes;
    std::vector<int32_t> order;  // the frames, each node's a run; a leaf's latest first
    std::vector<int32_t> boxes;
};

// The clips' frame summaries, made as the search needs them, and the frames where searches met.
// A copy starts empty, so a template copied and then changed by hand never searches with
// summaries of clips it no longer has.
class swf_clip_frame_cache {
public:
    swf_clip_frame_cache() = default;
    swf_clip_frame_cache(const swf_clip_frame_cache&) {}
    swf_clip_frame_cache& operator=(const swf_clip_frame_cache&) {
        clips.clear();
        met.clear();
        return *this;
    }
    swf_clip_frame_cache(swf_clip_frame_cache&&) noexcept = default;
    swf_clip_frame_cache& operator=(swf_clip_frame_cache&&) noexcept = default;

    std::vector<std::unique_ptr<const swf_clip_frames>> clips;  // by clip index; null until needed
    // (source, destination, i0, j0) of a finished search: the frames where it met, if it did.
    // Placing gestures asks for the same few transitions again and again.
    std::map<std::array<int32_t, 4>, std::optional<std::pair<int32_t, int32_t>>> met;
};

// The most clips x depths a template may have (each clip's thumbnail draws all of its depths).
constexpr uint64_t kMaxTemplateClipDepths = uint64_t{1} << 22;

// Built once per load, then only read (the transition search keeps a summary of each clip's frames
// and where its searches met, so clips changed after build belong in a copy). A clip's index in
// get_gestures() is its identity for the whole animation. One thread at a time; no lock.
class zuvo_swf_char {
public:
    zuvo_swf_char() = default;
    zuvo_swf_char(const zuvo_swf_char&) = default;
    zuvo_swf_char& operator=(const zuvo_swf_char&) = default;
    zuvo_swf_char(zuvo_swf_char&&) = default;
    zuvo_swf_char& operator=(zuvo_swf_char&&) = default;
    virtual ~zuvo_swf_char() = default;

    // Loads the movie (errors gets the movie's messages) and builds the clips. False when the movie
    // cannot be read or its frame rate is below one frame per second (nothing is built then); true
    // otherwise, also when building added messages: the caller judges by errors. progress, when
    // given, hears of the reading and then of the clips built; when it asks to cancel the load
    // stops, keeps nothing and errors is kSwfLoadCancelled alone.
    virtual bool load(flash_istream& in, std::vector<std::string>& errors, CProgress* progress = nullptr);
    // Whole frames per second of the movie.
    virtual int frame_rate() const;
    // 1000 / frame_rate(); 0 for a movie below one frame per second, which load refuses.
    virtual double frame_period_ms() const;

    // Reads the labels of the movie's main timeline and builds clips, poses and hookup paths.
    // A frame rate below 1, or more clips x depths than kMaxTemplateClipDepths, is refused with a
    // message and builds nothing. False when progress
    // asked to cancel (what was built is dropped).
    bool build(std::vector<std::string>& errors, CProgress* progress = nullptr);
    // Reads the labelled frames of the main timeline in frame order. Each label's clip reaches to
    // the next labelled frame (the last one to the timeline's frame count). Problems are appended
    // to errors and reading goes on; labels with other names are ignored.
    void collect_labels(std::vector<char_gesture_decl>& gestures, std::vector<char_hookup_decl>& hookups,
                        std::vector<std::string>& errors) const;

    const std::vector<swf_char_gesture>& get_gestures() const { return gestures; }
    // The clip at index; an index outside gives the first clip; null when there are none.
    const swf_char_gesture* get_gesture(int index) const;
    const std::map<std::string, swf_char_pose>& get_poses() const { return poses; }
    // The first clip with exactly that gesture name and that pose (any pose when pose is empty);
    // -1 when none. The clip is copied into copy when given.
    int find_gesture(const std::string& pose, const std::string& gesture, swf_char_gesture* copy = nullptr) const;
    bool has_gesture(const std::string& pose, const std::string& gesture) const;
    // The pose's rest clip; -1 for an unknown pose.
    int rest_gesture(const std::string& pose) const;
    // The rest clip of the pose of a clip; -1 for an index outside the clips.
    int rest_gesture_of(int index) const;
    bool has_gesture_variety() const { return gesture_variety >= 1.5; }
    // Appends the frames leading from the end of clip source to the start of clip destination
    // (a declared hookup replaces what path held). False for indexes outside the clips. The search
    // compares the clips' frame summaries, so it costs about their frames, not their product.
    // poll, when given, hears of the work; once it is cancelled the search ends at once and its
    // path means nothing.
    bool find_transition(int source, int destination, swf_char_path& path, progress_poll* poll = nullptr) const;
    // The latest frame fj >= j0 of destination that a frame fi >= i0 of source shows as well (the
    // latest such fi); false when none does, or when poll was cancelled. Indexes inside the clips.
    bool latest_shared_frame(int source, int destination, int i0, int j0, int& fi, int& fj,
                             progress_poll* poll = nullptr) const;
    // The frame summary of a clip (index inside the clips), made on first use.
    const swf_clip_frames& clip_frames(int index) const;
    // The same, heard of by poll; null when poll was cancelled before the summary was made.
    const swf_clip_frames* clip_frames(int index, progress_poll* poll) const;

    FSWFMovie& get_movie() { return movie; }
    const FSWFMovie& get_movie() const { return movie; }

    std::string default_pose;
    FSWFMovie movie;
    std::vector<swf_char_gesture> gestures;
    std::map<std::string, swf_char_pose> poses;
    std::map<int, std::map<int, swf_char_path>> transitions;
    double gesture_variety = 0.0;

private:
    mutable swf_clip_frame_cache frame_cache_;

    // latest_shared_frame without the record of searches done.
    bool search_shared_frame(int source, int destination, int i0, int j0, int& fi, int& fj,
                             progress_poll* poll) const;
    void add_gesture_clip(const FTimelineCutter& main, int frame, int length, const std::string& pose,
                          const std::string& gesture, int min_time, int max_time);
};
