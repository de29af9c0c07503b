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
    // Clips share the depths they do not change, so building costs the records, not clips x depths.
    const FTimelineCutter main(movie.mainTimeline);

    const int total = static_cast<int>(declared.size() + hookups.size());
    int done = 0;
    auto cancelled = [&]() {
        ++done;
        if (!progress || (done % 256 != 0 && done != total)) return false;
        if (!progress->Progress(done, total)) return false;
        default_pose.clear();
        gestures.clear();
        poses.clear();
        transitions.clear();
        return true;
    };
    if (progress) progress->SetStatusText("Building the character template's clips...");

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
    h = Mix(h, std::hash<std::string>{}(r.name));
    h = Mix(h, r.clipActions.size());
    for (const FlashClipAction& action : r.clipActions)
        h = Mix(h, (static_cast<uint64_t>(action.eventFlags) << 16 | action.keyCode) ^
                       (static_cast<uint64_t>(action.actions.records.size()) << 48));
    return h;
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

// A ratio position of a frame's list (a frame without ratios has none anywhere).
int64_t RatioAt(const std::vector<int32_t>& ratios, uint32_t pivot) {
    return pivot < ratios.size() ? ratios[pivot] : kNoRatio;
}

// Bands of 30: ratios less than 30 apart (equal to the eye) fall in one band or in two neighbours.
int32_t RatioBand(int64_t ratio) {
    return static_cast<int32_t>(ratio >= 0 ? ratio / 30 : -((-ratio + 29) / 30));
}

// Noting the work of reading one frame's display list: at least a clock read's worth.
constexpr uint32_t kListUnits = 64;

uint32_t Units(size_t records) { return static_cast<uint32_t>(std::min<size_t>(records, UINT32_MAX / 2)); }

// The record that tells the frames of one key apart best: of the few whose ratios spread widest,
// the one whose ratios take the most bands; 0 when no ratio varies. False when poll was cancelled.
bool ChoosePivot(const swf_clip_frames& out, std::vector<swf_clip_frames::entry>::const_iterator begin,
                 std::vector<swf_clip_frames::entry>::const_iterator end, progress_poll* poll, uint32_t& pivot) {
    pivot = 0;
    size_t records = 0;
    for (auto it = begin; it != end; ++it)
        records = std::max(records, out.ratios[static_cast<size_t>(it->frame - out.first)].size());
    if (records == 0 || end - begin < 2) return true;
    std::vector<int32_t> low(records, INT32_MAX), high(records, INT32_MIN);
    for (auto it = begin; it != end; ++it) {
        if (poll && poll->tick(Units(records))) return false;
        const std::vector<int32_t>& r = out.ratios[static_cast<size_t>(it->frame - out.first)];
        for (uint32_t k = 0; k < records; ++k) {
            const int32_t band = RatioBand(RatioAt(r, k));
            low[k] = std::min(low[k], band);
            high[k] = std::max(high[k], band);
        }
    }
    // Counting the bands is dearer than their spread: only the widest few are counted.
    constexpr size_t kCounted = 4;
    std::vector<uint32_t> order(records);
    for (uint32_t k = 0; k < records; ++k) order[k] = k;
    const size_t counted = std::min(kCounted, records);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(counted), order.end(),
                      [&](uint32_t a, uint32_t b) {
                          const int64_t x = int64_t{high[a]} - low[a], y = int64_t{high[b]} - low[b];
                          return x != y ? x > y : a < b;
                      });
    size_t most = 0;
    std::vector<int32_t> bands;
    for (size_t n = 0; n < counted; ++n) {
        const uint32_t k = order[n];
        if (high[k] == low[k]) break;
        bands.clear();
        for (auto it = begin; it != end; ++it)
            bands.push_back(RatioBand(RatioAt(out.ratios[static_cast<size_t>(it->frame - out.first)], k)));
        if (poll && poll->tick(Units(bands.size()))) return false;
        std::sort(bands.begin(), bands.end());
        const size_t distinct = static_cast<size_t>(std::unique(bands.begin(), bands.end()) - bands.begin());
        if (distinct > most) {
            most = distinct;
            pivot = k;
        }
    }
    return true;
}

// Of two places in by_key, the one of the later frame.
uint32_t Later(const swf_clip_frames& f, uint32_t a, uint32_t b) {
    return f.by_key[b].frame > f.by_key[a].frame ? b : a;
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
        out.by_key.push_back({key, 0, kNoRatio, f});
    }
    auto by_key = [](const swf_clip_frames::entry& x, const swf_clip_frames::entry& y) { return x.key < y.key; };
    std::sort(out.by_key.begin(), out.by_key.end(), by_key);
    for (auto begin = out.by_key.begin(); begin != out.by_key.end();) {
        const auto end = std::upper_bound(begin, out.by_key.end(), *begin, by_key);
        uint32_t pivot = 0;
        if (!ChoosePivot(out, begin, end, poll, pivot)) return false;
        for (auto it = begin; it != end; ++it) {
            it->pivot = pivot;
            it->ratio = static_cast<int32_t>(RatioAt(out.ratios[static_cast<size_t>(it->frame - out.first)], pivot));
        }
        begin = end;
    }
    std::sort(out.by_key.begin(), out.by_key.end(), [](const auto& x, const auto& y) {
        return x.key != y.key ? x.key < y.key : x.ratio < y.ratio;
    });
    const size_t n = out.by_key.size();
    out.latest.assign(2 * n, 0);
    for (size_t k = 0; k < n; ++k) out.latest[n + k] = static_cast<uint32_t>(k);
    for (size_t k = n; k-- > 1;) out.latest[k] = Later(out, out.latest[2 * k], out.latest[2 * k + 1]);
    return true;
}

// The place in [l, r) of by_key holding the latest frame.
uint32_t LatestIn(const swf_clip_frames& f, size_t l, size_t r) {
    const size_t n = f.by_key.size();
    uint32_t best = static_cast<uint32_t>(l);
    for (l += n, r += n; l < r; l >>= 1, r >>= 1) {
        if (l & 1) best = Later(f, best, f.latest[l++]);
        if (r & 1) best = Later(f, best, f.latest[--r]);
    }
    return best;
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
        // A search cut short by a cancel found nothing for sure.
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
    // each destination frame, latest first: the source frames of its key whose pivot ratio is
    // within 29 of its own, taken latest first from the tree; the first whose ratios are all close
    // and whose display list is equal is the one (a key shared by unequal lists is only a rare
    // collision).
    const swf_char_gesture& s = gestures[static_cast<size_t>(source)];
    const swf_char_gesture& d = gestures[static_cast<size_t>(destination)];
    const swf_clip_frames* sf = clip_frames(source, poll);
    const swf_clip_frames* df = sf ? clip_frames(destination, poll) : nullptr;
    if (!df) return false;
    const auto& by_key = sf->by_key;
    // Runs of by_key still to look at, each with the place of its latest frame: latest on top.
    struct run {
        uint32_t latest, l, r;
    };
    std::vector<run> runs;
    auto later_run = [&](const run& x, const run& y) { return by_key[x.latest].frame < by_key[y.latest].frame; };
    auto push = [&](size_t l, size_t r) {
        if (l >= r) return;
        runs.push_back({LatestIn(*sf, l, r), static_cast<uint32_t>(l), static_cast<uint32_t>(r)});
        std::push_heap(runs.begin(), runs.end(), later_run);
    };
    std::vector<FDisplayRecord> a, b;
    for (int j = d.frame_count - 1; j >= std::max(j0, df->first); --j) {
        if (poll && poll->tick()) return false;
        const size_t dj = static_cast<size_t>(j - df->first);
        const uint64_t key = df->keys[dj];
        const auto group = std::lower_bound(by_key.begin(), by_key.end(), key,
                                            [](const auto& e, uint64_t k) { return e.key < k; });
        if (group == by_key.end() || group->key != key) continue;
        const int64_t ratio = RatioAt(df->ratios[dj], group->pivot);
        const auto low = std::lower_bound(group, by_key.end(), ratio - 29, [key](const auto& e, int64_t x) {
            return e.key == key && e.ratio < x;
        });
        const auto high = std::lower_bound(low, by_key.end(), ratio + 30, [key](const auto& e, int64_t x) {
            return e.key == key && e.ratio < x;
        });
        runs.clear();
        push(static_cast<size_t>(low - by_key.begin()), static_cast<size_t>(high - by_key.begin()));
        bool listed = false;
        while (!runs.empty()) {
            std::pop_heap(runs.begin(), runs.end(), later_run);
            const run top = runs.back();
            runs.pop_back();
            const int i = by_key[top.latest].frame;
            if (i < i0) break;
            if (poll && poll->tick()) return false;
            if (RatiosClose(sf->ratios[static_cast<size_t>(i - sf->first)], df->ratios[dj])) {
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
            push(top.l, top.latest);
            push(top.latest + 1, top.r);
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
