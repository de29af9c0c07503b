// Trains an acoustic model file from the generated corpus (tools/corpus/make_corpus.py).
//
//   train_models --corpus corpus.tsv --out MODEL.hmm [--voices all|male|female] [--layout 38|15]
//                [--real-corpus real.tsv] [--threads 8] [--passes 4] [--realign 0]
//                [--realign-exact] [--mixtures 10] [--floor 0.02] [--limit N] [--name NAME]
//                [--dictionary FILE] [--flat-exits] [--forward-scale 1]
//                [--prior MODEL.hmm [--prior-weight 16]]
//
// --prior adapts a trained model of the same shape (the model of all voices, say) to the selected
// voices: each state's mixture moves towards their frames as far as their number outweighs the
// prior weight, so that a model of one kind of voice keeps what the larger model learnt where its
// own data is thin.
//
// --real-corpus adds recordings of people (tools/corpus/make_real_corpus.py) whose reference
// alignments were made by a recogniser and are only approximate. After the passes of state
// realignment inside the reference phones, --realign passes align those utterances' sentences
// anew with the engine's text-based recogniser (built-in transcriber over the dictionary text) and
// re-estimate the models from the new phones and states. The synthesised utterances keep their
// exact phone times unless --realign-exact.
//
// Uses the corpus lines of split "train"; --voices male takes male voices, female takes female
// voices and male voices made higher by a speed change. --layout 15 trains the 19 mouth-shape
// classes with the 15-feature settings.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/default_audio_readers.h"
#include "engine/util/file_utils.h"
#include "engine/util/memory_buffer.h"
#include "tools/trainer/model_trainer.h"

namespace {

// One tab-separated row of a corpus file. It has seven fields, and the last one, text, takes the
// rest of the row. approximate is not read from the row: it is true only for rows of the
// --real-corpus file, and it is copied into the utterance so that realignment may move that
// utterance's labels.
struct CorpusLine {
    std::string name, voice, gender, split, wav, alignment, text;
    bool approximate = false;
};

#ifndef MURMUREX_SOURCE_DIR
// When the build does not define the source directory, the default dictionary path is resolved
// against the working directory.
#define MURMUREX_SOURCE_DIR "."
#endif

// Returns 2 for bad or unknown arguments. Failures while reading, training or writing return 1
// instead, so a caller can tell the two apart.
int Usage() {
    std::fprintf(stderr,
                 "usage: train_models --corpus FILE --out MODEL.hmm [--voices all|male|female]\n"
                 "                    [--layout 38|15] [--real-corpus FILE] [--threads N]\n"
                 "                    [--passes N] [--realign N] [--realign-exact] [--mixtures N]\n"
                 "                    [--floor SHARE] [--limit N] [--name NAME]\n"
                 "                    [--dictionary FILE] [--flat-exits] [--forward-scale F]\n"
                 "                    [--prior MODEL.hmm [--prior-weight W]]\n"
                 "  --real-corpus  recordings with approximate reference alignments\n"
                 "  --floor     variance floor as a share of each feature's global variance\n"
                 "  --realign   passes of realignment by the engine's text-based recogniser\n"
                 "  --realign-exact  realign the synthesised utterances too\n"
                 "  --flat-exits  phone exits shared equally instead of by the phone bigram\n"
                 "  --forward-scale  scale of each step to the next state inside a phone (0 < F <= 1)\n"
                 "  --prior     adapt this model (same shape) to the selected voices instead of\n"
                 "              training from nothing; W frames of a state weigh as much as the prior\n");
    return 2;
}

}  // namespace

// Parses and checks the flags, then reads the dictionary, but only if realignment is asked for. It
// selects the corpus rows, loads the utterances in parallel and drops those that fail. It then
// loads an optional prior, composes the model's description, trains, and writes the model file.
int main(int argc, char** argv) {
    std::string corpus, realCorpus, out, voices = "all", name = "MODEL", priorPath;
    int layout = 38, limit = 0;
    std::string dictionaryPath = MURMUREX_SOURCE_DIR "/resources/dictionary/dictionary.txt";
    TrainingOptions options;
    // hardware_concurrency may report 0 when it cannot tell, so the default is at least one
    // thread.
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument. A flag given last gets an empty string, so "--threads" at
        // the end becomes atoi("") = 0 and is refused below, and "--out" at the end leaves out
        // empty.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        // A repeated flag keeps its last value, and any unrecognised argument ends parsing with
        // the usage text.
        if (arg == "--corpus") corpus = value();
        else if (arg == "--real-corpus") realCorpus = value();
        else if (arg == "--realign-exact") options.realignExact = true;
        else if (arg == "--forward-scale") options.forwardScale = std::atof(value().c_str());
        else if (arg == "--prior") priorPath = value();
        else if (arg == "--prior-weight") options.priorWeight = std::atof(value().c_str());
        else if (arg == "--out") out = value();
        else if (arg == "--voices") voices = value();
        else if (arg == "--name") name = value();
        else if (arg == "--layout") layout = std::atoi(value().c_str());
        else if (arg == "--threads") options.threads = std::atoi(value().c_str());
        else if (arg == "--passes") options.passes = std::atoi(value().c_str());
        else if (arg == "--mixtures") options.mixtures = std::atoi(value().c_str());
        else if (arg == "--limit") limit = std::atoi(value().c_str());
        else if (arg == "--floor") options.varianceFloor = std::atof(value().c_str());
        else if (arg == "--realign") options.realignPasses = std::atoi(value().c_str());
        else if (arg == "--dictionary") dictionaryPath = value();
        else if (arg == "--flat-exits") options.bigramExits = false;
        else return Usage();
    }
    // The negated comparisons also refuse a NaN, which atof returns for "nan". For example,
    // --forward-scale 0 or 1.5 is refused and 1 is accepted; --prior-weight 0 is allowed and means
    // the frames alone decide.
    if (corpus.empty() || out.empty() || (voices != "all" && voices != "male" && voices != "female") ||
        options.threads < 1 || options.mixtures < 1 || options.passes < 0 || options.realignPasses < 0 ||
        !(options.varianceFloor > 0.0) || !(options.forwardScale > 0.0 && options.forwardScale <= 1.0) ||
        !(options.priorWeight >= 0.0)) {
        return Usage();
    }
    CFeatureConfig config;
    // A layout the standard settings do not build returns usage. Layout 15 selects the 19
    // mouth-shape classes, and any other accepted layout selects the full 40 labels.
    if (!MakeStandardFeatureConfig(layout, &config)) return Usage();
    const LabelSet set = layout == 15 ? VisemeLabelSet() : FullLabelSet();
    // Utterances carry the 40 codes; the recipe maps them onto a smaller set at the end.
    const LabelSet full = FullLabelSet();
    std::string dictionary;
    // Without realignment passes the dictionary stays empty, and that empty text is what
    // TrainWithRealignment receives.
    if (options.realignPasses > 0) {
        std::string why;
        // The dictionary read is bounded by kMaxModelFileBytes. The empty check is separate so
        // that an empty but readable file is still reported.
        if (!ReadRegularFile(dictionaryPath, kMaxModelFileBytes, &dictionary, &why)) {
            std::fprintf(stderr, "train_models: cannot read the dictionary: %s\n", why.c_str());
            return 1;
        }
        if (dictionary.empty()) {
            std::fprintf(stderr, "train_models: cannot read the dictionary %s\n", dictionaryPath.c_str());
            return 1;
        }
    }

    std::vector<CorpusLine> lines;
    std::vector<std::string> voiceNames;
    // Appends to the shared lines and voiceNames. It runs first for the synthesised corpus and
    // then for the recordings, so --limit counts across both: with --limit 100 and 100 synthesised
    // rows selected, no recording is added.
    auto readCorpus = [&](const std::string& path, bool approximate) {
        // Only an ordinary file: a pipe or a device would block the tool.
        std::string text, why;
        if (!ReadRegularFile(path, kMaxModelFileBytes, &text, &why)) {
            std::fprintf(stderr, "train_models: %s\n", why.c_str());
            return false;
        }
        std::istringstream in(text);
        for (std::string row; std::getline(in, row);) {
            std::istringstream f(row);
            CorpusLine c;
            // A row with fewer than seven tab-separated fields is skipped without a message.
            if (!std::getline(f, c.name, '\t') || !std::getline(f, c.voice, '\t') ||
                !std::getline(f, c.gender, '\t') || !std::getline(f, c.split, '\t') ||
                !std::getline(f, c.wav, '\t') || !std::getline(f, c.alignment, '\t') ||
                !std::getline(f, c.text)) {
                continue;
            }
            if (c.split != "train") continue;
            if (voices == "male" && c.gender != "male") continue;
            // The female selection also takes rows whose gender is "raised".
            if (voices == "female" && c.gender != "female" && c.gender != "raised") continue;
            // The limit is checked after the filters, so it counts selected rows only, and break
            // stops reading the rest of that file.
            if (limit > 0 && static_cast<int>(lines.size()) >= limit) break;
            c.approximate = approximate;
            lines.push_back(c);
            // Keeps voices in first-seen order without duplicates. The list only feeds the
            // description text.
            if (std::find(voiceNames.begin(), voiceNames.end(), c.voice) == voiceNames.end()) {
                voiceNames.push_back(c.voice);
            }
        }
        return true;
    };
    // Short-circuit order: the recordings are read only after the synthesised corpus succeeded.
    if (!readCorpus(corpus, false) || (!realCorpus.empty() && !readCorpus(realCorpus, true))) return 1;
    if (lines.empty()) {
        std::fprintf(stderr, "train_models: no training lines selected\n");
        return 1;
    }

    // This start time covers loading and training, so the final message reports both together.
    const auto t0 = std::chrono::steady_clock::now();
    InstallDefaultAudioFileReaders();
    std::vector<TrainingUtterance> utterances(lines.size());
    std::vector<std::string> errors(lines.size());
    {
        std::vector<std::thread> pool;
        // Work queue: each thread takes the next index atomically. Every slot of utterances and
        // errors is written by one thread only, so no lock is needed, and join completes all
        // writes before the results are read.
        std::atomic<size_t> next{0};
        for (int t = 0; t < options.threads; ++t) {
            pool.emplace_back([&]() {
                for (size_t i = next++; i < lines.size(); i = next++) {
                    // text and approximate are set even when loading failed; such entries are
                    // dropped in the loop below.
                    errors[i] = LoadUtterance(lines[i].wav, lines[i].alignment, config, full, &utterances[i]);
                    utterances[i].text = lines[i].text;
                    utterances[i].approximate = lines[i].approximate;
                }
            });
        }
        for (std::thread& t : pool) t.join();
    }
    // good receives only the utterances that loaded, moved out of utterances. recorded counts the
    // approximate ones for the description.
    std::vector<TrainingUtterance> good;
    size_t frames = 0, recorded = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!errors[i].empty()) {
            std::fprintf(stderr, "train_models: skipped %s\n", errors[i].c_str());
            continue;
        }
        frames += utterances[i].frames;
        if (utterances[i].approximate) ++recorded;
        good.push_back(std::move(utterances[i]));
    }
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Treats 6000 frames as one minute, that is 100 frames a second.
    std::printf("%zu utterances, %zu frames (%.1f minutes of speech), features in %.1f s\n",
                good.size(), frames, frames / 6000.0, loadSeconds);

    // Declared before priorOwner, so the model is destroyed before the image it was created from.
    CMemoryBuffer priorImage;
    std::string mixturesFrom = "mixtures by splitting";
    CAccousticHMM* priorModel = nullptr;
    if (!priorPath.empty()) {
        char text[kAccErrorTextSize] = "";
        if (!priorImage.LoadFile(priorPath.c_str()) ||
            CreateAccHMM(priorImage.data.get(), static_cast<int>(priorImage.size), text, &priorModel) != 0) {
            std::fprintf(stderr, "train_models: cannot read the prior model %s %s\n", priorPath.c_str(), text);
            return 1;
        }
        options.prior = priorModel;
        // Info begins "name: ..." in models written by this tool, so the text before the first ':'
        // is the prior's name. With no ':' the whole text is kept, and an empty name falls back to
        // the path.
        std::string priorName = priorModel->Info() != nullptr ? priorModel->Info() : "";
        priorName = priorName.substr(0, priorName.find(':'));
        std::ostringstream adapted;
        adapted << "mixtures adapted from " << (priorName.empty() ? priorPath : priorName) << " (prior weight "
                << options.priorWeight << " frames)";
        mixturesFrom = adapted.str();
    }
    // From here on, every return destroys the prior model.
    const std::unique_ptr<CAccousticHMM, void (*)(CAccousticHMM*)> priorOwner(
        priorModel, [](CAccousticHMM* m) { if (m != nullptr) DestroyAccHMM(m); });
    std::ostringstream info;
    std::time_t now = std::time(nullptr);
    char date[32];
    // The date is taken in UTC.
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    // options.states has no flag, so the description reports its default. The synthesised count is
    // good.size() minus the recordings.
    info << name << ": " << set.labels.size() << " phone models x " << options.states << " states x "
         << options.mixtures << " diagonal Gaussians, " << config.numFeatures << " features. "
         << "Trained " << date << " by train_models on " << good.size() - recorded
         << " synthesised utterances";
    if (recorded > 0) info << " and " << recorded << " recordings of people";
    info << " (" << frames << " frames; voices " << voices << ":";
    for (const std::string& v : voiceNames) info << " " << v;
    info << "), augmented with gain, noise, reverberation, speed and equalisation. States initialised "
            "by equal split of the reference phone times (the synthesisers' own";
    if (recorded > 0) info << "; for the recordings, the text-based recogniser's";
    info << "), " << mixturesFrom << ", " << options.passes << " passes of state realignment and re-estimation";
    if (options.realignPasses > 0) {
        info << ", then " << options.realignPasses << " pass" << (options.realignPasses > 1 ? "es" : "")
             << " of realignment of the " << (options.realignExact ? "utterances" : "recordings")
             << " by the text-based recogniser and re-estimation";
    }
    info << "; transitions from state occupancies";
    if (options.forwardScale != 1.0) info << ", steps inside a phone scaled by " << options.forwardScale;
    info << ", phone exits " << (options.bigramExits ? "weighted by the training phone bigram." : "shared equally.");
    // Training stores this text in the model, and it is printed again after writing.
    options.info = info.str();

    CAccousticHMM model;
    // good is passed by pointer because realignment rewrites the utterances' frame labels. The
    // utterances carry the 40 codes, while set may be the smaller class set they are mapped onto.
    const std::string error = TrainWithRealignment(&good, set, config, options, dictionary, &model);
    if (!error.empty()) {
        std::fprintf(stderr, "train_models: %s\n", error.c_str());
        return 1;
    }
    // A failed write exits with 1 after training has finished, so the trained model is lost.
    if (!model.Write(out.c_str())) {
        std::fprintf(stderr, "train_models: cannot write %s\n", out.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s written in %.1f s\n%s\n", out.c_str(), seconds, model.Info());
    return 0;
}
