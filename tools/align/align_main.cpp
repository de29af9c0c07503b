// Developer tool: aligns a recording with a script (or recognises it without text) through the
// program's own recognition run, and writes a results file or prints the records. Used by later
// work and the benchmarks.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "app/core/file_use.h"
#include "app/core/recognition_run.h"
#include "engine/api/error_messages.h"
#include "engine/api/progress.h"
#include "engine/audio/default_audio_readers.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/text/lexicon_file.h"
#include "engine/text/text_encoding.h"
#include "engine/util/file_utils.h"
#include "engine/util/built_in_resources.h"
#include "model/sync_results_file.h"
#include "platform/safe_save.h"

namespace {

// Printed to stdout with status 0 for -h or --help. The record format and the exit codes it gives
// are the ones the printf and the returns in main produce.
const char* const kUsage =
    "usage: murmurex_align [options] AUDIO\n"
    "\n"
    "Aligns AUDIO (WAV, NIST, MP3 or Ogg Vorbis) with a script, or recognises its phonemes without\n"
    "one, through the engine's entry points, and prints the records or writes a results file.\n"
    "\n"
    "Script (text-based alignment; without one the recognition is textless):\n"
    "  --script FILE          script text file (UTF-8, or code page 1252 when not valid UTF-8);\n"
    "                         cut tags <cut ms=\"N\"/> split it into segments (N counts from\n"
    "                         the start of AUDIO, also with --start-ms)\n"
    "  --text TEXT            the script given on the command line\n"
    "  --lexicon FILE         a .zlex lexicon instead of the built-in English one\n"
    "\n"
    "Model:\n"
    "  --model FILE           acoustic model file (.hmm)\n"
    "  --builtin NAME         built-in model resource (default GENERIC_HMM; FAST_HMM becomes\n"
    "                         GENERIC_HMM for text-based alignment)\n"
    "  --constraints FILE     phone constraints text file\n"
    "  --default-constraints  the built-in phone constraint text\n"
    "  --trigram FILE         phone trigram language model (.trig) for textless recognition\n"
    "  --builtin-trigram      the built-in phone trigram model\n"
    "\n"
    "Search and results:\n"
    "  --beam N               beam width of the text-based search (500 to 8000; default 2000)\n"
    "  --sub-phonemes         add the sub-phoneme (state run) records\n"
    "  --no-rescale           keep the recogniser's phoneme values (no rescaling pass)\n"
    "  --start-ms N           align only the audio from N milliseconds on\n"
    "  --length-ms N          ... and this many milliseconds of it\n"
    "  --out FILE             write a results file (.zuvo) with the script (never over a file\n"
    "                         the run reads nor one you may not write, and never into a\n"
    "                         full disk: refused before the work starts)\n"
    "  --print                print the records (the default without --out)\n"
    "  --quiet                print nothing but errors\n"
    "  -h, --help             this text\n"
    "\n"
    "Printed records, one per line: type start_ms end_ms label value \"text\"\n"
    "(type 1 phoneme, 2 word, 3 punctuation, 4 markup, 5 sub-phoneme).\n"
    "Exit status: 0, or the engine's error code (8: no complete path, still written).\n";

// lengthMs -1 stands for no --length-ms and becomes a frame count of -1 below. beam 0 is passed on
// as is when --beam is not given. rescale is on and builtin is the generic model resource unless
// options change them.
struct Options {
    std::string audio, scriptFile, text, lexicon, modelFile, builtin = kGenericModelResource;
    std::string constraintsFile, trigramFile, outFile;
    bool haveText = false, defaultConstraints = false, builtinTrigram = false;
    bool subPhonemes = false, rescale = true, print = false, quiet = false;
    int beam = 0, startMs = 0, lengthMs = -1;
};

// Base 10 only. It returns false for an empty string, for trailing characters such as "12ms", and
// for values outside -2147483647 to 2147483647.
bool ParseInt(const char* s, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < -2147483647L || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

// The message goes to stderr with the tool's name, and the code is returned for main to exit with.
// Code 2 is used for command-line and output-path refusals.
int Fail(const std::string& message, int code = 2) {
    std::cerr << "murmurex_align: " << message << "\n";
    return code;
}

// Status text goes to stderr so that stdout holds only printed records. Frame counts are shown
// every 6000 frames, ending in a carriage return so each overwrites the last, and main writes a
// line end after the run to close that line.
class CConsoleProgress : public CProgress {
public:
    explicit CConsoleProgress(bool quiet) : quiet_(quiet) {}
    void SetStatusText(const char* text) override {
        if (!quiet_) std::cerr << text << "\n";
    }
    bool Progress(int done, int total) override {
        if (!quiet_ && total > 0 && done % 6000 == 0) std::cerr << "  " << done << " / " << total << " frames\r";
        return false;
    }

private:
    bool quiet_;
};

// These deleters make every early return in main release the recording and a loaded lexicon
// through their own destroy functions.
struct AudioDeleter {
    void operator()(CMemoryPCMStream* p) const { p->Destroy(); }
};
struct TranscriberDeleter {
    void operator()(CTranscriber* p) const { DestroyTranscriber(p); }
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it. It returns false when
        // the option is the last argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        // Works like value but parses with ParseInt. i advances even when parsing fails, and ok
        // then reports the bad value.
        auto number = [&](int* out) { return i + 1 < argc && ParseInt(argv[++i], out); };
        bool ok = true;
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--script") ok = value(&o.scriptFile);
        else if (a == "--text") ok = (o.haveText = value(&o.text));
        else if (a == "--lexicon") ok = value(&o.lexicon);
        else if (a == "--model") ok = value(&o.modelFile);
        else if (a == "--builtin") ok = value(&o.builtin);
        else if (a == "--constraints") ok = value(&o.constraintsFile);
        else if (a == "--default-constraints") o.defaultConstraints = true;
        else if (a == "--trigram") ok = value(&o.trigramFile);
        else if (a == "--builtin-trigram") o.builtinTrigram = true;
        else if (a == "--beam") ok = number(&o.beam);
        else if (a == "--sub-phonemes") o.subPhonemes = true;
        else if (a == "--no-rescale") o.rescale = false;
        else if (a == "--start-ms") ok = number(&o.startMs) && o.startMs >= 0;
        else if (a == "--length-ms") ok = number(&o.lengthMs) && o.lengthMs >= 0;
        else if (a == "--out") ok = value(&o.outFile);
        else if (a == "--print") o.print = true;
        else if (a == "--quiet") o.quiet = true;
        else if (!a.empty() && a[0] == '-') return Fail("unknown option " + a + " (see --help)");
        else if (o.audio.empty()) o.audio = a;
        else return Fail("more than one audio file given");
        // ok is false for a missing value, an unparsable number, or a negative --start-ms or
        // --length-ms.
        if (!ok) return Fail("option " + a + " needs a valid value");
    }
    if (o.audio.empty()) return Fail("no audio file given (see --help)");
    // The script file is read into o.text, so from here on --script and --text follow one path.
    // Read warnings are printed but do not stop the run.
    if (!o.scriptFile.empty()) {
        if (o.haveText) return Fail("--script and --text exclude each other");
        std::vector<ScriptWarning> readWarnings;
        std::string error, why;
        if (!ReadScriptFile(o.scriptFile, &o.text, &readWarnings, &error)) {
            // The code FileReadFailure returns becomes the tool's exit status.
            const int code = FileReadFailure(o.scriptFile, error, kErrFileNotFound, &why);
            return Fail("script file \"" + o.scriptFile + "\": " + why, code);
        }
        for (const ScriptWarning& w : readWarnings) {
            std::cerr << "murmurex_align: warning: " << o.scriptFile << ": " << w.ToString() << "\n";
        }
        o.haveText = true;
    }
    // Only a script makes the run text-based. A script holding nothing but spaces, tabs and line
    // ends is refused rather than run textless.
    const bool textBased = o.haveText;
    if (textBased && o.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return Fail("the script is empty");
    }
    // Without --out, records are printed unless --quiet is given. With --out, they are printed
    // only when --print asks for them.
    if (!o.print && o.outFile.empty()) o.print = !o.quiet;
    // The output is checked before the work: an alignment may take an hour, and a results file
    // written over one of the run's own inputs would lose it.
    if (!o.outFile.empty()) {
        // Options not given leave empty paths in this list. The role text is what the refusal
        // names.
        const std::vector<file_in_use> inputs = {
            {o.audio, "the recording", "this run"},
            {o.scriptFile, "the script file (--script)", "this run"},
            {o.lexicon, "the lexicon (--lexicon)", "this run"},
            {o.modelFile, "the acoustic model (--model)", "this run"},
            {o.constraintsFile, "the phone constraints file (--constraints)", "this run"},
            {o.trigramFile, "the phone trigram file (--trigram)", "this run"},
        };
        if (const file_in_use* input = FileReplacedBy(o.outFile, inputs)) {
            return Fail("--out \"" + o.outFile + "\" would replace " + input->role + " \"" + input->path +
                        "\", which this run reads; choose another output file");
        }
        std::string why;
        // The saver's reasons are whole sentences naming the file (and where a link leads).
        if (!CanSaveFile(o.outFile, &why)) return Fail(FileWriteFailure(o.outFile, why));
    }

    // The recording is converted on reading to one channel of 16-bit samples at the 16 kHz rate
    // set below.
    InstallDefaultAudioFileReaders();
    PCMFormat target;
    target.sampleRate = 16000u << 16;
    target.bitsPerSample = 16;
    target.channels = 1;
    CMemoryPCMStream* rawAudio = nullptr;
    int code = CreateMemoryPCMStreamFromFile(o.audio.c_str(), &target, nullptr, &rawAudio);
    // The stream is owned before the code is checked, so a failed load that still made a stream is
    // destroyed on return. unique_ptr never calls AudioDeleter for null.
    const std::unique_ptr<CMemoryPCMStream, AudioDeleter> audio(rawAudio);
    if (code != 0) {
        // A missing file gets the plain file message. Other failures get the recording text, which
        // is given the stream as loaded.
        const std::string why =
            code == kErrFileNotFound ? FileErrorMessage(code, o.audio) : RecordingLoadFailureText(code, audio.get());
        return Fail(o.audio + ": " + why, code);
    }

    RecognitionParams params;
    params.audio = audio.get();
    // Times become frames of the converted audio. A start at or past the last frame is refused,
    // naming the audio's length, but only when the frame count is positive.
    params.startFrame = audio->MsToFrames(o.startMs);
    params.frameCount = o.lengthMs < 0 ? -1 : audio->MsToFrames(o.lengthMs);
    if (audio->GetFrameCount() > 0 && params.startFrame >= audio->GetFrameCount()) {
        return Fail("--start-ms " + std::to_string(o.startMs) + " lies past the end of the audio (" +
                        std::to_string(static_cast<long long>(audio->FramesToMs(audio->GetFrameCount()))) + " ms)",
                    kErrOutOfRange);
    }
    // A length that gives zero frames, as --length-ms 0 does, is refused instead of aligning
    // nothing.
    if (o.lengthMs >= 0 && params.frameCount == 0) return Fail("--length-ms gives no audio frame", kErrOutOfRange);

    // The model: a file, or a built-in resource.
    std::string modelBytes;
    // The model file is read whole into modelBytes, up to kMaxModelFileBytes. params keeps only
    // its pointer, so modelBytes must outlive RunRecognition.
    if (!o.modelFile.empty()) {
        std::string why;
        code = ReadModelFile(o.modelFile, kMaxModelFileBytes, &modelBytes, &why);
        if (code != 0) return Fail("model file \"" + o.modelFile + "\": " + why, code);
        params.modelImage = modelBytes.data();
        params.modelImageSize = static_cast<int>(modelBytes.size());
    } else {
        params.builtInModel = o.builtin;
    }
    params.constraintsFile = o.constraintsFile;
    // A --constraints file wins over --default-constraints when both are given.
    if (o.constraintsFile.empty() && o.defaultConstraints) params.constraintsText = kBuiltInPhoneConstraints;
    params.trigramFile = o.trigramFile;
    params.builtInTrigram = o.builtinTrigram;

    std::unique_ptr<CTranscriber, TranscriberDeleter> lexicon;
    // A script and a lexicon serve text-based runs only, so a --lexicon given to a textless run is
    // never opened.
    if (textBased) {
        params.script = o.text;
        if (!o.lexicon.empty()) {
            CTranscriber* transcriber = nullptr;
            code = LoadLexiconFile(o.lexicon.c_str(), &transcriber);
            // The pointer is owned before the code check, so a transcriber made by a failing load
            // is still destroyed.
            lexicon.reset(transcriber);
            if (code != 0) return Fail("lexicon " + o.lexicon + ": " + FileErrorMessage(code, o.lexicon), code);
            params.transcriber = transcriber;
        }
    }
    params.beam = o.beam;
    params.rescale = o.rescale;
    params.stateRuns = o.subPhonemes;
    params.articulate = false;  // the tool neither prints nor writes articulation keys
    // params holds the address of progress, which lives on main's stack until after
    // RunRecognition.
    CConsoleProgress progress(o.quiet);
    params.progress = &progress;

    RecognitionResult result;
    // kErrNoPath is the one failure that goes on. It is warned about, its records are printed and
    // saved like a success, and it becomes the exit status at the end.
    code = RunRecognition(params, &result);
    if (!o.quiet) std::cerr << "\n";
    if (code != 0 && code != kErrNoPath) return Fail(result.message, code);
    if (code == kErrNoPath) std::cerr << "murmurex_align: warning: " << result.message << "\n";
    for (const ScriptWarning& w : result.warnings) std::cerr << "murmurex_align: warning: script " << w.ToString() << "\n";
    if (o.print) {
        for (const RecognitionRecord& r : result.records) {
            // Each record is printed as type, start ms, end ms, label, value and quoted text, the
            // format the usage describes.
            std::printf("%d %d %d %s %g \"%s\"\n", r.type, r.start, r.end, r.label.c_str(), r.value, r.text.c_str());
        }
    }
    if (!o.outFile.empty()) {
        // The file holds the result track, the paths of the recording and script, and the script
        // text. A failed save exits with kErrFileInUse whatever its reason.
        sync_results_file file;
        file.results = result.track;
        file.audio_path = o.audio;
        file.text_file_path = o.scriptFile;
        file.script_text = o.text;
        std::string why;
        const bool saved = SaveResultsFile(file, o.outFile,
                                           kWriteHeader | kWritePhonemes | kWriteWords | kWritePunctuation |
                                               kWriteXml | kWriteScript,
                                           &why);
        if (!saved) return Fail(FileWriteFailure(o.outFile, why), kErrFileInUse);
    }
    // The status is 0, or kErrNoPath when no complete path was found but the results were still
    // printed and written.
    return code;
}
