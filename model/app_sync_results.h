// One track of lip-sync results: the seven marker lists side by side, with clearing, merging,
// and the conversion of the engine's result records and articulation keys into markers. The
// document holds three tracks, views hold copies, undoable edits hold a track before and after.
#pragma once

#include <cstdint>
#include <string>

#include "model/marker_lists.h"

class ISyncResultsCollection;
class IArticulator;
class CProgress;

// Bits of app_sync_results::clear.
enum sync_clear_bits : uint8_t {
    kClearInRange = 0x01,      // only [s, e]; otherwise whole lists
    kClearArticulation = 0x02, // articulation keys and envelopes
    kClearPhonemes = 0x04,     // phonemes, articulation keys and envelopes
    kClearWords = 0x08,        // words and punctuation
    kClearXml = 0x10,
    kClearGestures = 0x20,
};

// A plain value (it points at nothing). User-interface thread.
class app_sync_results {
public:
    app_sync_results() = default;
    app_sync_results(const app_sync_results&) = default;
    app_sync_results& operator=(const app_sync_results&) = default;
    app_sync_results(app_sync_results&&) = default;
    app_sync_results& operator=(app_sync_results&&) = default;
    virtual ~app_sync_results() = default;

    // Erases the lists chosen by the mask (sync_clear_bits), in range or whole.
    void clear(uint8_t mask, int s, int e);
    // clear as the user's selection asks it: in range, every list but the phonemes loses the
    // markers the selection picks (picked_by_selection), so one with a length that only touches
    // the selection stays; phonemes are cut at its edges. Without kClearInRange, or with
    // s = e = -1, as clear.
    void clear_selection(uint8_t mask, int s, int e);
    // Empties phonemes, words, punctuation, XML events and gestures; keeps articulation and envelope.
    void clear_all();
    // Merges phonemes and articulation keys (and, unless keep_text_markers, words, punctuation and
    // XML events) of other over other's extent; envelope and gestures stay.
    void merge(const app_sync_results& other, bool keep_text_markers);
    // Appends markers made from the collection's records. Word, sentence and markup records take
    // their text from text (by offset and length) and are read only in text mode. With progress,
    // asks whether to cancel every few thousand records: false when the user did, the lists then
    // holding part of the records (the caller throws them away).
    bool import_sync_markers(ISyncResultsCollection* collection, const std::string& text, bool text_mode,
                             CProgress* progress = nullptr);
    // Takes the articulator's keys: merged over their extent, or replacing the list. With
    // progress, a long list of keys reports as it goes; false when the user cancelled, and then
    // the list is as it was before the call.
    bool import_articulation(IArticulator* articulator, bool merge, CProgress* progress = nullptr);

    phn_marker_list phonemes;
    og_marker_list words;
    event_marker_list punctuation;
    event_marker_list xml_events;
    gesture_marker_list gestures;
    articulation_list articulation;
    envelope_list envelope;
};

// What fit_to_length changed. The user is told of the markers they placed or read from a file
// (phonemes, words, events, gestures); the articulation keys and envelopes the program makes from
// the phonemes are fitted with them but counted apart, so a few markers past the end are not
// reported as dozens.
struct fit_counts {
    long cut = 0;      // the user's markers that reached past an end of the span and were shortened
    long dropped = 0;  // the user's markers that lay wholly outside it
    long made = 0;     // articulation keys and envelopes shortened or left out
    bool changed() const { return cut != 0 || dropped != 0 || made != 0; }
};

// What fit_marker did with one marker.
enum class fit_outcome { inside, cut, dropped };

// Fits one marker to [0, length_ms]: left as it is when inside; removed (dropped) when it lies
// wholly outside, or when it had a length and would be left with none; else cut at its ends (a
// phoneme's energy sub-markers follow).
fit_outcome fit_marker(marker_base& m, int length_ms);

// Fits gestures to [0, length_ms] as fit_marker does; a gesture's tween steps are fitted with it
// (a step outside goes, one across an end is cut). A gesture counts once: cut when it or one of
// its steps was.
fit_counts fit_gestures(gesture_marker_list& list, int length_ms);

// Keeps the track's markers inside the recording, [0, length_ms], each as fit_marker does (the
// keys and envelopes counted in made, the rest in cut and dropped). Only
// articulation keys may end up to key_slack_ms after it, as saved files have them: the
// articulator's last keys lie on its frame grid, which reaches past the last sample; a key that
// reaches further is fitted to [0, length_ms] like any marker.
fit_counts fit_to_length(app_sync_results& track, int length_ms, int key_slack_ms = 0);

// Smallest start and largest end of all records; 2147483647 and -1 for an empty collection.
void get_collection_extent(ISyncResultsCollection* collection, int* min_start, int* max_end);
