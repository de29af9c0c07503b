// Fuzz target: the transcriber on long scripts. The script target caps its input at a few
// kilobytes, so costs that grow faster than the text (copying on every append, memory per
// character) never show there. Here a short pattern is repeated to a script of up to 192 KB:
// the first byte chooses the length (3 KB steps), the rest is the pattern. The committed seeds
// stay short so that each runs in well under half a second under the sanitizers: their cost grows
// with the script (a script of numbers about 2 ms a kilobyte), and CI on a busy machine runs them
// several times slower. How a word's work grows with its length is counted in steps by the
// letter-to-sound tests, not timed here.
#include <cstdlib>
#include <string>

#include "engine/text/lexicon_file.h"
#include "engine/text/transcriber.h"

namespace {

constexpr size_t kMaxPattern = 64;
constexpr size_t kLengthStep = 3072;

// Made and released for every input: a transcriber kept across inputs keeps the buffers of the
// longest script, so libFuzzer's leak check sees more allocations than frees and runs every such
// input a second time. The dictionary is two words, so making one costs next to nothing.
CTranscriber* NumbersOnlyTranscriber() {
    // Long runs of words would only measure the dictionary; a small one keeps the rest in view.
    static const char kDictionary[] = "HELLO=hEHlOW\nWORLD=wERld\n";
    CTranscriber* made = nullptr;
    CreateDefaultTranscriber(kDictionary, static_cast<int>(sizeof kDictionary - 1), &made);
    return made;
}

struct TranscriberReference {
    CTranscriber* transcriber;
    ~TranscriberReference() {
        if (transcriber) transcriber->Release();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kMaxPattern + 1) return 0;
    const TranscriberReference reference{NumbersOnlyTranscriber()};
    CTranscriber* transcriber = reference.transcriber;
    if (!transcriber) std::abort();
    const size_t length = (data[0] % 64 + 1) * kLengthStep;
    const std::string pattern(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (pattern.find('\0') != std::string::npos) return 0;
    std::string script;
    script.reserve(length + pattern.size());
    while (script.size() < length) script += pattern;
    transcriber->Transcribe(script.c_str());
    int count = 0;
    const TranscriptMarker* markers = transcriber->GetOutputMarkers(&count);
    const char* phonemes = transcriber->GetTranscription();
    const int phonemeLength = phonemes ? static_cast<int>(std::string(phonemes).size()) : 0;
    int previousStart = 0;
    for (int i = 0; i < count; ++i) {
        const TranscriptMarker& m = markers[i];
        if (m.textStart < previousStart || m.textEnd < m.textStart || m.textEnd > static_cast<int>(script.size()))
            std::abort();
        if (m.phonemeStart < 0 || m.phonemeStart > phonemeLength + 1) std::abort();
        previousStart = m.textStart;
    }
    return 0;
}
