// Opening a recording or a results file into what a document holds: the results file (paths,
// script, its track fitted to the recording), the recording in memory and the Output Window's
// texts. The document takes the result over (phonarc_doc.cpp); on the way only a missing
// recording is asked for, through the host's prompts.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/core/document_host.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/util/engine_guard.h"
#include "model/sync_results_file.h"

// A results track may reach this far past either end of the recording; articulation redone
// around an edit works as far on each side.
constexpr int kArticulationMarginMs = 1000;

void DestroyMemoryPCMStream(CMemoryPCMStream* stream);
using pcm_stream_guard = engine_guard<CMemoryPCMStream, DestroyMemoryPCMStream>;
using pcm_range_guard = engine_guard<CMemoryPCMRangeStream, DestroyMemoryPCMRangeStream>;

// Remembers whether the user cancelled, for work that asks the dialog from several places (a
// stream and its reader, a load that returns success with an empty stream when cancelled).
class cancel_watch : public CProgress {
public:
    explicit cancel_watch(CProgress* inner) : inner_(inner) {}
    void SetStatusText(const char* text) override {
        if (inner_) inner_->SetStatusText(text);
    }
    bool Progress(int done, int total) override;
    bool cancelled = false;

private:
    CProgress* inner_;
};

// ---- file names ----
bool IsResultsPath(const std::string& path);
// The extension from the last '.' of the file name, or "".
std::string FileExtension(const std::string& path);
std::string WithoutExtension(const std::string& path);
// Where a missing audio file of a results file is looked for before the user is asked: the
// path with Windows separators turned, and the same file name beside the results file.
std::vector<std::string> AudioPathCandidates(const std::string& audio_path, const std::string& results_path);

// The recording's length in whole milliseconds (0 without a recording): what opened markers are
// fitted to and what every move is clamped to.
int RecordingLengthMs(IMemoryPCMStream* audio);

// ---- the recording ----
struct loaded_audio {
    pcm_stream_guard audio;  // null when it did not load
    pcm_range_guard range;
    std::string why;   // why it did not load; empty when it loaded or the user cancelled
    std::string note;  // for the Output Window: the recording opened although it is cut short
};
// Loads the recording as 16 kHz mono 16-bit samples under the host's progress dialog. A
// recording without samples does not load: nothing can be shown, played or aligned in it.
loaded_audio LoadAudio(const document_host& host, const std::string& path);

// ---- the results file ----
// Reads a results file's text; a derived document reads sections of its own. progress is asked
// as the records are read and go into their lists (sync_results_file::read); when it asks to
// cancel, what was read is dropped.
using results_reader =
    std::function<bool(sync_results_file& file, std::istream& in, std::ostream& errors, CProgress* progress)>;
// Builds the articulation keys of a track with the document's articulator, telling progress (when
// given) how far it got; false when the user cancelled.
using track_articulator = std::function<bool(app_sync_results* track, CProgress* progress)>;

struct results_read {
    bool read = false;       // the whole file was read
    bool opened = false;     // the file was read at all: false when it did not open or is binary or wide text
    std::string report;      // the reader's errors and warnings, one line each
    std::string stopped_at;  // the line and reason of the error that stopped reading, when one did
    std::string failure;     // the message for a file that was not read at all
    bool cancelled = false;  // the user cancelled the reading: nothing read is to be used
};
// Reads the results file at path (only an ordinary file: a pipe, device or folder is refused
// before it is opened), telling progress, when given, how far it got; its Cancel stops the reading.
// Relative names in the file are made names beside it (file->folder).
results_read ReadSyncResultsFile(const std::string& path, const results_reader& reader,
                                 sync_results_file* file, CProgress* progress = nullptr);
// A name a results file in folder gives, as a path: a relative name is beside the results file,
// not in the current folder.
std::string PathBesideResults(const std::string& folder, const std::string& name);

// What fitting markers to the recording changed, and how far they reached before it, for the
// log's warning.
struct marker_fit {
    fit_counts counts;
    marker_reach reach;
    void add(const marker_fit& other) {
        counts.cut += other.counts.cut;
        counts.dropped += other.counts.dropped;
        counts.made += other.counts.made;
        reach.note(other.reach);
    }
};
// Fits markers a derived document keeps beside the tracks (the Flash gestures) to a recording of
// this many ms, counted for the same warning as the track's.
using section_fitter = std::function<marker_fit(int length_ms)>;

// How far the track's markers reach (the user's: not the keys and envelopes made from them), with
// no lines: for markers that come from no file.
marker_reach TrackReach(const app_sync_results& track);
// How far the gestures reach, with no lines.
marker_reach GestureReach(const gesture_marker_list& gestures);
// The log's line for markers fitted to a recording of length_ms: the marker that reached furthest
// out (by its file's line when it has one), and how many were cut and left out; empty when the fit
// changed none of the user's markers (keys and envelopes the program made are fitted unsaid).
std::string FitWarning(const marker_fit& fit, int length_ms);

// Exchanges the two tracks' lists without copying a marker.
void SwapTrackLists(app_sync_results& a, app_sync_results& b);

// ---- opening ----
// What opening asks of the document.
struct document_opener {
    const document_host* host = nullptr;
    results_reader read_results;
    track_articulator articulate;
    section_fitter fit_sections;  // may be empty
};

// Cuts a track read from a results file, and what the opener's fit_sections fits, to the recording
// (when one is given), and builds the track's articulation keys when the file had none, under the
// host's progress dialog (a long track takes a while); the one warning line for the log when it
// cut. *cancelled is set when the user cancelled the keys: the track is then not to be used.
std::string FinishResultsTrack(app_sync_results* track, const sync_results_file& file, CMemoryPCMStream* audio,
                               const document_opener& opener, bool* cancelled);

// A recording or results file opened for a document to take over.
struct opened_document {
    bool ok = false;            // the recording loaded: the rest is the document's
    std::string path;           // absolute and normalised
    bool from_results = false;  // opened from a results file, its track in file.results
    bool relinked = false;      // the user chose the recording: a change the file does not hold yet
    sync_results_file file;     // for a recording: its path and the script beside it
    phn_marker_list phonemes;   // a recording's ".phn" file
    pcm_stream_guard audio;
    pcm_range_guard range;
    // The Output Window's texts, in order, whether or not opening succeeded.
    std::vector<std::string> report;
    // The message for an opening that failed; empty when it did not or the user cancelled.
    std::string failure;
};
opened_document OpenDocumentFile(const std::string& path, const document_opener& opener);
