// Result track operations and the conversions between engine records and markers.
#include "model/app_sync_results.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/api/progress.h"
#include "engine/api/results_collection.h"
#include "engine/api/sync_marker.h"
#include "model/articulator.h"
#include "model/debug_output.h"

// Without kClearInRange the range becomes -1,-1, the same pair clear_selection sends here for a
// whole-track clear. Articulation and envelope go with either the articulation or the phoneme bit,
// and punctuation always goes with words.
void app_sync_results::clear(uint8_t mask, int s, int e) {
    if (!(mask & kClearInRange)) s = e = -1;
    if (mask & kClearXml) xml_events.erase(s, e);
    if (mask & (kClearArticulation | kClearPhonemes)) {
        articulation.erase(s, e);
        envelope.erase(s, e);
    }
    if (mask & kClearGestures) gestures.erase(s, e);
    if (mask & kClearPhonemes) phonemes.erase(s, e);
    if (mask & kClearWords) {
        punctuation.erase(s, e);
        words.erase(s, e);
    }
}

// With a real range, most lists drop their picked markers between s and e, but phonemes drop by
// range. Without kClearInRange, or with the pair -1,-1, the call falls through to clear.
void app_sync_results::clear_selection(uint8_t mask, int s, int e) {
    if (!(mask & kClearInRange) || (s == -1 && e == -1)) {
        clear(mask, s, e);
        return;
    }
    if (mask & kClearXml) xml_events.erase_picked(s, e);
    if (mask & (kClearArticulation | kClearPhonemes)) {
        articulation.erase_picked(s, e);
        envelope.erase_picked(s, e);
    }
    if (mask & kClearGestures) gestures.erase_picked(s, e);
    if (mask & kClearPhonemes) phonemes.erase_range(s, e);
    if (mask & kClearWords) {
        punctuation.erase_picked(s, e);
        words.erase_picked(s, e);
    }
}

// Articulation and envelope are left as they are here; only the five marker lists are emptied.
void app_sync_results::clear_all() {
    phonemes.clear();
    words.clear();
    punctuation.clear();
    xml_events.clear();
    gestures.clear();
}

// Phonemes are merged, but articulation is replaced over the other track's extent: the span it
// covers is erased here first, then its keys are inserted in order. With keep_text_markers, words,
// punctuation and markup stay unchanged. Gestures and envelope are never taken from the other
// track.
void app_sync_results::merge(const app_sync_results& other, bool keep_text_markers) {
    phonemes.merge(other.phonemes);
    int a, b;
    get_list_extent(other.articulation, &a, &b);
    articulation.erase_range(a, b);
    articulation.insert_sorted(other.articulation);
    if (!keep_text_markers) {
        words.merge(other.words);
        punctuation.merge(other.punctuation);
        xml_events.merge(other.xml_events);
    }
}

// Returns true when there is nothing to read. Returns false only when the progress dialog asks to
// stop, and then the lists keep whatever records were already appended.
bool app_sync_results::import_sync_markers(ISyncResultsCollection* collection, const std::string& text, bool text_mode,
                                           CProgress* progress) {
    if (!collection) return true;
    SyncMarker* first = collection->begin();
    SyncMarker* last_record = collection->end();
    if (!first || !last_record) return true;

    // Each list takes its room once: a run over a long script gives hundreds of thousands of
    // words, whose list would otherwise move itself whole each time it doubled.
    size_t counts[4] = {0, 0, 0, 0};  // phonemes, words, sentences, markup
    // This counting pass matches the types the second loop appends, so each reserve below is done
    // once. A replace record is counted as one more phoneme, although it removes one.
    for (SyncMarker* r = first; r != last_record; ++r) {
        if (r->type == kSyncPhoneme || r->type == kSyncPhonemeReplace) ++counts[0];
        if (text_mode && r->type == kSyncWord) ++counts[1];
        if (text_mode && r->type == kSyncSentence) ++counts[2];
        if (text_mode && r->type == kSyncXml) ++counts[3];
    }
    phonemes.reserve(phonemes.size() + counts[0]);
    words.reserve(words.size() + counts[1]);
    punctuation.reserve(punctuation.size() + counts[2]);
    xml_events.reserve(xml_events.size() + counts[3]);

    // Making a marker of each of a million records takes a good part of a second: the dialog is
    // asked every so many.
    constexpr long kRecordsPerQuestion = 4096;
    long since_asked = 0;
    long last = -1;  // the phoneme of the last phoneme record
    std::string carried;
    const long long n = static_cast<long long>(text.size());
    for (SyncMarker* r = first; r != last_record; ++r) {
        // The dialog is asked on every 4096th record, and a nonzero answer cancels.
        if (progress && ++since_asked == kRecordsPerQuestion) {
            since_asked = 0;
            if (progress->Progress(0, 0)) return false;
        }
        switch (r->type) {
            case kSyncPhoneme: {
                // The label array need not hold a terminator, so strnlen stops at the array's
                // size.
                std::string label(r->label, strnlen(r->label, sizeof r->label));
                phonemes.emplace_back(r->start, r->end, label.c_str(), r->value);
                last = static_cast<long>(phonemes.size()) - 1;
                break;
            }
            // A replace record removes the phoneme made by the last plain record and appends a new
            // one under its label. For example, "aa" at index 5 followed by a replace moves "aa"
            // to the end with the replace's times. Because last is reset, a second replace in a
            // row removes nothing and reuses the carried label. A replace with no phoneme before
            // it gets an empty label.
            case kSyncPhonemeReplace:
                if (last >= 0 && last < static_cast<long>(phonemes.size())) {
                    carried = phonemes[last].label;
                    phonemes.erase(phonemes.begin() + last);
                    last = -1;
                }
                phonemes.emplace_back(r->start, r->end, carried.c_str(), r->value);
                break;
            case kSyncWord:
            case kSyncSentence:
            case kSyncXml: {
                if (!text_mode) break;
                // The bounds are checked in long long so offset + length cannot overflow. With a
                // text of 10 bytes, offset 8 and length 3 reach 11, so the marker keeps an empty
                // label.
                const long long offset = r->textOffset, length = r->textLength;
                std::string label;
                if (offset < 0 || offset > n || length < 0 || offset + length > n) {
                    // A record that does not fit the text gets an empty label rather than the
                    // text of whatever marker came before it.
                    debug_output(r->type == kSyncWord       ? "Bad Word Marker\n"
                                 : r->type == kSyncSentence ? "Bad Sentence Marker\n"
                                                            : "XML Word Marker\n");
                } else {
                    label = text.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
                }
                og_marker m(r->start, r->end, label);
                if (r->type == kSyncWord)
                    words.push_back(std::move(m));
                else if (r->type == kSyncSentence)
                    punctuation.push_back(std::move(m));
                else
                    xml_events.push_back(std::move(m));
                break;
            }
            default:
                break;
        }
    }
    return true;
}

// Keys are copied in steps of 4096, with progress reported in thousandths. For example, at 4096 of
// 10000 keys the dialog is told 409. A cancel returns false before the track is touched, because
// the keys go into a local list first.
bool app_sync_results::import_articulation(IArticulator* articulator, bool merge, CProgress* progress) {
    if (!articulator) return true;
    const ArticulationKey* first = articulator->KeysBegin();
    const ArticulationKey* last = articulator->KeysEnd();
    articulation_list incoming;
    if (first && last) {
        const auto count = static_cast<size_t>(last - first);
        // A long recording has hundreds of thousands of keys: the dialog hears of them in steps.
        constexpr size_t kStep = 4096;
        incoming.reserve(count);
        for (size_t at = 0; at < count; at += kStep) {
            if (progress && progress->Progress(static_cast<int>(at * 1000 / count), 1000)) return false;
            for (const ArticulationKey* k = first + at; k != first + std::min(count, at + kStep); ++k)
                incoming.emplace_back(*k);
        }
    }
    // Without merge the track takes the new keys whole, so an articulator with no keys empties it.
    if (!merge) {
        articulation.swap(incoming);
        return true;
    }
    // With merge, the new keys replace whatever the track held over their extent, as in merge
    // above.
    if (incoming.empty()) return true;
    int a, b;
    get_list_extent(incoming, &a, &b);
    articulation.erase_range(a, b);
    articulation.insert_sorted(incoming);
    return true;
}

// The pair -1,-1 stands for the whole list's extent. The loop relies on start order to stop at the
// first phoneme starting after e.
void phn_marker_list::export_markers(ISyncResultsCollection* sink, int s, int e) const {
    if (!sink) return;
    if (s == -1 && e == -1) get_list_extent(*this, &s, &e);
    // Phonemes come in start order, so into an empty collection they can be appended where the
    // sorted insert would put them, without its scan (quadratic on a long file). A phoneme out of
    // order ends the shortcut and takes the insert.
    CConcreteSyncMarkerCollection* append_to = sink->GetCount() == 0 ? AsConcreteCollection(sink) : nullptr;
    for (const phn_marker& p : *this) {
        if (p.start > e) break;
        if (!overlaps_range(p, s, e)) continue;
        SyncMarker record{};
        record.type = kSyncPhoneme;
        record.value = p.value;
        record.start = p.start;
        record.end = p.end;
        // Only the first three characters of a label fit the record. The value's bytes are also
        // copied into reserved[0].
        std::strncpy(record.label, p.label.c_str(), 3);
        record.label[3] = '\0';
        record.text = nullptr;
        std::memcpy(&record.reserved[0], &p.value, sizeof record.reserved[0]);
        record.reserved[1] = 0;
        // Once one phoneme starts before the collection's last record, the shortcut stays off for
        // every later phoneme, and each goes through add_marker.
        if (append_to && (append_to->count == 0 || append_to->data[append_to->count - 1].start <= record.start)) {
            append_to->Append(record);
        } else {
            append_to = nullptr;
            sink->add_marker(&record);
        }
    }
}

// A null or empty collection gives INT_MAX and -1, so a minimum above the maximum means there were
// no records.
void get_collection_extent(ISyncResultsCollection* collection, int* min_start, int* max_end) {
    int lo = INT_MAX, hi = -1;
    SyncMarker* first = collection ? collection->begin() : nullptr;
    SyncMarker* last = collection ? collection->end() : nullptr;
    if (first && last) {
        for (SyncMarker* r = first; r != last; ++r) {
            lo = std::min(lo, static_cast<int>(r->start));
            hi = std::max(hi, static_cast<int>(r->end));
        }
    }
    *min_start = lo;
    *max_end = hi;
}

// For example, with a length of 1000: [900,1200] is cut to [900,1000]; [-50,-10] is dropped;
// [1000,1200] is clamped to [1000,1000], and because it had length and now has none, it is
// dropped.
fit_outcome fit_marker(marker_base& m, int length_ms) {
    if (m.start >= 0 && m.end <= length_ms) return fit_outcome::inside;
    const bool had_length = m.end > m.start;
    if (m.start > length_ms || m.end < 0) return fit_outcome::dropped;
    if (m.start < 0) m.set_start(0);
    if (m.end > length_ms) m.set_end(length_ms);
    return !had_length || m.end > m.start ? fit_outcome::cut : fit_outcome::dropped;
}

namespace {

// Fits one list; a marker that ends no later than slack_ms after the length and starts at 0 or
// later is left as it is.
template <class List>
void fit_list(List& list, int length_ms, int slack_ms, fit_counts& counts) {
    // The sum is taken in long long so a large slack cannot overflow. Kept markers are moved
    // forward over dropped ones, and the tail is erased once at the end.
    const long long reach = static_cast<long long>(length_ms) + slack_ms;
    auto out = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto& m = *it;
        // Only a marker past the slack is fitted, and it is then clamped to length_ms, not to the
        // reach. For example, with length 1000 and slack 40, [980,1030] stays as it is, while
        // [980,1050] becomes [980,1000].
        if (!(m.start >= 0 && m.end <= reach)) {
            const fit_outcome outcome = fit_marker(m, length_ms);
            if (outcome == fit_outcome::dropped) {
                ++counts.dropped;
                continue;
            }
            if (outcome == fit_outcome::cut) ++counts.cut;
        }
        if (out != it) *out = std::move(m);
        ++out;
    }
    list.erase(out, list.end());
}

}  // namespace

// A dropped gesture is counted once, and its tweens are not looked at. A kept gesture counts once
// as cut if it, or any of its tweens, was cut or dropped.
fit_counts fit_gestures(gesture_marker_list& list, int length_ms) {
    fit_counts counts;
    auto out = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        FGesture& g = *it;
        const fit_outcome outcome = fit_marker(g, length_ms);
        if (outcome == fit_outcome::dropped) {
            ++counts.dropped;
            continue;
        }
        bool cut = outcome == fit_outcome::cut;
        auto steps_out = g.tweens.begin();
        for (auto step = g.tweens.begin(); step != g.tweens.end(); ++step) {
            const fit_outcome o = fit_marker(*step, length_ms);
            cut |= o != fit_outcome::inside;
            if (o == fit_outcome::dropped) continue;
            if (steps_out != step) *steps_out = std::move(*step);
            ++steps_out;
        }
        g.tweens.erase(steps_out, g.tweens.end());
        if (cut) ++counts.cut;
        if (out != it) *out = std::move(g);
        ++out;
    }
    list.erase(out, list.end());
    return counts;
}

// Articulation alone gets the slack. Its changes and the envelope's are counted apart in made, as
// cuts plus drops, and not in cut or dropped.
fit_counts fit_to_length(app_sync_results& track, int length_ms, int key_slack_ms) {
    fit_counts counts;
    fit_list(track.phonemes, length_ms, 0, counts);
    fit_list(track.words, length_ms, 0, counts);
    fit_list(track.punctuation, length_ms, 0, counts);
    fit_list(track.xml_events, length_ms, 0, counts);
    const fit_counts gestures = fit_gestures(track.gestures, length_ms);
    counts.cut += gestures.cut;
    counts.dropped += gestures.dropped;
    fit_counts made;
    fit_list(track.articulation, length_ms, key_slack_ms, made);
    for (art_marker& a : track.articulation) {
        // The key carries its own copy of the times; only a cut key's differ.
        if (a.key.start < a.start || a.key.end > a.end) {
            a.key.start = std::max(a.key.start, a.start);
            a.key.end = std::min(a.key.end, a.end);
        }
    }
    fit_list(track.envelope, length_ms, 0, made);
    counts.made = made.cut + made.dropped;
    return counts;
}
