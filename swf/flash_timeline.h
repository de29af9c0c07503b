// The timeline of a movie or sprite as a model that can be queried and edited by frame: per depth
// the history of display records, per frame its labels and actions, background colours and the
// stream sound. Built by visiting the control tags (the movie forwards those of its main timeline
// while a file is read) and written back as control tags.
//
// One thread at a time; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/flash_actions.h"
#include "swf/flash_display.h"
#include "swf/flash_records.h"
#include "swf/flash_sound_tags.h"
#include "swf/flash_visitor.h"

// The stream sound of a timeline: its format and one block per frame from the first block's frame
// on (null for a frame without a block).
class FTimelineStreamSound {
public:
    FTimelineStreamSound() = default;
    FTimelineStreamSound(const FTimelineStreamSound& o);
    FTimelineStreamSound& operator=(const FTimelineStreamSound& o);
    FTimelineStreamSound(FTimelineStreamSound&&) noexcept = default;
    FTimelineStreamSound& operator=(FTimelineStreamSound&&) noexcept = default;
    virtual ~FTimelineStreamSound() = default;
    virtual void SetFormat(const CommonSoundStruct& f) { format = f; }

    // Appends a copy of the block; null stays null.
    void AddBlock(const FlashTagSoundStreamBlock* block);
    size_t GetBlockCount() const { return blocks.size(); }
    // Writes the block of that index when there is one.
    void WriteBlock(flash_ostream& out, size_t index) const;
    // A SoundStreamHead2 with the format (also when the file had a SoundStreamHead).
    void WriteHead(flash_ostream& out) const;
    void Clear() { blocks.clear(); }

    std::vector<std::unique_ptr<FlashTagSoundStreamBlock>> blocks;
    CommonSoundStruct format;
};

// A tag the timeline keeps as it was read (undecoded tags, StartSound, ExportAssets, ImportAssets)
// with the frame it stands in. Shared between copies and never changed in place: renumbering puts a
// changed copy in its slot.
struct FTimelineKeptTag {
    uint32_t frame = 0;
    std::shared_ptr<FlashTag> tag;
};

class FTimeline : public FDefinedVisitor {
public:
    FTimeline() = default;
    explicit FTimeline(int frames) : frameCount(frames) {}
    FTimeline(const FTimeline& o);
    FTimeline& operator=(const FTimeline& o);
    // Takes the records over without copying them; the other timeline is left empty.
    FTimeline(FTimeline&& o) noexcept;
    FTimeline& operator=(FTimeline&& o) noexcept;
    ~FTimeline() override = default;

    // Building from control tags; f is the number of ShowFrame tags seen so far.
    void VisitDoAction(FlashTagDoAction& tag) override;
    void Reserved3(FlashTagSoundStreamBlock& tag) override;
    void VisitSoundStreamBlock(FlashTagSoundStreamBlock& tag) override;
    void VisitSoundStreamHead2(FlashTagSoundStreamHead2& tag) override;
    void VisitSoundStreamHead(FlashTagSoundStreamHead& tag) override;
    // Joins the frame record of a DoAction just before it in the same frame, else makes its own.
    void VisitLabelFrame(FlashTagLabelFrame& tag) override;
    void VisitBackgroundColor(FlashTagBackgroundColor& tag) override;
    void VisitShowFrame(FlashTagShowFrame& tag) override;
    void VisitPlaceObject2(FlashTagPlaceObject2& tag) override;
    void VisitPlaceObject(FlashTagPlaceObject& tag) override;
    void VisitRemoveObject2(FlashTagRemoveObject2& tag) override;
    void VisitRemoveObject(FlashTagRemoveObject& tag) override;
    // Kept in their frame and written back there (see keptTags); so is a removal of a depth that
    // nothing the model decodes has placed.
    void VisitStartSound(FlashTagStartSound& tag) override;
    void VisitImportAssets(FlashTagImportAssets& tag) override;
    void VisitExportAssets(FlashTagExportAssets& tag) override;
    void VisitOtherTag(FlashTag& tag) override;

    // The placed records of a frame in ascending depth (a shared depth's with frame 0).
    virtual void GetDisplayList(int frame, std::vector<FDisplayRecord>& out) const;
    // Removes at that frame every depth the list does not name, then adds the list's records.
    virtual void SetDisplayList(int frame, const std::vector<FDisplayRecord>& list);
    virtual void AddRecord(const FDisplayRecord& record, int frame);
    // The first non-empty label of the frame.
    virtual bool GetFrameLabel(uint32_t frame, std::string& out) const;
    // Copies the first non-empty action list of the frame into actions. Only a query: a frame without
    // actions gives false and the timeline is left as it was.
    virtual bool GetFrame(uint32_t frame, FlashTagDoAction& actions) const;
    virtual void Clear();
    virtual void EndBuild() {
        frameCursor = nullptr;
        namesRead_.clear();
    }
    virtual void AddSoundBlock(FlashTagSoundStreamBlock& tag) { Reserved3(tag); }
    virtual void BuildFromTags(const std::vector<std::unique_ptr<FlashTag>>& tags);
    // Moves the depths at or above `depth` (delta 0 or more) or at or below it (negative delta).
    virtual void ShiftDepths(uint16_t depth, int16_t delta);
    // Every frame as control tags, with a ShowFrame after each but the last pass; not the End tag.
    // Each frame starts with its kept tags (unless skipFirstKept, for frame 0), every character
    // they name asked for first.
    virtual void WriteFrames(flash_ostream& out, bool skipFirstKept = false) const;
    // The kept tags of one frame, in the order read.
    void WriteKeptTags(flash_ostream& out, uint32_t frame) const;

    // The larger of the frames built and the frames the stream sound covers.
    int GetFrameCount() const;
    // Minus the number of trailing frames whose display list equals that of the frame before.
    int CountTrailingStillFrames() const;
    // Frames start .. start + count - 1 as a new timeline of count frames (count -1: the frame
    // records from start on). Background colours, stream sound and kept tags are not copied.
    FTimeline ExtractFrames(uint32_t start, int count) const;
    // Gives every shared depth an element of its own holding its state (see shared); edits and
    // writing do this first.
    void TakeSharedDepths();
    void ReplaceID(uint16_t oldId, uint16_t newId);
    // Depths 1, 2, 3 ... in list order.
    static void RenumberDisplayDepths(std::vector<FDisplayRecord>& list);

    int32_t frameCount = 0;
    std::map<uint16_t, FTimelineElement> elements;
    std::multimap<uint32_t, FTimelineFrame> frames;
    std::map<uint32_t, FlashRGBA> backgroundColors;
    std::vector<FTimelineKeptTag> keptTags;  // in frame order
    FTimelineStreamSound streamSound;
    int32_t streamStartFrame = 0;
    FTimelineFrame* frameCursor = nullptr;  // the record a following FrameLabel joins
    uint8_t streamStarted = 0;
    uint8_t blockInFrame = 0;
    // A clip cut by FTimelineCutter keeps elements only for the depths that change inside it; every
    // other depth of `shared` shows from frame 0 on what it shows at frame `sharedStart` there. So
    // a template of many clips over many still depths holds each depth's state once, not once a
    // clip. Null for a timeline that holds all its depths itself.
    std::shared_ptr<const FTimeline> shared;
    int32_t sharedStart = 0;
    // Display records placements and removals have added since the timeline was cleared: what
    // building it from a file has cost (kMaxMovieDisplayRecords). Not copied with the timeline.
    uint64_t recordsBuilt = 0;

private:
    friend class FTimelineCutter;
    // The names placements gave while building, by digest: one text for each name however many
    // placements give it. Not copied with the timeline.
    std::unordered_map<uint64_t, placement_name> namesRead_;
    FTimelineElement& ElementAt(uint16_t depth);
    void RemoveCounting(FTimelineElement& element);
    void CopyFrameRecords(FTimeline& out, uint32_t start, int count) const;
};

// Cuts many clips out of one timeline, each as ExtractFrames would, but sharing the depths a clip
// does not change with one copy of the timeline's depths made here: a clip costs the records of its
// own frames and a search per depth, so cutting N clips out of a timeline of D still depths copies
// N + D records, not N x D.
// The source must outlive the cutter (not the clips).
class FTimelineCutter {
public:
    // poll, when set, is asked every few thousand records copied here and cut by ExtractFrames, so
    // a template of a hundred thousand records keeps its progress dialog answered; once it asks to
    // stop, the cutter is cancelled.
    explicit FTimelineCutter(const FTimeline& source, swf_records_poll poll = nullptr);
    // True once the poll asked to stop: the cutter holds no depths and every clip it cut since is
    // empty, to be thrown away.
    bool cancelled() const { return cancelled_; }
    FTimeline ExtractFrames(uint32_t start, int count) const;

private:
    const FTimeline& whole_;                   // for the labels and actions of a clip
    std::shared_ptr<const FTimeline> source_;  // the depths only
    swf_records_poll poll_;
    mutable bool cancelled_ = false;
};
