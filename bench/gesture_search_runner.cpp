// The transition search between clips, timed where it is long (a runner; no Google Benchmark):
// `gesture_search_runner --extract FILE` opens FILE (a results file naming a Flash template) as the
// program's window does and runs Extract Gestures on it as the Flash menu does, under a progress
// dialog that never cancels, and prints the longest wait for the dialog (from its opening to the
// first report, between two reports, from the last report to its closing: its Cancel and its
// window are only served at a report); `gesture_search_runner --search TEMPLATE.swf` times the one
// transition search from clip 1 to clip 2 that adding a gesture between them makes, with the
// longest wait for the dialog the same way; `gesture_search_runner --transition N` times one transition
// between two clips of N frames that show no common picture (the search then looks at every pair
// of frames). `gesture_search_runner --write-template ratio|place|hidden N OUT.swf` writes a
// template of a rest clip and two N-frame gesture clips of one pose whose frames differ only by
// morph ratio (ratio), by position (place), or by the ratio of a second sprite while the first
// one's ratio tells none apart (hidden: every frame of one clip is near every frame of the other
// by the first ratio, and none is equal), or by ratio with more sprites in place whose ratios vary on
// one frame only and the widest (outlierV: V varying records in all, outlier alone 9);
// name it in a copy of a results file's character line (as med_long_4000.zuvo beside its
// recording) and time --extract on that.
// Each prints the wall time, the count of progress reports and the peak resident size; run it under
// /usr/bin/time -v for the process as a whole.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "flash/char_test_support.h"
#include "flash/progress_poll.h"
#include "flash/swf_char.h"
#include "swf/flash_stream.h"

namespace {

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The dialog's reports, and the longest time the dialog waited for one.
struct progress_calls {
    long reports = 0;
    double longest_wait = 0;
};

class counting_progress : public document_progress {
public:
    explicit counting_progress(progress_calls* calls) : calls_(calls), last_(std::chrono::steady_clock::now()) {}
    ~counting_progress() override { Waited(); }
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        ++calls_->reports;
        Waited();
        return false;
    }

private:
    void Waited() {
        const auto now = std::chrono::steady_clock::now();
        calls_->longest_wait = std::max(calls_->longest_wait, std::chrono::duration<double>(now - last_).count());
        last_ = now;
    }

    progress_calls* calls_;
    std::chrono::steady_clock::time_point last_;
};

int RunExtract(const std::string& path) {
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    progress_calls calls;
    host.begin_progress = [&calls](const std::string&) -> std::unique_ptr<document_progress> {
        return std::make_unique<counting_progress>(&calls);
    };
    CPhonarcDocFlash doc(host);
    auto t0 = std::chrono::steady_clock::now();
    if (!doc.OnOpenDocument(path) || !doc.HasTemplate()) {
        std::printf("%s: not opened with its template\n%s", path.c_str(), doc.logged().c_str());
        return 1;
    }
    std::printf("opened in %.3f s; %zu phonemes\n", Since(t0), doc.track(1).phonemes.size());
    calls = progress_calls();
    t0 = std::chrono::steady_clock::now();
    doc.OnExtractGestures();
    std::printf("Extract Gestures: %.3f s, %zu gestures, %ld progress reports, longest wait for one %.3f s; "
                "peak resident %.0f MB\n",
                Since(t0), doc.anim().get_gestures()->size(), calls.reports, calls.longest_wait,
                PeakResidentKb() / 1024.0);
    for (const std::string& m : prompts.messages) std::printf("  message: %s\n", m.c_str());
    return 0;
}

int RunTransition(int frames) {
    // A rest clip and two long clips of one pose, every picture of each its own.
    std::vector<std::string> errors;
    zuvo_swf_char c;
    c.movie = MakeTemplateMovie({{"G(a)", {0}}, {"G(a, one)", Positions(1, frames)},
                                 {"G(a, two)", Positions(1 + frames, frames)}});
    if (!c.build(errors) || !errors.empty()) {
        std::printf("the template did not build\n");
        return 1;
    }
    swf_char_path path;
    const auto t0 = std::chrono::steady_clock::now();
    c.find_transition(1, 2, path);
    std::printf("one transition between two %d-frame clips: %.3f s, %zu steps; peak resident %.0f MB\n", frames,
                Since(t0), path.size(), PeakResidentKb() / 1024.0);
    return 0;
}

// One transition search of a channel edit: from clip 1 to clip 2 of the template file, as adding
// or changing a gesture between those clips searches it, under a dialog that never cancels.
int RunSearch(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    flash_istream in(bytes.data(), bytes.size());
    zuvo_swf_char c;
    std::vector<std::string> errors;
    if (!c.load(in, errors) || !errors.empty() || c.gestures.size() < 3) {
        std::printf("%s: not a template of three clips or more\n", path.c_str());
        return 1;
    }
    progress_calls calls;
    swf_char_path steps;
    auto t0 = std::chrono::steady_clock::now();
    {
        counting_progress progress(&calls);
        progress_poll poll(&progress);
        c.find_transition(1, 2, steps, &poll);
    }
    std::printf("one transition between clips of %d and %d frames: %.3f s, %zu steps, %ld progress reports, "
                "longest wait for one %.3f s; peak resident %.0f MB\n",
                c.gestures[1].frame_count, c.gestures[2].frame_count, Since(t0), steps.size(), calls.reports,
                calls.longest_wait, PeakResidentKb() / 1024.0);
    return 0;
}

int WriteTemplate(const std::string& kind, int frames, const std::string& out_path) {
    std::vector<template_clip> clips = RatioOnlyClips(frames);
    // For "hidden": per frame, the ratio of a second sprite in place at depth 2.
    std::vector<int> second;
    int outliers = 0;
    if (kind == "place") {
        // The same clips with each frame's ratio turned into a position of its own.
        for (template_clip& clip : clips) {
            for (size_t k = 0; k < clip.positions.size(); ++k) clip.positions[k] = clip.ratios[k] / 30 + 1;
            clip.ratios.clear();
        }
    } else if (kind == "hidden") {
        // The first sprite's ratio alternates 0 and 1 in every clip, so it tells no frame apart;
        // the second's alternates 0 and 1 in one gesture clip and 45 and 46 in the other: every
        // frame of the one is a candidate for every frame of the other, and none is equal.
        for (size_t c = 0; c < clips.size(); ++c)
            for (size_t k = 0; k < clips[c].ratios.size(); ++k) {
                clips[c].ratios[k] = static_cast<int>(k % 2);
                second.push_back(c == 0 ? 65000 : (c == 1 ? 0 : 45) + static_cast<int>(k % 2));
            }
    } else if (kind.rfind("outlier", 0) == 0) {
        outliers = kind.size() > 7 ? std::atoi(kind.c_str() + 7) - 1 : 8;
        if (outliers < 1 || outliers > 1000) {
            std::fprintf(stderr, "outlierV takes 2 to 1001 varying records, not %s\n", kind.c_str() + 7);
            return 2;
        }
    } else if (kind != "ratio") {
        std::fprintf(stderr, "the template is ratio, place, hidden or outlierV, not %s\n", kind.c_str());
        return 2;
    }
    // For "outlierV": the first sprite's ratio tells the frames apart as in "ratio"; V - 1 more in
    // place stand at ratio 0 but on one frame of each gesture clip, where they stand at 65535.
    FSWFMovie movie = outliers > 0 ? RatiosTemplateMovie(OutlierRatioClips(frames, outliers + 1)) : MakeTemplateMovie(clips);
    for (size_t frame = 0; frame < second.size(); ++frame) {
        FDisplayRecord r = PlacedRecord(10, 2, "head", 0);
        r.flags |= kDisplayHasRatio;
        r.ratio = second[frame];
        movie.mainTimeline.AddRecord(r, static_cast<int>(frame));
    }
    const std::vector<uint8_t> bytes = WrittenMovie(movie);
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: not written\n", out_path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, two %d-frame clips differing by %s\n", out_path.c_str(), bytes.size(), frames,
                kind == "place"     ? "position"
                : kind == "ratio"   ? "ratio only"
                : outliers > 0      ? "ratio, with sprites whose ratios vary on one frame only"
                                    : "the ratio of a second sprite");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--extract") == 0) return RunExtract(argv[i + 1]);
        if (std::strcmp(argv[i], "--search") == 0) return RunSearch(argv[i + 1]);
        if (std::strcmp(argv[i], "--transition") == 0) return RunTransition(std::max(1, std::atoi(argv[i + 1])));
        if (std::strcmp(argv[i], "--write-template") == 0 && i + 3 < argc)
            return WriteTemplate(argv[i + 1], std::max(1, std::atoi(argv[i + 2])), argv[i + 3]);
    }
    std::fprintf(stderr,
                 "usage: gesture_search_runner --extract FILE | --search TEMPLATE | --transition FRAMES | "
                 "--write-template ratio|place|hidden|outlierV FRAMES OUT.swf\n");
    return 2;
}
