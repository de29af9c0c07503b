// Gesture animation: clip lookup, neighbours, room for tweens, placement of generated gestures,
// tween building and the edits of the gesture channel.
#include "flash/zuvo_anim.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <unordered_set>

#include "engine/api/progress.h"
#include "flash/gesture_random.h"
#include "flash/progress_poll.h"

namespace {

// Shortest time a gesture keeps when it gives room to a tween or reaches for the next gesture.
constexpr int kShortestGesture = 2500;

// Inserts before the first gesture that starts at or after g.
void insert_in_order(gesture_marker_list& list, const FGesture& g) {
    auto at = list.begin();
    while (at != list.end() && at->start < g.start) ++at;
    list.insert(at, g);
}

}  // namespace

// A rate of 1 or more wins over the template's: at 25 frames per second a frame lasts 1000 / 25 =
// 40 ms; below 1 the template's period is used, and 0 without a template.
double FZuvoAnim::frame_period() const {
    if (frame_rate_ >= 1) return 1000.0 / frame_rate_;
    return character_ ? character_->frame_period_ms() : 0.0;
}

int FZuvoAnim::clip_index_of(FGesture& g) const {
    // Only a negative index is looked up, so a found clip is looked up once; a lookup that gives a
    // negative index is tried again on the next call.
    if (g.clip_index < 0 && character_) g.clip_index = character_->find_gesture(g.pose_name, g.gesture_name);
    return g.clip_index;
}

int FZuvoAnim::transition_steps(int source, int destination) const {
    if (!character_) return 0;
    swf_char_path path;
    // The poll is passed so that a long search during a generation or a search_under run can be
    // heard of and stopped.
    character_->find_transition(source, destination, path, poll_);
    return static_cast<int>(path.size());
}

bool FZuvoAnim::search_under(CProgress* progress, const std::function<void()>& edit) {
    // Within another run's searches (a generation) the edit is heard of by that run's poll.
    if (poll_) {
        edit();
        return !poll_->cancelled();
    }
    progress_poll poll(progress);
    // Declared after poll and before poll_ is set, so its destructor nulls poll_ before the local
    // poll goes away, also when edit throws; poll_ never points at a dead poll.
    struct poll_scope {
        progress_poll*& slot;
        ~poll_scope() { slot = nullptr; }
    } scope{poll_};
    poll_ = &poll;
    edit();
    return !poll.cancelled();
}

bool FZuvoAnim::overlaps(const marker_base& span, const marker_base& g) {
    // Inclusive at both ends: a gesture ending exactly at span.start still counts as overlapping
    // here, although find_neighbours tests the end <= s case first and files it as previous.
    return !(span.start > g.end || span.end < g.start);
}

void FZuvoAnim::find_neighbours(const gesture_marker_list& list, const marker_base& span, int& previous, int& first,
                                int& last, int& next) {
    previous = first = last = next = -1;
    const int s = span.start;
    const int e = span.end;
    const int n = static_cast<int>(list.size());
    // The scan assumes start order: it stops at the first gesture starting at or after max(s, e),
    // so later overlaps are never looked at.
    for (int i = 0; i < n; ++i) {
        const FGesture& g = list[i];
        if (g.end <= s) {
            previous = i;
        } else if (g.start >= std::max(s, e)) {
            next = i;
            break;
        } else if (first == -1 && overlaps(span, g)) {
            first = i;
        }
    }
    // The run grows only while the following gesture still overlaps, so first .. last is
    // contiguous.
    last = first;
    if (first != -1)
        while (last + 1 < n && overlaps(span, list[last + 1])) ++last;
}

bool FZuvoAnim::accept_length(int d, int a, int b) {
    // Thresholds in ms against the total tween steps n = a + b: 1200 ms with a = 2, b = 1 gives n
    // = 3 < 4, accepted; 400 ms is always refused, 4500 ms always accepted.
    if (d > 4000) return true;
    if (d < 500) return false;
    const int n = a + b;
    if (d < 1500) return n < 4;
    if (d < 2500) return n < 5;
    return n < 7;
}

bool FZuvoAnim::can_give(const FGesture& g, int t) {
    // Giving room (t > 0) shortens the gesture and reaching further (t < 0) must leave the same
    // margin, so neither direction can leave a gesture shorter than the shortest gesture time.
    return t != 0 && g.length() + t >= kShortestGesture && g.length() - t >= kShortestGesture;
}

int FZuvoAnim::tween_length(FGesture& previous, FGesture& g, int& count) const {
    const int gap = g.start - previous.end;
    // A gap over 4000 ms needs no tween; count is then left as the caller set it.
    if (gap > 4000 || !character_) return 0;
    const int source = clip_index_of(previous);
    const int destination = clip_index_of(g);
    count = transition_steps(source, destination);
    // A direct transition of at most 4 steps over at most 2500 ms: previous is marked to tween
    // straight into g and must reach forward by the whole gap, so -gap is returned.
    if (count <= 4 && gap <= 2500) {
        previous.tween_out_clip = destination;
        return -gap;
    }
    const int rest = character_->rest_gesture(previous.pose_name);
    const int c1 = transition_steps(source, rest);
    const int c2 = transition_steps(rest, destination);
    // Otherwise the tween goes through the pose's rest clip plus 1500 ms: 10 + 8 steps at 40 ms
    // give 720 + 1500 = 2220 ms; with a 1000 ms gap previous gives 1220 ms, with a 3000 ms gap it
    // gives nothing.
    const int t = static_cast<int>((c1 + c2) * frame_period()) + 1500;
    count = c1;
    return t >= gap ? t - gap : 0;
}

bool FZuvoAnim::fit_to_next(FGesture& g, FGesture& next, int& count) const {
    const int gap = next.start - g.start;
    // Far from next, g simply lasts 2.5 to 5 s.
    if (gap > 7000) {
        g.end = g.start + RandomInRange(2500, 5000);
        return true;
    }
    const double period = frame_period();
    const int c = transition_steps(clip_index_of(g), clip_index_of(next));
    count = c;
    // Few steps and under 5000 ms left after them: g runs up to next and is marked to tween
    // straight into it.
    if (c < 4 && gap - static_cast<int>(c * period) < 5000) {
        g.end = next.start;
        g.tween_out_clip = clip_index_of(next);
        return true;
    }
    const int rest = character_ ? character_->rest_gesture(g.pose_name) : -1;
    const int c1 = transition_steps(clip_index_of(g), rest);
    const int c2 = transition_steps(rest, clip_index_of(next));
    count = c1;
    // Via the rest clip: with g at 0, next at 6000 and 20 steps of 40 ms, limit is 5200 and g ends
    // somewhere in 2500 .. 3700.
    const int limit = next.start - static_cast<int>((c1 + c2) * period);
    if (limit - 1500 - g.start >= 2500) {
        g.end = RandomInRange(g.start + 2500, limit - 1500);
        return true;
    }
    return false;
}

bool FZuvoAnim::fit_gesture(const FGesture& span, FGesture& g) {
    g = span;
    int previous, first, last, next;
    find_neighbours(work_gestures_, span, previous, first, last, next);
    int a = 0, b = 0;
    // A span that overlaps any placed work gesture is refused outright.
    if (first != -1) return false;
    if (previous != -1 && span.start - work_gestures_[previous].end < 4000) {
        FGesture& p = work_gestures_[previous];
        const int t = tween_length(p, g, a);
        // A gesture the user kept, or one too short to give, stays as it is; g moves instead, but
        // only by up to 500 ms.
        if (!(p.type & kGestureUserKept) && can_give(p, t)) {
            p.end -= t;
        } else {
            if (std::abs(t) > 500) return false;
            g.start += t;
            g.end += t;
        }
    }
    if (next == -1) {
        g.end = g.start + RandomInRange(2500, 5000);
    } else if (!fit_to_next(g, work_gestures_[next], b)) {
        return false;
    }
    // a and b are the step counts from tween_length and fit_to_next; both stay 0 when the matching
    // neighbour is not looked at.
    return accept_length(g.length(), a, b);
}

int FZuvoAnim::pick_clip(const std::string& pose, bool& alternatives) const {
    alternatives = false;
    if (!character_) return -1;
    const auto& poses = character_->get_poses();
    auto it = poses.find(pose);
    if (character_->has_gesture_variety() && it != poses.end() && !it->second.clips.empty()) {
        const std::vector<int32_t>& clips = it->second.clips;
        const int k = static_cast<int>(clips.size());
        if (k == 2) {
            alternatives = true;
            // With two clips either may be picked, so alternatives lets the caller avoid a repeat.
            return clips[RandomInRange(0, 1)];
        }
        if (k > 2) {
            // The pose's first clip is its own declaration; the others are its gestures.
            alternatives = true;
            return clips[RandomInRange(1, k - 1)];
        }
        return clips[0];
    }
    // Without variety, or when the pose has no clips, any gesture of the template is picked.
    const int n = static_cast<int>(character_->get_gestures().size());
    if (n == 0) return -1;
    alternatives = n > 1;
    return RandomInRange(0, n - 1);
}

bool FZuvoAnim::resolve_gesture(FGesture& g) {
    bool alternatives = false;
    int pick = pick_clip(g.pose_name, alternatives);
    while (pick == last_clip && alternatives) pick = pick_clip(g.pose_name, alternatives);
    if (pick == -1) return false;
    // A pick other than -1 implies a template, since pick_clip gives -1 without one.
    const swf_char_gesture* clip = character_->get_gesture(pick);
    g.pose_name = clip->pose;
    g.gesture_name = clip->gesture;
    g.clip_index = pick;
    g.update_label();
    return true;
}

void FZuvoAnim::choose_pose(FGesture& g) {
    const int count = character_ ? static_cast<int>(character_->get_poses().size()) : 0;
    int k = RandomInRange(0, count - 1);
    // With fewer than three poses a repeat of last_pose is turned into the next pose, wrapping to
    // 0: with two poses they alternate. With three or more a repeat is allowed.
    if (k == last_pose && count < 3) {
        ++k;
        if (k >= count) k = 0;
    }
    last_pose = k;
    std::string name;
    // The k-th pose in the map's iteration order; a name that comes out empty falls back to the
    // template's default pose.
    if (k < count) name = std::next(character_->get_poses().begin(), k)->first;
    if (name.empty() && character_) name = character_->default_pose;
    g.pose_name = name;
    g.update_label();
}

void FZuvoAnim::assign_poses(gesture_marker_list& list) {
    // Pose gestures get a random pose first, so the second pass carries those poses forward to the
    // gestures after them.
    for (FGesture& g : list)
        if (g.type & FGesture::kPose) choose_pose(g);
    std::string current = character_ ? character_->default_pose : std::string();
    for (FGesture& g : list) {
        if (!g.pose_name.empty())
            current = g.pose_name;
        else
            g.pose_name = current;
    }
}

void FZuvoAnim::fit_auto_gestures(gesture_marker_list& list) {
    if (!character_) return;
    // Walks backwards so that erasing entry i leaves the indexes still to visit unchanged.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        // Gestures the template lacks stay in list; those it has leave list whether or not they
        // fit.
        if (!character_->has_gesture(list[i].pose_name, list[i].gesture_name)) continue;
        FGesture span = list[i];
        list.erase(list.begin() + i);
        FGesture fitted;
        if (fit_gesture(span, fitted)) insert_in_order(work_gestures_, fitted);
    }
}

bool FZuvoAnim::fit_resolved_gestures(gesture_marker_list& list, CProgress* progress) {
    std::string current = character_ ? character_->default_pose : std::string();
    int last_end = 0;
    size_t i = 0;
    const int total = static_cast<int>(list.size());
    int done = 0;
    while (i < list.size()) {
        // Counted by gestures taken: a gesture that does not fit leaves the list.
        if (progress && progress->Progress(done++, total)) return false;
        if (poll_ && poll_->cancelled()) return false;
        FGesture& g = list[i];
        if (!g.pose_name.empty())
            current = g.pose_name;
        else
            g.pose_name = current;
        // After 5 s without a gesture the no-repeat rule is dropped: any clip may follow.
        if (g.start >= last_end + 5000) last_clip = -1;
        if (!resolve_gesture(g)) {
            // An unresolved gesture stays in list and is not placed.
            ++i;
            continue;
        }
        FGesture fitted;
        if (!fit_gesture(g, fitted)) {
            list.erase(list.begin() + i);
            continue;
        }
        insert_in_order(work_gestures_, fitted);
        last_clip = fitted.clip_index;
        last_end = fitted.end;
        ++i;
    }
    // The final Progress(total, total) can still cancel, and then false is returned.
    return !(poll_ && poll_->cancelled()) && !(progress && progress->Progress(total, total));
}

bool FZuvoAnim::insert_tween(gesture_marker_list& list, int position, int source, int destination, int t0,
                             bool anchored_at_start, int t1) const {
    return insert_tween_within(list, position, source, destination, t0, anchored_at_start, t1, INT_MAX);
}

bool FZuvoAnim::insert_tween_within(gesture_marker_list& list, int position, int source, int destination, int t0,
                                    bool anchored_at_start, int t1, int room) const {
    if (!character_) return false;
    swf_char_path path;
    character_->find_transition(source, destination, path, poll_);
    if (path.empty()) return false;
    const double period = frame_period();
    // Steps times the frame period, truncated: 6 steps at 40 ms make a 240 ms tween.
    const int length = static_cast<int>(path.size() * period);
    if (length > room) return false;
    // Anchored at the start the tween covers [t0, t0 + length], otherwise [t1 - length, t1]; the
    // unused time argument is ignored.
    const int start = anchored_at_start ? t0 : t1 - length;
    const int end = anchored_at_start ? t0 + length : t1;

    FGesture tween(FGesture::kTween, start, end, 100.0f);
    const swf_char_gesture* from = character_->get_gesture(source);
    const swf_char_gesture* to = character_->get_gesture(destination);
    tween.label = from->gesture + ":T:" + to->gesture;
    for (size_t k = 0; k < path.size(); ++k) {
        const swf_char_gesture* clip = character_->get_gesture(path[k].clip);
        // Step k covers [start + k * period, start + (k + 1) * period], so the steps tile the
        // tween without gaps.
        const int s = static_cast<int>(k * period + start);
        const int e = static_cast<int>((k + 1) * period + start);
        tween.tweens.emplace_back(clip->pose, clip->gesture, static_cast<uint32_t>(path[k].clip),
                                  static_cast<uint32_t>(path[k].frame), s, e);
    }
    list.insert(list.begin() + position, std::move(tween));
    return true;
}

int FZuvoAnim::build_tweens_at(gesture_marker_list& list, int i) const {
    // A tween is cut out of the gesture it belongs to; one longer than the gesture would turn the
    // gesture inside out and the list out of order, so it is not built.
    if (list[i].tween_in_clip >= 0) {
        const int from = list[i].tween_in_clip;
        list[i].tween_in_clip = -1;
        const int clip = clip_index_of(list[i]);
        if (insert_tween_within(list, i, from, clip, list[i].start, true, 0, list[i].length())) {
            // The tween now sits at i and the gesture at i + 1; the gesture starts where the tween
            // ends.
            ++i;
            list[i].start = list[i - 1].end;
        }
    }
    if (list[i].tween_out_clip >= 0) {
        const int to = list[i].tween_out_clip;
        list[i].tween_out_clip = -1;
        const int clip = clip_index_of(list[i]);
        insert_tween_within(list, i + 1, clip, to, 0, false, list[i].end, list[i].length());
        // The gesture ends where the entry after it starts: the new tween, or the next gesture
        // when none was built.
        if (i + 1 < static_cast<int>(list.size())) list[i].end = list[i + 1].start;
    }
    return i;
}

void FZuvoAnim::rebuild_tweens(gesture_marker_list& list) const {
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (list[i].tween_in_clip >= 0 || list[i].tween_out_clip >= 0) i = build_tweens_at(list, i);
}

void FZuvoAnim::normalise(gesture_marker_list& list) const {
    size_t i = 0;
    while (i < list.size()) {
        FGesture& g = list[i];
        const bool touches_previous = i > 0 && list[i - 1].end == g.start;
        const bool touches_next = i + 1 < list.size() && list[i + 1].start == g.end;
        // A tween must touch both neighbours; one that does not is removed.
        if (is_tween(g) && !(touches_previous && touches_next)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            // The gesture before has a new next neighbour: look at it again.
            if (i > 0) --i;
            continue;
        }
        // A tween mark towards a neighbour that does not touch is cleared, so rebuild_tweens
        // builds nothing there.
        if (!touches_previous) g.tween_in_clip = -1;
        if (!touches_next) g.tween_out_clip = -1;
        ++i;
    }
}

void FZuvoAnim::untween(gesture_marker_list& list) const {
    normalise(list);
    size_t i = 1;
    while (i + 1 < list.size()) {
        // Each tween joining two touching entries is folded into the one before: it ends at the
        // next entry's start and is marked to tween into it, so rebuild_tweens can build the tween
        // again.
        if (is_tween(list[i]) && list[i - 1].end == list[i].start && list[i + 1].start == list[i].end) {
            FGesture& previous = list[i - 1];
            previous.end = list[i + 1].start;
            previous.tween_out_clip = clip_index_of(list[i + 1]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            // i stays, so the entry that moved into place i is checked.
            continue;
        }
        ++i;
    }
}

void FZuvoAnim::set_frame_rate(int rate) {
    // Compared with the rate in effect, so setting the template's own rate changes nothing.
    const int effective = frame_rate_ >= 1 ? frame_rate_ : (character_ ? character_->frame_rate() : 0);
    if (rate == effective) return;
    // Set before the rebuild so the new tweens take the new period: 6 steps of 240 ms at 25 frames
    // per second last 500 ms at 12.
    frame_rate_ = rate;
    untween(gestures_);
    rebuild_tweens(gestures_);
}

FGesture FZuvoAnim::make_room_for(FGesture g) {
    for (;;) {
        // A gesture without length gets 2.5 s up to its gap to the next gesture starting at or
        // after it when that gap lies in 2501 .. 4999 ms, else up to 5 s; a gap of 3200 gives 2500
        // .. 3200.
        if (g.length() <= 0) {
            int m = 5000;
            for (const FGesture& x : gestures_) {
                if (x.start < g.start) continue;
                const int d = x.start - g.start;
                if (d >= 2501 && d < 5000) m = d;
                break;
            }
            g.end = g.start + RandomInRange(2500, m);
            continue;
        }
        int previous, first, last, next;
        find_neighbours(gestures_, g, previous, first, last, next);
        // The first overlapping gesture is cut at g's start and, if it can, gives room for the
        // tween; otherwise it is erased with the rest of the run. The loop starts over on the
        // changed list.
        if (first != -1) {
            FGesture& f = gestures_[first];
            f.end = g.start;
            int count = 0;
            const int t = tween_length(f, g, count);
            int run = first;
            if (can_give(f, t)) {
                f.end -= t;
                run = first + 1;
            }
            if (run <= last) gestures_.erase(gestures_.begin() + run, gestures_.begin() + last + 1);
            normalise(gestures_);
            continue;
        }
        if (previous != -1) {
            FGesture& p = gestures_[previous];
            int count = 0;
            const int t = tween_length(p, g, count);
            if (t != 0) {
                if (!(p.type & kGestureUserKept) && can_give(p, t)) {
                    p.end -= t;
                } else {
                    // A previous gesture that cannot give the room is removed, and neighbours are
                    // looked up again.
                    gestures_.erase(gestures_.begin() + previous);
                    continue;
                }
            }
        }
        // A following gesture that would start within 1500 ms of g is removed.
        if (next != -1 && gestures_[next].start - g.end < 1500) gestures_.erase(gestures_.begin() + next);
        return g;
    }
}

bool FZuvoAnim::add_gesture(const FGesture& g) {
    // Always succeeds: room is made by shortening or removing other gestures, never by refusing g.
    FGesture placed = make_room_for(g);
    insert_in_order(gestures_, placed);
    normalise(gestures_);
    rebuild_tweens(gestures_);
    return true;
}

bool FZuvoAnim::set_gesture_clip(uint32_t id, int clip) {
    int i = gestures_.index_of_id(id);
    if (i < 0) return false;
    if (!character_ || clip < 0 || clip >= static_cast<int>(character_->get_gestures().size())) return false;
    // Choosing the clip already shown changes nothing but still tidies the tweens.
    if (clip_index_of(gestures_[i]) == clip) {
        normalise(gestures_);
        rebuild_tweens(gestures_);
        return true;
    }
    FGesture copy = gestures_[i];
    // A user-chosen clip marks the gesture, keeping only the user-kept bit of its old type.
    copy.type = (copy.type & kGestureUserKept) ? (kGestureUserClip | kGestureUserKept) : kGestureUserClip;
    const swf_char_gesture* c = character_->get_gesture(clip);
    copy.pose_name = c->pose;
    copy.gesture_name = c->gesture;
    copy.clip_index = clip;
    copy.update_label();
    // i > 1 so that a gesture exists before the tween; it is extended to the gesture and marked to
    // tween into the new clip.
    if (i > 1 && is_tween(gestures_[i - 1])) {
        gestures_[i - 2].end = copy.start;
        gestures_[i - 2].tween_out_clip = clip;
        gestures_.erase(gestures_.begin() + i - 1);
        --i;
    }
    // The tween after is removed and the following gesture is pulled back to touch, so
    // rebuild_tweens builds both tweens anew for the new clip.
    if (i + 1 < static_cast<int>(gestures_.size()) && is_tween(gestures_[i + 1])) {
        gestures_.erase(gestures_.begin() + i + 1);
        if (i + 1 < static_cast<int>(gestures_.size())) {
            gestures_[i + 1].start = copy.end;
            copy.tween_out_clip = clip_index_of(gestures_[i + 1]);
        }
    }
    gestures_[i] = copy;
    normalise(gestures_);
    rebuild_tweens(gestures_);
    return true;
}

bool FZuvoAnim::move_gesture_end(uint32_t id, int ms) {
    const int i = gestures_.index_of_id(id);
    if (i < 0) return false;
    FGesture& g = gestures_[i];
    if (ms < g.end) {
        // A shortened gesture must still last more than one frame: with start 1000 and 40 ms
        // frames, ms must pass 1040.
        if (!(ms > g.start + frame_period())) return false;
        g.end = ms;
    } else if (ms > g.end) {
        const bool crowded =
            i + 1 < static_cast<int>(gestures_.size()) && gestures_[i + 1].start <= ms + kNeighbourGap;
        // A longer end that would come within kNeighbourGap of the next gesture is ignored, yet
        // true is still returned.
        if (!crowded) g.end = ms;
    }
    normalise(gestures_);
    rebuild_tweens(gestures_);
    return true;
}

bool FZuvoAnim::move_gesture_start(uint32_t id, int ms) {
    const int i = gestures_.index_of_id(id);
    if (i < 0) return false;
    FGesture& g = gestures_[i];
    // The check covers both directions: the gesture must stay longer than one frame.
    if (!(g.end > ms + frame_period())) return false;
    if (ms < g.start) {
        const bool crowded = i > 0 && gestures_[i - 1].end >= ms - kNeighbourGap;
        if (!crowded) g.start = ms;
    } else {
        g.start = ms;
    }
    normalise(gestures_);
    rebuild_tweens(gestures_);
    return true;
}

// Both edges at once: moved one after the other, the leading one could be refused while the
// trailing one moves, and a move would change the gesture's length.
bool FZuvoAnim::move_gesture(uint32_t id, int delta) {
    const int i = gestures_.index_of_id(id);
    if (i < 0 || delta == 0) return false;
    const FGesture& g = gestures_[i];
    int room = delta;
    if (delta > 0 && i + 1 < static_cast<int>(gestures_.size()))
        room = std::min(room, gestures_[i + 1].start - kNeighbourGap - 1 - g.end);
    // Without a gesture before, the start may move down to 0 but not below.
    if (delta < 0) room = std::max(room, i > 0 ? gestures_[i - 1].end + kNeighbourGap + 1 - g.start : -g.start);
    // A room with the wrong sign means the neighbour is already too close.
    if ((delta > 0 && room <= 0) || (delta < 0 && room >= 0)) return false;
    gestures_.move(&gestures_[i], room);
    normalise(gestures_);
    rebuild_tweens(gestures_);
    return true;
}

fit_counts FZuvoAnim::fit_to_length(int length_ms) {
    // Fitted in place: only gestures reaching outside the span change, and a copy of a long
    // animation would cost as much as reading it. The ids of those are noted first, so that a
    // tween that was cut and then lost a neighbour counts as left out, not cut.
    const auto within = [length_ms](const marker_base& m) { return m.start >= 0 && m.end <= length_ms; };
    std::unordered_set<uint32_t> outside;
    for (const FGesture& g : gestures_)
        if (!within(g) || !std::all_of(g.tweens.begin(), g.tweens.end(), within)) outside.insert(g.id);
    // Nothing reaches outside the span: no fit is needed and the counts stay zero.
    if (outside.empty()) return {};
    fit_counts counts = fit_gestures(gestures_, length_ms);
    if (counts.cut == 0 && counts.dropped == 0) return counts;
    // The fit only shortens or leaves out what reaches before 0 or past the end, so only the
    // head and the tail can hold a tween that lost a gesture it joins; a tween further in stays
    // as the file gave it.
    const auto lose = [&](const FGesture& g) {
        ++counts.dropped;
        // A tween noted outside was already counted as cut by fit_gestures; it now counts as left
        // out only.
        if (outside.count(g.id) != 0) --counts.cut;
    };
    while (!gestures_.empty() && is_tween(gestures_.back())) {
        lose(gestures_.back());
        gestures_.pop_back();
    }
    // The last gesture has nothing to tween into.
    if (!gestures_.empty()) gestures_.back().tween_out_clip = -1;
    const auto head = std::find_if(gestures_.begin(), gestures_.end(), [](const FGesture& g) { return !is_tween(g); });
    std::for_each(gestures_.begin(), head, lose);
    gestures_.erase(gestures_.begin(), head);
    // Likewise the first gesture has nothing to tween in from.
    if (!gestures_.empty()) gestures_.front().tween_in_clip = -1;
    return counts;
}

bool FZuvoAnim::delete_gesture(uint32_t id) {
    const int i = gestures_.index_of_id(id);
    if (i < 0) return false;
    gestures_.erase(gestures_.begin() + i);
    // Tweens left touching only one side go, and the marks towards the gap are cleared; no tween
    // is built across the gap.
    normalise(gestures_);
    return true;
}
