// Opening a document as the program does: a ten-minute recording with a results file of its full
// alignment (phonemes, words, articulation keys) to a ready document; and the resident size of a
// sixty-minute document after opening and one edit. The inputs repeat a bundled utterance and its
// alignment, made in a temporary folder when the program starts.
// `document_open_benchmark --phonemes N [--runs R]` instead opens a results file of N phonemes of
// 10 ms each and no articulation keys (so opening builds them) on a recording just long enough,
// and prints the wall time of each open and the resident size; with `--reversed` it also opens
// them listed last first, as a file sorted by hand the wrong way would, and exits with 1 when that
// costs more than twice the in-order open and half a second.
// `document_open_benchmark --open FILE` opens FILE (a recording or a results file) as the program's
// window does (a document that also loads the Flash character template a results file names), under
// a progress dialog that never cancels, and prints how long it took, how long until the dialog first
// heard of progress (until then its Cancel cannot act) and the longest wait between two reports,
// whether a template loaded, how many phonemes it holds (those of a recording's phoneme file apart),
// what the user was told and what the document wrote to its output log.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/phonarc_doc.h"
#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "model/phoneme_codes.h"
#include "engine/audio/default_audio_readers.h"
#include "engine/audio/memory_pcm_stream.h"
#include "bench/document_inputs.h"

namespace {

namespace fs = std::filesystem;

using bench_inputs::input_folder;
using bench_inputs::MakeInputs;
using bench_inputs::utterance;
using bench_inputs::Utterance;
using bench_inputs::WriteWavHeader;

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// N phonemes of 10 ms on a recording of N x 10 ms (the utterance repeated), written as a hand-made
// or foreign file would be: phonemes only, no articulation keys; last first when reversed.
std::string MakePhonemeInputs(const utterance& u, long n, bool reversed) {
    static const input_folder folder;
    const std::string base =
        (folder.path / ((reversed ? "reversed" : "phonemes") + std::to_string(n))).string();
    {
        const uint64_t frames = static_cast<uint64_t>(n) * 160;
        std::ofstream f(base + ".wav", std::ios::binary);
        WriteWavHeader(f, static_cast<uint32_t>(frames * 2));
        for (uint64_t done = 0; done < frames;) {
            const uint64_t take = std::min<uint64_t>(frames - done, u.samples.size());
            f.write(reinterpret_cast<const char*>(u.samples.data()), static_cast<std::streamsize>(take * 2));
            done += take;
        }
    }
    std::ofstream z(base + ".zuvo", std::ios::binary);
    z << "version 1.2\naudio " << base << ".wav\n";
    std::string line;
    for (long k = 0; k < n; ++k) {
        const long i = reversed ? n - 1 - k : k;
        line = "phn " + std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) + " 60 " +
               kPhonemeCodes[1 + i % (kPhonemeCodeCount - 1)] + "\n";
        z << line;
    }
    z << "end_markers\n";
    return base + ".zuvo";
}

int RunPhonemeOpen(long n, int runs, bool reversed, double* median) {
    if (Utterance().samples.empty()) {
        std::fprintf(stderr, "the bundled utterance did not load\n");
        return 1;
    }
    const std::string zuvo = MakePhonemeInputs(Utterance(), n, reversed);
    std::printf("results file: %ld phonemes of 10 ms%s, no articulation keys; recording %.0f s (%.1f MB file)\n", n,
                reversed ? " listed last first" : "", n / 100.0, n * 320.0 / 1048576.0);
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        CPhonarcDoc doc(host);
        if (!doc.OnOpenDocument(zuvo)) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        seconds.push_back(s);
        std::printf("run %d: opened to a ready document in %.3f s: %zu phonemes, %zu articulation keys, resident %.0f MB\n",
                    r + 1, s, doc.track(1).phonemes.size(), doc.track(1).articulation.size(),
                    ResidentBytes() / 1048576.0);
    }
    // The parts on their own, to see where the time goes.
    {
        const auto t0 = std::chrono::steady_clock::now();
        sync_results_file file;
        std::ifstream in(zuvo);
        std::ostringstream errors;
        file.read(in, errors);
        const auto t1 = std::chrono::steady_clock::now();
        PCMFormat target{};
        target.sampleRate = 16000u << 16;
        target.bitsPerSample = 16;
        target.channels = 1;
        CMemoryPCMStream* audio = nullptr;
        CreateMemoryPCMStreamFromFile(file.audio_path.c_str(), &target, nullptr, &audio);
        const auto t2 = std::chrono::steady_clock::now();
        if (audio) audio->Destroy();
        CPhonarcDoc doc(host);
        doc.RecomputeArticulation(&file.results);
        const auto t3 = std::chrono::steady_clock::now();
        const auto sec = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
        std::printf("parts: reading the results file %.3f s, loading the recording %.3f s, articulation %.3f s\n",
                    sec(t0, t1), sec(t1, t2), sec(t2, t3));
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("phonemes %ld: min %.3f s, median %.3f s over %d runs; peak resident %.0f MB\n", n, seconds.front(),
                seconds[seconds.size() / 2], runs, PeakResidentKb() / 1024.0);
    if (median) *median = seconds[seconds.size() / 2];
    return 0;
}

// The same phonemes listed last first cost one sort more than in time order, never a move per
// phoneme: judged against the in-order open of the same count, so a slower machine judges alike.
int JudgeReversedOpen(long n, int runs) {
    double inOrder = 0, reversed = 0;
    if (const int rc = RunPhonemeOpen(n, runs, false, &inOrder)) return rc;
    if (const int rc = RunPhonemeOpen(n, runs, true, &reversed)) return rc;
    const double limit = 2 * inOrder + 0.5;
    if (reversed > limit) {
        std::printf("FAIL: listed last first, the open took %.3f s against %.3f s in order (limit %.3f s)\n", reversed,
                    inOrder, limit);
        return 1;
    }
    std::printf("ok: listed last first %.3f s, in order %.3f s (limit %.3f s)\n", reversed, inOrder, limit);
    return 0;
}

// When the dialogs were told of progress: the first call, and the longest time between two calls
// (while the dialog exists, its Cancel is heard only at a call).
struct progress_calls {
    std::chrono::steady_clock::time_point first{}, last{};
    double longest_gap = 0;
};

// A progress dialog that notes its calls.
class first_call_progress : public document_progress {
public:
    explicit first_call_progress(progress_calls* calls) : calls_(calls) {}
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        const auto now = std::chrono::steady_clock::now();
        if (calls_->first.time_since_epoch().count() == 0)
            calls_->first = now;
        else
            calls_->longest_gap =
                std::max(calls_->longest_gap, std::chrono::duration<double>(now - calls_->last).count());
        calls_->last = now;
        return false;
    }

private:
    progress_calls* calls_;
};

int RunOpenFile(const std::string& path) {
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    progress_calls calls;
    host.begin_progress = [&calls](const std::string&) -> std::unique_ptr<document_progress> {
        return std::make_unique<first_call_progress>(&calls);
    };
    const auto t0 = std::chrono::steady_clock::now();
    CPhonarcDocFlash doc(host);
    const bool opened = doc.OnOpenDocument(path);
    const auto t1 = std::chrono::steady_clock::now();
    const auto sec = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("%s: %s in %.3f s; ", path.c_str(), opened ? "opened" : "not opened", sec(t0, t1));
    if (calls.first.time_since_epoch().count() == 0)
        std::printf("no progress call\n");
    else
        std::printf(
            "first progress call after %.3f s, longest time between two %.3f s, after the last %.3f s\n",
            sec(t0, calls.first), calls.longest_gap, sec(calls.last, t1));
    std::printf("template %s; %zu phonemes, %zu from a phoneme file; peak resident %.0f MB\n",
                doc.HasTemplate() ? "loaded" : "not loaded", doc.track(1).phonemes.size(), doc.track(0).phonemes.size(),
                PeakResidentKb() / 1024.0);
    for (const std::string& m : prompts.messages) std::printf("  message: %s\n", m.c_str());
    std::printf("output log:\n%s", doc.logged().c_str());
    return opened ? 0 : 1;
}

void BM_OpenTenMinuteDocument(benchmark::State& state) {
    static const std::string zuvo = MakeInputs(Utterance(), 10);
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    size_t phonemes = 0;
    for (auto _ : state) {
        CPhonarcDoc doc(host);
        if (!doc.OnOpenDocument(zuvo)) {
            state.SkipWithError("open failed");
            break;
        }
        phonemes = doc.track(1).phonemes.size();
        benchmark::DoNotOptimize(doc.audio());
    }
    state.counters["phonemes"] = static_cast<double>(phonemes);
}
BENCHMARK(BM_OpenTenMinuteDocument)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SixtyMinuteDocumentResident(benchmark::State& state) {
    static const std::string zuvo = MakeInputs(Utterance(), 60);
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    double resident_mb = 0;
    for (auto _ : state) {
        CPhonarcDoc doc(host);
        if (!doc.OnOpenDocument(zuvo)) {
            state.SkipWithError("open failed");
            break;
        }
        // One edit: the history holds the track before and after.
        app_sync_results edited = doc.track(1);
        edited.phonemes[100].label = "OW";
        doc.CommitTrackEdit("Edit", edited, 1, edited.phonemes[100].start, edited.phonemes[100].end);
        resident_mb = ResidentBytes() / 1048576.0;
    }
    state.counters["resident_MB"] = resident_mb;
}
BENCHMARK(BM_SixtyMinuteDocumentResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    long phonemes = 0;
    int runs = 3;
    bool reversed = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--reversed") == 0) reversed = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--phonemes") == 0) phonemes = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--open") == 0) return RunOpenFile(argv[i + 1]);
    }
    if (phonemes > 0) return reversed ? JudgeReversedOpen(phonemes, runs) : RunPhonemeOpen(phonemes, runs, false, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
