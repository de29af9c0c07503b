// FTimeline: building from control tags, queries and edits by frame, and writing back.
#include "swf/flash_timeline.h"

#include <algorithm>
#include <set>

#include "swf/flash_control_tags.h"
#include "swf/flash_kept_tags.h"
#include "swf/flash_tag.h"

// ---- Stream sound ----

FTimelineStreamSound::FTimelineStreamSound(const FTimelineStreamSound& o) : format(o.format) {
    // Each block is copied through AddBlock, so the copy owns blocks of its own and a null entry
    // for a frame without a block stays null.
    for (const auto& b : o.blocks) AddBlock(b.get());
}

FTimelineStreamSound& FTimelineStreamSound::operator=(const FTimelineStreamSound& o) {
    if (this != &o) {
        format = o.format;
        // Old blocks are dropped before the other's are copied, so the result holds exactly the
        // other's block list.
        blocks.clear();
        for (const auto& b : o.blocks) AddBlock(b.get());
    }
    return *this;
}

void FTimelineStreamSound::AddBlock(const FlashTagSoundStreamBlock* block) {
    // Null is kept as an entry so that block i still belongs to frame streamStartFrame + i.
    blocks.push_back(block ? std::make_unique<FlashTagSoundStreamBlock>(*block) : nullptr);
}

void FTimelineStreamSound::WriteBlock(flash_ostream& out, size_t index) const {
    if (index < blocks.size() && blocks[index]) blocks[index]->Write(out);
}

void FTimelineStreamSound::WriteHead(flash_ostream& out) const {
    FlashTagSoundStreamHead2 head;
    // The stored format is copied into the head's sound-format base; a timeline read with a
    // SoundStreamHead is therefore written back as a SoundStreamHead2.
    static_cast<CommonSoundStruct&>(head) = format;
    head.Write(out);
}

// ---- Timeline ----

FTimeline::FTimeline(const FTimeline& o)
    : FDefinedVisitor(o), frameCount(o.frameCount), elements(o.elements), frames(o.frames),
      backgroundColors(o.backgroundColors), keptTags(o.keptTags), streamSound(o.streamSound), streamStartFrame(o.streamStartFrame),
      frameCursor(nullptr), streamStarted(o.streamStarted), blockInFrame(o.blockInFrame), shared(o.shared),
      sharedStart(o.sharedStart) {}

FTimeline& FTimeline::operator=(const FTimeline& o) {
    if (this != &o) {
        frameCount = o.frameCount;
        elements = o.elements;
        frames = o.frames;
        backgroundColors = o.backgroundColors;
        keptTags = o.keptTags;
        streamSound = o.streamSound;
        streamStartFrame = o.streamStartFrame;
        frameCursor = nullptr;  // it pointed into the other timeline's records
        streamStarted = o.streamStarted;
        blockInFrame = o.blockInFrame;
        shared = o.shared;
        sharedStart = o.sharedStart;
    }
    return *this;
}

FTimeline::FTimeline(FTimeline&& o) noexcept : FDefinedVisitor(o) { *this = std::move(o); }

FTimeline& FTimeline::operator=(FTimeline&& o) noexcept {
    if (this != &o) {
        frameCount = o.frameCount;
        elements = std::move(o.elements);
        frames = std::move(o.frames);
        backgroundColors = std::move(o.backgroundColors);
        keptTags = std::move(o.keptTags);
        streamSound = std::move(o.streamSound);
        streamStartFrame = o.streamStartFrame;
        frameCursor = o.frameCursor;  // the records it points into came along
        streamStarted = o.streamStarted;
        blockInFrame = o.blockInFrame;
        shared = std::move(o.shared);
        sharedStart = o.sharedStart;
        o.Clear();
    }
    return *this;
}

FTimelineElement& FTimeline::ElementAt(uint16_t depth) {
    // Shared depths are materialised before any depth is looked up or created. Once a depth has an
    // element of its own, GetDisplayList skips the shared state for it.
    TakeSharedDepths();
    auto it = elements.find(depth);
    // A depth seen for the first time gets an empty element, so the placement or record applied
    // next starts its history.
    if (it == elements.end()) it = elements.emplace(depth, FTimelineElement(depth)).first;
    return it->second;
}

void FTimeline::VisitDoAction(FlashTagDoAction& tag) {
    // frames is a multimap, so several DoActions in one frame each get a record. The cursor keeps
    // pointing at this record because multimap nodes stay put when others are inserted.
    auto it = frames.emplace(static_cast<uint32_t>(frameCount), FTimelineFrame(tag));
    frameCursor = &it->second;
}

void FTimeline::Reserved3(FlashTagSoundStreamBlock& tag) {
    // Only the first block fixes the start frame. If the first block comes after two ShowFrames,
    // streamStartFrame is 2 and block 0 belongs to frame 2.
    if (!streamStarted) {
        streamStartFrame = frameCount;
        streamStarted = 1;
    }
    streamSound.AddBlock(&tag);
    // Marks that this frame has its block, so the next ShowFrame adds no null pad.
    blockInFrame = 1;
}

void FTimeline::VisitSoundStreamBlock(FlashTagSoundStreamBlock& tag) { Reserved3(tag); }

void FTimeline::VisitSoundStreamHead2(FlashTagSoundStreamHead2& tag) { streamSound.SetFormat(tag); }

void FTimeline::VisitSoundStreamHead(FlashTagSoundStreamHead& tag) { streamSound.SetFormat(tag); }

void FTimeline::VisitLabelFrame(FlashTagLabelFrame& tag) {
    if (frameCursor)
        frameCursor->label = tag;
    else
        frames.emplace(static_cast<uint32_t>(frameCount), FTimelineFrame(tag));
    // Clearing the cursor makes a second label in the same frame get a record of its own.
    frameCursor = nullptr;
}

void FTimeline::VisitBackgroundColor(FlashTagBackgroundColor& tag) {
    // backgroundColors is a map keyed by frame, so a later colour in the same frame replaces the
    // earlier one. Alpha is fixed at 255.
    backgroundColors[static_cast<uint32_t>(frameCount)] = FlashRGBA(tag.red, tag.green, tag.blue, 255, 0);
}

void FTimeline::VisitShowFrame(FlashTagShowFrame&) {
    frameCursor = nullptr;
    // After the stream has started, a frame without a block gets a null pad. This keeps one entry
    // per frame, so WriteFrames can index blocks by f - streamStartFrame.
    if (streamStarted && !blockInFrame) streamSound.AddBlock(nullptr);
    ++frameCount;
    blockInFrame = 0;
}

void FTimeline::VisitPlaceObject2(FlashTagPlaceObject2& tag) {
    if (!tag.name.empty()) {
        // Placements that give one name hold one text, so states compare names by address: each
        // text read is compared once here, not once for each pair of frames a search looks at.
        auto [it, added] = namesRead_.emplace(tag.name.digest(), tag.name);
        // When the digest matches but the texts differ, the text stored first stays and this tag
        // keeps its own.
        if (!added && it->second == tag.name) tag.name = it->second;
    }
    FTimelineElement& element = ElementAt(tag.depth);
    const size_t before = element.records.size();
    // The record is stamped with the number of ShowFrames seen so far. The growth in records is
    // added to recordsBuilt.
    element.ApplyPlace(tag, frameCount);
    recordsBuilt += element.records.size() - before;
}

void FTimeline::VisitPlaceObject(FlashTagPlaceObject& tag) {
    // The old placement is converted to the PlaceObject2 form so one path builds every placement.
    FlashTagPlaceObject2 place(tag);
    VisitPlaceObject2(place);
}

// A depth the model has never seen was placed by a tag kept as read (such as PlaceObject3): its
// removal is kept in place too, or the written movie would never take that object away.
void FTimeline::VisitRemoveObject2(FlashTagRemoveObject2& tag) {
    // Shared depths are taken over first so that a removal of a shared depth finds its element.
    TakeSharedDepths();
    auto it = elements.find(tag.depth);
    if (it != elements.end())
        RemoveCounting(it->second);
    else
        VisitOtherTag(tag);
}

void FTimeline::VisitRemoveObject(FlashTagRemoveObject& tag) {
    TakeSharedDepths();
    // Same as RemoveObject2: an unknown depth is kept as read in its frame.
    auto it = elements.find(tag.depth);
    if (it != elements.end())
        RemoveCounting(it->second);
    else
        VisitOtherTag(tag);
}

void FTimeline::RemoveCounting(FTimelineElement& element) {
    const size_t before = element.records.size();
    element.ApplyRemove(frameCount);
    // A removal may also take back the placement it follows in one frame.
    recordsBuilt = recordsBuilt + element.records.size() - before;
}

void FTimeline::VisitStartSound(FlashTagStartSound& tag) { VisitOtherTag(tag); }
void FTimeline::VisitImportAssets(FlashTagImportAssets& tag) { VisitOtherTag(tag); }
void FTimeline::VisitExportAssets(FlashTagExportAssets& tag) { VisitOtherTag(tag); }

void FTimeline::VisitOtherTag(FlashTag& tag) {
    // The clone is appended with the current frame. Frames only grow while building, so keptTags
    // stays in frame order, which WriteKeptTags' binary search needs.
    keptTags.push_back({static_cast<uint32_t>(frameCount), std::shared_ptr<FlashTag>(tag.Clone())});
}

void FTimeline::GetDisplayList(int frame, std::vector<FDisplayRecord>& out) const {
    // The output is built in ascending depth. takeOwn advances one iterator through the own depths
    // and is merged with the shared depths, so each element is visited once.
    out.clear();
    auto own = elements.begin();
    auto takeOwn = [&](uint16_t upTo, bool inclusive) {
        for (; own != elements.end() && (own->first < upTo || (inclusive && own->first == upTo)); ++own) {
            FDisplayRecord r;
            if (own->second.GetPlacedRecord(r, frame)) out.push_back(std::move(r));
        }
    };
    if (shared) {
        for (const auto& [depth, element] : shared->elements) {
            // An own depth takes the place of the shared one at the same depth. takeOwn has
            // already emitted it, if it is placed at this frame.
            const bool ownDepth = elements.count(depth) != 0;
            takeOwn(depth, true);
            // A negative frame lists only own depths.
            if (ownDepth || frame < 0) continue;
            const FDisplayRecord* r = element.FindLastRecord(sharedStart);
            // Only a shared state that holds a character is listed, and it is stamped with frame 0
            // because that depth shows it from the clip's start.
            if (r && (r->flags & kDisplayHasCharacter)) {
                out.push_back(*r);
                out.back().frame = 0;
            }
        }
    }
    // Emits the own depths above the last shared depth, or every own depth when nothing is shared.
    takeOwn(UINT16_MAX, true);
}

void FTimeline::TakeSharedDepths() {
    if (!shared) return;
    // Moving into `from` keeps the shared timeline alive while its depths are read, even if this
    // clip was its last owner. Clearing shared first makes a nested call return at once.
    const std::shared_ptr<const FTimeline> from = std::move(shared);
    shared.reset();
    for (const auto& [depth, element] : from->elements) {
        if (elements.count(depth)) continue;
        FTimelineElement own(depth);
        // Each taken-over depth holds one record at frame 0: its state at sharedStart. For
        // example, sharedStart 40 gives the state at frame 40 as the new element's frame-0 record.
        FDisplayRecord r = element.GetStateAt(sharedStart);
        r.frame = 0;
        own.records.push_back(std::move(r));
        elements.emplace(depth, std::move(own));
    }
    sharedStart = 0;
}

void FTimeline::SetDisplayList(int frame, const std::vector<FDisplayRecord>& list) {
    TakeSharedDepths();
    std::set<int32_t> named;
    for (const auto& r : list) named.insert(r.depth);
    for (auto& [depth, element] : elements)
        if (!named.count(depth) && element.IsPlacedAt(frame)) element.ApplyRemove(frame);
    for (const auto& r : list) AddRecord(r, frame);
}

void FTimeline::AddRecord(const FDisplayRecord& record, int frame) {
    // The depth is narrowed to 16 bits to key the element map.
    ElementAt(static_cast<uint16_t>(record.depth)).AddRecord(record, frame);
}

bool FTimeline::GetFrameLabel(uint32_t frame, std::string& out) const {
    auto range = frames.equal_range(frame);
    for (auto it = range.first; it != range.second; ++it) {
        // A frame may hold several records, for example one from a DoAction and one from a lone
        // label, so the first record with a label wins.
        if (!it->second.label.label.empty()) {
            out = it->second.label.label;
            return true;
        }
    }
    return false;
}

bool FTimeline::GetFrame(uint32_t frame, FlashTagDoAction& actions) const {
    auto range = frames.equal_range(frame);
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second.actions.actions.records.empty()) {
            actions = it->second.actions;
            return true;
        }
    }
    return false;
}

void FTimeline::Clear() {
    elements.clear();
    frames.clear();
    backgroundColors.clear();
    keptTags.clear();
    streamSound.Clear();
    shared.reset();
    sharedStart = 0;
    frameCount = 0;
    streamStartFrame = 0;
    streamStarted = 0;
    blockInFrame = 0;
    frameCursor = nullptr;
    // The name cache and the record count are reset too, unlike in a copy.
    namesRead_.clear();
    recordsBuilt = 0;
}

void FTimeline::BuildFromTags(const std::vector<std::unique_ptr<FlashTag>>& tags) {
    Clear();
    for (const auto& t : tags)
        if (t) t->Accept(*this);
    EndBuild();
}

void FTimeline::ShiftDepths(uint16_t depth, int16_t delta) {
    TakeSharedDepths();
    // Keys cannot change in place, so each element is copied and shifted as needed, and the map is
    // rebuilt keyed by each copy's own depth. With depth 5 and delta 2, depths 5 and 7 become 7
    // and 9, while 3 stays.
    std::vector<FTimelineElement> copies;
    bool shifted = false;
    for (auto& [d, element] : elements) {
        copies.push_back(element);
        bool move = delta >= 0 ? d >= depth : d <= depth;
        if (move) {
            copies.back().ShiftDepth(delta);
            shifted = true;
        }
    }
    // When no depth is in range, the map is left untouched.
    if (!shifted) return;
    elements.clear();
    for (auto& e : copies) elements[e.depth] = std::move(e);
}

void FTimeline::WriteKeptTags(flash_ostream& out, uint32_t frame) const {
    // A binary search for the first tag of the frame. It depends on keptTags being in frame order.
    auto first = std::lower_bound(keptTags.begin(), keptTags.end(), frame,
                                  [](const FTimelineKeptTag& k, uint32_t f) { return k.frame < f; });
    for (auto it = first; it != keptTags.end() && it->frame == frame; ++it) {
        // Each character the tag names is requested from the stream before the tag itself is
        // written.
        for (uint16_t id : KeptTagCharacters(*it->tag)) out.RequireCharacter(id);
        it->tag->Write(out);
    }
}

void FTimeline::WriteFrames(flash_ostream& out, bool skipFirstKept) const {
    if (shared) {
        // This function is const, so a copy takes over the shared depths and writes in its place.
        FTimeline whole(*this);
        whole.TakeSharedDepths();
        whole.WriteFrames(out, skipFirstKept);
        return;
    }
    // Passes run from frame 0 through GetFrameCount inclusive, with no ShowFrame after the final
    // pass. A count of 3 gives passes 0 to 3 and three ShowFrames, and the last pass carries tags
    // that follow the last ShowFrame.
    int last = GetFrameCount();
    bool streamWritten = false;
    // The frames in which each depth has records, in frame and then depth order: a frame visits
    // only the depths that change in it, so writing is linear in the records, not frames x depths.
    std::vector<std::pair<int, const FTimelineElement*>> changes;
    for (const auto& [depth, element] : elements)
        for (size_t i = 0; i < element.records.size(); ++i)
            if (i == 0 || element.records[i].frame != element.records[i - 1].frame)
                changes.emplace_back(element.records[i].frame, &element);
    // The sort is stable, so changes in the same frame keep ascending depth order from the map
    // walk.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto change = changes.begin();
    while (change != changes.end() && change->first < 0) ++change;
    for (int f = 0; f <= last; ++f) {
        if (f > 0 || !skipFirstKept) WriteKeptTags(out, static_cast<uint32_t>(f));
        auto colors = backgroundColors.equal_range(static_cast<uint32_t>(f));
        for (auto it = colors.first; it != colors.second; ++it) {
            const FlashRGBA& c = it->second;
            FlashTagBackgroundColor tag(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
            tag.Write(out);
        }
        // The head is written only in frame 0 and only when there are blocks. Blocks are written
        // only after it.
        if (f == 0 && streamSound.GetBlockCount() > 0) {
            streamSound.WriteHead(out);
            streamWritten = true;
        }
        auto range = frames.equal_range(static_cast<uint32_t>(f));
        for (auto it = range.first; it != range.second; ++it) {
            FTimelineFrame record = it->second;
            if (!record.actions.actions.records.empty()) record.actions.Write(out);
            if (!record.label.label.empty()) record.label.Write(out);
        }
        for (; change != changes.end() && change->first == f; ++change) change->second->WriteFrame(out, f);
        // Block index is frame minus start: with streamStartFrame 2, frame 5 writes block 3. A
        // null entry writes nothing.
        if (streamWritten && f >= streamStartFrame) streamSound.WriteBlock(out, static_cast<size_t>(f - streamStartFrame));
        if (f < last) FlashTagShowFrame().Write(out);
    }
}

int FTimeline::GetFrameCount() const {
    // The sum is done in 64 bits. With streamStartFrame 5 and 8 blocks, the stream covers 13
    // frames; against 10 built frames the result is 13.
    int64_t stream = static_cast<int64_t>(streamStartFrame) + static_cast<int64_t>(streamSound.GetBlockCount());
    return static_cast<int>(stream > frameCount ? stream : frameCount);
}

int FTimeline::CountTrailingStillFrames() const {
    // The frames after the last one where any depth changes are still; each depth is walked once.
    int last = GetFrameCount() - 1;
    if (last <= 0) return 0;
    int changed = 0;
    for (const auto& [depth, element] : elements) changed = std::max(changed, element.LastChangeFrame(last));
    // The result is negative or zero. With frames 0 to 9 and the latest change at frame 6, the
    // result is -3.
    return -(last - changed);
}

FTimeline FTimeline::ExtractFrames(uint32_t start, int count) const {
    if (shared) {
        // Shared depths are taken over in a copy because this function is const.
        FTimeline whole(*this);
        whole.TakeSharedDepths();
        return whole.ExtractFrames(start, count);
    }
    FTimeline out(count);
    for (const auto& [depth, element] : elements)
        out.elements[depth] = element.ExtractRange(static_cast<int>(start), count);
    CopyFrameRecords(out, start, count);
    return out;
}

void FTimeline::CopyFrameRecords(FTimeline& out, uint32_t start, int count) const {
    auto first = frames.lower_bound(start);
    // count -1 copies to the end and other negative counts copy nothing. Start 10 with count 5
    // copies frames 10 to 14 under keys 0 to 4.
    auto end = count == -1 ? frames.end() : frames.lower_bound(start + static_cast<uint32_t>(count < 0 ? 0 : count));
    if (count < -1 || count == 0) end = first;
    for (auto it = first; it != end; ++it) out.frames.emplace(it->first - start, it->second);
}

void FTimeline::ReplaceID(uint16_t oldId, uint16_t newId) {
    TakeSharedDepths();
    for (auto& [depth, element] : elements) element.ReplaceID(oldId, newId);
    for (auto& kept : keptTags)
        if (std::unique_ptr<FlashTag> changed = KeptTagWithReplacedID(*kept.tag, oldId, newId))
            kept.tag = std::move(changed);
}

void FTimeline::RenumberDisplayDepths(std::vector<FDisplayRecord>& list) {
    int32_t d = 1;
    // Depths follow list order and not the records' old depths.
    for (auto& r : list) r.depth = d++;
}

// ---- Cutting clips ----

FTimelineCutter::FTimelineCutter(const FTimeline& source, swf_records_poll poll)
    : whole_(source), poll_(std::move(poll)) {
    // The depths are copied in pieces with questions between: a template may hold a hundred
    // thousand records, a copy of some tens of megabytes.
    constexpr size_t kRecordsPerPiece = 4096;
    auto depths = std::make_shared<FTimeline>();
    for (const auto& [depth, element] : source.elements) {
        // Depths are appended in map order, so the hint at end keeps each insert cheap.
        FTimelineElement& copy = depths->elements.emplace_hint(depths->elements.end(), depth, FTimelineElement(depth))->second;
        copy.records.reserve(element.records.size());
        for (size_t from = 0; from < element.records.size(); from += kRecordsPerPiece) {
            const size_t to = std::min(element.records.size(), from + kRecordsPerPiece);
            copy.records.insert(copy.records.end(), element.records.begin() + static_cast<std::ptrdiff_t>(from),
                                element.records.begin() + static_cast<std::ptrdiff_t>(to));
            // The poll is told how many records this piece copied. If it asks to stop, source_
            // stays null and every later cut is empty.
            if (poll_ && poll_(static_cast<uint32_t>(to - from))) {
                cancelled_ = true;
                return;
            }
        }
    }
    source_ = std::move(depths);
}

FTimeline FTimelineCutter::ExtractFrames(uint32_t start, int count) const {
    FTimeline out(count);
    // A cancelled cutter still returns a timeline of count frames, but with no depths or frame
    // records.
    if (cancelled_) return out;
    if (count > 0) {
        // Only a depth with a record after `start` inside the range can differ from its state at
        // start. Looking costs a search per depth: clips times depths is bounded by the template's
        // own limit.
        const int64_t last = static_cast<int64_t>(start) + count - 1;
        uint32_t looked = 0;
        for (const auto& [depth, element] : source_->elements) {
            // The poll is asked once per 4096 depths looked at, not per depth.
            if (poll_ && ++looked == 4096) {
                looked = 0;
                if (poll_(4096)) {
                    cancelled_ = true;
                    return FTimeline(count);
                }
            }
            const auto after = std::upper_bound(element.records.begin(), element.records.end(), static_cast<int64_t>(start),
                                                [](int64_t f, const FDisplayRecord& r) { return f < r.frame; });
            // This finds the first record after start. A depth with records at frames 3 and 20,
            // cut at start 10 with count 5 (last 14), has its next change at 20, beyond the clip,
            // so its state comes from the shared copy.
            if (after == element.records.end() || after->frame > last) continue;
            if (!element.ExtractRange(static_cast<int>(start), count, out.elements[depth], poll_)) {
                cancelled_ = true;
                return FTimeline(count);
            }
        }
        // Every depth without an element of its own shows, from frame 0, its state at `start` in
        // source_. A count of 0 or less shares nothing.
        out.shared = source_;
        out.sharedStart = static_cast<int32_t>(start);
    }
    // Labels and actions come from the source timeline, since source_ holds only depths.
    whole_.CopyFrameRecords(out, start, count);
    return out;
}
