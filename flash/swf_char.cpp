// Character template: building clips, poses and hookups from the labels, and the transition search.
#include "flash/swf_char.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "engine/api/progress.h"
#include "engine/util/string_utils.h"
#include "flash/char_labels.h"
#include "flash/progress_poll.h"
#include "swf/flash_display.h"
#include "swf/sprite_nesting.h"

void zuvo_swf_char::collect_labels(std::vector<char_gesture_decl>& gestures, std::vector<char_hookup_decl>& hookups,
                                   std::vector<std::string>& errors) const {
    const FTimeline& timeline = movie.mainTimeline;
    struct labelled {
        int frame;
        const std::string* text;
    };
    std::vector<labelled> labels;
    for (const auto& [frame, record] : timeline.frames)
        if (!record.label.label.empty()) labels.push_back({static_cast<int>(frame), &record.label.label});

    const int frame_count = timeline.GetFrameCount();
    for (size_t i = 0; i < labels.size(); ++i) {
        const int frame = labels[i].frame;
        const int next = i + 1 < labels.size() ? labels[i + 1].frame : frame_count;
        const int length = next > frame ? next - frame : 0;
        const std::string& text = *labels[i].text;

        std::string name;
        std::vector<std::string> args;
        if (!ParseCharLabel(text, name, args))
            errors.push_back(FormatString("funny label expected: G(poseName, [gestureName, minT, maxT]) %s\n",
                                          text.c_str()));
        if (name == "G") {
            char_gesture_decl g;
            g.frame = frame;
            g.length = length;
            if (args.size() > 0) g.pose = args[0];
            if (args.size() > 1) g.gesture = args[1];
            if (args.size() > 2) g.min_time = LabelToInt(args[2]);
            if (args.size() > 3) g.max_time = LabelToInt(args[3]);
            gestures.push_back(std::move(g));
        } else if (name == "H") {
            char_hookup_decl h;
            h.frame = frame;
            h.length = length;
            if (args.size() == 2) {
                h.src_pose = args[0];
                h.dst_pose = args[1];
            } else if (args.size() == 4) {
                h.src_pose = args[0];
                h.src_gesture = args[1];
                h.dst_pose = args[2];
                h.dst_gesture = args[3];
            } else {
                errors.push_back(FormatString("invalid hookup declaration at frame %d expected H(srcPose, dstPose) "
                                              "or H(srcPose, srcGesture, dstPose, dstGesture)",
                                              frame));
                continue;
            }
            hookups.push_back(std::move(h));
        }
    }
}

bool zuvo_swf_char::load(flash_istream& in, std::vector<std::string>& errors, CProgress* progress) {
    swf_load_progress reading;
    if (progress)
        reading = [progress](uint64_t done, uint64_t total) {
            // The dialog counts in int: kilobytes keep a 64 MiB body in range.
            return progress->Progress(static_cast<int>(done >> 10), static_cast<int>(std::max<uint64_t>(total >> 10, 1)));
        };
    if (!movie.Load(in, errors, reading)) return false;
    if (!CheckSpriteNesting(movie, errors)) return false;
    if (frame_rate() < 1) {
        build(errors);  // adds the frame-rate message and builds nothing
        return false;
    }
    if (!build(errors, progress)) {
        movie = FSWFMovie();
        errors.assign(1, kSwfLoadCancelled);
        return false;
    }
    return true;
}

int zuvo_swf_char::frame_rate() const { return movie.GetFrameRate(); }

double zuvo_swf_char::frame_period_ms() const {
    int rate = frame_rate();
    return rate < 1 ? 0.0 : 1000.0 / rate;
}

const swf_char_gesture* zuvo_swf_char::get_gesture(int index) const {
    if (gestures.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(gestures.size())) index = 0;
    return &gestures[index];
}

int zuvo_swf_char::find_gesture(const std::string& pose, const std::string& gesture, swf_char_gesture* copy) const {
    for (size_t i = 0; i < gestures.size(); ++i) {
        const swf_char_gesture& g = gestures[i];
        if (g.gesture != gesture) continue;
        if (!pose.empty() && g.pose != pose) continue;
        if (copy) *copy = g;
        return static_cast<int>(i);
    }
    return -1;
}

bool zuvo_swf_char::has_gesture(const std::string& pose, const std::string& gesture) const {
    return !pose.empty() && find_gesture(pose, gesture) != -1;
}

int zuvo_swf_char::rest_gesture(const std::string& pose) const {
    auto it = poses.find(pose);
    return it == poses.end() ? -1 : it->second.rest;
}

int zuvo_swf_char::rest_gesture_of(int index) const {
    if (index < 0 || index >= static_cast<int>(gestures.size())) return -1;
    return rest_gesture(get_gesture(index)->pose);
}

void zuvo_swf_char::add_gesture_clip(const FTimelineCutter& main, int frame, int length, const std::string& pose,
                                     const std::string& gesture, int min_time, int max_time) {
    swf_char_gesture g;
    g.pose = pose;
    g.gesture = gesture;
    g.first_frame = frame;
    g.clip = main.ExtractFrames(static_cast<uint32_t>(frame), length);
    g.clip.frameCount = length;
    // Trailing frames that repeat their predecessor are only a hold: the clip shows its last real
    // frame first, so it counts as that much shorter (the count is 0 or negative).
    int still = g.clip.CountTrailingStillFrames();
    g.frame_count = length + still;
    g.src_end_mark = g.frame_count - 1;
    g.dst_start_mark = g.frame_count - 1;

    const double period = frame_period_ms();
    g.min_time = min_time < 0 ? 2500 : min_time;
    g.max_time = max_time < 0 ? 4000 : max_time;
    if (static_cast<double>(g.frame_count) > g.min_time / period)
        g.min_time = static_cast<int32_t>(period * g.frame_count + 1.0);
    if (g.max_time < g.min_time) g.max_time = g.min_time;

    const int index = static_cast<int>(gestures.size());
    gestures.push_back(std::move(g));
    auto it = poses.find(pose);
    if (it == poses.end()) {
        swf_char_pose p;
        p.rest = index;
        p.clips.push_back(index);
        poses.emplace(pose, std::move(p));
    } else {
        it->second.clips.push_back(index);
        if (gesture.empty()) it->second.rest = index;
    }
    if (default_pose.empty()) default_pose = pose;
}

bool zuvo_swf_char::build(std::vector<std::string>& errors, CProgress* progress) {
    frame_cache_.clips.clear();
    frame_cache_.met.clear();
    default_pose.clear();
    gestures.clear();
    poses.clear();
    transitions.clear();
    gesture_variety = 0.0;
    if (frame_rate() < 1) {
        // Every clip time is a multiple of the frame period, which such a movie does not have.
        errors.push_back(FormatString("invalid frame rate %d: a character template needs at least one frame per second",
                                      frame_rate()));
        return true;
    }

    std::vector<char_gesture_decl> declared;
    std::vector<char_hookup_decl> hookups;
    collect_labels(declared, hookups, errors);
    // Each clip is shown as a thumbnail of its own that draws every depth of its frame, so clips
    // times depths is what the template costs to show, however little it takes to hold.
    const uint64_t clips = declared.size() + hookups.size();
    const uint64_t depths = movie.mainTimeline.elements.size();
    if (clips * depths > kMaxTemplateClipDepths) {
        errors.push_back(FormatString("the template declares %llu clips over %llu depths: showing them would draw "
                                      "%llu display records, more than the %llu a template may have",
                                      static_cast<unsigned long long>(clips), static_cast<unsigned long long>(depths),
                                      static_cast<unsigned long long>(clips * depths),
                                      static_cast<unsigned long long>(kMaxTemplateClipDepths)));
        return true;
    }
    if (progress) progress->SetStatusText("Building the character template's clips...");
    // Clips share the depths they do not change, so building costs the records, not clips x depths.
    // Copying and cutting a hundred thousand records takes a good part of a second on a busy
    // machine: the dialog is asked as they go.
    progress_poll poll(progress);
    swf_records_poll ask;
    if (progress) ask = [&poll](uint32_t records) { return poll.tick(records); };
    const FTimelineCutter main(movie.mainTimeline, std::move(ask));

    const int total = static_cast<int>(declared.size() + hookups.size());
    int done = 0;
    auto drop_clips = [&]() {
        default_pose.clear();
        gestures.clear();
        poses.clear();
        transitions.clear();
    };
    auto cancelled = [&]() {
        ++done;
        bool stop = main.cancelled();
        if (!stop && progress && (done % 256 == 0 || done == total)) stop = progress->Progress(done, total);
        if (stop) drop_clips();
        return stop;
    };
    if (main.cancelled()) return false;

    for (const char_gesture_decl& d : declared) {
        add_gesture_clip(main, d.frame, d.length, d.pose, d.gesture, d.min_time, d.max_time);
        if (cancelled()) return false;
    }

    for (const char_hookup_decl& h : hookups) {
        if (cancelled()) return false;
        swf_char_gesture g;
        g.frame_count = h.length;
        g.src_end_mark = h.length - 1;
        g.dst_start_mark = h.length - 1;
        g.clip = main.ExtractFrames(static_cast<uint32_t>(h.frame), h.length);
        g.clip.frameCount = h.length;
        g.hookup_from = h.src_gesture.empty() ? h.src_pose : h.src_pose + "|" + h.src_gesture;
        g.hookup_to = h.dst_gesture.empty() ? h.dst_pose : h.dst_pose + "|" + h.dst_gesture;
        const int index = static_cast<int>(gestures.size());
        const int steps = g.clip.GetFrameCount();
        gestures.push_back(std::move(g));

        const int source = find_gesture(h.src_pose, h.src_gesture);
        const int destination = find_gesture(h.dst_pose, h.dst_gesture);
        auto missing = [&](const std::string& pose, const std::string& gesture) {
            if (!gesture.empty())
                errors.push_back(FormatString("invalid hookup declaration at frame %d can't find gesture G(%s, %s)",
                                              h.frame, pose.c_str(), gesture.c_str()));
            else
                errors.push_back(FormatString("invalid hookup declaration at frame %d can't find gesture G(%s)",
                                              h.frame, pose.c_str()));
        };
        if (source == -1) {
            missing(h.src_pose, h.src_gesture);
            continue;
        }
        if (destination == -1) {
            missing(h.dst_pose, h.dst_gesture);
            continue;
        }
        swf_char_path forward, backward;
        for (int k = 0; k < steps; ++k) forward.push_back({index, k});
        for (int k = steps - 1; k >= 0; --k) backward.push_back({index, k});
        transitions[source][destination] = std::move(forward);
        transitions[destination][source] = std::move(backward);
    }
    // A cancel while the last hookup was cut.
    if (main.cancelled()) {
        drop_clips();
        return false;
    }

    if (!poses.empty()) {
        size_t clips = 0;
        for (const auto& [name, pose] : poses) clips += pose.clips.size();
        gesture_variety = static_cast<double>(clips) / static_cast<double>(poses.size());
    }
    return true;
}

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

uint64_t MixFixed(uint64_t h, const FlashFixed& f) { return Mix(h, static_cast<uint32_t>(f.Raw())); }

uint64_t MixColour(uint64_t h, const FlashRGBA& c) {
    h = Mix(h, (static_cast<uint64_t>(static_cast<uint16_t>(c.r)) << 48) |
                   (static_cast<uint64_t>(static_cast<uint16_t>(c.g)) << 32) |
                   (static_cast<uint64_t>(static_cast<uint16_t>(c.b)) << 16) | static_cast<uint16_t>(c.a));
    return Mix(h, c.hasAlpha);
}

// Everything FDisplayRecord's equality compares exactly; not the ratio (compared with a margin),
// the depth (renumbered by place in the list) or the frame (not compared).
uint64_t RecordKey(uint64_t h, const FDisplayRecord& r) {
    h = Mix(h, (static_cast<uint64_t>(r.flags) << 16) | r.characterId);
    const FlashMatrix& m = r.matrix;
    h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(m.translateX)) << 32) | static_cast<uint32_t>(m.translateY));
    h = Mix(h, (static_cast<uint64_t>(m.hasScale) << 8) | m.hasRotate);
    h = MixFixed(MixFixed(MixFixed(MixFixed(h, m.xScale), m.yScale), m.rotateSkew0), m.rotateSkew1);
    const FlashColorTransform& c = r.colorTransform;
    h = Mix(h, (static_cast<uint64_t>(c.hasAdd) << 8) | c.hasMult);
    h = MixColour(MixColour(h, c.add), c.mult);
    h = Mix(h, static_cast<uint32_t>(r.clipDepth));
    // The name's digest, made once with its text; a record without one mixes in what it always has,
    // so the keys of such records stay as they were.
    static const uint64_t kNoName = std::hash<std::string>{}(std::string());
    h = Mix(h, r.name.empty() ? kNoName : r.name.digest());
    h = Mix(h, r.clipActions.size());
    return Mix(h, r.clipActions.digest());
}

constexpr int32_t kNoRatio = -1;

// Ratios as FDisplayRecord's equality takes them: those of two records differing by less than 30.
// A key is shared by lists of other lengths only by collision; such lists are never equal.
bool RatiosClose(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    if (a.empty() && b.empty()) return true;
    if (!a.empty() && !b.empty() && a.size() != b.size()) return false;
    const size_t n = std::max(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        const int64_t x = a.empty() ? kNoRatio : a[k];
        const int64_t y = b.empty() ? kNoRatio : b[k];
        if (std::abs(x - y) >= 30) return false;
    }
    return true;
}

// The ratio of a record of a frame's list (a frame without ratios has none anywhere).
int64_t RatioAt(const std::vector<int32_t>& ratios, uint32_t record) {
    return record < ratios.size() ? ratios[record] : kNoRatio;
}

// Noting the work of reading one frame's display list: at least a clock read's worth.
constexpr uint32_t kListUnits = 64;

uint32_t Units(size_t records) { return static_cast<uint32_t>(std::min<size_t>(records, UINT32_MAX / 2)); }

// A node of so few frames is only walked. The record a node is split by is judged on so many of
// its frames at most, spread over the node.
constexpr uint32_t kLeafFrames = 8;
constexpr size_t kJudgedFrames = 128;

// Lowest and highest ratio, over frames, of each of n records (record k: record(k)).
template <class Record>
void RatioBox(const swf_clip_frames& f, const int32_t* frames, size_t count, size_t n, Record record,
              std::vector<int32_t>& boxes) {
    const size_t at = boxes.size();
    for (size_t k = 0; k < n; ++k) {
        boxes.push_back(INT32_MAX);
        boxes.push_back(INT32_MIN);
    }
    for (size_t p = 0; p < count; ++p) {
        const std::vector<int32_t>& r = f.ratios[static_cast<size_t>(frames[p] - f.first)];
        for (size_t k = 0; k < n; ++k) {
            const int32_t v = static_cast<int32_t>(RatioAt(r, record(k)));
            boxes[at + 2 * k] = std::min(boxes[at + 2 * k], v);
            boxes[at + 2 * k + 1] = std::max(boxes[at + 2 * k + 1], v);
        }
    }
}

// Whether a frame with these ratios may be close to some frame inside the box (every ratio within
// 29 of the box's range).
template <class Record>
bool MayBeClose(const std::vector<int32_t>& ratios, const int32_t* box, size_t n, Record record) {
    for (size_t k = 0; k < n; ++k) {
        const int64_t v = RatioAt(ratios, record(k));
        if (v <= int64_t{box[2 * k]} - 30 || v >= int64_t{box[2 * k + 1]} + 30) return false;
    }
    return true;
}

// The record that best parts frames order[begin, end) at its median, among varying (whose
// spreads are given): the one that leaves most frames 30 or more from the median on both sides
// (a frame so far from the median is never close to a frame at it; a record that varies on a few
// frames only, however widely, parts nothing), at equal parting the widest.
uint32_t SplitRecord(const swf_clip_frames& f, uint32_t begin, uint32_t end, const std::vector<uint32_t>& varying,
                     const std::vector<int64_t>& spreads) {
    const size_t size = end - begin;
    const size_t stride = std::max<size_t>(1, size / kJudgedFrames);
    std::vector<int32_t> values;
    size_t best = 0, best_parted = 0;
    for (size_t k = 0; k < varying.size(); ++k) {
        values.clear();
        for (size_t p = begin; p < end; p += stride)
            values.push_back(static_cast<int32_t>(RatioAt(f.ratios[static_cast<size_t>(f.order[p] - f.first)], varying[k])));
        const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), mid, values.end());
        const int64_t median = *mid;
        size_t below = 0, above = 0;
        for (int32_t v : values) {
            below += v <= median - 30;
            above += v >= median + 30;
        }
        const size_t parted = std::min(below, above);
        if (k == 0 || parted > best_parted || (parted == best_parted && spreads[k] > spreads[best])) {
            best = k;
            best_parted = parted;
        }
    }
    return varying[best];
}

// The tree over order[begin, end) of a group, bounding the candidate records (those that vary in
// its parent: a record that does not vary there is bounded exactly above it); its root. Each node
// is split by a record chosen among all that still vary in it, so no count of varying records
// leaves a node of many frames unsplit. False when poll was cancelled.
bool BuildTree(swf_clip_frames& f, uint32_t begin, uint32_t end, const std::vector<uint32_t>& candidates,
               progress_poll* poll, uint32_t& made) {
    if (poll && poll->tick(Units(size_t{end - begin} * (candidates.size() + 1)))) return false;
    const uint32_t index = static_cast<uint32_t>(f.nodes.size());
    f.nodes.push_back({});
    swf_clip_frames::node n{};
    n.begin = begin;
    n.end = end;
    n.records = static_cast<uint32_t>(f.bounded.size());
    n.count = static_cast<uint32_t>(candidates.size());
    f.bounded.insert(f.bounded.end(), candidates.begin(), candidates.end());
    n.box = static_cast<uint32_t>(f.boxes.size());
    RatioBox(f, f.order.data() + begin, end - begin, candidates.size(), [&](size_t k) { return candidates[k]; },
             f.boxes);
    std::vector<uint32_t> varying;
    std::vector<int64_t> spreads;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const int64_t w = int64_t{f.boxes[n.box + 2 * k + 1]} - f.boxes[n.box + 2 * k];
        if (w == 0) continue;
        varying.push_back(candidates[k]);
        spreads.push_back(w);
    }
    const auto first = f.order.begin() + begin, last = f.order.begin() + end;
    if (end - begin <= kLeafFrames || varying.empty()) {
        std::sort(first, last, std::greater<int32_t>());
        n.latest = *first;
    } else {
        const uint32_t mid = begin + (end - begin) / 2;
        const uint32_t by = SplitRecord(f, begin, end, varying, spreads);
        std::nth_element(first, f.order.begin() + mid, last, [&](int32_t a, int32_t b) {
            return RatioAt(f.ratios[static_cast<size_t>(a - f.first)], by) <
                   RatioAt(f.ratios[static_cast<size_t>(b - f.first)], by);
        });
        if (!BuildTree(f, begin, mid, varying, poll, n.low) || !BuildTree(f, mid, end, varying, poll, n.high))
            return false;
        n.latest = std::max(f.nodes[n.low].latest, f.nodes[n.high].latest);
    }
    f.nodes[index] = n;
    made = index;
    return true;
}

// False when poll was cancelled while making it.
bool MakeClipFrames(const swf_char_gesture& g, swf_clip_frames& out, progress_poll* poll) {
    // A clip of no frames is searched at frame -1 (the list before any frame: nothing placed).
    out.first = g.frame_count > 0 ? 0 : -1;
    const int last = std::max(g.frame_count - 1, out.first);
    std::vector<FDisplayRecord> list;
    for (int f = out.first; f <= last; ++f) {
        g.clip.GetDisplayList(f, list);
        if (poll && poll->tick(kListUnits + Units(list.size()))) return false;
        uint64_t key = Mix(0, list.size());
        std::vector<int32_t> ratios;
        bool any_ratio = false;
        for (const FDisplayRecord& r : list) {
            key = RecordKey(key, r);
            any_ratio = any_ratio || r.ratio != kNoRatio;
        }
        if (any_ratio)
            for (const FDisplayRecord& r : list) ratios.push_back(r.ratio);
        out.keys.push_back(key);
        out.ratios.push_back(std::move(ratios));
        out.order.push_back(f);
    }
    std::sort(out.order.begin(), out.order.end(), [&](int32_t a, int32_t b) {
        const uint64_t x = out.keys[static_cast<size_t>(a - out.first)], y = out.keys[static_cast<size_t>(b - out.first)];
        return x != y ? x < y : a < b;
    });
    for (size_t begin = 0; begin < out.order.size();) {
        const uint64_t key = out.keys[static_cast<size_t>(out.order[begin] - out.first)];
        size_t end = begin + 1;
        while (end < out.order.size() && out.keys[static_cast<size_t>(out.order[end] - out.first)] == key) ++end;
        swf_clip_frames::group group{};
        group.key = key;
        // A frame alone is its own bound: a box would only copy its ratios.
        for (size_t p = begin; p < end && end - begin > 1; ++p)
            group.records = std::max(group.records,
                                     static_cast<uint32_t>(out.ratios[static_cast<size_t>(out.order[p] - out.first)].size()));
        if (poll && poll->tick(Units((end - begin) * (size_t{group.records} + 1)))) return false;
        group.box = static_cast<uint32_t>(out.boxes.size());
        RatioBox(out, out.order.data() + begin, end - begin, group.records, [](size_t k) { return k; }, out.boxes);
        // A record that does not vary among the key's frames is bounded exactly by the key's box.
        std::vector<uint32_t> varying;
        for (uint32_t k = 0; k < group.records; ++k)
            if (out.boxes[group.box + 2 * k + 1] > out.boxes[group.box + 2 * k]) varying.push_back(k);
        if (!BuildTree(out, static_cast<uint32_t>(begin), static_cast<uint32_t>(end), varying, poll, group.root))
            return false;
        out.groups.push_back(group);
        begin = end;
    }
    return true;
}

}  // namespace

const swf_clip_frames& zuvo_swf_char::clip_frames(int index) const { return *clip_frames(index, nullptr); }

const swf_clip_frames* zuvo_swf_char::clip_frames(int index, progress_poll* poll) const {
    auto& clips = frame_cache_.clips;
    if (clips.size() != gestures.size()) {
        clips.clear();
        clips.resize(gestures.size());
        frame_cache_.met.clear();
    }
    auto& slot = clips[static_cast<size_t>(index)];
    if (!slot) {
        auto made = std::make_unique<swf_clip_frames>();
        // A summary left half made is not kept.
        if (!MakeClipFrames(gestures[static_cast<size_t>(index)], *made, poll)) return nullptr;
        slot = std::move(made);
    }
    return slot.get();
}

bool zuvo_swf_char::latest_shared_frame(int source, int destination, int i0, int j0, int& fi, int& fj,
                                        progress_poll* poll) const {
    const std::array<int32_t, 4> asked = {source, destination, i0, j0};
    auto known = frame_cache_.met.find(asked);
    if (known == frame_cache_.met.end()) {
        int i = 0, j = 0;
        const bool found = search_shared_frame(source, destination, i0, j0, i, j, poll);
        // A search cut short by a cancel is not remembered: what it did not find may be there.
        if (poll && poll->cancelled()) return false;
        std::optional<std::pair<int32_t, int32_t>> met;
        if (found) met.emplace(i, j);
        known = frame_cache_.met.emplace(asked, met).first;
    }
    if (!known->second) return false;
    fi = known->second->first;
    fj = known->second->second;
    return true;
}

bool zuvo_swf_char::search_shared_frame(int source, int destination, int i0, int j0, int& fi, int& fj,
                                        progress_poll* poll) const {
    // The latest frame of the destination that some late frame of the source already shows. For
    // each destination frame, latest first: the source frames of its key, latest first, from the
    // nodes of its tree whose ratios may be close to its own; the first whose ratios are all close
    // and whose display list is equal is the one (a key shared by unequal lists is only a rare
    // collision).
    const swf_char_gesture& s = gestures[static_cast<size_t>(source)];
    const swf_char_gesture& d = gestures[static_cast<size_t>(destination)];
    const swf_clip_frames* sf = clip_frames(source, poll);
    const swf_clip_frames* df = sf ? clip_frames(destination, poll) : nullptr;
    if (!df) return false;
    constexpr uint32_t kInner = UINT32_MAX;
    // A node not yet opened (at kInner), or a leaf walked up to the frame at order[at].
    struct item {
        int32_t frame;
        uint32_t node, at;
    };
    std::vector<item> heap;
    auto later = [](const item& x, const item& y) { return x.frame < y.frame; };
    std::vector<FDisplayRecord> a, b;
    for (int j = d.frame_count - 1; j >= std::max(j0, df->first); --j) {
        if (poll && poll->tick()) return false;
        const size_t dj = static_cast<size_t>(j - df->first);
        const uint64_t key = df->keys[dj];
        const auto group = std::lower_bound(sf->groups.begin(), sf->groups.end(), key,
                                            [](const auto& e, uint64_t k) { return e.key < k; });
        if (group == sf->groups.end() || group->key != key) continue;
        const std::vector<int32_t>& ratios = df->ratios[dj];
        if (poll && poll->tick(Units(group->records))) return false;
        if (!MayBeClose(ratios, sf->boxes.data() + group->box, group->records, [](size_t k) { return k; })) continue;
        auto push = [&](uint32_t n) {
            const swf_clip_frames::node& node = sf->nodes[n];
            auto record = [&](size_t k) { return sf->bounded[node.records + k]; };
            if (!MayBeClose(ratios, sf->boxes.data() + node.box, node.count, record)) return;
            heap.push_back({node.latest, n, node.low == 0 ? node.begin : kInner});
            std::push_heap(heap.begin(), heap.end(), later);
        };
        heap.clear();
        push(group->root);
        bool listed = false;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const item top = heap.back();
            heap.pop_back();
            if (top.frame < i0) break;
            if (poll && poll->tick()) return false;
            const swf_clip_frames::node& node = sf->nodes[top.node];
            if (top.at == kInner) {
                push(node.low);
                push(node.high);
                continue;
            }
            const int i = top.frame;
            if (RatiosClose(sf->ratios[static_cast<size_t>(i - sf->first)], ratios)) {
                if (!listed) {
                    d.clip.GetDisplayList(j, b);
                    FTimeline::RenumberDisplayDepths(b);
                    listed = true;
                }
                s.clip.GetDisplayList(i, a);
                FTimeline::RenumberDisplayDepths(a);
                if (poll && poll->tick(kListUnits + Units(a.size()))) return false;
                if (DisplayListsEqual(a, b)) {
                    fi = i;
                    fj = j;
                    return true;
                }
            }
            if (top.at + 1 < node.end) {
                heap.push_back({sf->order[top.at + 1], top.node, top.at + 1});
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
    return false;
}

bool zuvo_swf_char::find_transition(int source, int destination, swf_char_path& path, progress_poll* poll) const {
    const int count = static_cast<int>(gestures.size());
    if (source < 0 || destination < 0 || source >= count || destination >= count) return false;

    auto row = transitions.find(source);
    if (row != transitions.end()) {
        auto cell = row->second.find(destination);
        if (cell != row->second.end()) {
            path = cell->second;
            return true;
        }
    }

    const swf_char_gesture& s = gestures[source];
    const swf_char_gesture& d = gestures[destination];
    const bool same_pose = s.pose == d.pose;
    int i0 = 0, j0 = 0;
    if (same_pose) {
        if (rest_gesture(s.pose) == source) i0 = s.src_end_mark;
        if (rest_gesture(d.pose) == destination) j0 = d.dst_start_mark;
    }

    int fi = i0, fj = j0;
    const bool found = latest_shared_frame(source, destination, i0, j0, fi, fj, poll);

    for (int k = s.frame_count - 2; k >= fi; --k) path.push_back({source, k});
    bool result = true;
    if (!found) {
        if (same_pose) {
            int rest = rest_gesture(s.pose);
            // A pose without an entry (hookup clips have no pose) falls back on the first clip.
            if (rest < 0 || rest >= count) rest = 0;
            path.push_back({rest, gestures[rest].dst_start_mark});
        } else {
            int r1 = rest_gesture(s.pose);
            int r2 = rest_gesture(d.pose);
            if (r1 < 0) r1 = 0;
            if (r2 < 0) r2 = 0;
            if (r1 != source || r2 != destination)
                result = find_transition(r1, r2, path, poll);
            else
                path.push_back({0, 0});
        }
    }
    for (int k = found ? fj + 1 : j0; k <= d.frame_count - 2; ++k) path.push_back({destination, k});
    return result;
}
