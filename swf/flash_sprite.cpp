// DefineSprite, button records, DefineButton and DefineButton2.
#include "swf/flash_sprite.h"

#include <algorithm>
#include <string>

#include "swf/flash_display.h"
#include "swf/flash_header.h"
#include "swf/flash_tag_reader.h"
#include "swf/flash_visitor.h"

namespace {

// Writes only the tag header. Its length is the body size plus extra, which covers the fields the
// caller writes between the header and the body.
void WriteBody(flash_ostream& out, uint16_t code, uint32_t extra, const flash_ostream& body) {
    WriteTagHeader(out, code, static_cast<uint32_t>(body.size()) + extra);
}

// Reads button records until the 0 byte that ends them.
void ReadButtonRecords(flash_istream& in, std::vector<FlashButtonRecord>& records, int version) {
    // Peeks each byte; a 0 or end of data stops the loop. The 0 terminator is consumed rather than
    // put back. A record cut short by failure is dropped.
    records.clear();
    for (;;) {
        int b = in.get();
        if (b <= 0) break;
        in.unget();
        FlashButtonRecord r;
        r.SetVersion(version);
        // The color transform needs the same version, since it is present only when version > 1.
        r.colorTransform.SetVersion(version);
        r.Read(in);
        if (in.fail()) break;
        records.push_back(r);
    }
}

}  // namespace

// ---- Sprite ----

FlashTagSprite::FlashTagSprite(const FlashTagSprite& o)
    : FlashIDEnabled(o), timeline(o.timeline), frameCount(o.frameCount), tagsRead(o.tagsRead), refusal(o.refusal) {
    // Nested tags are deep-copied with Clone; null entries stay null.
    for (const auto& t : o.tags) tags.push_back(t ? t->Clone() : nullptr);
}

// The self-assignment guard keeps tags.clear() from destroying the source.
FlashTagSprite& FlashTagSprite::operator=(const FlashTagSprite& o) {
    if (this != &o) {
        FlashIDEnabled::operator=(o);
        timeline = o.timeline;
        frameCount = o.frameCount;
        tagsRead = o.tagsRead;
        refusal = o.refusal;
        tags.clear();
        for (const auto& t : o.tags) tags.push_back(t ? t->Clone() : nullptr);
    }
    return *this;
}

void FlashTagSprite::Write(flash_ostream& out) {
    // The body holds the frames followed by an End tag header (code 0, length 0). The header
    // length adds 4 for the character ID and frame count written before the body.
    flash_ostrstream body(out);
    timeline.WriteFrames(body);
    WriteTagHeader(body, 0, 0);
    WriteBody(out, code, 4, body);
    WriteU16(out, characterId);
    WriteU16(out, frameCount);
    WriteBytes(out, body.bytes());
}

// Sprites hold no sprites in a well-formed file; a few levels are read, and a deeper nest (which
// could only exhaust the stack) is refused whole with the reason, its body skipped unread.
constexpr int kMaxSpriteNesting = 8;
// The counter is per thread, so concurrent reads do not share a nesting depth.
thread_local int g_spriteNesting = 0;

void FlashTagSprite::Read(flash_istream& in) {
    uint64_t start = in.tellg();
    characterId = ReadU16(in);
    frameCount = ReadU16(in);
    tags.clear();
    tagsRead = 0;
    refusal.clear();
    if (in.fail()) return;
    // Too deep a nest is refused whole. The stream skips whatever body is left, capped at the
    // remaining bytes.
    if (g_spriteNesting >= kMaxSpriteNesting) {
        refusal = "sprite definitions are nested more than " + std::to_string(kMaxSpriteNesting) +
                  " deep (sprite " + std::to_string(characterId) + ")";
        const uint64_t bodyLeft = BodyLeft(in.tellg() - start);
        in.seekg(in.tellg() + std::min<uint64_t>(bodyLeft, in.remaining()));
        return;
    }
    // The counter is raised for this level and lowered on every return path.
    struct Level {
        Level() { ++g_spriteNesting; }
        ~Level() { --g_spriteNesting; }
    } level;
    // The nested stream covers only this sprite's body, capped at what the data holds, so inner
    // tags cannot read past it.
    uint64_t bodyLeft = BodyLeft(in.tellg() - start);
    if (bodyLeft > in.remaining()) bodyLeft = in.remaining();
    flash_istream nested(in.data() + in.tellg(), static_cast<size_t>(bodyLeft));
    // The movie-wide counters are carried in, and copied back after each tag, so limits count
    // across every sprite.
    nested.version = in.version;
    nested.actionRecords = in.actionRecords;  // the movie's, counted on inside
    nested.nameBytes = in.nameBytes;
    nested.displayRecords = in.displayRecords;
    nested.displayRecordsLimit = in.displayRecordsLimit;
    // A sprite whose End tag is missing ends with its body.
    int frames = 0;
    // A tag header needs at least 2 bytes, so a shorter tail ends the sprite.
    while (nested.remaining() >= 2) {
        std::unique_ptr<FlashTag> tag;
        bool more = ReadFlashTag(nested, tag, nullptr);
        if (tag) {
            ++tagsRead;
            // Tag code 1 (ShowFrame) counts as one frame.
            if (tag->code == 1) ++frames;
            // An inner sprite adds its own tag count and passes up its refusal, unless this sprite
            // already has one.
            if (const auto* inner = dynamic_cast<const FlashTagSprite*>(tag.get())) {
                tagsRead += inner->tagsRead;
                if (refusal.empty()) refusal = inner->refusal;
            }
            tags.push_back(std::move(tag));
        }
        in.actionRecords = nested.actionRecords;
        in.nameBytes = nested.nameBytes;
        in.displayRecords = nested.displayRecords;
        // The limits are checked in order, and the first one exceeded gives the refusal.
        if (frames > kMaxTimelineFrames)
            refusal = "sprite " + std::to_string(characterId) + " has more than " +
                      std::to_string(kMaxTimelineFrames) + " frames";
        else if (tagsRead > kMaxMovieTags)
            refusal = "sprite " + std::to_string(characterId) + " holds more than " +
                      std::to_string(kMaxMovieTags) + " tags";
        else if (in.actionRecords > kMaxMovieActionRecords)
            refusal = ActionRecordsRefusal();
        else if (in.nameBytes > kMaxMovieNameBytes)
            refusal = NameBytesRefusal();
        if (!refusal.empty()) {
            // Nothing of it is kept; the movie reading it stops there with the reason.
            tags.clear();
            tags.shrink_to_fit();
            timeline.Clear();
            // Skips the whole body, not only what was read, so the outer stream lands on the next
            // tag.
            in.seekg(in.tellg() + bodyLeft);
            return;
        }
        // ReadFlashTag returning false ends the sprite before its body runs out.
        if (!more) break;
    }
    // Advances the outer stream by exactly what the nested stream consumed.
    in.seekg(in.tellg() + nested.tellg());
    if (nested.fail()) in.setfail();
    // Display records built for this sprite count toward the movie's limit. Going over it drops
    // the sprite's content, with the reason kept.
    timeline.BuildFromTags(tags);
    in.displayRecords += timeline.recordsBuilt;
    if (in.displayRecords > in.displayRecordsLimit) {
        refusal = DisplayRecordsRefusal(in.displayRecordsLimit);
        tags.clear();
        tags.shrink_to_fit();
        timeline.Clear();
    }
}

void FlashTagSprite::Accept(FVisitor& visitor) { visitor.VisitSprite(*this); }

uint16_t FlashTagSprite::ReplaceID(uint16_t oldId, uint16_t newId) {
    // Updates the tag's own ID and the built timeline.
    uint16_t before = FlashIDEnabled::ReplaceID(oldId, newId);
    timeline.ReplaceID(oldId, newId);
    // Keep the nested tags in step, so a timeline rebuilt from them shows the same characters.
    for (auto& t : tags) {
        if (auto* p2 = dynamic_cast<FlashTagPlaceObject2*>(t.get())) {
            // A PlaceObject2 names a character only when hasCharacter is set.
            if (p2->hasCharacter && p2->characterId == oldId) p2->characterId = newId;
        } else if (auto* p = dynamic_cast<FlashTagPlaceObject*>(t.get())) {
            if (p->characterId == oldId) p->characterId = newId;
        }
    }
    return before;
}

void FlashTagSprite::AcceptTags(FVisitor& visitor) {
    // Visits each nested tag in order, skipping null entries.
    for (auto& t : tags)
        if (t) t->Accept(visitor);
}

// ---- Button records ----

void FlashButtonRecord::Write(flash_ostream& out) {
    // The state flags come first, then the character ID and depth as 16-bit values.
    out.PutByte(stateFlags);
    out.RequireCharacter(characterId);
    WriteU16(out, characterId);
    WriteU16(out, depth);
    matrix.Write(out);
    colorTransform.SetVersion(version);
    // The color transform is written only when version > 1. DefineButton writes with 0 and
    // DefineButton2 with 2.
    if (version > 1) colorTransform.Write(out);
}

void FlashButtonRecord::Read(flash_istream& in) {
    stateFlags = ReadU8(in);
    characterId = ReadU16(in);
    depth = ReadU16(in);
    matrix.Read(in);
    colorTransform.SetVersion(version);
    // This mirrors Write, so the version must be set before reading.
    if (version > 1) colorTransform.Read(in);
}

// ---- DefineButton ----

void FlashTagDefineButton::Write(flash_ostream& out) {
    flash_ostrstream body(out);
    for (auto& r : records) {
        // DefineButton records carry no color transform, hence version 0.
        r.SetVersion(0);
        r.Write(body);
    }
    // A 0 byte ends the records; ReadButtonRecords stops on it.
    body.PutByte(0);
    actions.Write(body);
    // The extra 2 covers the character ID written before the body.
    WriteBody(out, code, 2, body);
    WriteU16(out, characterId);
    WriteBytes(out, body.bytes());
}

void FlashTagDefineButton::Read(flash_istream& in) {
    // bodyEnd marks the tag's end and is given to actions as endPosition, so the action reader
    // stops there. It is reset to -1 afterward.
    uint64_t bodyEnd = in.tellg() + length;
    characterId = ReadU16(in);
    ReadButtonRecords(in, records, 0);
    actions.records.clear();
    actions.endPosition = static_cast<int64_t>(bodyEnd);
    actions.Read(in);
    actions.endPosition = -1;
}

void FlashTagDefineButton::Accept(FVisitor& visitor) { visitor.VisitDefineButton(*this); }

uint16_t FlashTagDefineButton::ReplaceID(uint16_t oldId, uint16_t newId) {
    for (auto& r : records)
        if (r.characterId == oldId) r.characterId = newId;
    return FlashIDEnabled::ReplaceID(oldId, newId);
}

// ---- DefineButton2 ----

void FlashTagDefineButton2::Write(flash_ostream& out) {
    flash_ostrstream body(out);
    for (auto& r : records) {
        r.SetVersion(2);
        r.Write(body);
    }
    body.PutByte(0);
    // recordsLength covers the records and their 0 terminator. The action offset, recordsLength +
    // 2, counts from the start of the offset field itself. Example: 20 bytes of records give an
    // offset of 22.
    size_t recordsLength = body.size();
    size_t left = conditionActions.size();
    for (const auto& [condition, list] : conditionActions) {
        // Each condition entry is buffered so its size is known. Its offset field is the entry
        // size plus 2 for the field itself, or 0 for the last entry.
        flash_ostrstream entry(out);
        WriteU16(entry, condition);
        list.Write(entry);
        WriteU16(body, static_cast<uint16_t>(--left == 0 ? 0 : entry.size() + 2));
        WriteBytes(body, entry.bytes());
    }
    // The extra 5 covers the character ID (2), the menu flag (1) and the action offset (2).
    WriteBody(out, code, 5, body);
    WriteU16(out, characterId);
    out.PutByte(trackAsMenu ? 1 : 0);
    // An offset of 0 means the button has no condition actions.
    WriteU16(out, static_cast<uint16_t>(conditionActions.empty() ? 0 : recordsLength + 2));
    WriteBytes(out, body.bytes());
}

void FlashTagDefineButton2::Read(flash_istream& in) {
    uint64_t bodyEnd = in.tellg() + length;
    characterId = ReadU16(in);
    trackAsMenu = ReadU8(in) == 1;
    uint16_t actionOffset = ReadU16(in);
    // p is the position just after the offset field, so p - 2 is where the offset counts from.
    uint64_t p = in.tellg();
    ReadButtonRecords(in, records, 2);
    conditionActions.clear();
    // There are no actions when the offset is 0 or the records failed to read.
    if (actionOffset == 0 || in.fail()) return;
    uint64_t at = p - 2 + actionOffset;
    // Each condition action starts after the one before, so the loop ends.
    while (in.good()) {
        // Each entry needs 4 bytes for size and condition inside both the tag body and the data;
        // otherwise the stream fails.
        if (at + 4 > bodyEnd || at + 4 > in.size()) {
            in.setfail();
            return;
        }
        in.seekg(at);
        uint16_t size = ReadU16(in);
        uint16_t condition = ReadU16(in);
        uint64_t next = at + size;
        // Entries with the same condition are merged into one list.
        CActionScriptCode& list = conditionActions[condition];
        CActionScriptCode more;
        // The last entry (size 0), or one whose size runs past the tag, is read up to the tag's
        // end.
        more.endPosition = static_cast<int64_t>(size == 0 || next > bodyEnd ? bodyEnd : next);
        more.Read(in);
        for (auto& r : more.records) list.records.push_back(std::move(r));
        if (size == 0) break;
        at = next;
    }
}

void FlashTagDefineButton2::Accept(FVisitor& visitor) { visitor.VisitDefineButton2(*this); }

uint16_t FlashTagDefineButton2::ReplaceID(uint16_t oldId, uint16_t newId) {
    for (auto& r : records)
        if (r.characterId == oldId) r.characterId = newId;
    return FlashIDEnabled::ReplaceID(oldId, newId);
}
