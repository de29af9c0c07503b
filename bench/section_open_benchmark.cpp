// Opening results files with large sections, and a recording with a large phoneme file beside it,
// as the program does, each time in a fresh process (a runner; no Google Benchmark). Prints the
// wall time of the open, the longest stretch in which the progress dialog was not asked (from the
// command's start to its end, so work after the dialog went counts too), the child's CPU time and
// peak resident size.
//   section_open_benchmark [--gestures N] [--words N] [--phonemes N] [--import] [--keep DIR]
//       --gestures N  a results file naming the sample template with N gesture lines (1,000,000)
//       --words N     a results file with N word lines instead
//       --phonemes N  a recording with a ".phn" file of N phonemes beside it instead (3,300,000:
//                     about 66 MB), each two samples long, and a recording long enough for them
//       --import      also import the results file into a document opened from its recording
//       --select      also choose the template again for the opened gestures (Flash > Select
//                     Flash Character Template), which reads them back into it
//       --keep DIR    write the inputs into DIR and keep them
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/phonarc_doc_flash.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double Seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

// Notes when the dialog was asked; the longest stretch without an answer is what a user sees
// frozen.
struct answer_times {
    std::vector<clock_type::time_point> at;
    double longest() const {
        double most = 0;
        for (size_t i = 1; i < at.size(); ++i) most = std::max(most, Seconds(at[i] - at[i - 1]));
        return most;
    }
};

class timed_progress : public document_progress {
public:
    explicit timed_progress(answer_times* times) : times_(times) { times_->at.push_back(clock_type::now()); }
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        times_->at.push_back(clock_type::now());
        return false;
    }

private:
    answer_times* times_;
};

// A silent 16 kHz mono recording of that many samples.
bool WriteRecording(const fs::path& path, uint32_t samples) {
    const uint32_t bytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    auto put = [&](uint32_t v, int n) {
        for (int k = 0; k < n; ++k) f.put(static_cast<char>(v >> (8 * k)));
    };
    f.write("RIFF", 4);
    put(36 + bytes, 4);
    f.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(16000, 4);
    put(32000, 4);
    put(2, 2);
    put(16, 2);
    f.write("data", 4);
    put(bytes, 4);
    const std::vector<char> silence(1 << 16, 0);
    for (uint32_t left = bytes; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, silence.size());
        f.write(silence.data(), n);
        left -= n;
    }
    return static_cast<bool>(f);
}

// Runs `open` in a child process; prints its line with the child's CPU time and peak resident size.
void InChild(const char* way, const std::function<std::string()>& open) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string outcome = open();
        std::printf("%-18s %s", way, outcome.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        std::printf("%s: no child process\n", way);
        return;
    }
    if (!WIFEXITED(status)) std::printf("%s: ended by signal %d", way, WTERMSIG(status));
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("; process CPU %.3f s, peak resident %.0f MB\n", cpu, usage.ru_maxrss / 1024.0);
}

document_host Host(CMemoryProfileStore& profile, CScriptedPrompts& prompts, answer_times* times) {
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    host.begin_progress = [times](const std::string&) -> std::unique_ptr<document_progress> {
        return std::make_unique<timed_progress>(times);
    };
    return host;
}

std::string Timed(const std::function<void()>& command, answer_times& times, const std::string& what) {
    times.at.push_back(clock_type::now());
    command();
    times.at.push_back(clock_type::now());
    char line[160];
    std::snprintf(line, sizeof line, "%7.3f s, longest without an answer %.3f s, %s",
                  Seconds(times.at.back() - times.at.front()), times.longest(), what.c_str());
    return line;
}

size_t MarkerCount(const CPhonarcDocFlash& doc) {
    size_t n = doc.anim().get_gestures()->size();
    for (int i = 0; i < 3; ++i) {
        const app_sync_results& t = doc.track(i);
        n += t.phonemes.size() + t.words.size() + t.punctuation.size() + t.xml_events.size() + t.gestures.size() +
             t.envelope.size();
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    long gestures = -1, words = -1, phonemes = -1;
    bool import = false, select = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--gestures") == 0 && more) gestures = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--words") == 0 && more) words = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--phonemes") == 0 && more) phonemes = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--import") == 0) import = true;
        else if (std::strcmp(argv[i], "--select") == 0) select = true;
        else if (std::strcmp(argv[i], "--keep") == 0 && more) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: section_open_benchmark [--gestures N | --words N | --phonemes N] "
                                 "[--import] [--select] [--keep DIR]\n");
            return 2;
        }
    }
    if (gestures < 0 && words < 0 && phonemes < 0) gestures = 1000000;

    char folder_template[] = "/tmp/section_open_XXXXXX";
    if (keep.empty() && !mkdtemp(folder_template)) return 1;
    const fs::path folder = keep.empty() ? fs::path(folder_template) : fs::path(keep);
    fs::create_directories(folder);
    const fs::path source = MURMUREX_SOURCE_DIR;
    const fs::path wav = folder / "take.wav";
    fs::path opened;
    if (phonemes >= 0) {
        // Two samples a phoneme, in a recording a second longer than they reach.
        const uint32_t samples = static_cast<uint32_t>(phonemes * 2 + 16000);
        if (!WriteRecording(wav, samples)) return 1;
        std::ofstream phn(folder / "take.phn");
        for (long i = 0; i < phonemes; ++i) phn << i * 2 << ' ' << i * 2 + 2 << " AA\n";
        opened = wav;
    } else {
        fs::copy_file(source / "testdata/speech/en_us_f4_0003_clean.wav", wav, fs::copy_options::overwrite_existing);
        fs::copy_file(source / "testdata/flash/sample_character.swf", folder / "sample_character.swf",
                      fs::copy_options::overwrite_existing);
        std::ifstream base_in(source / "testdata/speech/en_us_f4_0003_clean.zuvo");
        std::string base((std::istreambuf_iterator<char>(base_in)), std::istreambuf_iterator<char>());
        const std::string from = "audio en_us_f4_0003_clean.wav";
        if (const size_t at = base.find(from); at != std::string::npos) base.replace(at, from.size(), "audio take.wav");
        // The words go in before the base file's end; the gestures after its character section.
        if (words > 0) {
            std::string lines;
            for (long i = 0; i < words; ++i)
                lines += "word " + std::to_string(i % 2000) + ' ' + std::to_string(i % 2000 + 10) + " hello\n";
            const size_t end = base.find("end_markers");
            base.insert(end == std::string::npos ? base.size() : end, lines);
        }
        opened = folder / "many.zuvo";
        std::ofstream f(opened);
        f << base << "character sample_character.swf\nend_character_info\n";
        for (long i = 0; i < gestures; ++i) f << "gesture " << i % 2000 << ' ' << i % 2000 + 10 << " 128 0 wave|idle\n";
    }
    std::printf("input: %s, %.1f MB%s\n", opened.filename().c_str(),
                (phonemes >= 0 ? fs::file_size(folder / "take.phn") : fs::file_size(opened)) / 1048576.0,
                phonemes >= 0 ? " of phonemes" : "");

    InChild("Open", [&] {
        CMemoryProfileStore profile;
        CScriptedPrompts prompts;
        answer_times times;
        CPhonarcDocFlash doc(Host(profile, prompts, &times));
        bool ok = false;
        const std::string line = Timed([&] { ok = doc.OnOpenDocument(opened.string()); }, times, "");
        return line + (ok ? "opened, " + std::to_string(MarkerCount(doc)) + " markers" : "not opened");
    });
    if (import && phonemes < 0) {
        InChild("Import", [&] {
            CMemoryProfileStore profile;
            CScriptedPrompts prompts;
            answer_times times;
            CPhonarcDocFlash doc(Host(profile, prompts, &times));
            if (!doc.OnOpenDocument(wav.string())) return std::string("the recording did not open");
            times.at.clear();
            prompts.files.push_back(opened.string());
            const std::string line = Timed([&] { doc.OnImportSyncMarkers(); }, times, "");
            return line + "imported, " + std::to_string(MarkerCount(doc)) + " markers";
        });
    }
    if (select && phonemes < 0) {
        InChild("Select Character", [&] {
            CMemoryProfileStore profile;
            CScriptedPrompts prompts;
            answer_times times;
            CPhonarcDocFlash doc(Host(profile, prompts, &times));
            if (!doc.OnOpenDocument(opened.string())) return std::string("the results file did not open");
            times.at.clear();
            bool chosen = false;
            std::ostringstream errors;
            const std::string line = Timed(
                [&] { chosen = doc.SelectCharacterTemplate((folder / "sample_character.swf").string(), errors); },
                times, "");
            return line + (chosen ? "chosen, " + std::to_string(MarkerCount(doc)) + " markers" : "not chosen");
        });
    }
    if (keep.empty()) fs::remove_all(folder);
    return 0;
}
