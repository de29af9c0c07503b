// The gesture section of the results file; see zuvo_anim.h.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <new>
#include <stdexcept>
#include <ostream>
#include <string>
#include <unordered_map>

#include "engine/api/progress.h"
#include "engine/util/string_utils.h"
#include "flash/zuvo_anim.h"
#include "model/marker_spool.h"

namespace {

constexpr size_t kMaxNamesText = 2047;

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Lines of the section whose first word makes a gesture, counted from where the stream stands
// and the stream put back there; 0 when it cannot go back. Asks progress as the reader does.
size_t CountGestureLines(std::istream& in, CProgress* progress) {
    const std::istream::pos_type at = in.tellg();
    if (at == std::istream::pos_type(-1)) return 0;
    std::streambuf* buf = in.rdbuf();
    const auto eof = std::char_traits<char>::eof();
    const auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    size_t count = 0;
    std::string word;
    for (long lines = 1; buf->sgetc() != eof; ++lines) {
        if (progress && lines % kRecordsPerProgressAsk == 0 && progress->Progress(0, 0)) break;
        int c = buf->sgetc();
        while (blank(c)) c = buf->snextc();
        word.clear();
        for (; c != eof && c != '\n' && !blank(c) && word.size() < 10; c = buf->snextc()) word.push_back(static_cast<char>(c));
        if (word == "gesture" || word == "tween_end") ++count;
        while (c != eof && c != '\n') c = buf->snextc();
        if (c == '\n') buf->sbumpc();
    }
    in.clear();
    in.seekg(at);
    return in ? count : 0;
}

// "gesture|pose" as the file stores the two names.
std::string Names(const std::string& gesture, const std::string& pose) { return gesture + "|" + pose; }

}  // namespace

void FZuvoAnim::write_gesture_section(std::ostream& out, CProgress* progress) const {
    if (frame_rate_ > 0) out << "frame_rate " << frame_rate_ << '\n' << std::flush;
    long written = 0;
    for (const FGesture& g : gestures_) {
        if (progress && ++written % kRecordsPerProgressAsk == 0 && progress->Progress(0, 0)) return;
        if (g.tweens.empty()) {
            out << "gesture " << g.start << ' ' << g.end << ' ' << g.type << " 0 " << Names(g.gesture_name, g.pose_name)
                << '\n'
                << std::flush;
            continue;
        }
        for (const tween_gesture_marker& step : g.tweens) {
            out << "tween " << step.start << ' ' << step.end << ' ' << FGesture::kTween << ' ' << step.extra << ' '
                << Names(step.gesture_name, step.pose_name) << '\n'
                << std::flush;
        }
        out << "tween_end " << g.start << ' ' << g.end << ' ' << g.type << " 0 " << Names(g.gesture_name, g.pose_name)
            << '\n'
            << std::flush;
    }
}

bool FZuvoAnim::read_gesture_section(std::istream& in, std::ostream& errors, CProgress* progress) {
    std::vector<tween_gesture_marker> pending;
    // The list takes its room once, for the gestures counted ahead, and they are read straight
    // into it: a list grown a gesture at a time moves all it holds at once when it doubles, and
    // gathering them elsewhere first would write each twice.
    const size_t before = gestures_.size();
    const size_t ahead = CountGestureLines(in, progress);
    try {
        gestures_.reserve(before + ahead);
    } catch (const std::bad_alloc&) {
        // Counted wrong or too many to hold: the list grows as it reads, and reading says so.
    } catch (const std::length_error&) {
    }
    // What was read before an error stays, as the results file's own sections keep it; a cancel
    // takes back what was added.
    const auto cancel = [&] {
        gestures_.erase(gestures_.begin() + static_cast<std::ptrdiff_t>(before), gestures_.end());
        return false;
    };
    // A record that ends before it starts has no place on the timeline: left out, as the results
    // file's own records are, and said once, at its first line, with how many more there were.
    int first_reversed_line = 0;
    long reversed = 0;
    std::string first_reversed;
    auto report_reversed = [&] {
        if (reversed == 0) return;
        errors << "Warning: Line[" << first_reversed_line << "]: " << first_reversed << ": left out";
        if (reversed > 1) errors << " (" << reversed - 1 << " more like it)";
        errors << '\n' << std::flush;
    };
    auto sound_span = [&](int line, const std::string& word, const FGesture& g) {
        if (g.end >= g.start) return true;
        if (reversed++ == 0) {
            first_reversed_line = line;
            first_reversed = "'" + word + "' record ends at " + std::to_string(g.end) + " before it starts at " +
                             std::to_string(g.start);
        }
        return false;
    };
    auto fail = [&](int line, const std::string& what) {
        errors << "Error: Line[" << line << "]: " << what << '\n' << std::flush;
        report_reversed();
        return false;
    };
    // A section names few clips, many times over, and a template may hold thousands: each pair
    // of names is looked up once.
    std::unordered_map<std::string, int> clips;
    const auto clip_of = [&](const std::string& pose, const std::string& gesture) {
        const auto [at, added] = clips.try_emplace(pose + '|' + gesture, -1);
        if (added) at->second = character_->find_gesture(pose, gesture);
        return at->second;
    };
    // start end type value names; the value column is not kept.
    auto parse = [&](FGesture& g, uint32_t& value_column) {
        long long start = 0, end = 0, type = 0, value = 0;
        if (!(in >> start >> end >> type >> value)) return false;
        if (start < INT32_MIN || start > INT32_MAX || end < INT32_MIN || end > INT32_MAX || type < 0 ||
            type > UINT32_MAX || value < INT32_MIN || value > UINT32_MAX)
            return false;
        std::string rest;
        std::getline(in, rest);
        if (rest.size() > kMaxNamesText) rest.resize(kMaxNamesText);
        rest = Trim(rest);
        const size_t bar = rest.find('|');
        g.gesture_name = rest.substr(0, bar);
        g.pose_name = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        g.start = static_cast<int32_t>(start);
        g.end = static_cast<int32_t>(end);
        g.type = static_cast<uint32_t>(type);
        value_column = static_cast<uint32_t>(value);
        if ((!g.gesture_name.empty() || !g.pose_name.empty()) && character_)
            g.clip_index = clip_of(g.pose_name, g.gesture_name);
        g.update_label();
        return true;
    };
    for (int line = 1;; ++line) {
        if (progress && line % kRecordsPerProgressAsk == 0 && progress->Progress(0, 0)) return cancel();
        std::string word;
        if (!(in >> word)) {
            report_reversed();
            return true;
        }
        FGesture g;
        uint32_t value_column = 0;
        if (word == "gesture" || word == "tween_end" || word == "tween") {
            if (!parse(g, value_column)) {
                in.clear();
                return fail(line, "damaged '" + word + "' record");
            }
            const bool sound = sound_span(line, word, g);
            if (word == "tween") {
                if (sound) pending.emplace_back(g, value_column);
                continue;
            }
            // A gesture left out takes its steps with it.
            if (word == "tween_end") {
                g.tweens = std::move(pending);
                pending.clear();
            }
            if (sound) gestures_.push_back(std::move(g));
        } else if (word == "frame_rate") {
            int rate = 0;
            if (!(in >> rate)) {
                in.clear();
                return fail(line, "damaged 'frame_rate' record");
            }
            frame_rate_ = rate;
        } else {
            // Words come without white space; an empty one ends the section quietly.
            if (word.empty()) {
                report_reversed();
                return true;
            }
            // Shown as its bytes: a terminal escape or an unseen mark in it would mislead.
            fail(line, "unrecognized marker '" + EscapeForMessage(word, 120) + "'");
            std::string skipped;
            std::getline(in, skipped);
            return false;
        }
    }
}
