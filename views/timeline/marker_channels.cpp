// The marker channels: drawing, hit tests and mouse drags.
#include "views/timeline/marker_channels.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>
#include <QPainter>
#include <algorithm>

#include "app/core/marker_commands.h"
#include "engine/audio/memory_pcm_stream.h"
#include "views/offscreen/offscreen_dib.h"

namespace {

// Builds the Qt rectangle from the band rectangle's left and top corner and its own width and
// height.
QRect ToQRect(const BandRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The grey of marker spans.
const QColor kMarkerSpanColour(0xC4, 0xC4, 0xC4);

// The font keeps the painter's family and style; only the height is set, in pixels, so marker
// labels keep the same pixel height whatever the screen's resolution.
QFont MarkerFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// Index range [first, last) of the markers that reach into [msL, msR]: from the first ending at or
// after msL through the first (from there) ending at or after msR.
template <class M>
void VisibleMarkers(const std::vector<M>& list, int msL, int msR, size_t* first, size_t* last) {
    // Each scan stops at its first match, so the range is the visible set only when marker ends
    // rise along the list. Example: ends {100, 250, 400, 600} with msL 200 and msR 450 give i 1
    // and j 3, so the range is [1, 4) and holds the marker ending at 600, which crosses the right
    // edge. When every end is before msR, j is the size and the min keeps last at the size.
    size_t i = 0;
    while (i < list.size() && list[i].end < msL) ++i;
    size_t j = i;
    while (j < list.size() && list[j].end < msR) ++j;
    *first = i;
    *last = std::min(j + 1, list.size());
}

// Labelled grey spans with a line at each edge, clipped to rc.
template <class M>
void DrawSpans(COffscreenDib& dib, const BandRect& rc, const BandRect& band, const TimeMap& map,
               IMemoryPCMStream* stream, const std::vector<M>& list) {
    if (!stream || !dib.IsValid()) return;
    // The clip rectangle's pixel edges become the time window that picks which markers are drawn.
    const int msL = map.XToMs(stream, rc.left);
    const int msR = map.XToMs(stream, rc.right);
    size_t first, last;
    VisibleMarkers(list, msL, msR, &first, &last);
    QPainter painter(&dib.Image());
    // Spans that reach past rc are cut at its edges, so a partial redraw never paints over pixels
    // outside the area being refreshed.
    painter.setClipRect(ToQRect(rc));
    painter.setFont(MarkerFont(painter.font()));
    const int ascent = QFontMetrics(painter.font()).ascent();
    // Spans start one pixel under the band's top, leaving its top row as it was.
    const int top = band.top + 1;
    for (size_t i = first; i < last; ++i) {
        const M& m = list[i];
        const int x1 = map.MsToX(stream, m.start);
        const int x2 = map.MsToX(stream, m.end);
        // A marker whose start equals its end fills nothing but still gets its edge line.
        painter.fillRect(x1, top, x2 - x1, band.bottom - top, kMarkerSpanColour);
        painter.setPen(Qt::black);
        painter.drawLine(x1, top, x1, band.bottom - 1);
        painter.drawLine(x2, top, x2, band.bottom - 1);
        // The baseline is placed so the label's top sits two pixels under the band's top, and one
        // pixel right of the start line so the text does not cover it.
        painter.drawText(x1 + 1, band.top + 2 + ascent, QString::fromStdString(m.label));
    }
}

// The last marker containing ms; -1 when none.
template <class M>
int LastContaining(const std::vector<M>& list, int ms) {
    // The scan runs from the back, and both ends are inclusive, so where neighbours share a
    // boundary the later one wins. With [0, 100] and [100, 200], ms 100 gives index 1.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].start <= ms && ms <= list[i].end) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- shared ----

const app_sync_results& CMXMarkerChannel::Shown() const {
    // An empty result kept for the whole run, so the returned reference stays valid when there is
    // neither a host nor view tracks.
    static const app_sync_results kNothing;
    // The host's copy of the track is preferred; the view's tracks are used only without a host.
    if (host) return host->Track(track);
    return view && view->tracks ? view->tracks[track] : kNothing;
}

// The conversions go through the view's time map with this channel's stream, so view must be set
// before any of them is called.
int CMXMarkerChannel::XToMs(int x) const { return view->map.XToMs(stream, x); }
int CMXMarkerChannel::MsToX(int ms) const { return view->map.MsToX(stream, ms); }
// The hit tests treat a marker edge as under the pointer when its time falls inside the from and
// to range filled here.
int CMXMarkerChannel::XToMsRange(int x, int* from, int* to) const { return view->map.XToMsRange(stream, x, from, to); }

recording_bounds CMXMarkerChannel::Bounds() const { return RecordingBounds(stream); }

// Needs a host; the edit is handed on under the undo name together with the span of time it
// touched.
void CMXMarkerChannel::Commit(const char* name, int start, int end) {
    host->CommitTrackEdit(name, track, start, end);
}

// ---- phonemes ----

void CMXChannelPhns::Draw(COffscreenDib& dib, const BandRect& rc) {
    // Draws the track as shown, which is the host's copy when there is one.
    DrawSpans(dib, rc, band, view->map, stream, Shown().phonemes);
}

// The start edge is tested before the end edge, so a marker narrower than the pointer's range
// reports its start. Away from both edges, only a control press grabs the whole marker.
int CMXChannelPhns::HitTest(int x, int, bool control, int* marker) {
    *marker = -1;
    if (!stream || !host) return kNone;
    int from, to;
    const int ms = XToMsRange(x, &from, &to);
    const phn_marker_list& phonemes = Track().phonemes;
    const int i = LastContaining(phonemes, ms);
    if (i < 0) return kNone;
    *marker = i;
    const phn_marker& p = phonemes[i];
    if (p.start >= from && p.start <= to) return kStartEdge;
    if (p.end >= from && p.end <= to) return kEndEdge;
    return control ? kWhole : kNone;
}

// Returning false leaves the cursor to other handling; a whole-marker grab shows the four-way
// cursor and an edge shows the horizontal one.
bool CMXChannelPhns::OnSetCursor(int x, int y) {
    if (!host) return false;
    int marker;
    const int kind = HitTest(x, y, host->IsControlDown(), &marker);
    if (kind == kNone) return false;
    host->SetChannelCursor(kind == kWhole ? Qt::SizeAllCursor : Qt::SizeHorCursor);
    return true;
}

bool CMXChannelPhns::OnLButtonDown(int x, int y, uint32_t flags) {
    int index;
    dragKind = HitTest(x, y, (flags & kMouseFlagControl) != 0, &index);
    // The stored point is reset so the first move is never skipped as a repeat of the last one.
    lastX = lastY = kNoPoint;
    changed = false;
    if (index < 0 || dragKind == kNone) {
        dragKind = kNone;
        return false;
    }
    const phn_marker_list& phonemes = Track().phonemes;
    const phn_marker& p = phonemes[index];
    // Neighbours are kept by id, because every move looks them up again in a fresh copy of the
    // snapshot. A start-edge drag takes along the previous phoneme when its end touches or
    // overlaps the start; an end-edge drag takes along the next phoneme when its start touches or
    // overlaps the end.
    leftId = rightId = kNoId;
    if (dragKind == kStartEdge) {
        if (index > 0 && phonemes[index - 1].end >= p.start) leftId = phonemes[index - 1].id;
        rightId = p.id;
    } else if (dragKind == kEndEdge) {
        leftId = p.id;
        if (index + 1 < static_cast<int>(phonemes.size()) && phonemes[index + 1].start <= p.end)
            rightId = phonemes[index + 1].id;
    } else {
        leftId = p.id;
    }
    host->SetCapturingChannel(this);
    // The list as it was at the press, and the time grabbed, are the base that every later move
    // measures from.
    snapshot = phonemes;
    grabMs = XToMs(x);
    return true;
}

void CMXChannelPhns::OnMouseMove(int x, int y, uint32_t) {
    if (dragKind == kNone || (x == lastX && y == lastY)) return;
    // The pointer's time as it is: the drag's door holds back what it moves (recording_bounds.h).
    const recording_bounds bounds = Bounds();
    const int ms = XToMs(x);
    phn_marker_list& phonemes = Track().phonemes;
    // Every step applies the whole displacement from the grab to the list as it was at the press.
    phonemes = snapshot;
    phn_marker* left = leftId == kNoId ? nullptr : phonemes.find_id(leftId);
    if (dragKind == kWhole) {
        if (left) phonemes.move(left, bounds.drag_shift(grabMs, ms, left->start, left->end));
    } else {
        phn_marker* right = rightId == kNoId ? nullptr : phonemes.find_id(rightId);
        // The direction picks the edge. Left of the grab, the right marker's start moves; right of
        // it, the left marker's end moves. Example: grab at 500 between a left phoneme ending at
        // 500 and a right one starting there; at 480 the right one's start moves, and at 520 the
        // left one's end moves. Only at the grab time itself, or when the chosen marker is absent,
        // does the kind of grab decide.
        if (right && ms < grabMs)
            phonemes.move_start(right, bounds.drag_edge(right->start, ms));
        else if (left && ms > grabMs)
            phonemes.move_end(left, bounds.drag_edge(left->end, ms));
        else if (dragKind == kStartEdge && right)
            phonemes.move_start(right, bounds.drag_edge(right->start, ms));
        else if (dragKind == kEndEdge && left)
            phonemes.move_end(left, bounds.drag_edge(left->end, ms));
    }
    // Back on the grab time, changed goes false again, so a drag returned to its start commits
    // nothing.
    changed = ms != grabMs;
    host->RedrawChannels(false);
    lastX = x;
    lastY = y;
}

void CMXChannelPhns::OnLButtonUp(int, int, uint32_t) {
    host->SetCapturingChannel(nullptr);
    if (dragKind == kNone) return;
    if (changed) {
        // The release time is taken from the last move's point and clamped to the recording. The
        // commit covers the span between the grab and the release, in either order.
        const int ms = Bounds().clamp(XToMs(lastX));
        changed = false;
        dragKind = kNone;
        Commit(kUndoMovePhoneme, std::min(grabMs, ms), std::max(grabMs, ms));
    } else {
        // Back at the grab point: the edge may still sit a pixel off, which nothing committed.
        Track().phonemes = snapshot;
        dragKind = kNone;
        host->RedrawChannels(false);
    }
    // Cleared on both paths, so the next press starts from a fresh copy.
    snapshot.clear();
}

// ---- phoneme energy ----

void CMXChannelPhnEnergy::Draw(COffscreenDib& dib, const BandRect& rc) {
    if (!stream || !dib.IsValid()) return;
    // The baseline sits a fixed offset above the band's bottom; energy bars rise from it.
    const int y0 = band.bottom - kEnergyBaselineOffset;
    QPainter painter(&dib.Image());
    painter.setClipRect(ToQRect(rc));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(rc.left, y0, rc.right - 1, y0);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::red);
    const phn_marker_list& phonemes = Shown().phonemes;
    size_t first, last;
    VisibleMarkers(phonemes, XToMs(rc.left), XToMs(rc.right), &first, &last);
    auto bar = [&](const marker_base& m) {
        const int x1 = MsToX(m.start);
        const int x2 = MsToX(m.end);
        // A value rises half its size in pixels above the baseline: a value of 80 sits 40 pixels
        // up.
        const int y = y0 - static_cast<int>(m.value) / 2;
        // The outline takes the rectangle's right and bottom pixels, as a filled outline does.
        painter.drawRect(x1, y - 1, x2 - x1 - 1, 2);
    };
    // A phoneme with energy sub-markers draws one bar for each of them instead of its own.
    for (size_t i = first; i < last; ++i) {
        if (phonemes[i].energy.empty())
            bar(phonemes[i]);
        else
            for (const marker_base& e : phonemes[i].energy) bar(e);
    }
}

bool CMXChannelPhnEnergy::OnLButtonDown(int x, int y, uint32_t flags) {
    if (!stream || !host || (flags & kMouseFlagControl) == 0) return false;
    if (y < band.top || y > band.bottom) return false;
    // This is the inverse of the bar height: twice the pixels above the baseline, and 0 below it.
    // Example: bottom 200, offset 10, y 150 give (200 − 150 − 10) × 100 / 50 = 80, which draws
    // back at y 150.
    const int e = std::max((band.bottom - y - kEnergyBaselineOffset) * 100 / 50, 0);
    const int ms = XToMs(x);
    phn_marker_list& phonemes = Track().phonemes;
    const int i = LastContaining(phonemes, ms);
    if (i < 0) return false;
    phn_marker& p = phonemes[i];
    // The energy sub-marker under the pointer takes the value when there is one; otherwise the
    // phoneme itself does.
    const int sub = LastContaining(p.energy, ms);
    if (sub >= 0)
        p.energy[sub].value = static_cast<float>(e);
    else
        p.value = static_cast<float>(e);
    Commit(kUndoEnergy, ms, ms);
    return true;
}

// ---- words, events, gestures ----

int CMXSpanChannel::MarkerAt(int ms) {
    // Same rule as for phonemes: scanned from the back with both ends inclusive, read through the
    // channel's own count and accessor.
    for (int i = Count(); i-- > 0;)
        if (At(i).start <= ms && ms <= At(i).end) return i;
    return -1;
}

void CMXSpanChannel::Draw(COffscreenDib& dib, const BandRect& rc) {
    if (!stream || !dib.IsValid()) return;
    // The lists differ in type: the visible markers' common fields are copied out and drawn.
    std::vector<marker_base> spans;
    const int msL = XToMs(rc.left), msR = XToMs(rc.right);
    int i = 0;
    const int n = Count();
    while (i < n && At(i).end < msL) ++i;
    for (; i < n; ++i) {
        spans.push_back(At(i));
        if (At(i).end >= msR) break;
    }
    DrawSpans(dib, rc, band, view->map, stream, spans);
}

// The same edge and control rules as the phoneme hit test, without returning the marker.
int CMXSpanChannel::HitTest(int x, int, bool control) {
    if (!stream || !host) return kNone;
    int from, to;
    const int ms = XToMsRange(x, &from, &to);
    const int i = MarkerAt(ms);
    if (i < 0) return kNone;
    const marker_base& m = At(i);
    if (m.start >= from && m.start <= to) return kStartEdge;
    if (m.end >= from && m.end <= to) return kEndEdge;
    return control ? kWhole : kNone;
}

bool CMXSpanChannel::OnSetCursor(int x, int y) {
    if (!host) return false;
    const int kind = HitTest(x, y, host->IsControlDown());
    if (kind == kNone) return false;
    host->SetChannelCursor(kind == kWhole ? Qt::SizeAllCursor : Qt::SizeHorCursor);
    return true;
}

bool CMXSpanChannel::OnLButtonDown(int x, int y, uint32_t flags) {
    dragKind = HitTest(x, y, (flags & kMouseFlagControl) != 0);
    changed = false;
    if (dragKind == kNone) return false;
    const int ms = XToMs(x);
    // The marker is looked up again from the pointer's time, and its id is kept because a drag out
    // of the band can erase it from the list.
    const int i = MarkerAt(ms);
    if (i < 0) {
        dragKind = kNone;
        return false;
    }
    lastX = lastY = kNoPoint;
    grabMs = ms;
    grabbedId = At(i).id;
    host->SetCapturingChannel(this);
    TakeSnapshot();
    return true;
}

void CMXSpanChannel::OnMouseMove(int x, int y, uint32_t) {
    if (dragKind == kNone || (x == lastX && y == lastY)) return;
    // Every step starts from the list as it was at the press and applies the whole displacement
    // from the grab.
    RestoreSnapshot();
    const recording_bounds bounds = Bounds();
    const int ms = XToMs(x);
    const marker_base* grabbed = Find(grabbedId);
    if (!grabbed) return;
    bool erased = false;
    if (dragKind == kWhole) {
        // A whole-marker drag moves the marker while the pointer stays within the margin around
        // the band; past the margin, the marker is erased for this step.
        if (y >= band.top - kDragOutMargin && y <= band.bottom + kDragOutMargin) {
            MoveWhole(grabbedId, bounds.drag_shift(grabMs, ms, grabbed->start, grabbed->end));
        } else {
            Erase(grabbedId);
            erased = true;
        }
    } else if (dragKind == kStartEdge) {
        MoveStart(grabbedId, bounds.drag_edge(grabbed->start, ms));
    } else {
        MoveEnd(grabbedId, bounds.drag_edge(grabbed->end, ms));
    }
    KeepPushedWithin(bounds);
    lastX = x;
    lastY = y;
    // A marker dragged straight out of the band is gone although the time did not change.
    changed = ms != grabMs || erased;
    host->RedrawChannels(false);
}

void CMXSpanChannel::OnLButtonUp(int, int, uint32_t) {
    host->SetCapturingChannel(nullptr);
    if (dragKind == kNone) return;
    const bool commit = changed;
    changed = false;
    dragKind = kNone;
    if (commit) {
        // No time span is passed for these lists, unlike the phoneme commit.
        Commit(UndoName(), -1, -1);
    } else {
        RestoreSnapshot();  // nothing committed: show what the document holds
        host->RedrawChannels(false);
    }
}

// The lists of words, events and gestures. Events move whole by shifting and end without
// pushing a neighbour, as their list has no neighbour rule.
template <class List>
int CMXMarkerListChannel<List>::Count() {
    return static_cast<int>(ShownMarkers().size());
}
template <class List>
const marker_base& CMXMarkerListChannel<List>::At(int i) {
    // Reads the shown list; the edits below go through Markers().
    return ShownMarkers()[i];
}
template <class List>
void CMXMarkerListChannel<List>::TakeSnapshot() {
    snapshot = Markers();
}
template <class List>
void CMXMarkerListChannel<List>::RestoreSnapshot() {
    Markers() = snapshot;
}
template <class List>
const marker_base* CMXMarkerListChannel<List>::Find(uint32_t id) {
    return Markers().find_id(id);
}
template <class List>
void CMXMarkerListChannel<List>::MoveWhole(uint32_t id, int delta) {
    Markers().move(Markers().find_id(id), delta);
}
template <class List>
void CMXMarkerListChannel<List>::MoveStart(uint32_t id, int ms) {
    Markers().move_start(Markers().find_id(id), ms);
}
template <class List>
void CMXMarkerListChannel<List>::MoveEnd(uint32_t id, int ms) {
    Markers().move_end(Markers().find_id(id), ms);
}
template <class List>
void CMXMarkerListChannel<List>::Erase(uint32_t id) {
    List& markers = Markers();
    // Does nothing when the id is not found.
    const int i = markers.index_of_id(id);
    if (i >= 0) markers.erase(markers.begin() + i);
}

template <class List>
void CMXMarkerListChannel<List>::KeepPushedWithin(const recording_bounds& bounds) {
    // Words push their neighbours on, keeping half of each; those pushed past the recording end
    // there. A marker that lay outside before the drag (a file made on a longer take) stays.
    for (auto& m : Markers()) {
        // Markers still inside the recording are left as they are.
        if (bounds.clamp(m.start) == m.start && bounds.clamp(m.end) == m.end) continue;
        const int was = snapshot.index_of_id(m.id);
        // Skips markers that are new since the press, and markers already outside before it.
        if (was < 0 || bounds.clamp(snapshot[was].start) != snapshot[was].start ||
            bounds.clamp(snapshot[was].end) != snapshot[was].end)
            continue;
        // Example: with the recording ending at 5000, a word pushed from [4700, 4900] to [4900,
        // 5100] becomes [4900, 5000].
        m.set_start(bounds.clamp(m.start));
        m.set_end(bounds.clamp(m.end));
    }
}

template <>
void CMXMarkerListChannel<event_marker_list>::MoveWhole(uint32_t id, int delta) {
    Markers().shift(Markers().find_id(id), delta);
}
template <>
void CMXMarkerListChannel<event_marker_list>::MoveEnd(uint32_t id, int ms) {
    if (og_marker* m = Markers().find_id(id)) clamp_set_end(*m, ms);
}

// Explicit instantiation emits these member definitions for the three list types, so other files
// can use them without seeing this file.
template class CMXMarkerListChannel<og_marker_list>;
template class CMXMarkerListChannel<event_marker_list>;
template class CMXMarkerListChannel<gesture_marker_list>;

// ---- creation ----

std::unique_ptr<CPhonarcChannelView> CreateMarkerChannel(const ChannelBand& band, const TimelineState* view,
                                                         ITimelineHost* host) {
    std::unique_ptr<CPhonarcChannelView> channel;
    // A band's track outside 0 to 2 is clamped into that range: 5 becomes 2 and −1 becomes 0.
    const int track = std::clamp(band.track, 0, 2);
    // All three phoneme bits make the same channel; the track comes from the band, not from the
    // bit. An unknown bit yields a null channel.
    switch (band.bit) {
        case kShowPhonemesTrack0:
        case kShowPhonemes:
        case kShowPhonemesTrack2: channel = std::make_unique<CMXChannelPhns>(view, host, track); break;
        case kShowPhonemeEnergy: channel = std::make_unique<CMXChannelPhnEnergy>(view, host, track); break;
        case kShowWords: channel = std::make_unique<CMXChannelWords>(view, host, track); break;
        case kShowEvents: channel = std::make_unique<CMXChannelEvents>(view, host, track); break;
        case kShowGestures: channel = std::make_unique<CMXChannelGestures>(view, host, track); break;
        default: break;
    }
    if (channel) {
        // The band's display settings are copied only onto a channel that was created.
        channel->displayBit = band.bit;
        channel->audioChannel = static_cast<uint16_t>(band.audioChannel);
        channel->band = band.band;
    }
    return channel;
}
