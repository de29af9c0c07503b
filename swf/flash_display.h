// The display-list tags (PlaceObject, PlaceObject2, RemoveObject, RemoveObject2), the display record
// that holds the full state of one depth from one frame on, and the per-depth history a timeline
// keeps: it applies placements and removals, answers what is at the depth in any frame, cuts frame
// ranges out, and writes a frame back as the shortest PlaceObject2/RemoveObject2 tags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/flash_actions.h"
#include "swf/flash_records.h"
#include "swf/flash_stream.h"
#include "swf/flash_tag.h"

// One clip event handler of a PlaceObject2. Equal when event flags, key codes and the numbers of
// action records are equal (the records themselves are not compared).
class FlashClipAction {
public:
    bool operator==(const FlashClipAction& o) const {
        return eventFlags == o.eventFlags && keyCode == o.keyCode && actions.records.size() == o.actions.records.size();
    }

    uint32_t eventFlags = 0;
    uint16_t keyCode = 0;  // present when event flag bit 17 (key press) is set
    CActionScriptCode actions;
};

// The clip actions of a placement and of the display records it gives. Every state of a depth holds
// the actions of the placement that gave them until another placement replaces them, so the tag and
// the states share one list and copying either costs a pointer: applying a placement copies no
// action, and a depth that carries long actions and moves on every frame holds them once, not once
// a frame. The list is never changed in place (records are copied freely, also between threads):
// giving a record or tag other actions replaces its list and leaves the others theirs.
class clip_action_list {
public:
    clip_action_list() = default;
    // From a tag's actions; implicit so that a placement's list assigns as it is.
    clip_action_list(std::vector<FlashClipAction> actions);  // NOLINT(google-explicit-constructor)

    // Equal as the actions compare; lists that share their actions are equal without a look.
    bool operator==(const clip_action_list& o) const;

    const std::vector<FlashClipAction>& list() const { return list_ ? list_->actions : Empty(); }
    size_t size() const { return list_ ? list_->actions.size() : 0; }
    bool empty() const { return size() == 0; }
    const FlashClipAction& operator[](size_t i) const { return list_->actions[i]; }
    std::vector<FlashClipAction>::const_iterator begin() const { return list().begin(); }
    std::vector<FlashClipAction>::const_iterator end() const { return list().end(); }
    void clear() { list_.reset(); }
    // A hash of what equality compares, made once with the list (0 for none): what sums up a frame
    // takes it in place of every action, so a long list costs its length once, not once a frame.
    uint64_t digest() const { return list_ ? list_->digest : 0; }

private:
    struct held {
        std::vector<FlashClipAction> actions;
        uint64_t digest = 0;
    };
    static const std::vector<FlashClipAction>& Empty();

    std::shared_ptr<const held> list_;  // null when there are none
};

// The most bytes the instance names of one movie's placements may hold together, nested sprites
// included. A name costs nothing while the states of its depth share it, but each placement reads
// its own, and a few kilobytes of compressed file would otherwise inflate to megabytes of names
// (templates name a few dozen instances in a few letters each). Reading counts them in the stream
// (flash_istream::nameBytes), and the movie loader refuses a movie past the limit.
constexpr uint64_t kMaxMovieNameBytes = uint64_t{1} << 20;
// Why a movie past that limit is refused.
std::string NameBytesRefusal();

// The most display records (states of a depth from a frame on) the timelines of one movie may hold
// together, nested sprites included. A move is a few bytes that pack a thousandfold, yet each one
// that changes its depth holds a record of its own, and the clips cut from the timeline and their
// frame summaries hold as much again: half a million moves took over 1 s and 280 MB to open. A
// template of 16,000 frames that moves eight depths on every frame stays within it.
constexpr uint64_t kMaxMovieDisplayRecords = uint64_t{1} << 17;
// Why a movie past that limit is refused.
std::string DisplayRecordsRefusal(uint64_t limit = kMaxMovieDisplayRecords);

// The instance name of a placement and of the display records it gives, held as clip_action_list
// holds clip actions: every state of a depth shares the text of the placement that named it, so a
// long name moved on every frame is held once, and copying a record costs a pointer. Never changed
// in place; a digest of the text is made once with it, so comparing or summing up states costs the
// text's length only where two different texts hash alike.
class placement_name {
public:
    placement_name() = default;
    placement_name(std::string text);  // NOLINT(google-explicit-constructor)
    placement_name(const char* text) : placement_name(std::string(text)) {}  // NOLINT(google-explicit-constructor)

    // Equal texts; names that share their text are equal without a look.
    bool operator==(const placement_name& o) const;
    bool operator!=(const placement_name& o) const { return !(*this == o); }
    bool operator==(const std::string& text) const { return str() == text; }
    bool operator==(const char* text) const { return str() == text; }

    const std::string& str() const { return text_ ? text_->text : Empty(); }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    const char* c_str() const { return str().c_str(); }
    size_t size() const { return str().size(); }
    bool empty() const { return !text_; }
    void clear() { text_.reset(); }
    // A hash of the text, made once with it (0 for none).
    uint64_t digest() const { return text_ ? text_->digest : 0; }

private:
    struct held {
        std::string text;
        uint64_t digest = 0;
    };
    static const std::string& Empty();

    std::shared_ptr<const held> text_;  // null when empty
};

inline std::string operator+(const std::string& a, const placement_name& b) { return a + b.str(); }

// PlaceObject (code 4): character, depth, matrix and, when the body has bytes left, a colour
// transform without alpha.
class FlashTagPlaceObject : public FlashTag {
public:
    FlashTagPlaceObject() : FlashTag(4) { colorTransform.SetVersion(1); }

    bool ResetForReading() override {
        *this = FlashTagPlaceObject();
        return true;
    }
    void Write(flash_ostream& out) override;
    void Read(flash_istream& in) override;
    void Accept(FVisitor& visitor) override;
    std::unique_ptr<FlashTag> Clone() const override;

    uint16_t characterId = 0;
    uint16_t depth = 0;
    FlashMatrix matrix;
    uint8_t hasColorTransform = 0;
    FlashColorTransform colorTransform;
};

// PlaceObject2 (code 26). Clip actions are present when the vector is not empty; their event flags
// are 32-bit for SWF versions above 5, else 16-bit (the stream's version).
class FlashTagPlaceObject2 : public FlashTag {
public:
    FlashTagPlaceObject2() : FlashTag(26) { colorTransform.SetVersion(2); }
    explicit FlashTagPlaceObject2(uint16_t d) : FlashTag(26), depth(d) { colorTransform.SetVersion(2); }
    // hasCharacter and hasMatrix set, hasColorTransform copied, the rest clear.
    explicit FlashTagPlaceObject2(const FlashTagPlaceObject& p);

    bool ResetForReading() override {
        *this = FlashTagPlaceObject2();
        return true;
    }
    void Write(flash_ostream& out) override;
    // A name that takes the stream's nameBytes past kMaxMovieNameBytes keeps only what fit.
    void Read(flash_istream& in) override;
    void Accept(FVisitor& visitor) override;
    std::unique_ptr<FlashTag> Clone() const override;

    uint8_t hasName = 0;
    uint8_t hasCharacter = 0;
    uint8_t move = 0;
    uint8_t hasMatrix = 0;
    uint8_t hasColorTransform = 0;
    uint8_t hasRatio = 0;
    uint8_t hasClipDepth = 0;
    uint16_t depth = 0;
    placement_name name;
    uint16_t characterId = 0;
    FlashMatrix matrix;
    FlashColorTransform colorTransform;  // version 2 (with alpha) whenever read or written
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    clip_action_list clipActions;
};

// RemoveObject (code 5): character and depth.
class FlashTagRemoveObject : public FlashTag {
public:
    FlashTagRemoveObject() : FlashTag(5) {}
    FlashTagRemoveObject(uint16_t id, uint16_t d) : FlashTag(5), characterId(id), depth(d) {}

    bool ResetForReading() override {
        *this = FlashTagRemoveObject();
        return true;
    }
    void Write(flash_ostream& out) override;
    void Read(flash_istream& in) override;
    void Accept(FVisitor& visitor) override;
    std::unique_ptr<FlashTag> Clone() const override;

    uint16_t characterId = 0;
    uint16_t depth = 0;
};

// RemoveObject2 (code 28): the depth.
class FlashTagRemoveObject2 : public FlashTag {
public:
    FlashTagRemoveObject2() : FlashTag(28) {}
    explicit FlashTagRemoveObject2(uint16_t d) : FlashTag(28), depth(d) {}

    bool ResetForReading() override {
        *this = FlashTagRemoveObject2();
        return true;
    }
    void Write(flash_ostream& out) override;
    void Read(flash_istream& in) override;
    void Accept(FVisitor& visitor) override;
    std::unique_ptr<FlashTag> Clone() const override;

    uint16_t depth = 0;
};

// Flag bits of FDisplayRecord::flags.
enum : uint16_t {
    kDisplayHasCharacter = 1,
    kDisplayHasRatio = 4,
    kDisplayHasClipDepth = 8,
};

// The state of one depth from one frame on.
class FDisplayRecord {
public:
    FDisplayRecord() { colorTransform.SetVersion(1); }

    // Equal when flags, character, matrix, colour transform, clip depth, depth, name and clip actions
    // are equal and the ratios differ by less than 30; the frame is not compared. This loose
    // equality is for finding transitions between clips only.
    bool operator==(const FDisplayRecord& o) const;
    bool operator!=(const FDisplayRecord& o) const { return !(*this == o); }
    // The same with equal ratios: what writing and cutting frames go by, so every morph step stays.
    bool SameState(const FDisplayRecord& o) const;

    int32_t frame = 0;
    uint16_t flags = 0;
    uint16_t characterId = 0;
    FlashMatrix matrix;
    FlashColorTransform colorTransform;
    int32_t clipDepth = 0;
    int32_t ratio = -1;
    int32_t depth = 0;
    placement_name name;
    clip_action_list clipActions;
};

// Same length and pairwise equal records.
bool DisplayListsEqual(const std::vector<FDisplayRecord>& a, const std::vector<FDisplayRecord>& b);

// The history of one depth: records ordered by frame (records of one frame keep the order in which
// they were added).
// Asked now and then by work over many display records (cutting a template's clips), with the
// records handled since it was last asked; true stops the work, whose result is then not used.
using swf_records_poll = std::function<bool(uint32_t records)>;

class FTimelineElement {
public:
    FTimelineElement() = default;
    explicit FTimelineElement(uint16_t d) : depth(d) {}
    virtual ~FTimelineElement() = default;

    // A copy of the last record whose frame is at most `frame`, or a new record.
    FDisplayRecord GetStateAt(int frame) const;
    // The last record whose frame is at most `frame`, or null.
    const FDisplayRecord* FindLastRecord(int frame) const;
    bool IsPlacedAt(int frame) const;
    bool GetPlacedRecord(FDisplayRecord& out, int frame) const;
    // Sets the record's frame and inserts it after every record whose frame is at most that frame.
    void AddRecord(FDisplayRecord record, int frame);
    void AppendRecord(FDisplayRecord record);
    // Merges a placement into the depth's state from `frame` on (the move flag is not consulted).
    void ApplyPlace(const FlashTagPlaceObject2& tag, int frame);
    // Empties the depth from `frame` on.
    void ApplyRemove(int frame);
    // The states of frames start .. start + count - 1 as a new element whose frame 0 is `start`
    // (in time linear in the records, not the frames).
    FTimelineElement ExtractRange(int start, int count) const;
    // The same into out, asking poll (when set) every few thousand records walked; false when it
    // asked to stop, out then holding part of the range.
    bool ExtractRange(int start, int count, FTimelineElement& out, const swf_records_poll& poll) const;
    // The last frame after 0, up to `last`, whose placed state differs from the frame before (0
    // when none does); linear in the records.
    int LastChangeFrame(int last) const;
    // Writes this depth's changes of `frame` as tags, asking the output for each placed character.
    void WriteFrame(flash_ostream& out, int frame) const;
    void ShiftDepth(int16_t delta);
    void ReplaceID(uint16_t oldId, uint16_t newId);

    std::vector<FDisplayRecord> records;
    uint16_t depth = 0;

private:
    void WriteChange(flash_ostream& out, const FDisplayRecord* prev, const FDisplayRecord& r) const;
    void WriteFullPlace(flash_ostream& out, const FDisplayRecord& r) const;
};
