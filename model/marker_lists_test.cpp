// Marker lists: range erase and cut, sorted insertion, merging, edge moves and re-sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

#include "model/marker_lists.h"

namespace {

// One marker of a test list: a label with its start and end, pushed in the order given.
struct item {
    const char* label;
    int start, end;
};

// Builds a list of L's marker type by pushing the items back as given, with no sorting, so a test
// can build a list out of start order on purpose. Each marker is default-constructed before its
// start, end and label are set.
template <class L>
L make(std::initializer_list<item> items) {
    L list;
    for (const item& i : items) {
        typename L::value_type m;
        m.start = i.start;
        m.end = i.end;
        m.label = i.label;
        list.push_back(m);
    }
    return list;
}

// Writes each marker as label[start,end], with single spaces between them: the space goes before
// every marker but the first, because the stream is still empty then. An empty list gives an empty
// string, which the expectations of a cleared list rely on.
template <class L>
std::string describe(const L& list) {
    std::ostringstream out;
    for (const auto& m : list) out << (out.tellp() > 0 ? " " : "") << m.label << "[" << m.start << "," << m.end << "]";
    return out.str();
}

// erase takes a marker whose start or end lies in [s, e], or one that spans it. In the first case,
// [100, 200], a ends at 100 and c starts at 200, so both go with b. d starts at 201, after e, and
// stays.
TEST(MarkerListErase, RemovesEveryMarkerThatOverlapsOrTouches) {
    struct {
        int s, e;
        const char* expected;
    } cases[] = {
        {100, 200, "d[201,300]"},
        {-1, -1, ""},
        {300, 200, "a[50,100] b[100,150] c[200,250] d[201,300]"},
        {150, 150, "a[50,100] c[200,250] d[201,300]"},
        {0, 49, "a[50,100] b[100,150] c[200,250] d[201,300]"},
        {120, 130, "a[50,100] c[200,250] d[201,300]"},  // spanning the range counts too
        {301, 400, "a[50,100] b[100,150] c[200,250] d[201,300]"},
    };
    for (const auto& c : cases) {
        og_marker_list words = make<og_marker_list>({{"a", 50, 100}, {"b", 100, 150}, {"c", 200, 250}, {"d", 201, 300}});
        std::vector<int> collected = collect_markers_in_range(words, c.s, c.e);
        size_t before = words.size();
        words.erase(c.s, c.e);
        EXPECT_EQ(describe(words), c.expected) << c.s << ".." << c.e;
        // For every real range the collected indices match the removed count. s = e = -1 clears
        // the whole list, while collect_markers_in_range finds nothing overlapping [-1, -1], so
        // that case is left out.
        if (c.s != -1) {
            EXPECT_EQ(collected.size(), before - words.size()) << c.s << ".." << c.e;
        }
    }
}

TEST(MarkerListErase, ScanStopsAtTheFirstMarkerAfterTheRange) {
    // Out of order on purpose: the late marker after the stop is kept although it overlaps.
    event_marker_list events = make<event_marker_list>({{"a", 10, 20}, {"b", 500, 600}, {"c", 15, 18}});
    // Only a lies before b, the first marker starting after 100, so a is the only marker looked at
    // and removed.
    events.erase(0, 100);
    EXPECT_EQ(describe(events), "b[500,600] c[15,18]");
}

// cut_range leaves a marker alone only when it ends before s or starts after e. So a[0,100] and
// b[200,300] against [100, 200] are each trimmed to the edge they already sit on, and come out
// unchanged. A reversed range cuts nothing.
TEST(PhonemeEraseRange, TrimsSplitsAndRemoves) {
    struct {
        std::initializer_list<item> own;
        int s, e;
        const char* expected;
    } cases[] = {
        {{{"a", 50, 150}, {"b", 150, 250}}, 100, 200, "a[50,100] b[200,250]"},
        {{{"a", 120, 180}}, 100, 200, ""},
        {{{"a", 50, 250}}, 100, 200, "a[50,100] a[200,250]"},
        {{{"a", 0, 100}, {"b", 200, 300}}, 100, 200, "a[0,100] b[200,300]"},  // touching only: kept
        {{{"a", 0, 100}}, 200, 100, "a[0,100]"},
        {{{"a", 0, 100}, {"b", 100, 200}}, -1, -1, ""},
    };
    for (const auto& c : cases) {
        phn_marker_list phonemes = make<phn_marker_list>(c.own);
        phonemes.erase(c.s, c.e);
        EXPECT_EQ(describe(phonemes), c.expected) << c.s << ".." << c.e;
    }
}

TEST(PhonemeEraseRange, SplitRemainderGetsNewIdAndEnergyFollowsTheEdges) {
    phn_marker_list phonemes;
    phonemes.push_back(phn_marker(50, 250, "AA", 80.0f));
    phonemes[0].add_energy(1.0f, 50, 150);
    phonemes[0].add_energy(2.0f, 150, 250);
    uint32_t first_id = phonemes[0].id;
    // This is the serial id last handed out before the cut. The split remainder is expected to get
    // the next one, so no marker may be made in between.
    uint32_t before = last_marker_id();
    phonemes.erase_range(100, 200);
    ASSERT_EQ(phonemes.size(), 2u);
    // The first piece keeps its id. The remainder is a copy that carries a new id and the same
    // value.
    EXPECT_EQ(phonemes[0].id, first_id);
    EXPECT_EQ(phonemes[1].id, before + 1);
    EXPECT_FLOAT_EQ(phonemes[1].value, 80.0f);
    // The first half keeps its energy squeezed into [50, 100].
    ASSERT_EQ(phonemes[0].energy.size(), 2u);
    EXPECT_EQ(phonemes[0].energy[0].start, 50);
    EXPECT_EQ(phonemes[0].energy[1].end, 100);
}

// Both lists start with the same three keys. The virtual erase drops art[100,200] whole, because
// it spans [150, 160]. erase_range instead cuts the hole out of it and puts the second piece right
// after the first, still before art[200,300].
TEST(ArticulationList, EraseRemovesWholeKeysButEraseRangeTrims) {
    articulation_list keys = make<articulation_list>({{"art", 0, 100}, {"art", 100, 200}, {"art", 200, 300}});
    articulation_list trimmed = keys;
    keys.erase(150, 160);
    EXPECT_EQ(describe(keys), "art[0,100] art[200,300]");
    trimmed.erase_range(150, 160);
    EXPECT_EQ(describe(trimmed), "art[0,100] art[100,150] art[160,200] art[200,300]");
}

// The own list is already in start order, so insert_sorted takes its merge path. The incoming
// markers are stable-sorted to z, b, d, and on an equal start the merge takes the own marker
// first, which puts b[100,120] after a[100,150].
TEST(MarkerListInsert, InsertsAfterEqualStarts) {
    og_marker_list words = make<og_marker_list>({{"a", 100, 150}, {"c", 200, 250}});
    words.insert_sorted(make<og_marker_list>({{"b", 100, 120}, {"d", 300, 310}, {"z", 0, 5}}));
    EXPECT_EQ(describe(words), "z[0,5] a[100,150] b[100,120] c[200,250] d[300,310]");

    // An empty list takes the other list by assignment, so the marker keeps the id it had there.
    og_marker_list empty;
    og_marker_list other = make<og_marker_list>({{"x", 5, 6}});
    empty.insert_sorted(other);
    EXPECT_EQ(describe(empty), "x[5,6]");
    EXPECT_EQ(empty[0].id, other[0].id);
}

// The one-pass range edits against the marker-by-marker edits they replace, on random lists with
// overlaps, equal starts, markers across both edges and ranges that touch nothing.
TEST(MarkerListRangeEdits, OnePassGivesWhatMarkerByMarkerEditsGave) {
    // The fixed seed makes every round the same on each run, and the trace names the round and
    // range of any failure.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        og_marker_list list;
        // There are up to 39 markers. Starts only grow, by 0 to 29, so the list is in start order
        // and may have equal starts. Lengths of 0 to 79 give points and overlaps.
        const int n = static_cast<int>(random() % 40);
        int t = 0;
        for (int i = 0; i < n; ++i) {
            t += static_cast<int>(random() % 30);
            og_marker m(t, t + static_cast<int>(random() % 80), "w" + std::to_string(i));
            list.push_back(m);
        }
        // s runs from -50 to 649 and e from s - 20 to s + 259. So some ranges are reversed, and
        // some lie before or after every marker.
        int s = static_cast<int>(random() % 700) - 50;
        int e = s + static_cast<int>(random() % 300) - 20;
        SCOPED_TRACE(std::to_string(round) + ": [" + std::to_string(s) + ", " + std::to_string(e) + "]");

        // Erasing overlaps one by one, up to the first marker that starts after e.
        og_marker_list expected = list;
        // The reference erases in place and steps on only past a kept marker, because erasing
        // moves the next marker into index i.
        if (s <= e) {
            for (size_t i = 0; i < expected.size();) {
                if (expected[i].start > e) break;
                if (overlaps_range(expected[i], s, e))
                    expected.erase(expected.begin() + static_cast<long>(i));
                else
                    ++i;
            }
        }
        og_marker_list erased = list;
        erased.erase(s, e);
        EXPECT_EQ(describe(erased), describe(expected));

        // Cutting phonemes: inside ones go, edges trimmed, one across the whole range split.
        phn_marker_list phonemes;
        for (const og_marker& w : list) phonemes.emplace_back(w.start, w.end, w.label.c_str(), 50.0f);
        phn_marker_list cut_expected = phonemes;
        if (s <= e) {
            for (size_t i = 0; i < cut_expected.size(); ++i) {
                phn_marker& m = cut_expected[i];
                if (m.end < s || m.start > e) continue;
                if (s <= m.start && m.end <= e) {
                    // i-- makes the loop's ++i land on the marker that moved into i. At i = 0 the
                    // unsigned index wraps and the ++i brings it back to 0.
                    cut_expected.erase(cut_expected.begin() + static_cast<long>(i--));
                } else if (m.start < s && m.end > e) {
                    const int old_end = m.end;
                    m.set_end(s);
                    phn_marker rest = m;
                    // The remainder goes right after the trimmed piece, and this ++i together with
                    // the loop's ++i steps past it. The copy keeps the old id, which describe does
                    // not show.
                    cut_expected.insert(cut_expected.begin() + static_cast<long>(++i), rest);
                    cut_expected[i].set_start(e);
                    cut_expected[i].set_end(old_end);
                } else if (m.start < s) {
                    m.set_end(s);
                } else {
                    m.set_start(e);
                }
            }
        }
        phn_marker_list cut = phonemes;
        cut.erase_range(s, e);
        EXPECT_EQ(describe(cut), describe(cut_expected));

        // Sorted insertion of an unsorted list: after every marker with an equal or smaller start.
        std::vector<og_marker> other;
        for (int i = 0; i < 10; ++i) {
            const int at = static_cast<int>(random() % 600);
            other.push_back(og_marker(at, at + 10, "n" + std::to_string(i)));
        }
        // (An empty list takes the other as it comes.)
        expected = list;
        // For an empty own list the reference takes other as it comes, unsorted, and the loop then
        // runs over an empty vector.
        if (list.empty()) expected.assign(other.begin(), other.end());
        for (const og_marker& m : list.empty() ? std::vector<og_marker>() : other) {
            auto at = std::upper_bound(expected.begin(), expected.end(), m.start,
                                       [](int v, const og_marker& x) { return v < x.start; });
            expected.insert(at, m);
        }
        og_marker_list inserted = list;
        inserted.insert_sorted(other);
        EXPECT_EQ(describe(inserted), describe(expected));
    }
}

// An empty list leaves the two sentinels, with the minimum above the maximum, so any cut over that
// extent is a reversed range and removes nothing.
TEST(MarkerListExtent, EmptyListGivesAnEmptyRange) {
    int lo, hi;
    get_list_extent(og_marker_list(), &lo, &hi);
    EXPECT_EQ(lo, 1000000000);
    EXPECT_EQ(hi, -100000000);
    // The extent is taken over starts and ends alike, so c[300,250], whose end is before its
    // start, supplies the largest time, 300.
    get_list_extent(make<og_marker_list>({{"a", 100, 200}, {"b", 50, 150}, {"c", 300, 250}}), &lo, &hi);
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(hi, 300);
}

// In the first case the incoming extent is [300, 600]. The cut leaves x[0,300] and AA[600,1000],
// and the insert puts x[300,420] and b[420,600] between them. The incoming x starting at 300 takes
// in x[0,300] because the labels match. On the right, b ends at 600 beside AA, which has another
// label and is 400 long, so AA stays.
TEST(PhonemeMerge, CutsInsertsAndAbsorbsEdgeNeighbours) {
    struct {
        const char* what;
        std::initializer_list<item> own, incoming;
        const char* expected;
    } cases[] = {
        {"left neighbour with the same label joins, long right neighbour stays",
         {{"x", 0, 500}, {"AA", 500, 1000}},
         {{"x", 300, 420}, {"b", 420, 600}},
         "x[0,420] b[420,600] AA[600,1000]"},
        {"right neighbour with the same label joins",
         {{"s", 0, 100}, {"AA", 100, 1000}},
         {{"AA", 50, 300}},
         "s[0,50] AA[50,1000]"},
        {"short left neighbour is swallowed",
         {{"m", 80, 120}, {"n", 120, 1000}},
         {{"b", 100, 200}},
         "b[80,200] n[200,1000]"},
        {"short right neighbour is swallowed",
         {{"m", 0, 100}, {"n", 100, 220}, {"p", 220, 400}},
         {{"b", 50, 200}},
         "m[0,50] b[50,220] p[220,400]"},
        {"nothing incoming changes nothing", {{"m", 0, 100}}, {}, "m[0,100]"},
        {"into an empty list", {}, {{"b", 0, 100}}, "b[0,100]"},
    };
    // An empty incoming list has the reversed empty extent. So nothing is cut, and merge returns
    // before looking for edge neighbours.
    for (const auto& c : cases) {
        phn_marker_list own = make<phn_marker_list>(c.own);
        own.merge(make<phn_marker_list>(c.incoming));
        EXPECT_EQ(describe(own), c.expected) << c.what;
    }
}

// The incoming extent is [150, 250]. b shares [150, 200] with it and goes, a ends at 100 and
// stays, and c starts after 250, past where the scan stops. Merging an empty list changes nothing.
TEST(WordMerge, ReplacesWordsOverTheIncomingExtent) {
    og_marker_list words = make<og_marker_list>({{"a", 0, 100}, {"b", 100, 200}, {"c", 300, 400}});
    words.merge(make<og_marker_list>({{"n", 150, 250}}));
    EXPECT_EQ(describe(words), "a[0,100] n[150,250] c[300,400]");
    words.merge(og_marker_list());
    EXPECT_EQ(describe(words), "a[0,100] n[150,250] c[300,400]");
}

// A word that only touches the incoming extent is the neighbour of what was aligned again and
// stays; one that shares any time with it goes. A point anywhere in the extent, edges included, is
// replaced, so merging the same list again changes nothing. Punctuation and markup take every
// event that overlaps the extent, touching ones included: an event lengthened from where the
// incoming one lies is its old copy.
TEST(WordMerge, KeepsWordsThatOnlyTouchTheIncomingExtentAndEventsDoNot) {
    // In the lengthened-event case the extent is the point [1175, 1175]. A word with a length goes
    // only when it starts before the extent's end and ends after its start. <sad>[1175,1475]
    // starts at 1175, so the word list keeps it and inserts the point after it. remove_overlapping
    // counts touching, so the event list drops it.
    struct {
        const char* what;
        std::initializer_list<item> own, incoming;
        const char* words;
        const char* events;
    } cases[] = {
        {"the markers either side of a marker aligned again",
         {{"Yang", 0, 270}, {"spragg", 270, 584}, {"on", 584, 735}},
         {{"spragg", 270, 584}},
         "Yang[0,270] spragg[270,584] on[584,735]",
         "spragg[270,584]"},
        {"several incoming markers, touching at both ends",
         {{"a", 0, 100}, {"b", 100, 200}, {"c", 200, 300}, {"d", 300, 400}},
         {{"x", 100, 150}, {"y", 150, 300}},
         "a[0,100] x[100,150] y[150,300] d[300,400]",
         "x[100,150] y[150,300]"},
        {"one millisecond into the extent at either end goes",
         {{"a", 0, 101}, {"b", 101, 199}, {"c", 199, 300}},
         {{"n", 100, 200}},
         "n[100,200]",
         "n[100,200]"},
        {"a marker spanning the extent goes",
         {{"a", 0, 500}},
         {{"n", 100, 200}},
         "n[100,200]",
         "n[100,200]"},
        {"points inside and on the edges go, points outside stay",
         {{"p", 99, 99}, {"q", 100, 100}, {"r", 150, 150}, {"s", 200, 200}, {"t", 201, 201}},
         {{"n", 100, 200}},
         "p[99,99] n[100,200] t[201,201]",
         "p[99,99] n[100,200] t[201,201]"},
        {"an event from the last run is replaced by the same event",
         {{"<smile/>", 585, 585}},
         {{"<smile/>", 585, 585}},
         "<smile/>[585,585]",
         "<smile/>[585,585]"},
        {"an event lengthened from the incoming one's time",
         {{"<sad>", 1175, 1475}},
         {{"<sad>", 1175, 1175}},
         "<sad>[1175,1475] <sad>[1175,1175]",
         "<sad>[1175,1175]"},
        {"an event whose start was dragged left from the incoming one's time",
         {{"<happy>", 40, 100}, {"<sad>", 1175, 1175}},
         {{"<happy>", 100, 100}, {"<sad>", 1175, 1175}},
         "<happy>[40,100] <happy>[100,100] <sad>[1175,1175]",
         "<happy>[100,100] <sad>[1175,1175]"},
        {"touching markers stay beside words while a point on the same edge goes",
         {{"a", 50, 100}, {"p", 100, 100}, {"b", 200, 300}, {"q", 200, 200}},
         {{"n", 100, 200}},
         "a[50,100] n[100,200] b[200,300]",
         "n[100,200]"},
        {"an incoming point",
         {{"a", 0, 100}, {"b", 100, 200}, {"c", 150, 300}},
         {{"n", 200, 200}},
         "a[0,100] b[100,200] n[200,200]",
         "a[0,100] n[200,200]"},
        {"nothing incoming changes nothing",
         {{"a", 0, 100}, {"p", 100, 100}},
         {},
         "a[0,100] p[100,100]",
         "a[0,100] p[100,100]"},
    };
    // Words are merged once. Events are merged three times, to show that repeating a run with the
    // same incoming markers leaves the same list.
    for (const auto& c : cases) {
        og_marker_list words = make<og_marker_list>(c.own);
        words.merge(make<og_marker_list>(c.incoming));
        EXPECT_EQ(describe(words), c.words) << c.what;
        event_marker_list events = make<event_marker_list>(c.own);
        for (int run = 1; run <= 3; ++run) {
            events.merge(make<event_marker_list>(c.incoming));
            EXPECT_EQ(describe(events), c.events) << c.what << ", run " << run;
        }
    }
}

// The old copies of the events a run placed are the events with their labels in the aligned audio,
// edges included; events with other labels stay, and so do ones outside that audio.
TEST(EventOldCopies, GoByLabelInsideTheAlignedAudioOnly) {
    // These events are checked against the aligned piece [100, 300]. The scan stops at
    // <a>[301,350], the first start after 300, and <a>[90,90] lies before the piece.
    const std::initializer_list<item> own = {{"<a>", 90, 90},    {"<a>", 100, 100}, {"<wave>", 120, 140},
                                             {"<wave>", 150, 400}, {"<a>", 180, 220}, {"<a>", 250, 320},
                                             {"<a>", 300, 300},  {"<a>", 301, 350}};
    const char* all = "<a>[90,90] <a>[100,100] <wave>[120,140] <wave>[150,400] <a>[180,220] <a>[250,320] "
                      "<a>[300,300] <a>[301,350]";
    struct {
        const char* what;
        std::initializer_list<item> placed;
        const char* before;  // the script right outside the piece
        const char* after;
        const char* expected;
    } cases[] = {
        {"nothing placed", {}, "", "", all},
        {"a placed label: inside and on the edges they go, across an edge they stay",
         {{"<a>", 200, 200}},
         "",
         "",
         "<a>[90,90] <wave>[120,140] <wave>[150,400] <a>[250,320] <a>[301,350]"},
        {"the script's markup before the piece keeps its event on the start edge",
         {{"<a>", 200, 200}},
         " <a> ",
         "",
         "<a>[90,90] <a>[100,100] <wave>[120,140] <wave>[150,400] <a>[250,320] <a>[301,350]"},
        {"and after it on the end edge",
         {{"<a>", 200, 200}},
         "<wave>",
         ".<a>",
         "<a>[90,90] <wave>[120,140] <wave>[150,400] <a>[250,320] <a>[300,300] <a>[301,350]"},
        {"only the labels placed",
         {{"<wave>", 180, 180}},
         "",
         "",
         "<a>[90,90] <a>[100,100] <wave>[150,400] <a>[180,220] <a>[250,320] <a>[300,300] <a>[301,350]"},
        {"a label no event has", {{"<smile/>", 200, 200}}, "", "", all},
    };
    for (const auto& c : cases) {
        event_marker_list events = make<event_marker_list>(own);
        // placed only supplies labels; its times play no part. With empty texts beside() is false,
        // so edge events carrying a placed label go.
        events.erase_old_copies(make<event_marker_list>(c.placed), 100, 300, c.before, c.after);
        EXPECT_EQ(describe(events), c.expected) << c.what;
    }
}

enum class op { start, end, move };

// One edit case: the marker at index in the list built from own is given to move_start, move_end
// or move with arg. The result and the described list are then checked.
struct move_case {
    const char* what;
    std::initializer_list<item> own;
    int index;
    op kind;
    int arg;
    bool result;
    const char* expected;
};

template <class L>
void run_moves(const move_case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const move_case& c = cases[i];
        L list = make<L>(c.own);
        // The pointer is taken from the list itself, because the moves work out the marker's index
        // from its address in the list's storage.
        auto* m = &list[c.index];
        bool r = c.kind == op::start ? list.move_start(m, c.arg) : c.kind == op::end ? list.move_end(m, c.arg) : list.move(m, c.arg);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(describe(list), c.expected) << c.what;
    }
}

// In the chain case, a's end at 250 pushes b to [250, 300], half of its 100. The boundary at 300
// still passes c's start of 200, so c goes to [300, 330], half of its 60. A move of a[0,50] by -20
// asks for [-20, 30]: the start is raised to 0, the end stays at 30, and the word gets shorter.
TEST(WordMoves, PushNeighboursAndHalveThem) {
    const move_case cases[] = {
        {"end into the next word pushes it and halves it", {{"a", 0, 100}, {"b", 100, 200}}, 0, op::end, 140, true,
         "a[0,140] b[140,190]"},
        {"pushing runs on while words overlap", {{"a", 0, 100}, {"b", 100, 200}, {"c", 200, 260}}, 0, op::end, 250, true,
         "a[0,250] b[250,300] c[300,330]"},
        {"end before the next start moves alone", {{"a", 0, 100}, {"b", 150, 200}}, 0, op::end, 120, true,
         "a[0,120] b[150,200]"},
        {"end at or before the start is refused", {{"a", 100, 200}}, 0, op::end, 100, false, "a[100,200]"},
        {"start to the left pushes the previous word", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 60, true,
         "a[10,60] b[60,200]"},
        {"pushed start stops at 0", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 20, true, "a[0,20] b[20,200]"},
        {"start to the right moves alone", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 150, true,
         "a[0,100] b[150,200]"},
        {"negative start is refused", {{"a", 10, 100}}, 0, op::start, -1, false, "a[10,100]"},
        {"start at the end is refused", {{"a", 10, 100}}, 0, op::start, 100, false, "a[10,100]"},
        {"move leaving the end below 6 is refused", {{"a", 0, 10}}, 0, op::move, -5, false, "a[0,10]"},
        {"move below 0 starts at 0", {{"a", 0, 50}}, 0, op::move, -20, true, "a[0,30]"},
        {"move right", {{"a", 0, 50}, {"b", 100, 200}}, 0, op::move, 20, true, "a[20,70] b[100,200]"},
    };
    run_moves<og_marker_list>(cases, std::size(cases));
}

// A drag asks the list how far an edge may go before it moves it: each word the move pushes is to
// lie within the recording with the half of its length the push leaves it.
TEST(WordMoves, HeldWherePushedWordsWouldNotFitTheRecording) {
    // asked is the time a drag asks for, and length is the recording's length given to
    // recording_bounds (0 for none). held is the time held_end or held_start is expected to give.
    struct held_case {
        const char* what;
        std::initializer_list<item> own;
        int index;
        op kind;  // start or end
        int asked, length, held;
        const char* expected;
    };
    // In the chain of end pushes, b has half 100 and may reach 900 at most. c also has half 100
    // and may reach 900, less b's 100 pushed before it, which gives 800. In the chain to 0, 101 is
    // the earliest start for c that leaves b at [1, 101] and a at [0, 1]. At 100, b's pushed start
    // would reach 0 while a is still to be pushed.
    const held_case cases[] = {
        {"the pushed word fits", {{"a", 0, 500}, {"b", 500, 800}}, 0, op::end, 600, 1000, 600, "a[0,600] b[600,750]"},
        {"the pushed word stops at the end", {{"a", 0, 500}, {"b", 500, 800}}, 0, op::end, 990, 1000, 850,
         "a[0,850] b[850,1000]"},
        {"a chain of pushes", {{"a", 0, 500}, {"b", 500, 700}, {"c", 700, 900}}, 0, op::end, 950, 1000, 800,
         "a[0,800] b[800,900] c[900,1000]"},
        {"a word reaching past the end stops the push", {{"a", 0, 500}, {"b", 500, 900}, {"c", 900, 1100}}, 0,
         op::end, 800, 1000, 700, "a[0,700] b[700,900] c[900,1100]"},
        {"a word reaching past the end comes back when it fits", {{"a", 0, 500}, {"b", 500, 1200}}, 0, op::end, 700,
         1000, 650, "a[0,650] b[650,1000]"},
        {"no recording bounds nothing", {{"a", 0, 500}, {"b", 500, 800}}, 0, op::end, 2000, 0, 2000,
         "a[0,2000] b[2000,2150]"},
        {"an end left before 0 pushes nothing", {{"a", -500, -100}, {"b", -100, 300}}, 0, op::end, -50, 1000, -100,
         "a[-500,-100] b[-100,300]"},
        {"the pushed word is clipped at 0 as the list clips it", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 20,
         1000, 20, "a[0,20] b[20,200]"},
        {"a start at 0 would leave the word before it nothing", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 0,
         1000, 1, "a[0,1] b[1,200]"},
        {"a chain of pushes to 0 stops before one is crushed", {{"a", 0, 100}, {"b", 100, 300}, {"c", 300, 400}}, 2,
         op::start, 10, 1000, 101, "a[0,1] b[1,101] c[101,400]"},
        {"a start left past the end pushes nothing", {{"a", 900, 1300}, {"b", 1300, 1500}}, 1, op::start, 1100, 1000,
         1300, "a[900,1300] b[1300,1500]"},
        {"a start moving right pushes nothing", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 150, 1000, 150,
         "a[0,100] b[150,200]"},
    };
    for (const held_case& c : cases) {
        og_marker_list list = make<og_marker_list>(c.own);
        og_marker* m = &list[c.index];
        const recording_bounds bounds(c.length);
        const bool end = c.kind == op::end;
        const int held = end ? list.held_end(m, c.asked, bounds) : list.held_start(m, c.asked, bounds);
        EXPECT_EQ(held, c.held) << c.what;
        // The held time is applied with the real edge move only when it differs from the edge, so
        // the described list shows what the drag would leave.
        if (held != (end ? m->end : m->start)) end ? list.move_end(m, held) : list.move_start(m, held);
        EXPECT_EQ(describe(list), c.expected) << c.what;
    }
}

// Moving c[200,300] by -150 first moves its start to 50, which trims a to [0,50] and erases b. c
// is then found again by id at its new index before its end goes to 150.
TEST(PhonemeMoves, NeighbourRules) {
    const move_case cases[] = {
        {"end of the last phoneme", {{"a", 0, 100}}, 0, op::end, 150, true, "a[0,150]"},
        {"end equal to the old end is refused", {{"a", 0, 100}}, 0, op::end, 100, false, "a[0,100]"},
        {"end at the start is refused", {{"a", 50, 100}}, 0, op::end, 50, false, "a[50,100]"},
        {"growing over a whole phoneme erases it and trims the one after", {{"a", 0, 100}, {"b", 100, 150}, {"c", 150, 300}},
         0, op::end, 200, true, "a[0,200] c[200,300]"},
        {"adjacent boundary moves for both", {{"a", 0, 100}, {"b", 100, 300}}, 0, op::end, 150, true, "a[0,150] b[150,300]"},
        {"adjacent boundary moves left for both", {{"a", 0, 100}, {"b", 100, 300}}, 0, op::end, 50, true, "a[0,50] b[50,300]"},
        {"end into a gap leaves the next alone", {{"a", 0, 100}, {"b", 200, 300}}, 0, op::end, 150, true, "a[0,150] b[200,300]"},
        {"end past the next start trims it", {{"a", 0, 100}, {"b", 200, 300}}, 0, op::end, 250, true, "a[0,250] b[250,300]"},
        {"start of the first phoneme", {{"a", 100, 200}}, 0, op::start, 50, true, "a[50,200]"},
        {"start to the right drags an adjacent previous end", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::start, 150, true,
         "a[0,150] b[150,200]"},
        {"start to the right leaves a previous phoneme before a gap", {{"a", 0, 80}, {"b", 100, 200}}, 1, op::start, 150,
         true, "a[0,80] b[150,200]"},
        {"start to the left trims and erases what it covers", {{"a", 0, 100}, {"b", 100, 150}, {"c", 150, 300}}, 2,
         op::start, 50, true, "a[0,50] c[50,300]"},
        {"start at the end is refused", {{"a", 0, 100}}, 0, op::start, 100, false, "a[0,100]"},
        {"move right keeps the neighbours joined", {{"a", 0, 100}, {"b", 100, 200}}, 1, op::move, 50, true,
         "a[0,150] b[150,250]"},
        {"move left over a neighbour", {{"a", 0, 100}, {"b", 100, 200}, {"c", 200, 300}}, 2, op::move, -150, true,
         "a[0,50] c[50,150]"},
    };
    // In the growing case, a's end at 200 passes b's end of 150, so b is erased, and c, which
    // starts before 200, is made to start there. An end that stays before the next end either
    // moves a shared boundary for both or only trims the next start.
    run_moves<phn_marker_list>(cases, std::size(cases));
}

TEST(EventMoves, ResortInsteadOfPushing) {
    event_marker_list events = make<event_marker_list>({{"a", 0, 10}, {"b", 100, 110}, {"c", 200, 210}});
    // b lies between a and c, so resort leaves the list as it is and returns false.
    EXPECT_FALSE(events.resort(&events[1]));
    // a, shifted to [150,160], now starts after b, so the list is stable-sorted to b, a, c.
    EXPECT_TRUE(events.shift(&events[0], 150));
    EXPECT_EQ(describe(events), "b[100,110] a[150,160] c[200,210]");
    EXPECT_FALSE(events.shift(nullptr, 5));
    // events[0] is now b[100,110], so a start of 111, after its end, is refused.
    EXPECT_FALSE(events.move_start(&events[0], 111));
    EXPECT_TRUE(events.move_start(&events[2], 110));  // a start may reach the end
    // c's new start of 110 is before a's 150, so re-sorting puts c between b and a.
    EXPECT_EQ(describe(events), "b[100,110] c[110,210] a[150,160]");
    // clamp_set_end raises the asked end of 50 to b's start of 100.
    EXPECT_TRUE(clamp_set_end(events[0], 50));
    EXPECT_EQ(events[0].end, 100);
}

TEST(GestureFilter, IncludeAndExcludeMasks) {
    gesture_marker_list gestures;
    for (uint32_t type : {1u, 2u, 8u | 128u, 16u, 8u}) {
        FGesture g(type, 0, 10, 0.0f);
        gestures.push_back(g);
    }
    auto types = [](const gesture_marker_list& l) {
        std::vector<uint32_t> t;
        for (const FGesture& g : l) t.push_back(g.type);
        return t;
    };
    EXPECT_EQ(types(gestures.filter(0, 0)), (std::vector<uint32_t>{1, 2, 136, 16, 8}));
    EXPECT_EQ(types(gestures.filter(8, 0)), (std::vector<uint32_t>{136, 8}));
    // Type 136 is 8 | 128: it has the included bit 8 but also the excluded 128, so only the plain
    // 8 is left.
    EXPECT_EQ(types(gestures.filter(8, 128)), (std::vector<uint32_t>{8}));
    // With no include mask every type is let in, and the exclude mask 17 drops types 1 and 16.
    EXPECT_EQ(types(gestures.filter(0, 16 | 1)), (std::vector<uint32_t>{2, 136, 8}));
}

// These are three pose gestures, each 500 long, labelled a, b and c from start / 1000. b gets two
// steps, [1000, 1200] and [1200, 1500].
TEST(GestureMoves, ResortCarryAndTrimTheSteps) {
    gesture_marker_list gestures;
    for (int start : {0, 1000, 2000}) {
        FGesture g(FGesture::kPose, start, start + 500, 0.0f);
        g.label = std::string(1, static_cast<char>('a' + start / 1000));
        gestures.push_back(g);
    }
    FGesture& b = gestures[1];
    b.tweens.emplace_back("p", "g1", 0, 0, 1000, 1200);
    b.tweens.emplace_back("p", "g2", 1, 0, 1200, 1500);
    const uint32_t id = b.id;

    // Moving b by 1500 takes it to [2500, 3000] and its steps to [2500, 2700] and [2700, 3000]. It
    // now starts after c, so the list is re-sorted and b's index changes, which is why it is found
    // again by id.
    EXPECT_TRUE(gestures.move(&gestures[1], 1500));  // past c: re-sorted, steps carried along
    EXPECT_EQ(describe(gestures), "a[0,500] c[2000,2500] b[2500,3000]");
    FGesture* moved = gestures.find_id(id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->tweens[0].start, 2500);
    EXPECT_EQ(moved->tweens[1].end, 3000);

    // A start of 2750 clips the first step to [2750, 2700], which has no length and goes, and the
    // second step to [2750, 3000].
    EXPECT_TRUE(gestures.move_start(moved, 2750));  // the first step goes, the second is trimmed
    moved = gestures.find_id(id);
    ASSERT_EQ(moved->tweens.size(), 1u);
    EXPECT_EQ(moved->tweens[0].start, 2750);
    // b still starts after c, so nothing is re-sorted and moved still points at b for the check
    // that follows.
    EXPECT_TRUE(gestures.move_end(moved, 2800));
    EXPECT_EQ(moved->tweens[0].end, 2800);

    struct refused {
        const char* what;
        bool (gesture_marker_list::*op)(FGesture*, int);
        int arg;
    };
    // Each refusal is checked on the gesture b[2750,2800] as left above, found again by id each
    // time.
    for (const refused& r : {refused{"start at end", &gesture_marker_list::move_start, 2800},
                             refused{"negative start", &gesture_marker_list::move_start, -1},
                             refused{"end at start", &gesture_marker_list::move_end, 2750}}) {
        EXPECT_FALSE((gestures.*r.op)(gestures.find_id(id), r.arg)) << r.what;
    }
    EXPECT_FALSE(gestures.move(nullptr, 5));
    EXPECT_FALSE(gestures.move_end(nullptr, 5));

    // a starts at 0, so delta is raised from -300 to minus a's start, which is 0, and nothing
    // moves.
    EXPECT_TRUE(gestures.move(&gestures[0], -300));  // kept at 0 with its length
    EXPECT_EQ(describe(gestures), "a[0,500] c[2000,2500] b[2750,2800]");
}

}  // namespace
