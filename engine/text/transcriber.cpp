// The transcriber's token loop: words, markup tags, punctuation and spelled characters, with the
// phoneme string, the output markers and their slots of alternative pronunciations. Numbers,
// money, addresses and titles are in transcriber_numbers.cpp.
#include "engine/text/transcriber.h"

#include <cctype>
#include <clocale>
#include <cstring>
#include <map>

#include "engine/api/progress.h"
#include "engine/text/pronunciation_dictionary.h"
#include "engine/text/text_classes.h"
#include "engine/util/mem_alloc.h"
#include "engine/util/string_utils.h"
#include "engine/util/xml_tag.h"

namespace {

// Starting capacity and growth step of the input, phoneme and marker arrays; Transcribe sets the
// growth step again on each call.
constexpr int kArrayGrowBy = 256;
// Longer words are handed on in pieces of this many characters.
constexpr int kLongestWord = 254;
// Arena blocks are at least 64 KiB; a single request larger than that gets a block of exactly its
// own size.
constexpr size_t kArenaBlockSize = 64 * 1024;
// Characters read between two questions whether to cancel (a few milliseconds of work).
constexpr int kCharactersPerCancelCheck = 8192;

// The alternatives of a breath slot, used by both <breath> and automatic breaths after
// punctuation.
const char* const kBreaths[] = {"hEY", "hAEhAE", "hUHh", "hEYhEYhEY"};
// A <laugh> slot offers "hAHx" repeated from one up to this many times.
constexpr int kLaughAlternatives = 7;

// True only when the whole prefix sits at the start: a text shorter than the prefix compares
// unequal. The test is case-sensitive.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The integer at the start of text as atoi reads it, held to the int range instead of
// overflowing.
int32_t ParseInteger(const std::string& text) {
    // Leading blanks are skipped, then one optional sign, then digits up to the first non-digit; a
    // text with no digits gives 0.
    size_t k = 0;
    while (k < text.size() && IsSpace(static_cast<unsigned char>(text[k]))) ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    int64_t value = 0;
    for (; k < text.size() && IsDigit(static_cast<unsigned char>(text[k])); ++k) {
        value = value * 10 + (text[k] - '0');
        // The value is clamped as soon as it passes the int range: "3000000000" gives INT32_MAX.
        // For "-3000000000" it holds 2147483648, so that the negation below gives exactly
        // INT32_MIN.
        if (value > INT32_MAX) {
            value = negative ? -int64_t(INT32_MIN) : INT32_MAX;
            break;
        }
    }
    // Example: "  -42ms" skips two blanks, reads the sign and then 4 and 2, stops at 'm', and
    // returns -42.
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

// ---- Slot arena ----

void* CTranscriber::SlotArena::Allocate(size_t bytes) {
    // Requests are rounded up to a multiple of 16, so every offset handed out in a block stays a
    // multiple of 16: 20 bytes take 32, and 0 takes 0.
    bytes = (bytes + 15) & ~size_t(15);
    // After Reset the existing blocks are reused in order before any new block is made. A block
    // whose remaining space is too small is passed over, and that space stays unused until the
    // next Reset.
    while (block_ < blocks_.size()) {
        if (used_ + bytes <= sizes_[block_]) {
            void* p = blocks_[block_].get() + used_;
            used_ += bytes;
            return p;
        }
        ++block_;
        used_ = 0;
    }
    // Example: a request of 100000 bytes, after rounding, gets a block of that size rather than
    // 65536.
    const size_t size = bytes > kArenaBlockSize ? bytes : kArenaBlockSize;
    blocks_.push_back(std::make_unique<char[]>(size));
    sizes_.push_back(size);
    block_ = blocks_.size() - 1;
    used_ = bytes;
    return blocks_.back().get();
}

// The blocks are kept for reuse, so memory handed out before, including the slots of earlier
// markers, is overwritten by later Allocate calls.
void CTranscriber::SlotArena::Reset() {
    block_ = 0;
    used_ = 0;
}

// ---- Life cycle ----

CTranscriber::CTranscriber(CPronunciationDictionary* dictionary, CLetterToSoundRules* rules)
    : dictionary_(dictionary),
      ownsDictionary_(true),
      input_(kArrayGrowBy),
      phonemes_(kArrayGrowBy),
      markers_(kArrayGrowBy),
      rules_(rules) {}

// This constructor builds its own letter-to-sound rules and lets the caller say whether the
// dictionary is destroyed with the transcriber; the other constructor always takes the dictionary
// as owned.
CTranscriber::CTranscriber(CPronunciationDictionary* dictionary, bool ownsDictionary)
    : dictionary_(dictionary),
      ownsDictionary_(ownsDictionary),
      input_(kArrayGrowBy),
      phonemes_(kArrayGrowBy),
      markers_(kArrayGrowBy),
      rules_(std::make_unique<CLetterToSoundRules>()) {}

// An owned dictionary is released through its Destroy method. The transcription copy is freed with
// MemFree, the counterpart of the MemAlloc in GetTranscription.
CTranscriber::~CTranscriber() {
    if (ownsDictionary_ && dictionary_) dictionary_->Destroy();
    MemFree(transcription_);
}

int CTranscriber::AddRef() { return ++refCount_; }

// At zero the object deletes itself, so the caller must not touch it after a return of 0.
int CTranscriber::Release() {
    const int count = --refCount_;
    if (count == 0) delete this;
    return count;
}

// Transcribe does all its work before it returns, so the transcriber never reports itself busy.
bool CTranscriber::IsBusy() const { return false; }

void CTranscriber::getTranscriberInfo(TranscriberInfo* out) const {
    if (out) *out = info_;
}

// The copy is forced to end in NUL in both arrays, so an unterminated name or locale from the
// caller cannot carry setlocale past the array's end.
void CTranscriber::setTranscriberInfo(const TranscriberInfo* info) {
    if (info == nullptr) return;
    info_ = *info;
    info_.name[sizeof(info_.name) - 1] = 0;
    info_.locale[sizeof(info_.locale) - 1] = 0;
}

// The old dictionary is destroyed only when it was owned and differs from the new one. Passing the
// same pointer again changes only the ownership flag.
void CTranscriber::SetDictionary(CPronunciationDictionary* dictionary, bool owns) {
    if (ownsDictionary_ && dictionary_ && dictionary_ != dictionary) dictionary_->Destroy();
    dictionary_ = dictionary;
    ownsDictionary_ = owns;
}

// A null text or a length of zero or less clears the constraints; otherwise exactly length bytes
// are copied, embedded NULs included.
void CTranscriber::SetPhoneConstraints(const char* text, int length) {
    if (text == nullptr || length <= 0)
        phoneConstraints_.clear();
    else
        phoneConstraints_.assign(text, static_cast<size_t>(length));
}

// With no constraints the result is null with length 0. The pointer stays valid until the next
// SetPhoneConstraints.
const char* CTranscriber::GetPhoneConstraints(int* length) const {
    if (phoneConstraints_.empty()) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = static_cast<int>(phoneConstraints_.size());
    return phoneConstraints_.c_str();
}

// The markers and their slot strings live in the transcriber and in its arena, so they hold only
// until the next Transcribe.
TranscriptMarker* CTranscriber::GetOutputMarkers(int* count) {
    if (count) *count = markers_.count;
    return markers_.count > 0 ? markers_.data : nullptr;
}

// The phoneme array has no terminator, so it is copied into a NUL-ended buffer. Each call frees
// the buffer of the previous call, and the result is null when the allocation fails.
const char* CTranscriber::GetTranscription() {
    MemFree(transcription_);
    transcription_ = static_cast<char*>(MemAlloc(static_cast<size_t>(phonemes_.count) + 1, 0));
    if (transcription_ == nullptr) return nullptr;
    if (phonemes_.count > 0) std::memcpy(transcription_, phonemes_.data, static_cast<size_t>(phonemes_.count));
    transcription_[phonemes_.count] = 0;
    return transcription_;
}

// ---- Transcribe ----

bool CTranscriber::Transcribe(const char* text) {
    // Automatic breaths are switched on by a tag in the text, so the setting lasts only for one
    // call.
    autoBreath_ = false;
    // The name setlocale gives back lives only until its next call, so it is copied before the
    // switch. A locale whose name cannot be read cannot be restored, so it is left alone; a
    // language locale that does not exist here leaves the current one in force.
    std::string savedLocale;
    // The locale is restored at the end only when the switch here succeeded.
    bool switched = false;
    if (info_.locale[0] != 0) {
        const char* current = std::setlocale(LC_ALL, nullptr);
        if (current != nullptr) {
            savedLocale = current;
            switched = std::setlocale(LC_ALL, info_.locale) != nullptr;
        }
    }

    // A null text is transcribed as an empty one.
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    input_.RemoveAll();
    // The text is copied only when its length fits in an int and the array can be sized for it
    // plus a terminator.
    if (length < static_cast<size_t>(INT32_MAX) && input_.SetSize(static_cast<int>(length) + 1, kArrayGrowBy)) {
        // Bytes of 128 and above stay positive so that they index the character tables.
        for (size_t k = 0; k < length; ++k) input_.data[k] = static_cast<unsigned char>(text[k]);
        // The terminator is what makes NextCharacter return 0 at the end of the text.
        input_.data[length] = 0;
    }
    readIndex_ = 0;
    position_ = 0;
    cancelled_ = false;
    warnings_.clear();
    // These are the last positions of each closing character after mapping, with -1 for none. An
    // opener that lies past the last closer can never be closed: in "a{b" lastBrace_ is -1 and the
    // '{' at 1 is past it.
    lastBrace_ = lastBracket_ = lastAngle_ = -1;
    for (int32_t k = 0; k < input_.count && input_.data[k] != 0; ++k) {
        const int mapped = rules_->MapCharacter(input_.data[k]);
        if (mapped == '}') lastBrace_ = k;
        if (mapped == ']') lastBracket_ = k;
        if (mapped == '>') lastAngle_ = k;
    }
    // All per-call output state is cleared here, so markers, slots and phonemes of a previous text
    // never leak into this one.
    phonemes_.RemoveAll();
    phonemes_.growBy = kArrayGrowBy;
    markers_.RemoveAll();
    markers_.growBy = kArrayGrowBy;
    arena_.Reset();
    pendingSlots_.clear();
    pendingAlternatives_.clear();
    spellingDigits_ = false;

    // The letter-rule bracket is closed below even when Translate throws, since the catch in
    // between swallows everything.
    rules_->BeginUnmatchedLetters();
    try {
        Translate();
    } catch (...) {
        // Memory ran out: what was transcribed so far stands.
    }
    rules_->EndUnmatchedLetters();

    if (switched) std::setlocale(LC_ALL, savedLocale.c_str());
    // The result is false only when the progress asked to cancel.
    return !cancelled_;
}

// Returns 0 at the end of the input and at a NUL inside it; position_ in Translate equals the
// index of c0_ in input_.
int CTranscriber::NextCharacter() {
    if (readIndex_ >= input_.count) return 0;
    const int c = input_.data[readIndex_];
    if (c == 0) return 0;
    // A script of megabytes takes a while: a cancel ends the text here.
    if (progress_ && readIndex_ % kCharactersPerCancelCheck == kCharactersPerCancelCheck - 1 &&
        progress_->Progress(0, 0)) {
        cancelled_ = true;
        // Moving the index to the end makes every later call return 0 at once, without asking the
        // progress again.
        readIndex_ = input_.count;
        return 0;
    }
    ++readIndex_;
    // A character that a language's map turns into NUL reads as a blank: a NUL in the look-ahead
    // would stop Advance in the middle of the text while the characters behind it still match.
    const int mapped = rules_->MapCharacter(c);
    return mapped != 0 ? mapped : ' ';
}

// c0_ to c3_ form a four-character look-ahead. Once c0_ is 0, Advance does nothing and position_
// stops growing, so loops that wait for a closer end at the text's end.
void CTranscriber::Advance() {
    if (c0_ == 0) return;
    c0_ = c1_;
    c1_ = c2_;
    c2_ = c3_;
    c3_ = NextCharacter();
    ++position_;
}

void CTranscriber::AppendPhoneme(char c) {
    // A phoneme that cannot be stored is dropped.
    phonemes_.Append(c);
}

// Several calls in a row leave a single separator, because the string is skipped when the phonemes
// already end in it. Pauses and cuts force a second one.
void CTranscriber::EmitSeparator(bool force) {
    const char* separator = rules_->Word(kWordSeparator);
    const int n = static_cast<int>(std::strlen(separator));
    if (!force && phonemes_.count >= n &&
        std::memcmp(phonemes_.data + phonemes_.count - n, separator, static_cast<size_t>(n)) == 0)
        return;
    for (int k = 0; k < n; ++k) AppendPhoneme(separator[k]);
}

// Every separator character or blank becomes a call to EmitSeparator, so a run of them collapses
// into one separator. Only the separator's first character is compared.
void CTranscriber::AppendPhonemeText(const char* text, size_t length) {
    const char separator = rules_->Word(kWordSeparator)[0];
    for (size_t k = 0; k < length; ++k) {
        const char c = text[k];
        if (c == separator || IsSpace(static_cast<unsigned char>(c)))
            EmitSeparator(false);
        else
            AppendPhoneme(c);
    }
}

// A text that ends in a blank closes its slot: the next piece starts a new one.
void CTranscriber::EmitPhonemes(const char* text, bool newSlot) {
    const size_t length = std::strlen(text);
    AppendPhonemeText(text, length);
    if (length > 0 && text[length - 1] == ' ') newSlot = true;
    if (newSlot) EmitSeparator(false);
    AddSlotText(text, length, newSlot);
}

// Blank text adds nothing. Otherwise the text joins the last slot when that slot holds at most one
// alternative and no new slot is asked for, so "k" followed by "AE" gives the slot ["kAE"]. A slot
// of several alternatives is never extended.
void CTranscriber::AddSlotText(const char* text, size_t length, bool newSlot) {
    bool blank = true;
    for (size_t k = 0; k < length && blank; ++k) blank = IsSpace(static_cast<unsigned char>(text[k]));
    if (blank) return;
    if (!newSlot && !pendingSlots_.empty() && pendingSlots_.back().size() <= 1) {
        std::vector<std::string>& slot = pendingSlots_.back();
        if (slot.empty())
            slot.emplace_back(text, length);
        else
            slot[0].append(text, length);
        return;
    }
    pendingSlots_.emplace_back(1, std::string(text, length));
}

void CTranscriber::AddAlternative(const char* text, size_t length) { pendingAlternatives_.emplace_back(text, length); }

// The vector is cleared after the move, because a moved-from vector is left valid but unspecified.
void CTranscriber::CommitAlternatives() {
    if (pendingAlternatives_.empty()) return;
    pendingSlots_.push_back(std::move(pendingAlternatives_));
    pendingAlternatives_.clear();
}

// The text is split at blanks into alternatives of one slot; a blank text adds no slot. Nothing is
// written to the phoneme string.
void CTranscriber::EmitAlternativeSlot(const char* text) {
    pendingAlternatives_.clear();
    const char* p = text;
    while (*p != 0) {
        while (*p != 0 && IsSpace(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        while (*p != 0 && !IsSpace(static_cast<unsigned char>(*p))) ++p;
        if (p > start) AddAlternative(start, static_cast<size_t>(p - start));
    }
    CommitAlternatives();
}

// With silence the slot also offers "x", so an automatic breath after punctuation may be left out.
void CTranscriber::AddBreathSlot(bool withSilence) {
    std::vector<std::string> slot(std::begin(kBreaths), std::end(kBreaths));
    if (withSilence) slot.emplace_back("x");
    pendingSlots_.push_back(std::move(slot));
}

// Pending slots are copied into the arena so that they outlive pendingSlots_, which the next token
// clears; the copies hold until the next Transcribe resets the arena.
void CTranscriber::FinishMarker(TranscriptMarker& marker) {
    const int length = phonemes_.count;
    // A leading separator is left out of the marker's phonemes unless it is the last phoneme
    // written.
    if (marker.phonemeStart < length - 1 && phonemes_.data[marker.phonemeStart] == rules_->Word(kWordSeparator)[0])
        ++marker.phonemeStart;
    marker.textEnd = position_;
    // phonemeEnd is inclusive, the index of the last phoneme byte: with 12 phonemes written it is
    // 11.
    marker.phonemeEnd = length - 1;
    marker.slotCount = static_cast<int32_t>(pendingSlots_.size());
    marker.slots = nullptr;
    if (marker.slotCount > 0) {
        auto* slots = static_cast<TranscriptSlot*>(arena_.Allocate(sizeof(TranscriptSlot) * pendingSlots_.size()));
        for (size_t s = 0; s < pendingSlots_.size(); ++s) {
            const std::vector<std::string>& alternatives = pendingSlots_[s];
            slots[s].count = static_cast<int32_t>(alternatives.size());
            slots[s].strings = static_cast<char**>(arena_.Allocate(sizeof(char*) * (alternatives.size() + 1)));
            for (size_t a = 0; a < alternatives.size(); ++a) {
                char* copy = static_cast<char*>(arena_.Allocate(alternatives[a].size() + 1));
                std::memcpy(copy, alternatives[a].c_str(), alternatives[a].size() + 1);
                slots[s].strings[a] = copy;
            }
        }
        marker.slots = slots;
    }
    markers_.Append(marker);
}

// The look-ahead is filled first, and one leading separator is written. Each pass makes one marker
// for the token at c0_, except unclosed openers and blanks, which continue without a marker.
void CTranscriber::Translate() {
    c0_ = NextCharacter();
    c1_ = NextCharacter();
    c2_ = NextCharacter();
    c3_ = NextCharacter();
    EmitSeparator(false);
    while (c0_ != 0) {
        pendingSlots_.clear();
        TranscriptMarker marker{};
        marker.textStart = position_;
        marker.phonemeStart = phonemes_.count;
        marker.kind = kTranscriptWord;
        marker.value = -1;

        // Example: in "x ]" with no '[' before it nothing happens, but "[a" with no later ']'
        // finds position 0 past lastBracket_ of -1 and warns.
        if ((c0_ == '{' && position_ > lastBrace_) || (c0_ == '[' && position_ > lastBracket_) ||
            (c0_ == '<' && (IsAlpha(c1_) || c1_ == '?' || c1_ == '/') && position_ > lastAngle_)) {
            // Never closed: read what follows as text rather than hide the rest of the script.
            WarnUnclosed(c0_, c0_ == '{' ? '}' : c0_ == '[' ? ']' : '>');
            Advance();
            continue;
        }
        // The text up to the closer and the closer itself are consumed, and no phonemes are
        // written.
        if (c0_ == '{' || c0_ == '[') {
            // Braced and bracketed text is not spoken.
            const int close = c0_ == '{' ? '}' : ']';
            marker.kind = kTranscriptMarkup;
            while (c0_ != 0 && c0_ != close) Advance();
            Advance();
        } else if (c0_ == '<' && (IsAlpha(c1_) || c1_ == '?' || c1_ == '/')) {
            marker.kind = kTranscriptMarkup;
            ReadTag(marker);
        } else if (IsDigit(c0_)) {
            ReadNumber();
        } else if (IsAlpha(c0_) || c0_ == '\'' || c0_ == '"') {
            ReadWord();
        } else if (c0_ == '$' && IsDigit(c1_)) {
            ReadMoney();
        } else if (IsPunct(c0_)) {
            // Punctuation writes a silence "x" as its own slot and allows a pause there; with
            // automatic breaths on, a breath slot that may also be silent follows.
            marker.kind = kTranscriptPunctuation;
            EmitPhonemes("x", false);
            marker.flags = kTranscriptPauseAllowed;
            if (autoBreath_) AddBreathSlot(true);
            Advance();
        } else if (IsSpace(c0_)) {
            Advance();
            continue;
        } else {
            // A character whose name the rules don't give still gets a marker, with no phonemes.
            SpellLetter(c0_);
            Advance();
        }
        FinishMarker(marker);
    }
}

void CTranscriber::WarnUnclosed(int open, int close) {
    // Past the limit only the last warning says that more were left out (counting lines for each
    // would make a text of many brackets slow).
    if (warnings_.size() >= static_cast<size_t>(kMaxScriptWarnings)) {
        const char more[] = " (and more warnings not shown)";
        std::string& last = warnings_.back().message;
        // sizeof more counts the NUL, so sizeof more - 1 is the length of the suffix; the test
        // keeps the suffix from being added twice.
        if (last.size() < sizeof more || last.compare(last.size() - (sizeof more - 1), std::string::npos, more) != 0)
            last += more;
        return;
    }
    int32_t line = 1;
    for (int32_t k = 0; k < position_ && k < input_.count; ++k)
        if (input_.data[k] == '\n') ++line;
    std::string message = "'";
    message += static_cast<char>(open);
    message += "' without a '";
    message += static_cast<char>(close);
    message += "' after it: the text that follows is read, not skipped as markup";
    warnings_.push_back(ScriptWarning{position_, line, std::move(message)});
}

// ---- Markup ----

void CTranscriber::ReadTag(TranscriptMarker& marker) {
    while (c0_ != 0 && c0_ != '>') Advance();
    // This consumes the '>' itself, so the tag's text is [textStart, position_).
    Advance();
    marker.textEnd = position_;
    std::string tag;
    tag.reserve(static_cast<size_t>(position_ - marker.textStart));
    // The tag is built from mapped characters, so the prefix tests below see the same characters
    // as the rest of the transcriber.
    for (int k = marker.textStart; k < position_; ++k)
        tag.push_back(static_cast<char>(rules_->MapCharacter(input_.data[k])));

    // Example: <pron="new york"> skips to the 'n', drops both quotes as punctuation and gives "NEW
    // YORK", which is said as EmitWord("NEW") and then EmitWord("YORK").
    const bool pron = StartsWith(tag, "<pron");
    if (pron || StartsWith(tag, "<aux")) {
        const size_t eq = tag.find('=');
        if (eq != std::string::npos) {
            size_t k = eq + 1;
            while (k < tag.size() && !IsAlnum(static_cast<unsigned char>(tag[k]))) ++k;
            std::string said;
            for (; k < tag.size() && tag[k] != '>'; ++k) {
                const auto c = static_cast<unsigned char>(tag[k]);
                if (IsSpace(c)) {
                    if (!said.empty() && said.back() != ' ') said.push_back(' ');
                } else if (!IsPunct(c)) {
                    said.push_back(static_cast<char>(c));
                }
            }
            while (!said.empty() && said.back() == ' ') said.pop_back();
            if (!said.empty()) {
                ToUpperInPlace(said);
                size_t start = 0;
                while (start < said.size()) {
                    size_t end = said.find(' ', start);
                    if (end == std::string::npos) end = said.size();
                    EmitWord(said.data() + start, static_cast<int>(end - start));
                    start = end + 1;
                }
                if (pron) {
                    // The tag's words are said in place of the next word of the text.
                    while (IsSpace(c0_)) Advance();
                    // For <pron> the marker is moved onto the next word of the text, which is
                    // skipped and becomes a word marker; an <aux> tag's words are said and the
                    // marker stays markup.
                    marker.textStart = position_;
                    while (c0_ != 0 && !IsSpace(c0_)) Advance();
                    marker.kind = kTranscriptWord;
                }
            }
        }
    }

    // "<cut 250>" takes its value directly. Otherwise the tag is parsed as XML and needs a nonzero
    // ms attribute, as in <cut ms="300"/>; with ms="0", or with no ms, the tag stays plain markup.
    if (StartsWith(tag, "<cut")) {
        const std::string rest = TrimLeft(tag.substr(4));
        if (!rest.empty() && IsDigit(static_cast<unsigned char>(rest[0]))) {
            marker.value = ParseInteger(rest);
            marker.kind = kTranscriptCut;
        } else {
            std::string name;
            std::map<std::string, std::string> attributes;
            int end = 0;
            if (ParseXmlTag(tag, name, attributes, end) && name == "cut") {
                const auto ms = attributes.find("ms");
                if (ms != attributes.end() && !ms->second.empty()) {
                    const int32_t value = ParseInteger(ms->second);
                    if (value != 0) {
                        marker.value = value;
                        marker.kind = kTranscriptCut;
                    }
                }
            }
        }
        if (marker.kind == kTranscriptCut) EmitSeparator(true);
    }

    // Two forced separators and the slot "xx" mark the pause in both the phoneme string and the
    // slots.
    if (StartsWith(tag, "<pause")) {
        EmitSeparator(true);
        EmitSeparator(true);
        AddSlotText("xx", 2, true);
        marker.flags |= kTranscriptPauseAllowed;
    }

    // The laugh, breath and auto-breath tests form one chain, unlike the independent cut and pause
    // tests above; only separators reach the phoneme string.
    if (StartsWith(tag, "<laugh")) {
        EmitSeparator(false);
        pendingAlternatives_.clear();
        std::string laugh;
        for (int n = 0; n < kLaughAlternatives; ++n) {
            laugh += "hAHx";
            AddAlternative(laugh.c_str(), laugh.size());
        }
        CommitAlternatives();
        EmitSeparator(false);
    } else if (StartsWith(tag, "<breath")) {
        EmitSeparator(false);
        pendingAlternatives_.clear();
        for (const char* breath : kBreaths) AddAlternative(breath, std::strlen(breath));
        CommitAlternatives();
        EmitSeparator(false);
    } else if (StartsWith(tag, "<auto-breath-detection")) {
        // From here until the end of this call, every punctuation mark adds a breath slot.
        autoBreath_ = true;
    }
}

// ---- Words ----

void CTranscriber::ReadWord() {
    // The buffer is a member, so its capacity is reused from word to word.
    std::string& word = wordBuffer_;
    word.clear();
    bool abbreviation = false;
    // Example: "U.S.A." collects U, S and A, two Advance calls each, leaving c0_ on the character
    // after the last dot.
    if (IsAlpha(c0_) && c1_ == '.' && IsAlpha(c2_) && c3_ == '.') {
        // U.S.A. is gathered as USA and spelled unless the dictionary knows it.
        abbreviation = true;
        while (IsAlpha(c0_) && c1_ == '.' && static_cast<int>(word.size()) < kLongestWord) {
            word.push_back(static_cast<char>(std::toupper(c0_)));
            Advance();
            Advance();
        }
    } else {
        // At 254 characters the token ends, and the rest of the word is read as the next token.
        while (static_cast<int>(word.size()) < kLongestWord &&
               (IsAlpha(c0_) || rules_->IsWordCharacter(c0_) || c0_ == '\'' || c0_ == '"')) {
            // Double quotes belong to the token but never to the word, so a quoted word is still
            // found in the dictionary.
            if (c0_ != '"') word.push_back(static_cast<char>(IsAlpha(c0_) ? std::toupper(c0_) : c0_));
            Advance();
        }
        // A closing apostrophe is consumed but not part of the word.
        if (!word.empty() && word.back() == '\'') word.pop_back();
    }
    const char* w = word.c_str();
    const int n = static_cast<int>(word.size());

    if (word == "HTTP" && c0_ == ':' && c1_ == '/' && c2_ == '/') {
        SpellWord(w, n);
        for (int k = 0; k < 3; ++k) {
            SpellLetter(c0_);
            Advance();
        }
        ReadWebAddress();
    } else if (word == "WWW" && !IsSpace(c0_)) {
        EmitWord(w, n);
        ReadWebAddress();
    } else if (c0_ == '@' && !IsSpace(c1_)) {
        ReadEmail(w, n);
    } else if (c0_ == '.') {
        ReadTitle(w, n);
    } else if (LookupWord(w, n)) {
    } else if (abbreviation || IsDigit(c0_)) {
        SpellWord(w, n);
    } else if (n == 1) {
        SpellLetter(static_cast<unsigned char>(w[0]));
    } else {
        EmitWord(w, n);
    }
}

// The first entry of the key is written to the phonemes, and it and every entry of the same key
// that follows it form one slot of alternatives. This relies on Find returning the first of those
// consecutive entries.
bool CTranscriber::LookupWord(const char* word, int length) {
    if (dictionary_ == nullptr) return false;
    int keyLength = 0;
    const char* key = rules_->MakeKey(word, length, &keyLength);
    // Find takes a 16-bit length, so a longer key is treated as not found instead of being
    // truncated.
    if (keyLength > UINT16_MAX) return false;
    const int first = dictionary_->Find(key, static_cast<uint16_t>(keyLength));
    if (first < 0) return false;

    EmitSeparator(false);
    pendingAlternatives_.clear();
    const DictionaryEntry& entry = dictionary_->GetEntry(first);
    AddAlternative(entry.phones, entry.phonesLength);
    AppendPhonemeText(entry.phones, entry.phonesLength);
    EmitSeparator(false);
    for (int index = first + 1; index < dictionary_->GetCount() &&
                                dictionary_->IsEntryOf(index, key, static_cast<uint16_t>(keyLength));
         ++index) {
        const DictionaryEntry& alternative = dictionary_->GetEntry(index);
        AddAlternative(alternative.phones, alternative.phonesLength);
    }
    CommitAlternatives();
    return true;
}

// The word is padded with a blank on each side before it goes to the letter-to-sound rules: "CAFE"
// is passed as " CAFE ".
void CTranscriber::EmitWord(const char* word, int length) {
    if (LookupWord(word, length)) return;
    std::string buffer;
    buffer.reserve(static_cast<size_t>(length) + 2);
    buffer.push_back(' ');
    buffer.append(word, static_cast<size_t>(length));
    buffer.push_back(' ');
    // Separators on both sides, as for a dictionary word, keep the silence between words.
    EmitSeparator(false);
    rules_->Convert(*this, buffer.c_str());
    EmitSeparator(false);
}

void CTranscriber::SpellLetter(int c) {
    const char* name = rules_->CharacterName(c);
    if (name) EmitPhonemes(name, false);
}

// Each byte is widened through unsigned char, so characters of 128 and above reach CharacterName
// as positive values.
void CTranscriber::SpellWord(const char* word, int length) {
    for (int k = 0; k < length; ++k) SpellLetter(static_cast<unsigned char>(word[k]));
}
