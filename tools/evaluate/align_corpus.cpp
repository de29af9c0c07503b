// Developer tool: runs the engine's recognisers over corpus utterances and writes each result as a
// results file beside a list of "reference result" pairs for evaluate_alignment.
//
//   align_corpus (--model FILE.hmm | --builtin NAME) --corpus corpus.tsv --out DIR
//                [--split test|train|all] [--voice V]... [--gender male|female] [--textless]
//                [--no-trigram] [--limit N] [--threads N] [--dictionary FILE] [--trigram FILE]
//
// Text-based alignment (the default) aligns each utterance with its sentence using the built-in
// dictionary and default settings; --textless recognises without text, with the built-in phone
// trigram text loaded unless --no-trigram. A list of WAV files can also be aligned with texts:
// corpus lines need only name, voice, gender, split, wav, reference and text.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/default_audio_readers.h"
#include "engine/util/built_in_resources.h"
#include "engine/util/file_utils.h"
#include "engine/util/resource_data.h"
#include "tools/evaluate/utterance_recognition.h"

#ifndef MURMUREX_SOURCE_DIR
// Without a build-supplied source directory, the default dictionary path is resolved from the
// current working directory.
#define MURMUREX_SOURCE_DIR "."
#endif

namespace {

// One tab-separated corpus row, with fields in file order; the last field, text, takes the rest of
// the row, tabs included.
struct Line {
    std::string name, voice, gender, split, wav, reference, text;
};

// The whole of an ordinary file (a pipe or a device would block the tool), or a message and false.
bool ReadWhole(const std::string& path, std::size_t maxBytes, std::string* out) {
    // Filled by ReadRegularFile with the reason for a failure, such as size over maxBytes or a
    // file that is not regular.
    std::string why;
    if (ReadRegularFile(path, maxBytes, out, &why)) return true;
    std::fprintf(stderr, "align_corpus: %s\n", why.c_str());
    return false;
}

// All worker threads share one instance and only read it.
struct Settings {
    RecognitionSettings recognition;
    bool textless = false;
    std::string out;
};

// One utterance through the recogniser; the records become a results file. Empty on success.
std::string AlignOne(const Settings& s, const Line& line, const std::string& outPath) {
    RecognitionResult results;
    // With --textless the utterance's text is withheld by passing an empty string.
    const int rc = RecogniseUtterance(s.recognition, line.wav, s.textless ? std::string() : line.text, &results);
    // The alignment is built and written even when recognition reports an error, so every selected
    // utterance that can be written gets a results file.
    const Alignment alignment = AlignmentFromRecords(results.records);
    std::ofstream out(outPath);
    if (!out.is_open()) return outPath + ": cannot be written";
    // Header, then one phn line per phone with a fixed 0 in the third column, then word lines,
    // then the end marker.
    out << "version 1.2\naudio " << line.wav << "\n";
    for (const TimedLabel& p : alignment.phones) {
        out << "phn " << p.start << " " << p.end << " 0 " << p.label << "\n";
    }
    for (const TimedLabel& w : alignment.words) {
        out << "word " << w.start << " " << w.end << " " << w.label << "\n";
    }
    out << "end_markers\n";
    // Return codes 0 and 8 both count as success; any other code is reported, but the file already
    // written is kept.
    if (rc != 0 && rc != 8) return line.wav + ": recognition result " + std::to_string(rc);
    return "";
}

int Usage() {
    std::fprintf(stderr,
                 "usage: align_corpus (--model FILE.hmm | --builtin NAME) --corpus FILE --out DIR\n"
                 "                    [--split test|train|all] [--voice V]... [--gender male|female]\n"
                 "                    [--textless] [--no-trigram] [--limit N] [--threads N]\n"
                 "                    [--dictionary FILE] [--trigram FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    std::string modelPath, builtin, corpus, split = "test", gender;
    std::string dictionaryPath = MURMUREX_SOURCE_DIR "/resources/dictionary/dictionary.txt";
    std::string trigramPath;
    std::vector<std::string> voices;
    bool useTrigram = true;
    int limit = 0;
    // hardware_concurrency may return 0, so at least one thread is used.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument as the option's value; a trailing option gets an empty
        // string, so "--limit" at the end gives atoi("") = 0, meaning no limit.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--model") modelPath = value();
        else if (arg == "--builtin") builtin = value();
        else if (arg == "--corpus") corpus = value();
        else if (arg == "--out") s.out = value();
        else if (arg == "--split") split = value();
        else if (arg == "--voice") voices.push_back(value());
        else if (arg == "--gender") gender = value();
        else if (arg == "--textless") s.textless = true;
        else if (arg == "--no-trigram") useTrigram = false;
        else if (arg == "--limit") limit = std::atoi(value().c_str());
        else if (arg == "--threads") threads = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--dictionary") dictionaryPath = value();
        else if (arg == "--trigram") trigramPath = value();
        else return Usage();
    }
    // Exactly one of --model and --builtin is required: both empty or both set make the empty()
    // results equal.
    if ((modelPath.empty() == builtin.empty()) || corpus.empty() || s.out.empty()) return Usage();

    RecognitionSettings& r = s.recognition;
    if (!modelPath.empty()) {
        std::string image;
        if (!ReadWhole(modelPath, kMaxModelFileBytes, &image)) return 1;
        r.modelImage.assign(image.begin(), image.end());
    } else {
        int size = 0;
        // Gives a pointer to the built-in model bytes and sets size; null means no resource with
        // that name.
        const void* data = LoadResourceData(nullptr, kBuiltInResourceType, builtin.c_str(), &size, false);
        if (data == nullptr) {
            std::fprintf(stderr, "align_corpus: no built-in model %s\n", builtin.c_str());
            return 1;
        }
        r.modelImage.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    // A zero-length model file or resource is rejected here.
    if (r.modelImage.empty()) {
        std::fprintf(stderr, "align_corpus: cannot read the model\n");
        return 1;
    }
    if (!ReadWhole(dictionaryPath, kMaxModelFileBytes, &r.dictionary)) return 1;
    if (!trigramPath.empty()) {
        if (!ReadWhole(trigramPath, kMaxTrigramFileBytes, &r.trigram)) return 1;
    } else {
        int size = 0;
        const char* data = static_cast<const char*>(
            LoadResourceDataById(nullptr, kBuiltInResourceType, kTrigramResourceId, &size, false));
        // A missing built-in trigram is not an error yet; it only matters for textless runs that
        // keep the trigram.
        if (data != nullptr) r.trigram.assign(data, static_cast<size_t>(size));
    }
    if (r.dictionary.empty() || (s.textless && useTrigram && r.trigram.empty())) {
        std::fprintf(stderr, "align_corpus: dictionary or trigram text missing\n");
        return 1;
    }
    // Cleared only after the check above, so --no-trigram recognises without trigram text even
    // when a file was given.
    if (!useTrigram) r.trigram.clear();

    std::string corpusText;
    if (!ReadWhole(corpus, kMaxModelFileBytes, &corpusText)) return 1;
    std::istringstream in(corpusText);
    std::vector<Line> lines;
    // Rows with fewer than seven tab-separated fields are skipped without a message.
    for (std::string row; std::getline(in, row);) {
        std::istringstream f(row);
        Line l;
        if (!std::getline(f, l.name, '\t') || !std::getline(f, l.voice, '\t') ||
            !std::getline(f, l.gender, '\t') || !std::getline(f, l.split, '\t') ||
            !std::getline(f, l.wav, '\t') || !std::getline(f, l.reference, '\t') ||
            !std::getline(f, l.text)) {
            continue;
        }
        // "all" keeps every split; any other value must match the row's split exactly.
        if (split != "all" && l.split != split) continue;
        if (!voices.empty() && std::find(voices.begin(), voices.end(), l.voice) == voices.end()) continue;
        if (!gender.empty() && l.gender != gender) continue;
        lines.push_back(l);
        // The limit counts selected rows, not rows read; 0 or a negative value selects all.
        if (limit > 0 && static_cast<int>(lines.size()) >= limit) break;
    }
    if (lines.empty()) {
        std::fprintf(stderr, "align_corpus: no corpus lines selected\n");
        return 1;
    }

    std::error_code made;
    // An existing directory is not an error; failures come back through the error_code rather than
    // as an exception.
    std::filesystem::create_directories(s.out, made);
    if (made) {
        std::fprintf(stderr, "align_corpus: cannot make %s: %s\n", s.out.c_str(), made.message().c_str());
        return 1;
    }
    InstallDefaultAudioFileReaders();
    // One slot per line, so each worker writes only the slots for its own indices and no lock is
    // needed.
    std::vector<std::string> errors(lines.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&]() {
            // The atomic counter hands out each index once: with 2 threads and 3 lines, the
            // threads take 0 and 1, one then takes 2, and each stops when it draws an index of 3
            // or more. Lines with the same name write to the same file.
            for (size_t i = next++; i < lines.size(); i = next++) {
                errors[i] = AlignOne(s, lines[i], s.out + "/" + lines[i].name + ".zuvo");
            }
        });
    }
    // All workers must finish before errors is read.
    for (std::thread& t : pool) t.join();

    std::ofstream pairs(s.out + "/pairs.txt");
    int failed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!errors[i].empty()) {
            std::fprintf(stderr, "align_corpus: %s\n", errors[i].c_str());
            ++failed;
        }
        // Every selected line gets a pair, including lines whose recognition reported an error.
        pairs << lines[i].reference << " " << s.out << "/" << lines[i].name << ".zuvo\n";
    }
    std::printf("%zu utterances aligned (%d with errors); pairs in %s/pairs.txt\n", lines.size(),
                failed, s.out.c_str());
    // The run fails only when every utterance had an error.
    return failed == static_cast<int>(lines.size()) ? 1 : 0;
}
