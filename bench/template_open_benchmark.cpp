// Opening a crafted Flash character template as the program does, each time in a fresh process, with
// the wall time and the peak resident size (a runner; no Google Benchmark). The template is one shape
// carrying a clip action of N one-byte actions and moved on each of N frames, compressed: every
// frame's state holds those actions, so what opening it costs shows whether the states share them.
//   template_open_benchmark [--frames N] [--records N] [--actions N]
//       the template: N frames (6000: about 16 KB), a placement of N action records (as many as
//       frames) spread over N clip actions (1)
//   template_open_benchmark --open FILE                  FILE instead
//   template_open_benchmark --write FILE [...]           only write the template to FILE
// It is opened twice, by a results file that names it beside a one-second recording (File > Open)
// and by Flash > Select Character, which then also searches the transition between the clips of
// the last two labels; each line gives the wall time of the open, then the child process's CPU
// time (the open and its ending) and peak resident size, and the longest stretch of the open
// without a question to the progress dialog. bench/make_template_floods.py writes templates of
// other kinds (long names, filters, colour transforms) to open with --open.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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
#include "flash/char_test_support.h"

namespace {

namespace fs = std::filesystem;

// The plain file's body deflated behind its 8-byte header, with the signature of a compressed one.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
    std::vector<uint8_t> out(8 + size);
    std::memcpy(out.data(), plain.data(), 8);
    out[0] = 'C';
    if (compress2(out.data() + 8, &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8), 9) != Z_OK) return {};
    out.resize(8 + size);
    return out;
}

bool WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(f);
}

// One second of silence, 16 kHz, 16-bit, mono.
bool WriteRecording(const fs::path& path) {
    const uint32_t bytes = 32000;
    std::vector<uint8_t> wav(44 + bytes, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k) wav[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    std::memcpy(&wav[0], "RIFF", 4);
    put(4, 36 + bytes, 4);
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, 16000, 4);
    put(28, 32000, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(&wav[36], "data", 4);
    put(40, bytes, 4);
    return WriteFile(path, wav.data(), wav.size());
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The longest stretch of the open without a question to the progress dialog (where the window
// would answer), from the start of the open to its end.
struct progress_gaps {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    double longest = 0;
    bool ended = false;  // the open is over (what follows is timed on its own)
    void Answer() {
        if (ended) return;
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    }
};
progress_gaps g_gaps;

class silent_progress : public document_progress {
public:
    void SetStatusText(const char*) override {}
    bool Progress(int, int) override {
        g_gaps.Answer();
        return false;
    }
};

// What a document would show of the load: the clips it kept, or the first line of its reasons
// (under the line that names the results file, when the log has one).
std::string Outcome(const CPhonarcDocFlash& doc, const std::string& log) {
    if (doc.HasTemplate()) return "opened, " + std::to_string(doc.character()->get_gestures().size()) + " clips";
    size_t start = 0;
    if (const size_t end = log.find('\n'); end != std::string::npos && end > 0 && log[end - 1] == ':')
        start = end + 1;
    std::string first = log.substr(start, log.find('\n', start) - start);
    return "refused: " + (first.empty() ? std::string("(no reason given)") : first);
}

// Runs `open` in a child process; prints its line with the child's peak resident size.
void InChild(const char* way, const std::function<std::string()>& open) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const auto t0 = std::chrono::steady_clock::now();
        g_gaps = progress_gaps{};
        const std::string outcome = open();
        g_gaps.Answer();
        std::printf("%-22s %7.3f s  ", way, Since(t0));
        std::printf("%s; longest stretch without progress %.3f s", outcome.c_str(), g_gaps.longest);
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

document_host Host(CMemoryProfileStore& profile, CScriptedPrompts& prompts) {
    document_host host;
    host.profile = &profile;
    host.prompts = &prompts;
    host.begin_progress = [](const std::string&) -> std::unique_ptr<document_progress> {
        return std::make_unique<silent_progress>();
    };
    return host;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 6000, records = -1, actions = 1;
    std::string open_file, write_file;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && more) frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--records") == 0 && more) records = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--actions") == 0 && more) actions = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--open") == 0 && more) open_file = argv[++i];
        else if (std::strcmp(argv[i], "--write") == 0 && more) write_file = argv[++i];
        else {
            std::fprintf(stderr, "usage: template_open_benchmark [--frames N] [--records N] [--actions N] "
                                 "[--open FILE | --write FILE]\n");
            return 2;
        }
    }
    if (records < 0) records = frames;
    if (frames < 2 || frames > 65535 || records < 0 || actions < 1) {
        std::fprintf(stderr, "frames from 2 to 65535, records from 0, actions from 1\n");
        return 2;
    }

    char folder_template[] = "/tmp/template_open_XXXXXX";
    if (!mkdtemp(folder_template)) return 1;
    const fs::path folder = folder_template;
    fs::path swf = open_file.empty() ? folder / "template.swf" : fs::absolute(open_file);
    if (open_file.empty()) {
        const std::vector<uint8_t> bytes = Compressed(ClipActionsEveryFrameFile(frames, records, actions));
        const fs::path out = write_file.empty() ? swf : fs::path(write_file);
        if (bytes.empty() || !WriteFile(out, bytes.data(), bytes.size())) return 1;
        std::printf("template: %d frames, %d clip action(s) of %d records in all, %zu bytes\n", frames, actions, records,
                    bytes.size());
        if (!write_file.empty()) {
            fs::remove_all(folder);
            return 0;
        }
    }
    const fs::path wav = folder / "take.wav";
    const fs::path results = folder / "take.zuvo";
    std::ostringstream text;
    text << "version 1.2\naudio " << wav.string() << "\nphn 0 100 60 AA\nend_markers\ncharacter " << swf.string()
         << "\nend_character_info\n";
    const std::string results_text = text.str();
    if (!WriteRecording(wav) || !WriteFile(results, results_text.data(), results_text.size())) return 1;

    InChild("results file (Open)", [&] {
        CMemoryProfileStore profile;
        CScriptedPrompts prompts;
        CPhonarcDocFlash doc(Host(profile, prompts));
        doc.OnOpenDocument(results.string());
        return Outcome(doc, doc.logged());
    });
    InChild("Select Character", [&] {
        CMemoryProfileStore profile;
        CScriptedPrompts prompts;
        CPhonarcDocFlash doc(Host(profile, prompts));
        std::ostringstream errors;
        doc.SelectCharacterTemplate(swf.string(), errors);
        std::string outcome = Outcome(doc, errors.str());
        const zuvo_swf_char* character = doc.character();
        const int clips = character ? static_cast<int>(character->get_gestures().size()) : 0;
        g_gaps.Answer();
        g_gaps.ended = true;
        if (clips >= 2) {
            swf_char_path path;
            const auto t0 = std::chrono::steady_clock::now();
            character->find_transition(clips - 2, clips - 1, path);
            char line[96];
            std::snprintf(line, sizeof line, "; transition %d -> %d: %.3f s", clips - 2, clips - 1, Since(t0));
            outcome += line;
        }
        return outcome;
    });
    fs::remove_all(folder);
    return 0;
}
