// The display-list tags, display records and the per-depth history of a timeline.
#include "swf/flash_display.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "swf/flash_header.h"
#include "swf/flash_visitor.h"

namespace {

// The event bit that, in a clip action's flags, puts one key-code byte ahead of that action's
// list, both when writing and when reading.
const uint32_t kKeyPressEvent = 0x20000;

// The body is buffered before this is called so that its byte count is known when the tag header
// goes out ahead of it.
void WriteBody(flash_ostream& out, uint16_t code, const flash_ostream& body) {
    WriteTagHeader(out, code, static_cast<uint32_t>(body.size()));
    WriteBytes(out, body.bytes());
}

}  // namespace

// ---- PlaceObject ----

void FlashTagPlaceObject::Write(flash_ostream& out) {
    flash_ostrstream body(out);
    body.RequireCharacter(characterId);
    WriteU16(body, characterId);
    WriteU16(body, depth);
    // The colour transform is set to version 1 here and in Read, while PlaceObject2 sets version
    // 2. A transform copied from the other kind of tag therefore takes this tag's setting before
    // it is written.
    matrix.Write(body);
    if (hasColorTransform) {
        colorTransform.SetVersion(1);
        colorTransform.Write(body);
    }
    WriteBody(out, code, body);
}

// PlaceObject has no flag for its colour transform. The body end, taken from the tag length, is
// what decides whether one follows the matrix.
void FlashTagPlaceObject::Read(flash_istream& in) {
    uint64_t end = in.tellg() + length;
    characterId = ReadU16(in);
    depth = ReadU16(in);
    matrix.Read(in);
    hasColorTransform = 0;
    // Any byte left in the body after the matrix is read as a colour transform. A body that ends
    // right after the matrix leaves hasColorTransform at 0.
    if (in.tellg() < end) {
        hasColorTransform = 1;
        colorTransform.SetVersion(1);
        colorTransform.Read(in);
    }
}

void FlashTagPlaceObject::Accept(FVisitor& visitor) { visitor.VisitPlaceObject(*this); }

std::unique_ptr<FlashTag> FlashTagPlaceObject::Clone() const { return std::make_unique<FlashTagPlaceObject>(*this); }

// ---- PlaceObject2 ----

FlashTagPlaceObject2::FlashTagPlaceObject2(const FlashTagPlaceObject& p)
    : FlashTag(26), hasCharacter(1), hasMatrix(1), hasColorTransform(p.hasColorTransform), depth(p.depth),
      characterId(p.characterId), matrix(p.matrix) {
    // The converted tag always carries a character and a matrix. The colour transform is copied
    // only when the source had one, and its version is set to 2 in either case.
    if (p.hasColorTransform) colorTransform = p.colorTransform;
    colorTransform.SetVersion(2);
}

void FlashTagPlaceObject2::Write(flash_ostream& out) {
    flash_ostrstream body(out);
    if (hasCharacter) body.RequireCharacter(characterId);
    // Version 6 and later writes every clip-action event flag field as a u32, and earlier versions
    // as a u16. Read makes the same choice from in.version.
    bool wide = out.version > 5;
    // The bit layout here must match the one Read decodes. The 0x80 bit comes from a non-empty
    // clipActions, not from a field of its own.
    uint8_t flags = static_cast<uint8_t>((clipActions.empty() ? 0 : 0x80) | (hasClipDepth ? 0x40 : 0) |
                                         (hasName ? 0x20 : 0) | (hasRatio ? 0x10 : 0) |
                                         (hasColorTransform ? 0x08 : 0) | (hasMatrix ? 0x04 : 0) |
                                         (hasCharacter ? 0x02 : 0) | (move ? 0x01 : 0));
    body.PutByte(flags);
    WriteU16(body, depth);
    if (hasCharacter) WriteU16(body, characterId);
    if (hasMatrix) matrix.Write(body);
    if (hasColorTransform) {
        colorTransform.SetVersion(2);
        colorTransform.Write(body);
    }
    if (hasRatio) WriteU16(body, ratio);
    if (hasName) WriteCString(body, name);
    if (hasClipDepth) WriteU16(body, clipDepth);
    // The clip actions are a reserved u16 of 0, the union of all event flags, then each action,
    // then an event-flags field of 0 that ends the list.
    if (!clipActions.empty()) {
        auto put_flags = [&](flash_ostream& s, uint32_t f) {
            if (wide)
                WriteU32(s, f);
            else
                WriteU16(s, static_cast<uint16_t>(f));
        };
        WriteU16(body, 0);
        // The union is computed from the actions on every write, so it cannot disagree with them.
        uint32_t all = 0;
        for (const auto& a : clipActions) all |= a.eventFlags;
        put_flags(body, all);
        for (const auto& a : clipActions) {
            put_flags(body, a.eventFlags);
            // Each action is buffered so that its byte size can precede it as a u32. The size
            // covers the key byte and the list with its End byte: a key-press action with two
            // one-byte records gives 1 + 2 + 1 = 4.
            flash_ostrstream block(body);
            if (a.eventFlags & kKeyPressEvent) block.PutByte(static_cast<uint8_t>(a.keyCode));
            a.actions.Write(block);
            WriteU32(body, static_cast<uint32_t>(block.size()));
            WriteBytes(body, block.bytes());
        }
        put_flags(body, 0);
    }
    WriteBody(out, code, body);
}

void FlashTagPlaceObject2::Read(flash_istream& in) {
    uint8_t flags = ReadU8(in);
    bool hasClipActions = flags & 0x80;
    hasClipDepth = (flags & 0x40) ? 1 : 0;
    hasName = (flags & 0x20) ? 1 : 0;
    hasRatio = (flags & 0x10) ? 1 : 0;
    hasColorTransform = (flags & 0x08) ? 1 : 0;
    hasMatrix = (flags & 0x04) ? 1 : 0;
    hasCharacter = (flags & 0x02) ? 1 : 0;
    move = (flags & 0x01) ? 1 : 0;
    depth = ReadU16(in);
    if (hasCharacter) characterId = ReadU16(in);
    if (hasMatrix) matrix.Read(in);
    if (hasColorTransform) {
        colorTransform.SetVersion(2);
        colorTransform.Read(in);
    }
    if (hasRatio) ratio = ReadU16(in);
    if (hasName) {
        // Past the movie's bound only what fits is kept: the count goes past it, so the movie is
        // refused, and no reading holds the rest.
        std::string more;
        // This is the part of the movie-wide name budget still unused. The min keeps the
        // subtraction from wrapping once nameBytes is already past kMaxMovieNameBytes: at the
        // limit plus 5, room is 0.
        const uint64_t room = kMaxMovieNameBytes - std::min(in.nameBytes, kMaxMovieNameBytes);
        in.nameBytes += ReadCString(in, more, room);
        name = name.empty() ? placement_name(std::move(more)) : placement_name(name.str() + more);
    }
    if (hasClipDepth) clipDepth = ReadU16(in);
    if (!hasClipActions) return;

    bool wide = in.version > 5;
    // The flag width follows the same version test as Write, so a tag written and read back at one
    // version lines up.
    auto get_flags = [&]() -> uint32_t { return wide ? ReadU32(in) : ReadU16(in); };
    ReadU16(in);  // reserved
    get_flags();  // the union of all event flags, implied by the records
    std::vector<FlashClipAction> actions;
    // The loop ends at the all-zero flags that close the list, or when the stream fails.
    while (in.good()) {
        uint32_t eventFlags = get_flags();
        if (eventFlags == 0 || in.fail()) break;
        uint32_t size = ReadU32(in);
        uint64_t end = in.tellg() + size;
        FlashClipAction action;
        action.eventFlags = eventFlags;
        if (eventFlags & kKeyPressEvent) action.keyCode = ReadU8(in);
        // Bounding the list by the block's end keeps a list without its End action from reading on
        // into the next block's flags.
        action.actions.endPosition = static_cast<int64_t>(end);
        action.actions.Read(in);
        // Bytes after the End action inside the block are skipped; a block running past the data
        // fails the stream and so the tag.
        if (in.tellg() < end) in.ignore(end - in.tellg());
        actions.push_back(std::move(action));
    }
    // The actions read so far replace the tag's list only once the loop ends.
    clipActions = std::move(actions);
}

void FlashTagPlaceObject2::Accept(FVisitor& visitor) { visitor.VisitPlaceObject2(*this); }

std::unique_ptr<FlashTag> FlashTagPlaceObject2::Clone() const { return std::make_unique<FlashTagPlaceObject2>(*this); }

// ---- RemoveObject, RemoveObject2 ----

void FlashTagRemoveObject::Write(flash_ostream& out) {
    // The body is a fixed 4 bytes: the character id and the depth.
    WriteTagHeader(out, code, 4);
    WriteU16(out, characterId);
    WriteU16(out, depth);
}

void FlashTagRemoveObject::Read(flash_istream& in) {
    characterId = ReadU16(in);
    depth = ReadU16(in);
}

void FlashTagRemoveObject::Accept(FVisitor& visitor) { visitor.VisitRemoveObject(*this); }

std::unique_ptr<FlashTag> FlashTagRemoveObject::Clone() const { return std::make_unique<FlashTagRemoveObject>(*this); }

void FlashTagRemoveObject2::Write(flash_ostream& out) {
    // The body is a fixed 2 bytes: only the depth.
    WriteTagHeader(out, code, 2);
    WriteU16(out, depth);
}

void FlashTagRemoveObject2::Read(flash_istream& in) { depth = ReadU16(in); }

void FlashTagRemoveObject2::Accept(FVisitor& visitor) { visitor.VisitRemoveObject2(*this); }

std::unique_ptr<FlashTag> FlashTagRemoveObject2::Clone() const { return std::make_unique<FlashTagRemoveObject2>(*this); }

// ---- Display records ----

std::string DisplayRecordsRefusal(uint64_t limit) {
    return "the movie's timelines hold more than " + std::to_string(limit) + " display states";
}

std::string NameBytesRefusal() {
    return "the movie's placements name instances in more than " + std::to_string(kMaxMovieNameBytes) + " bytes";
}

// An empty text keeps the pointer null, so every empty name has the same state. For any other text
// the digest mixes std::hash with the length shifted into the high bits. Copies share the one
// const held block.
placement_name::placement_name(std::string text) {
    if (text.empty()) return;
    const uint64_t digest = std::hash<std::string>{}(text) ^ (static_cast<uint64_t>(text.size()) << 40);
    text_ = std::make_shared<const held>(held{std::move(text), digest});
}

// Equal pointers, two nulls included, match at once. Otherwise the digests are compared before the
// text, so unequal names are rejected without comparing strings.
bool placement_name::operator==(const placement_name& o) const {
    if (text_ == o.text_) return true;
    return digest() == o.digest() && str() == o.str();
}

// A function-local static, so a reference to it stays valid for the whole program.
const std::string& placement_name::Empty() {
    static const std::string none;
    return none;
}

// The digest is seeded with the action count and mixes each action's event flags, key code and
// record count. It never reads the record bytes, so it only screens: operator== still compares the
// actions one by one.
clip_action_list::clip_action_list(std::vector<FlashClipAction> actions) {
    if (actions.empty()) return;
    uint64_t h = actions.size();
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
    };
    for (const FlashClipAction& a : actions)
        mix(((static_cast<uint64_t>(a.eventFlags) << 16) | a.keyCode) ^
            (static_cast<uint64_t>(a.actions.records.size()) << 48));
    list_ = std::make_shared<const held>(held{std::move(actions), h});
}

// Lists sharing one block match at once. Otherwise a differing size or digest rejects them before
// any element is compared.
bool clip_action_list::operator==(const clip_action_list& o) const {
    if (list_ == o.list_) return true;
    if (size() != o.size() || digest() != o.digest()) return false;
    for (size_t i = 0; i < size(); ++i)
        if (!(list_->actions[i] == o.list_->actions[i])) return false;
    return true;
}

const std::vector<FlashClipAction>& clip_action_list::Empty() {
    static const std::vector<FlashClipAction> none;
    return none;
}

namespace {

// Every display field except the ratio and the frame is compared.
bool SameBesidesRatio(const FDisplayRecord& a, const FDisplayRecord& o) {
    if (a.flags != o.flags || a.characterId != o.characterId) return false;
    if (a.matrix != o.matrix || a.colorTransform != o.colorTransform) return false;
    if (a.clipDepth != o.clipDepth) return false;
    if (a.depth != o.depth || a.name != o.name) return false;
    return a.clipActions == o.clipActions;
}

// Placed states compared as display lists compare them: two empty depths are alike.
bool SamePlacedState(const FDisplayRecord* a, const FDisplayRecord* b) {
    bool placedA = a && (a->flags & kDisplayHasCharacter);
    bool placedB = b && (b->flags & kDisplayHasCharacter);
    // When at most one side is placed, the two match only if neither is placed; the remaining
    // fields of empty depths are ignored.
    if (!placedA || !placedB) return placedA == placedB;
    return a->SameState(*b);
}

}  // namespace

// The ratio is compared exactly here, unlike operator==. The frame is not compared.
bool FDisplayRecord::SameState(const FDisplayRecord& o) const { return ratio == o.ratio && SameBesidesRatio(*this, o); }

// The frame is not compared.
bool FDisplayRecord::operator==(const FDisplayRecord& o) const {
    if (flags != o.flags || characterId != o.characterId) return false;
    if (matrix != o.matrix || colorTransform != o.colorTransform) return false;
    if (clipDepth != o.clipDepth) return false;
    // Morph ratios that differ by little look the same; treating them as equal keeps transitions short.
    if (std::abs(static_cast<int64_t>(ratio) - o.ratio) >= 30) return false;
    if (depth != o.depth || name != o.name) return false;
    return clipActions == o.clipActions;
}

// This uses the tolerant record comparison, so lists that differ only by ratios less than 30 apart
// are equal.
bool DisplayListsEqual(const std::vector<FDisplayRecord>& a, const std::vector<FDisplayRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// ---- Timeline element ----

const FDisplayRecord* FTimelineElement::FindLastRecord(int frame) const {
    // Records are ordered by frame: a binary search keeps whole-timeline passes linear per frame.
    auto after = std::upper_bound(records.begin(), records.end(), frame,
                                  [](int f, const FDisplayRecord& r) { return f < r.frame; });
    // upper_bound finds the first record past frame, and the one before it is the last at or
    // before frame. With records at frames 0, 3, 3 and 7, frame 5 gives the second record of frame
    // 3, and frame -1 gives null.
    return after == records.begin() ? nullptr : &*(after - 1);
}

FDisplayRecord FTimelineElement::GetStateAt(int frame) const {
    const FDisplayRecord* r = FindLastRecord(frame);
    // With no record yet, the default record has flags 0, so the depth reads as empty.
    return r ? *r : FDisplayRecord();
}

bool FTimelineElement::IsPlacedAt(int frame) const {
    const FDisplayRecord* r = FindLastRecord(frame);
    return r && (r->flags & kDisplayHasCharacter);
}

bool FTimelineElement::GetPlacedRecord(FDisplayRecord& out, int frame) const {
    const FDisplayRecord* r = FindLastRecord(frame);
    if (!r || !(r->flags & kDisplayHasCharacter)) return false;
    out = *r;
    return true;
}

// Inserting after every record of the same frame keeps the list ordered and makes the newest
// record that frame's final state.
void FTimelineElement::AddRecord(FDisplayRecord record, int frame) {
    record.frame = frame;
    auto pos = std::upper_bound(records.begin(), records.end(), frame,
                                [](int f, const FDisplayRecord& r) { return f < r.frame; });
    records.insert(pos, std::move(record));
}

// Nothing here orders the records, so the caller must append in frame order for the binary
// searches to hold.
void FTimelineElement::AppendRecord(FDisplayRecord record) { records.push_back(std::move(record)); }

// Only the last state of a depth in a frame is ever shown, so a placement that follows another
// placement of the same frame changes that record instead of adding one: a flood of moves in one
// frame costs a record per depth, not one per tag, and shows and writes back the same.
void FTimelineElement::ApplyPlace(const FlashTagPlaceObject2& tag, int frame) {
    // Merging happens only when the newest record is a placement on this frame. A removal ending
    // the frame gets a new record instead, so the removal stays in the history.
    const bool samePlacedFrame =
        !records.empty() && records.back().frame == frame && (records.back().flags & kDisplayHasCharacter);
    FDisplayRecord merged;
    FDisplayRecord& state = samePlacedFrame ? records.back() : merged;
    // A new state starts from the depth's current state, so every field the tag leaves out carries
    // over.
    if (!samePlacedFrame) state = GetStateAt(frame);
    state.flags |= kDisplayHasCharacter;
    state.frame = frame;
    state.depth = tag.depth;
    if (tag.hasCharacter) state.characterId = tag.characterId;
    if (tag.hasName) state.name = tag.name;
    if (tag.hasMatrix) state.matrix = tag.matrix;
    if (tag.hasColorTransform) state.colorTransform = tag.colorTransform;
    if (tag.hasRatio) {
        state.flags |= kDisplayHasRatio;
        state.ratio = tag.ratio;
    }
    if (tag.hasClipDepth) {
        state.clipDepth = tag.clipDepth;
        // A clip depth of 0 clears the flag, so a tag can turn masking off.
        if (tag.clipDepth != 0)
            state.flags |= kDisplayHasClipDepth;
        else
            state.flags &= static_cast<uint16_t>(~kDisplayHasClipDepth);
    }
    // A tag without clip actions keeps the ones placed earlier.
    if (!tag.clipActions.empty()) state.clipActions = tag.clipActions;
    if (samePlacedFrame) return;
    // A move that leaves the depth as it was adds no record: it shows, cuts and writes back as
    // nothing, and a few kilobytes of packed moves of still depths would otherwise hold a record for
    // every depth on every frame.
    const FDisplayRecord* before = FindLastRecord(frame);
    // A move bringing clip actions is kept: the actions compare by their shape only.
    if (tag.clipActions.empty() && before && (before->flags & kDisplayHasCharacter) && before->SameState(state))
        return;
    AddRecord(std::move(state), frame);
}

// Likewise a removal changes nothing after a removal of the same frame, and undoes a placement that
// came after one: the depth ends the frame empty either way.
void FTimelineElement::ApplyRemove(int frame) {
    const size_t n = records.size();
    if (n > 0 && records[n - 1].frame == frame) {
        // The frame already ends in a removal, so a second removal changes nothing.
        if (!(records[n - 1].flags & kDisplayHasCharacter)) return;
        if (n > 1 && records[n - 2].frame == frame && !(records[n - 2].flags & kDisplayHasCharacter)) {
            // Removed, placed and removed again in one frame: one removal, but of the placed
            // state, whose matrix, colour, ratio and character a later move without them keeps.
            FDisplayRecord& removal = records[n - 2];
            // The removal takes the fields of the placed state that followed it, then loses its
            // flags, actions and name, leaving one record for the frame.
            removal = std::move(records[n - 1]);
            removal.flags = 0;
            removal.clipActions.clear();
            removal.name.clear();
            records.pop_back();
            return;
        }
    }
    // The removal keeps the depth's last matrix, colour, ratio and character, but clears the
    // flags, the clip actions and the name.
    FDisplayRecord state = GetStateAt(frame);
    state.flags = 0;
    state.clipActions.clear();
    state.name.clear();
    AddRecord(std::move(state), frame);
}

FTimelineElement FTimelineElement::ExtractRange(int start, int count) const {
    FTimelineElement out(depth);
    // With no poll, the range is always extracted to the end.
    ExtractRange(start, count, out, nullptr);
    return out;
}

bool FTimelineElement::ExtractRange(int start, int count, FTimelineElement& out, const swf_records_poll& poll) const {
    constexpr uint32_t kRecordsBetweenPolls = 4096;
    out = FTimelineElement(depth);
    // A count of 0 or less yields an element with no records, and the call still reports success.
    if (count <= 0) return true;
    // The first output record, at frame 0, holds the state at start, which includes the records on
    // start itself.
    FDisplayRecord first = GetStateAt(start);
    first.frame = 0;
    out.records.push_back(std::move(first));
    // Only frames with records can change the state: walk those in the range, taking the last
    // record of each frame as its state.
    const int64_t end = static_cast<int64_t>(start) + count - 1;
    // Searching past start skips the records already folded into the first output record.
    auto it = std::upper_bound(records.begin(), records.end(), start,
                               [](int f, const FDisplayRecord& r) { return f < r.frame; });
    uint32_t walked = 0;
    while (it != records.end() && it->frame <= end) {
        auto next = it;
        while (next + 1 != records.end() && (next + 1)->frame == it->frame) ++next;
        // Only states that differ from the last one kept are added, with the ratio compared
        // exactly. A frame that returns to the previous state adds nothing.
        if (!next->SameState(out.records.back())) {
            FDisplayRecord s = *next;
            // The frame is rebased to the range: with start 10, a record at frame 12 goes out at
            // frame 2.
            s.frame = next->frame - start;
            out.records.push_back(std::move(s));
        }
        walked += static_cast<uint32_t>(next + 1 - it);
        it = next + 1;
        // The poll runs after every 4096 or more walked records, and after a whole frame rather
        // than within one. A poll returning true stops the walk, and the call returns false.
        if (poll && walked >= kRecordsBetweenPolls) {
            if (poll(walked)) return false;
            walked = 0;
        }
    }
    // The records walked since the last poll are reported once more, so a cancel raised then still
    // fails the call.
    return !poll || walked == 0 || !poll(walked);
}

int FTimelineElement::LastChangeFrame(int last) const {
    int changed = 0;
    const FDisplayRecord* before = nullptr;  // the state of the frame before the current one
    for (auto it = records.begin(); it != records.end();) {
        auto next = it;
        while (next + 1 != records.end() && (next + 1)->frame == it->frame) ++next;
        if (it->frame > last) break;
        // Frame 0 never counts as a change. Only the last record of each frame is compared with
        // the previous frame's final state, so the result is 0 when nothing changes after the
        // first frame.
        if (it->frame > 0 && !SamePlacedState(before, &*next)) changed = it->frame;
        before = &*next;
        it = next + 1;
    }
    return changed;
}

// The depth comes from the element, not from the record. Character and matrix are always written,
// a name only when it is non-empty, and a colour transform only when it adds or multiplies.
void FTimelineElement::WriteFullPlace(flash_ostream& out, const FDisplayRecord& r) const {
    FlashTagPlaceObject2 tag(depth);
    if (!r.name.empty()) {
        tag.hasName = 1;
        tag.name = r.name;
    }
    tag.hasCharacter = 1;
    tag.characterId = r.characterId;
    tag.hasMatrix = 1;
    tag.matrix = r.matrix;
    if (r.colorTransform.hasAdd || r.colorTransform.hasMult) {
        tag.hasColorTransform = 1;
        tag.colorTransform = r.colorTransform;
    }
    if (r.flags & kDisplayHasRatio) {
        tag.hasRatio = 1;
        tag.ratio = static_cast<uint16_t>(r.ratio);
    }
    if (r.flags & kDisplayHasClipDepth) {
        tag.hasClipDepth = 1;
        tag.clipDepth = static_cast<uint16_t>(r.clipDepth);
    }
    tag.clipActions = r.clipActions;
    tag.Write(out);
}

void FTimelineElement::WriteChange(flash_ostream& out, const FDisplayRecord* prev, const FDisplayRecord& r) const {
    bool prevPlaced = prev && (prev->flags & kDisplayHasCharacter);
    if (!(r.flags & kDisplayHasCharacter)) {
        if (prevPlaced) FlashTagRemoveObject2(depth).Write(out);
        return;
    }
    out.RequireCharacter(r.characterId);
    // A change of character is written as a removal followed by a full placement, not as a move.
    if (prevPlaced && prev->characterId != r.characterId) {
        FlashTagRemoveObject2(depth).Write(out);
        WriteFullPlace(out, r);
    } else if (prevPlaced) {
        // An unchanged placed depth writes nothing.
        if (prev->SameState(r)) return;
        FlashTagPlaceObject2 tag(depth);
        tag.move = 1;
        // A name cleared to empty leaves hasName at 0, so the move writes no name.
        if (prev->name != r.name) {
            tag.hasName = r.name.empty() ? 0 : 1;
            tag.name = r.name;
        }
        if (prev->matrix != r.matrix) {
            tag.hasMatrix = 1;
            tag.matrix = r.matrix;
        }
        if (prev->colorTransform != r.colorTransform) {
            tag.hasColorTransform = 1;
            tag.colorTransform = r.colorTransform;
        }
        // The ratio goes into every move of a record that has one, even when it is unchanged.
        if (r.flags & kDisplayHasRatio) {
            tag.hasRatio = 1;
            tag.ratio = static_cast<uint16_t>(r.ratio);
        }
        if (prev->clipDepth != r.clipDepth) {
            tag.hasClipDepth = 1;
            tag.clipDepth = static_cast<uint16_t>(r.clipDepth);
        }
        tag.Write(out);
    } else {
        WriteFullPlace(out, r);
    }
}

void FTimelineElement::WriteFrame(flash_ostream& out, int frame) const {
    // The previous state is the depth's state at the end of the frame before. On frame 0 it is
    // null, so placements are written in full.
    const FDisplayRecord* prev = frame > 0 ? FindLastRecord(frame - 1) : nullptr;
    // Each record of the frame is written against the one before it, so every state within a
    // frame, not just the last, comes out as tags.
    auto first = std::lower_bound(records.begin(), records.end(), frame,
                                  [](const FDisplayRecord& r, int f) { return r.frame < f; });
    for (auto it = first; it != records.end() && it->frame == frame; ++it) {
        WriteChange(out, prev, *it);
        prev = &*it;
    }
}

void FTimelineElement::ShiftDepth(int16_t delta) {
    // The sum is cast back to 16 bits, so a shift below 0 wraps around.
    depth = static_cast<uint16_t>(depth + delta);
    for (auto& r : records) {
        r.depth += delta;
        // A clip depth is shifted only when it is set and not 0, so a record without masking keeps
        // 0.
        if ((r.flags & kDisplayHasClipDepth) && r.clipDepth != 0) r.clipDepth += delta;
    }
}

void FTimelineElement::ReplaceID(uint16_t oldId, uint16_t newId) {
    // Only the records' character ids change; every other field is left as it was.
    for (auto& r : records)
        if (r.characterId == oldId) r.characterId = newId;
}
