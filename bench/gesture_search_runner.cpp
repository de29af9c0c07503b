// The transition search between clips, timed where it is long (a runner; no Google Benchmark):
// `gesture_search_runner --extract FILE` opens FILE (a results file naming a Flash template) as the
// program's window does and runs Extract Gestures on it as the Flash menu does, under a progress
// dialog that never cancels; `gesture_search_runner --transition N` times one transition between two
// clips of N frames that show no common picture (the search then looks at every pair of frames).
// Each prints the wall time, the count of progress reports and the peak resident size; run it under
// /usr/bin/time -v for the process as a whole.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "flash/char_test_support.h"
#include "flash/swf_char.h"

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

class counting_progress : public document_progress {
public:
    explicit counting_progress(long* reports) : reports_(reports) {}
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        ++*reports_;
        return false;
    }

private:
    long* reports_;
};

int RunExtract(const std::string& path) {
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    long reports = 0;
    host.begin_progress = [&reports](const std::string&) -> std::unique_ptr<document_progress> {
        return std::make_unique<counting_progress>(&reports);
    };
    CPhonarcDocFlash doc(host);
    auto t0 = std::chrono::steady_clock::now();
    if (!doc.OnOpenDocument(path) || !doc.HasTemplate()) {
        std::printf("%s: not opened with its template\n%s", path.c_str(), doc.logged().c_str());
        return 1;
    }
    std::printf("opened in %.3f s; %zu phonemes\n", Since(t0), doc.track(1).phonemes.size());
    reports = 0;
    t0 = std::chrono::steady_clock::now();
    doc.OnExtractGestures();
    std::printf("Extract Gestures: %.3f s, %zu gestures, %ld progress reports; peak resident %.0f MB\n", Since(t0),
                doc.anim().get_gestures()->size(), reports, PeakResidentKb() / 1024.0);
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

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--extract") == 0) return RunExtract(argv[i + 1]);
        if (std::strcmp(argv[i], "--transition") == 0) return RunTransition(std::max(1, std::atoi(argv[i + 1])));
    }
    std::fprintf(stderr, "usage: gesture_search_runner --extract FILE | --transition FRAMES\n");
    return 2;
}
