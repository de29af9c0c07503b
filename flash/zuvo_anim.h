// The gesture track of a Flash character: gestures that each show a clip of the character
// template, with tween gestures between neighbouring clips. Placed by the automatic generation,
// edited by the Flash gesture channel, copied whole by the undoable gesture edits.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "flash/swf_char.h"
#include "model/app_sync_results.h"
#include "model/marker_lists.h"

class CProgress;
class progress_poll;

// Type bits of the animation's gestures beyond the model's own.
enum : uint32_t {
    kGestureAnimTag = 32,
    kGestureReserved64 = 64,
    kGestureUserClip = 128,  // the clip was chosen by the user
    kGestureUserKept = 256,  // the user wants the gesture kept as it is
};

// A plain value: copies share the template. User-interface thread.
class FZuvoAnim {
public:
    FZuvoAnim() = default;
    FZuvoAnim(const FZuvoAnim&) = default;
    FZuvoAnim& operator=(const FZuvoAnim&) = default;
    // An animation just read, or a state taken over by the document, moves its gestures.
    FZuvoAnim(FZuvoAnim&&) noexcept = default;
    FZuvoAnim& operator=(FZuvoAnim&&) noexcept = default;
    virtual ~FZuvoAnim() = default;

    // Removes the gesture with that marker id and the tweens left without both neighbours; false
    // for an unknown id.
    virtual bool delete_gesture(uint32_t id);

    // Keeps the gestures on a recording of length_ms as opened markers are kept (fit_gestures):
    // cut across an end, left out outside it; what was cut and left out. A tween left without
    // both neighbours goes too, as when a gesture is deleted, and counts as left out.
    fit_counts fit_to_length(int length_ms);

    // The template is not owned; every operation that looks at clips needs it.
    void set_character(const zuvo_swf_char* character) { character_ = character; }
    const zuvo_swf_char* get_character() const { return character_; }
    gesture_marker_list* get_gestures() { return &gestures_; }
    const gesture_marker_list* get_gestures() const { return &gestures_; }
    const gesture_marker_list& get_auto_gestures() const { return auto_gestures_; }
    int get_frame_rate() const { return frame_rate_; }
    // Rebuilds every tween at the new rate when it differs from the one in effect.
    void set_frame_rate(int rate);
    // Milliseconds per frame: from the animation's own rate, else from the template (0 without one).
    double frame_period() const;

    // Edits of the gesture channel. Each keeps the gestures in start order with every tween
    // touching the two gestures it joins; an unknown id gives false and changes nothing.
    bool add_gesture(const FGesture& g);
    bool set_gesture_clip(uint32_t id, int clip);
    bool move_gesture_start(uint32_t id, int ms);
    bool move_gesture_end(uint32_t id, int ms);
    // Moves the gesture whole, keeping its length, by delta or as much of it as the edge moves
    // allow its leading edge (they keep an edge this far from the neighbour it moves towards);
    // false, with nothing changed, when it cannot move that way at all.
    bool move_gesture(uint32_t id, int delta);
    static constexpr int kNeighbourGap = 1500;

    // The gesture section of the results file: an optional "frame_rate" line, then per gesture a
    // "gesture" line, or one "tween" line per step and its "tween_end" line. Reading appends to
    // the gestures until the end of the stream; an unknown keyword or a damaged record is reported
    // to errors and stops it with false (what was read stays). A gesture or step that ends before
    // it starts is left out (a gesture with its steps) with a warning in errors, and reading goes
    // on. progress, when given, is asked every few thousand records and while the gestures go
    // into the list; when it asks to cancel, false and no gesture of the section is added.
    bool read_gesture_section(std::istream& in, std::ostream& errors, CProgress* progress = nullptr);
    // progress, when given, is asked every few thousand gestures; when it asks to cancel, the
    // writing stops there.
    void write_gesture_section(std::ostream& out, CProgress* progress = nullptr) const;

    // Automatic generation from a lip-sync track (the template must be set). The seeded form
    // makes the same gestures for the same seed; the other seeds from the clock. progress, when
    // given, hears of each gesture placed and is asked every few milliseconds during a long
    // transition search; when it asks to cancel, false, and the animation is as it was.
    bool extract_gestures(const app_sync_results& track, int duration_ms, CProgress* progress = nullptr);
    bool extract_gestures(const app_sync_results& track, int duration_ms, uint64_t seed,
                          CProgress* progress = nullptr);

    // Runs edit (any edits of this animation: adding, changing a clip, a frame rate) with every
    // transition search they make heard of by progress, which is asked every few milliseconds while
    // one runs, so a long search keeps the dialog answering. False when it asked to cancel: the
    // searches stopped at once and the animation is half edited, so edit a copy and drop it.
    bool search_under(CProgress* progress, const std::function<void()>& edit);

    // Steps of the generation and of the edits, on any gesture list.
    // The clip of a gesture, looked up by its names once and cached in clip_index.
    int clip_index_of(FGesture& g) const;
    // Indexes around the span [s, e] (-1 for none): previous ends at or before s, next starts at or
    // after max(s, e); first .. last is the run of gestures overlapping the span.
    static void find_neighbours(const gesture_marker_list& list, const marker_base& span, int& previous, int& first,
                                int& last, int& next);
    static bool overlaps(const marker_base& span, const marker_base& g);
    // Whether a gesture of duration d leaves enough time for tweens of a and b steps.
    static bool accept_length(int d, int a, int b);
    // Room in ms that previous must give up (negative: how far it must reach) for a tween into g.
    int tween_length(FGesture& previous, FGesture& g, int& count) const;
    // Sets g's end before next; false when no end leaves room for the tweens.
    bool fit_to_next(FGesture& g, FGesture& next, int& count) const;
    // Places a copy of span among the work gestures; false when it does not fit.
    bool fit_gesture(const FGesture& span, FGesture& g);
    // Clears room in the gestures for g (giving it a length when it has none) and returns it as
    // it is to be inserted.
    FGesture make_room_for(FGesture g);
    int pick_clip(const std::string& pose, bool& alternatives) const;
    bool resolve_gesture(FGesture& g);
    void choose_pose(FGesture& g);
    void assign_poses(gesture_marker_list& list);
    void fit_auto_gestures(gesture_marker_list& list);
    // False when progress asked to cancel (the work gestures are then partly placed).
    bool fit_resolved_gestures(gesture_marker_list& list, CProgress* progress = nullptr);
    bool insert_tween(gesture_marker_list& list, int position, int source, int destination, int t0,
                      bool anchored_at_start, int t1) const;
    int build_tweens_at(gesture_marker_list& list, int index) const;
    void rebuild_tweens(gesture_marker_list& list) const;
    void normalise(gesture_marker_list& list) const;
    void untween(gesture_marker_list& list) const;

    gesture_marker_list& work_gestures() { return work_gestures_; }
    int last_pose = -1;
    int last_clip = -1;

private:
    static bool is_tween(const FGesture& g) { return (g.type & FGesture::kTween) != 0; }
    // Steps of the transition between two clips; 0 when there is none.
    int transition_steps(int source, int destination) const;
    // Whether a gesture may change its end by -t and still last the shortest gesture time.
    static bool can_give(const FGesture& g, int t);
    // insert_tween refusing a tween longer than room.
    bool insert_tween_within(gesture_marker_list& list, int position, int source, int destination, int t0,
                             bool anchored_at_start, int t1, int room) const;

    gesture_marker_list gestures_;
    gesture_marker_list auto_gestures_;
    gesture_marker_list work_gestures_;
    const zuvo_swf_char* character_ = nullptr;
    int frame_rate_ = 0;
    // While extract_gestures or search_under runs: hears of the transition searches, so that long
    // ones keep the progress dialog answering; null otherwise.
    progress_poll* poll_ = nullptr;
};
