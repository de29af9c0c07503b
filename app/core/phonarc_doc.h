// The document: one recording in memory, its results file (paths and script), three result
// tracks, the articulator, its settings (document_settings.h) and one undo history.
// Opening (done by document_open.h), saving, undo and every track change go through here; views
// get copies of the tracks.
// Toolkit-free: the Qt frame binds it, tests drive it with a scripted host.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/core/command_state.h"
#include "app/core/document_host.h"
#include "app/core/document_open.h"
#include "app/core/document_settings.h"
#include "app/core/file_use.h"
#include "engine/api/sync_marker.h"
#include "engine/articulation/phoneme_mixture_articulator.h"
#include "model/app_sync_results.h"
#include "model/edit_actions.h"
#include "model/sync_results_file.h"
#include "model/undo_manager.h"

using results_collection_guard = engine_guard<ISyncResultsCollection, DestroySyncResultsCollection>;
using articulator_guard = engine_guard<CPhonemeMixtureArticulator, DestroyArticulator>;

// A selection on the timeline in samples; a cursor when both ends are equal.
struct timeline_selection {
    int start = 0;
    int end = 0;
    bool empty() const { return start == end; }
};

// What a derived document's sections bring with imported markers, as one step of the Import; it
// fits what it brings to the recording as the imported track is fitted, before it is done.
class sections_action : public CAction {
public:
    using CAction::CAction;
    virtual marker_fit FitToRecording(int length_ms) = 0;
};

// User-interface thread only. The audio pump of a playing view reads the audio without a lock;
// the document replaces it only from this thread after the view stopped.
class CPhonarcDoc : public sync_track_target, public audio_samples_target, public modified_flag_owner {
public:
    static constexpr int kUndoLevels = 25000;

    explicit CPhonarcDoc(const document_host& host);
    ~CPhonarcDoc() override;
    CPhonarcDoc(const CPhonarcDoc&) = delete;
    CPhonarcDoc& operator=(const CPhonarcDoc&) = delete;

    // ---- results-file sections a derived document extends ----
    // progress (may be null) is asked while the sections are read; when it asks to cancel,
    // nothing read is used. A derived document holds its own sections read by an open until the
    // open ends (FinishOpenSections).
    virtual bool ReadResults(sync_results_file& file, std::istream& in, std::ostream& errors,
                             CProgress* progress = nullptr);
    // Import reads the base results and then this: the derived document's sections as the change
    // they make, which joins the Import's undo step (null: nothing changes).
    virtual std::unique_ptr<sections_action> ReadImportedSections(const sync_results_file&, std::istream&,
                                                                  std::ostream&, CProgress*) {
        return nullptr;
    }
    // An open ended: the sections its reading held are taken over when it opened, else dropped,
    // so an open that was cancelled or failed changes nothing.
    virtual void FinishOpenSections(bool opened) { (void)opened; }
    // Appends the derived document's sections after the base results; false when they could not
    // be written.
    virtual bool WriteExtraSections(int unused, int flags, std::ostream& out);
    // Fits what a derived document keeps beside the tracks (the Flash gestures) to a recording of
    // length_ms as the tracks are fitted: in place without a group (a file just read), else as a
    // step added to the group. What it changed, for the same warning.
    virtual marker_fit FitSectionsToRecording(int length_ms, multi_action* group);
    void ApplyArticulatorFrameRate();

    // ---- views ----
    void AddView(document_view* view);
    void RemoveView(document_view* view);
    const std::vector<document_view*>& views() const { return views_; }
    // The view whose selection the commands work on: the timeline declares itself when it joins.
    // Null (and a view that leaves) means no selection.
    void SetSelectionSource(document_view* view) { selection_source_ = view; }

    // ---- state ----
    // The selection source's selection in samples, in order; false with no recording, no source
    // or no selection. Equal ends are a cursor, which some commands take. The ends may lie past
    // the recording: a gesture may outlast the sound, a recognition run clamps them.
    bool GetSelection(timeline_selection* selection) const;
    // The same selection in milliseconds of the recording.
    bool GetSelectionMs(int* start, int* end);
    int GetRecognitionTrack(app_sync_results** track = nullptr);
    // A results collection flagged for the document's recognition (energies when asked); null
    // when it cannot be made.
    results_collection_guard CreateResultsCollection();
    void RefreshViews();
    const app_sync_results& track(int index) const { return tracks_[index]; }
    const sync_results_file& results_file() const { return results_; }
    sync_results_file& results_file() { return results_; }
    CMemoryPCMStream* audio() const { return audio_.get(); }
    CMemoryPCMRangeStream* range_stream() const { return range_.get(); }
    IArticulator* articulator() const;
    bool opened_from_results() const { return opened_from_results_; }

    // ---- track changes ----
    // The edit as one undoable step; articulation redone over [start - 1000, end + 1000] and
    // merged unless start or end is -1. Takes a copy of the new track. With a group the action
    // joins it and the group is done.
    void CommitTrackEdit(const std::string& name, const app_sync_results& new_track, int index, int start, int end,
                         multi_action* group = nullptr);
    // The track becomes new_track as one undoable step, with no articulation redone. The step
    // exchanges the tracks on each Do, Undo and Redo, so a long track read from a file is never
    // copied.
    void CommitTrackReplacement(const std::string& name, app_sync_results&& new_track, int index,
                                multi_action* group = nullptr);
    // Gives the document's track at index for record and takes record in its place.
    void ExchangeTrackResults(app_sync_results& record, int index);
    // The finished track of a recognition run (phonemes, text markers, articulation keys) merged
    // into the recognition track as one undoable step; nothing is generated again here. Unless
    // keep_text_markers, the run's punctuation and markup events merge over their own extent, and
    // the old events with their labels in the audio it aligned, [aligned_start, aligned_end] in
    // ms, go first (erase_old_copies), but for the events on its edges of the script's markup
    // right outside the aligned piece (text_before, text_after). placed, when given, holds the
    // events the run itself placed (fresh may also carry old ones, kept for a piece that did not
    // align); else fresh's are.
    void ApplyRecognitionTrack(const std::string& name, const app_sync_results& fresh, bool keep_text_markers,
                               int aligned_start, int aligned_end, multi_action* group = nullptr,
                               const app_sync_results* placed = nullptr, const std::string& text_before = {},
                               const std::string& text_after = {});
    // A copy of the document's articulator (frame rate applied) for a run on another thread; null
    // when the document has none. The caller hands its state back with TakeArticulatorState, so
    // the next generation here follows on from it.
    articulator_guard MakeRunArticulator();
    void TakeArticulatorState(const CPhonemeMixtureArticulator& run);
    // Replaces the track's articulation keys by keys built from its phonemes. With progress, a long
    // track reports as it goes; false when the user cancelled (the track's keys are then as they were).
    bool RecomputeArticulation(app_sync_results* track, CProgress* progress = nullptr);
    void SetTrackResults(const app_sync_results& record, int index) override;
    void SetAudioSamples(const audio_samples& samples) override;
    bool SetAudioSamples(const CMemoryPCMStream& samples);
    void UpdateViewResults();
    // The views show the second visual channel's band while recognition goes there or it holds
    // results.
    void ShowSecondChannel();

    // ---- opening ----
    // Opens a recording or results file (document_open.h) and takes it over. True when the audio
    // was loaded; anything else leaves no usable document.
    bool OnOpenDocument(const std::string& path);
    // Loads the recording again from its file. A shorter one takes the markers past its end with
    // it: the tracks and sections are fitted to it as opening fits them, the log says what was cut,
    // and the new recording with the fitted markers is one undoable step. A recording as long or
    // longer only replaces the samples, unless a step of the history holds a recording (an earlier
    // reload, the noise gate): then it is a step too, and Undo and Redo go through the recordings
    // in order. The same samples again change nothing.
    void OnReloadAudio();
    // Asks for a results file and makes its track the recognition track as one undoable step.
    void OnImportSyncMarkers();

    // ---- saving and closing ----
    // A file the document is made from, and what it is to the document ("the recording").
    struct save_input {
        std::string path;
        std::string role;
        file_kind kind = file_kind::input;
    };
    // The files a save must never replace: the recording, the script file, the phoneme file read
    // beside the recording; a derived document adds its own.
    virtual std::vector<save_input> SaveInputs() const;
    // The files this document uses, as every writer's check sees them: its inputs and its
    // results file.
    std::vector<file_in_use> FilesInUse() const;
    // The document as a refusal names it: the document "take.zuvo".
    std::string UserName() const;
    // Writes the results file atomically; false (the user told why) keeps the document modified.
    // A path that names a file in use (one of SaveInputs, another document's or head's file) is
    // refused, naming the file and its user; ask_replace asks before another existing file is
    // replaced.
    bool OnSaveDocument(const std::string& path, bool ask_replace = false);
    // Empty path: asks for one (Save As). With replace the document takes the new path.
    bool DoSave(const std::string& path, bool replace);
    // A document opened from a recording is saved under a results-file name, never over the
    // recording.
    bool OnFileSave();
    bool OnFileSaveAs() { return DoSave("", true); }
    // Asks Save / Discard / Cancel when modified; true when the document may close.
    bool SaveModified();

    // ---- modified state, undo, names ----
    void SetModifiedFlag(bool modified) override;
    // Also true while the second visual channel holds results, which Save does not write.
    bool IsModified() const;
    bool SecondChannelHoldsResults() const;
    // The script editor's own modified state joins the document's once it exists.
    void SetScriptModifiedQuery(std::function<bool()> query) { script_modified_ = std::move(query); }
    CUndoManager& GetUndoManager() override { return undo_; }
    void OnEditUndo();
    void OnEditRedo();
    CommandState UpdateUndo() const;
    CommandState UpdateRedo() const;

    const std::string& path_name() const { return path_name_; }
    void SetPathName(const std::string& path);
    // The file name of the path, as the window titles show it.
    const std::string& title() const { return title_; }
    std::string WindowTitle() const;

    // ---- settings ----
    // The recognition and articulator settings and their commands.
    document_settings& settings() { return settings_; }
    const document_settings& settings() const { return settings_; }

    const document_host& host() const { return host_; }
    // What the document wrote to the output log (reader errors and warnings).
    const std::string& logged() const { return logged_; }

protected:
    // Appends to the Output Window (and to what logged() gives), in pieces the log takes whole.
    void LogText(const std::string& text);

private:
    // How opening reads results and builds keys: with this document's reader and articulator.
    document_opener Opener();
    void ShowMessage(const std::string& text);
    // Whether a step to undo or redo puts a whole recording in.
    bool HistoryHoldsRecordings();
    template <class F>
    void Guarded(F&& f);

    document_host host_;
    document_settings settings_;
    std::vector<document_view*> views_;
    document_view* selection_source_ = nullptr;
    // Declared in this order so the range over the audio goes first, the articulator last.
    articulator_guard articulator_;
    pcm_stream_guard audio_;
    pcm_range_guard range_;
    sync_results_file results_;
    app_sync_results tracks_[3];
    bool opened_from_results_ = true;
    bool modified_ = false;
    std::function<bool()> script_modified_;
    std::string path_name_;
    std::string title_;
    std::string logged_;
    CUndoManager undo_;
    file_use_listing listing_;
};
