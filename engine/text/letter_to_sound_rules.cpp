// Letter-to-sound conversion with context rules or decision trees, and the rule set's binary form
// (reader and writer side by side). Called by the transcriber for words the dictionary lacks.
#include "engine/text/letter_to_sound_rules.h"

#include <algorithm>
#include <cstring>

#include "engine/text/english_tables.h"
#include "engine/util/binary_io.h"

namespace {

// LoadBinary's fail copies one of these into the caller's errorText: code 21 gets the
// newer-version text and every other code gets the format text.
constexpr const char* kInvalidFormatText = "Invalid Letter To Sound file format.";
constexpr const char* kNewerVersionText = "Newer version of letter to sound file.";

// Deeper trees than this are refused: the reader recurses once per level.
constexpr int kMaxTreeDepth = 512;
// Contexts from a file can be written so that matching backtracks without end ("#:#:#:...");
// past this many steps a context simply fails to match.
constexpr int kMatchStepBudget = 200000;
// '#' (vowels) and ':' (consonants) look along a run of letters; no word has a run this long, and
// without a bound a "word" of thousands of one letter costs the square of its length.
constexpr int kMaxContextRun = 16;

// Letters are compared as upper case only; lower-case letters in the buffer satisfy no class test
// below.
bool IsVowel(int c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }
bool IsConsonant(int c) { return c >= 'A' && c <= 'Z' && !IsVowel(c); }
// strchr would find the terminating NUL for c == 0, so the explicit test keeps the end of the
// buffer from counting as voiced.
bool IsVoiced(int c) { return c != 0 && std::strchr("BDVGJLMNRWZ", c) != nullptr; }
bool IsFrontVowel(int c) { return c == 'E' || c == 'I' || c == 'Y'; }
// Any context character that is neither a letter, apostrophe or space nor one of the symbols
// handled in MatchLeft and MatchRight falls to the default case there and never matches.
bool IsLiteral(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == ' '; }
bool IsClassSymbol(int c) { return c == '&' || c == '!' || c == '*'; }

// Class symbols take a two-character class name and one more character. No rule file can define a
// class, so '&' and '!' never match and '*' matches an empty stretch; the tokens below stand for
// the whole four-character symbol.
constexpr char kClassNever = 1;
constexpr char kClassEmpty = 2;

// Rewrites a context that uses class symbols into one character per symbol.
std::string TokenizeClasses(const char* pattern) {
    // Each four-character class symbol becomes one token. For example "X*ABC" becomes "X" followed
    // by kClassEmpty.
    std::string out;
    const size_t n = std::strlen(pattern);
    for (size_t k = 0; k < n;) {
        if (IsClassSymbol(pattern[k])) {
            out.push_back(pattern[k] == '*' ? kClassEmpty : kClassNever);
            // A symbol cut short by the end of the pattern still yields one token, because k
            // passes n and the loop ends.
            k += 4;
        } else {
            out.push_back(pattern[k]);
            ++k;
        }
    }
    return out;
}

// Steps left for the context being matched.
thread_local int matchSteps = 0;

// Null strings are written as empty ones, so after a save and reload such a field reads back as an
// empty string rather than null.
bool WriteRuleString(FILE* f, const char* s) { return WriteString(f, s ? s : ""); }

}  // namespace

CLetterToSoundRules::CLetterToSoundRules() {
    // These are the suffixes the '%' context symbol looks for; SuffixForwards and SuffixEndsAt
    // always take the longest one that fits.
    suffixes_ = {"ER", "E", "ES", "ED", "ING", "ELY"};
    // Clear empties groups_, so the built-in rule groups must be installed after it, not before.
    Clear();
    for (const LtsRuleGroup& g : kEnglishRuleGroups) {
        const auto key = static_cast<unsigned char>(g.key);
        // Each built-in group ends with a rule whose match is null; its count is the number of
        // rules before that sentinel.
        int count = 0;
        while (g.rules[count].match != nullptr) ++count;
        groups_[key] = g.rules;
        groupCounts_[key] = count;
    }
}

CLetterToSoundRules::~CLetterToSoundRules() = default;

void CLetterToSoundRules::SetBuiltInTables() {
    // Clear calls this on every reset, so strings that pointed into a loaded pool are replaced by
    // the built-in English tables.
    std::copy(std::begin(kEnglishCardinals), std::end(kEnglishCardinals), cardinals_);
    std::copy(std::begin(kEnglishTens), std::end(kEnglishTens), tens_);
    std::copy(std::begin(kEnglishOrdinals), std::end(kEnglishOrdinals), ordinals_);
    std::copy(std::begin(kEnglishOrdinalTens), std::end(kEnglishOrdinalTens), ordinalTens_);
    std::copy(std::begin(kEnglishWords), std::end(kEnglishWords), words_);
    charNames_.assign(std::begin(kEnglishCharacterNames), std::end(kEnglishCharacterNames));
    // The character map starts as the identity, and each change then overwrites its inclusive
    // range first..last with one result byte.
    for (int c = 0; c < 256; ++c) charMap_[c] = static_cast<unsigned char>(c);
    for (const CharacterMapChange& change : kEnglishCharacterMapChanges)
        for (int c = change.first; c <= change.last; ++c) charMap_[c] = change.result;
    hasCharMap_ = true;
    thousandsSeparator_ = ',';
    decimalPoint_ = '.';
}

void CLetterToSoundRules::Clear() {
    // Clear does not restore the built-in rule groups, so after a failed load no context rules are
    // left.
    std::fill(std::begin(groups_), std::end(groups_), nullptr);
    std::fill(std::begin(groupCounts_), std::end(groupCounts_), 0);
    std::fill(std::begin(wordChars_), std::end(wordChars_), nullptr);
    tree_.clear();
    treeLetters_.clear();
    smallestOffset_ = 0;
    largestOffset_ = 0;
    flags_ = 0;
    // The tables are replaced before pool_ is freed, so no table entry points into the freed pool.
    SetBuiltInTables();
    loadedRules_.clear();
    pool_.reset();
    loaded_ = false;
}

// A key outside 0..255 or with no group gives null and a count of 0; count may be null when only
// the rules are wanted.
const LtsRule* CLetterToSoundRules::Group(int key, int* count) const {
    if (key < 0 || key > 255 || groups_[key] == nullptr) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = groupCounts_[key];
    return groups_[key];
}

// If no character has a replacement, the word itself is returned without a copy or NUL terminator,
// and callers must use keyLength. Otherwise the key is built in key_ and stays valid until the
// next call. For example, with wordChars_['X'] = "KS", "TAXI" gives "TAKSI" with a keyLength of 5.
const char* CLetterToSoundRules::MakeKey(const char* word, int length, int* keyLength) {
    bool any = false;
    for (int k = 0; k < length && !any; ++k) any = wordChars_[static_cast<unsigned char>(word[k])] != nullptr;
    if (!any) {
        *keyLength = length;
        return word;
    }
    key_.clear();
    for (int k = 0; k < length; ++k) {
        const char* replacement = wordChars_[static_cast<unsigned char>(word[k])];
        if (replacement)
            key_ += replacement;
        else
            key_.push_back(word[k]);
    }
    *keyLength = static_cast<int>(key_.size());
    return key_.c_str();
}

// ---- Context rules ----

void CLetterToSoundRules::Convert(IPhonemeSink& sink, const char* buffer) {
    // The flags read by LoadBinary pick the method, and both Convert and SaveBinary follow the
    // same choice.
    if (UsesDecisionTrees()) {
        ConvertWithTrees(sink, buffer);
        return;
    }
    // Scanning starts at index 1, so buffer[0] is never converted and serves only as left context.
    // Characters with no group are skipped without output or error.
    int i = 1;
    while (buffer[i] != 0) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        if (groups_[c] != nullptr)
            i = ApplyRules(sink, buffer, i, groups_[c], groupCounts_[c]);
        else
            ++i;
    }
}

int CLetterToSoundRules::ApplyRules(IPhonemeSink& sink, const char* buffer, int i, const LtsRule* rules,
                                    int count) {
    // Rules are tried in file order and the first one whose match, left and right contexts all
    // agree wins, so a specific rule must come before a general one.
    for (int r = 0; r < count; ++r) {
        const LtsRule& rule = rules[r];
        const size_t matchLength = std::strlen(rule.match);
        if (std::strncmp(rule.match, buffer + i, matchLength) != 0) continue;
        // Each side gets a fresh budget. contextSteps_ adds up the steps each side used, so the
        // cost of matching can be measured.
        matchSteps = kMatchStepBudget;
        // The left context is matched from its last character against buffer[i - 1] and leftwards;
        // the right context starts just after the matched letters.
        const bool left = MatchLeft(rule.left, static_cast<int>(std::strlen(rule.left)) - 1, buffer, i - 1);
        contextSteps_ += static_cast<uint64_t>(kMatchStepBudget - matchSteps);
        if (!left) continue;
        matchSteps = kMatchStepBudget;
        const bool right = MatchRight(rule.right, buffer, i + static_cast<int>(matchLength));
        contextSteps_ += static_cast<uint64_t>(kMatchStepBudget - matchSteps);
        if (!right) continue;
        // An output beginning with '?' goes to the alternative slot with the '?' removed.
        if (rule.output[0] == '?')
            sink.EmitAlternativeSlot(rule.output + 1);
        else
            sink.EmitPhonemes(rule.output, false);
        // The result is the index just past the matched letters; loaded rules always have a
        // non-empty match, so the scan always moves on.
        return i + static_cast<int>(matchLength);
    }
    // With no rule, one letter is skipped. Only the first kUnmatchedLettersShown misses are
    // printed until EndUnmatchedLetters reports the total and resets the count.
    if (++unmatchedLetters_ <= kUnmatchedLettersShown)
        std::fprintf(stderr, "Error: Can't find rule for: '%c' in \"%s\"\n", buffer[i], buffer);
    return i + 1;
}

void CLetterToSoundRules::EndUnmatchedLetters() {
    if (unmatchedLetters_ > static_cast<uint64_t>(kUnmatchedLettersShown))
        std::fprintf(stderr, "Error: Can't find rule for %llu letters in this text; the first %d are shown\n",
                     static_cast<unsigned long long>(unmatchedLetters_), kUnmatchedLettersShown);
    unmatchedLetters_ = 0;
}

// This returns the length of the longest suffix starting at buffer[j], or 0. For "ELY" both "E"
// and "ELY" fit, and 3 is returned. strncmp stops at the buffer's NUL, so a suffix near the end is
// not read past it.
int CLetterToSoundRules::SuffixForwards(const char* buffer, int j) const {
    int best = 0;
    for (const std::string& s : suffixes_)
        if (static_cast<int>(s.size()) > best && std::strncmp(buffer + j, s.c_str(), s.size()) == 0)
            best = static_cast<int>(s.size());
    return best;
}

// This looks for the longest suffix whose last letter is buffer[j]; the j - n + 1 >= 0 test keeps
// it from reading before the buffer. For "NES" with j on S, "ES" fits and length becomes 2.
bool CLetterToSoundRules::SuffixEndsAt(const char* buffer, int j, int* length) const {
    int best = 0;
    for (const std::string& s : suffixes_) {
        const int n = static_cast<int>(s.size());
        if (n > best && j - n + 1 >= 0 && std::strncmp(buffer + j - n + 1, s.c_str(), n) == 0) best = n;
    }
    *length = best;
    return best > 0;
}

bool CLetterToSoundRules::MatchRight(const char* pattern, const char* buffer, int j) const {
    // Only the outer call rewrites the pattern, since the token string contains no class symbols
    // and matching continues on it directly.
    if (std::strpbrk(pattern, "&!*") != nullptr) {
        const std::string tokens = TokenizeClasses(pattern);
        return MatchRight(tokens.c_str(), buffer, j);
    }
    // Once the budget is spent every further call fails, so a context that backtracks too much
    // simply does not match.
    if (--matchSteps < 0) return false;
    const int c = static_cast<unsigned char>(pattern[0]);
    if (c == 0) return true;
    const int b = static_cast<unsigned char>(buffer[j]);
    switch (c) {
    // '#' takes one or more vowels. The rest of the pattern is tried after each run length,
    // shortest first. For "OUT" at O, it is tried after "O" and then after "OU".
    case '#':
        for (int k = j; k - j < kMaxContextRun && IsVowel(static_cast<unsigned char>(buffer[k])); ++k)
            if (MatchRight(pattern + 1, buffer, k + 1)) return true;
        return false;
    case ':':
        // ':' takes zero or more consonants. The rest is tried at k before buffer[k] is tested, so
        // the empty run counts. The first non-consonant, the NUL included, ends the search.
        for (int k = j; k - j <= kMaxContextRun; ++k) {
            if (MatchRight(pattern + 1, buffer, k)) return true;
            if (!IsConsonant(static_cast<unsigned char>(buffer[k]))) return false;
        }
        return false;
    case '^': return IsConsonant(b) && MatchRight(pattern + 1, buffer, j + 1);
    case '.': return IsVoiced(b) && MatchRight(pattern + 1, buffer, j + 1);
    case '+': return IsFrontVowel(b) && MatchRight(pattern + 1, buffer, j + 1);
    // Only the longest suffix at j is tried; a shorter one that would let the rest match is not.
    case '%': {
        const int n = SuffixForwards(buffer, j);
        return n > 0 && MatchRight(pattern + 1, buffer, j + n);
    }
    case kClassNever: return false;
    case kClassEmpty: return MatchRight(pattern + 1, buffer, j);
    // The NUL at the buffer's end equals no literal, so matching never reads past it.
    default: return IsLiteral(c) && b == c && MatchRight(pattern + 1, buffer, j + 1);
    }
}

// Matches pattern[0..last] backwards, its last symbol against buffer[j] and leftwards; nothing
// may be read before the buffer's start.
bool CLetterToSoundRules::MatchLeft(const char* pattern, int last, const char* buffer, int j) const {
    // An empty left context needs no rewriting and matches at once below.
    if (last >= 0 && std::strpbrk(pattern, "&!*") != nullptr) {
        const std::string tokens = TokenizeClasses(pattern);
        const char* p = tokens.c_str();
        if (std::strpbrk(p, "&!*") != nullptr) return false; // a class name made of symbols
        return MatchLeft(p, static_cast<int>(tokens.size()) - 1, buffer, j);
    }
    if (--matchSteps < 0) return false;
    if (last < 0) return true;
    const int c = static_cast<unsigned char>(pattern[last]);
    // Before the buffer's start b is -1, which fails every class and literal test. ':' can still
    // match an empty run there, and '#' and '%' check j themselves.
    const int b = j >= 0 ? static_cast<unsigned char>(buffer[j]) : -1;
    switch (c) {
    case '#':
        for (int k = j; k >= 0 && j - k < kMaxContextRun && IsVowel(static_cast<unsigned char>(buffer[k])); --k)
            if (MatchLeft(pattern, last - 1, buffer, k - 1)) return true;
        return false;
    case ':':
        // As on the right, the rest is tried before buffer[k] is tested, so ':' matches an empty
        // run even at k = -1, and the k < 0 test stops the run at the start.
        for (int k = j; j - k <= kMaxContextRun; --k) {
            if (MatchLeft(pattern, last - 1, buffer, k)) return true;
            if (k < 0 || !IsConsonant(static_cast<unsigned char>(buffer[k]))) return false;
        }
        return false;
    case '^': return IsConsonant(b) && MatchLeft(pattern, last - 1, buffer, j - 1);
    case '.': return IsVoiced(b) && MatchLeft(pattern, last - 1, buffer, j - 1);
    case '+': return IsFrontVowel(b) && MatchLeft(pattern, last - 1, buffer, j - 1);
    case '%': {
        int n = 0;
        // The rest of the pattern continues just left of the suffix found; only the longest suffix
        // ending at j is tried.
        return j >= 0 && SuffixEndsAt(buffer, j, &n) && MatchLeft(pattern, last - 1, buffer, j - n);
    }
    case kClassNever: return false;
    case kClassEmpty: return MatchLeft(pattern, last - 1, buffer, j);
    default: return IsLiteral(c) && b == c && MatchLeft(pattern, last - 1, buffer, j - 1);
    }
}

// ---- Decision trees ----

void CLetterToSoundRules::ConvertWithTrees(IPhonemeSink& sink, const char* buffer) {
    sink.EmitSeparator(false);
    const char* word = buffer;
    int length = static_cast<int>(std::strlen(buffer));
    // Spaces around the word are trimmed before mapping, so they take no part in the tree
    // questions.
    while (length > 0 && *word == ' ') {
        ++word;
        --length;
    }
    while (length > 0 && word[length - 1] == ' ') --length;
    int keyLength = 0;
    const char* key = MakeKey(word, length, &keyLength);

    // The window pads the key with '-' on each side by the largest reach of any question. With a
    // smallest offset of -3 and a largest of 2, "CAT" becomes "---CAT--" with before = 3.
    const int before = std::max(0, -smallestOffset_);
    const int after = std::max(0, largestOffset_);
    window_.assign(static_cast<size_t>(before + keyLength + after), '-');
    for (int k = 0; k < keyLength; ++k) window_[before + k] = static_cast<unsigned char>(key[k]);

    for (int pos = 0; pos < keyLength && !tree_.empty(); ++pos) {
        const int letter = window_[before + pos];
        // Letters not listed in treeLetters_ produce no phonemes at all.
        if (std::find(treeLetters_.begin(), treeLetters_.end(), letter) == treeLetters_.end()) continue;
        // Each listed letter walks the single tree from its root, node 0. A leaf of "_" emits
        // nothing, and a negative child index ends the walk without output.
        int node = 0;
        while (node >= 0) {
            const TreeNode& n = tree_[node];
            if (n.leaf) {
                if (n.text != "_") sink.EmitPhonemes(n.text.c_str(), false);
                break;
            }
            // Offsets lie between the smallest and the largest, so the index stays in the window.
            node = window_[before + pos + n.offset] == n.letter ? n.yes : n.no;
        }
    }
    sink.EmitSeparator(false);
}

// The tree is read in pre-order and returns the node's index, or -1 on short data or too much
// depth. Because LoadBinary clears tree_ first, the root is node 0. Nodes already added stay on
// failure, and LoadBinary's fail clears them.
int CLetterToSoundRules::ReadTree(const unsigned char** cursor, unsigned* remaining, int depth) {
    if (depth > kMaxTreeDepth) return -1;
    bool ok = false;
    const int b0 = ReadByte(cursor, remaining, &ok);
    if (!ok) return -1;
    const int index = static_cast<int>(tree_.size());
    // The slot is reserved before the children are read so that a parent's index is always smaller
    // than its children's.
    tree_.emplace_back();
    // A first byte of 1 marks a leaf stored as a string.
    if (b0 == 1) {
        const char* text = ReadString(cursor, remaining, &ok);
        if (!ok) return -1;
        tree_[index].leaf = true;
        tree_[index].text = text;
        return index;
    }
    const int b1 = ReadByte(cursor, remaining, &ok);
    if (!ok) return -1;
    // Any other non-zero first byte is a leaf of one or two characters held in the two bytes
    // themselves.
    if (b0 != 0) {
        tree_[index].leaf = true;
        tree_[index].text.push_back(static_cast<char>(b0));
        if (b1 != 0) tree_[index].text.push_back(static_cast<char>(b1));
        return index;
    }
    // A question; its second byte carries nothing.
    const auto letter = static_cast<int16_t>(ReadInt16(cursor, remaining, &ok));
    if (!ok) return -1;
    const auto offset = static_cast<int16_t>(ReadInt16(cursor, remaining, &ok));
    if (!ok) return -1;
    tree_[index].letter = letter;
    tree_[index].offset = offset;
    // The offset range read here sizes the window padding in ConvertWithTrees.
    smallestOffset_ = std::min<int>(smallestOffset_, offset);
    largestOffset_ = std::max<int>(largestOffset_, offset);
    const int hasYes = ReadByte(cursor, remaining, &ok);
    if (!ok) return -1;
    if (hasYes != 0) {
        const int yes = ReadTree(cursor, remaining, depth + 1);
        if (yes < 0) return -1;
        // The node is reached through its index again rather than by a reference, because reading
        // the children may reallocate tree_.
        tree_[index].yes = yes;
    }
    const int hasNo = ReadByte(cursor, remaining, &ok);
    if (!ok) return -1;
    if (hasNo != 0) {
        const int no = ReadTree(cursor, remaining, depth + 1);
        if (no < 0) return -1;
        tree_[index].no = no;
    }
    return index;
}

bool CLetterToSoundRules::WriteTree(FILE* f, int node) const {
    const TreeNode& n = tree_[node];
    if (n.leaf) {
        // Short leaves are their two bytes; an empty one needs the string form, as its first
        // byte 0 would read as a question.
        if (!n.text.empty() && n.text.size() < 3 && n.text[0] != 1) {
            const unsigned char b[2] = {static_cast<unsigned char>(n.text[0]),
                                        static_cast<unsigned char>(n.text.size() > 1 ? n.text[1] : 0)};
            return WriteBytes(f, b, 2);
        }
        const unsigned char one = 1;
        return WriteBytes(f, &one, 1) && WriteString(f, n.text.c_str());
    }
    // A question is written in the same order ReadTree expects: two zero bytes, the letter, the
    // offset, then a presence byte and subtree for yes and for no.
    const unsigned char question[2] = {0, 0};
    if (!WriteBytes(f, question, 2) || !WriteInt16(f, static_cast<uint16_t>(n.letter)) ||
        !WriteInt16(f, static_cast<uint16_t>(n.offset)))
        return false;
    const unsigned char hasYes = n.yes >= 0, hasNo = n.no >= 0;
    if (!WriteBytes(f, &hasYes, 1) || (hasYes && !WriteTree(f, n.yes))) return false;
    return WriteBytes(f, &hasNo, 1) && (!hasNo || WriteTree(f, n.no));
}

// ---- Binary form ----

int CLetterToSoundRules::LoadBinary(const void** cursor, int* remaining, char* errorText) {
    // On any failure fail clears again, so a rejected file leaves the built-in tables, no rules
    // and no tree. *cursor and *remaining change only on success.
    Clear();
    if (errorText) errorText[0] = 0;
    auto fail = [&](int code) {
        Clear();
        if (errorText) std::strcpy(errorText, code == 21 ? kNewerVersionText : kInvalidFormatText);
        return code;
    };
    if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || *remaining < 0) return fail(12);

    const auto* p = static_cast<const unsigned char*>(*cursor);
    unsigned rest = static_cast<unsigned>(*remaining);
    bool ok = false;
    // The header is a 32-bit magic, a 16-bit version from 1 to kLtsVersion and a 32-bit pool size.
    // The pool size must fit in what remains.
    if (ReadInt32(&p, &rest, &ok) != kLtsMagic || !ok) return fail(12);
    const auto version = static_cast<int16_t>(ReadInt16(&p, &rest, &ok));
    if (!ok || version < 1) return fail(12);
    if (version > kLtsVersion) return fail(21);
    const int32_t poolSize = ReadInt32(&p, &rest, &ok);
    if (!ok || poolSize < 0 || static_cast<unsigned>(poolSize) > rest) return fail(12);

    // The pool keeps every loaded string; one NUL behind it keeps a cut-off string from running on.
    pool_ = std::make_unique<char[]>(static_cast<size_t>(poolSize) + 1);
    std::memcpy(pool_.get(), p, static_cast<size_t>(poolSize));
    const unsigned char* q = reinterpret_cast<const unsigned char*>(pool_.get());
    unsigned left = static_cast<unsigned>(poolSize);
    loaded_ = true;

    auto readCount = [&](int* out) {
        const auto v = static_cast<int16_t>(ReadInt16(&q, &left, &ok));
        *out = v;
        return ok && v >= 0;
    };
    auto readString = [&](const char** out) {
        *out = ReadString(&q, &left, &ok);
        return ok;
    };

    // Version 1 files carry no flags, so flags_ stays 0 and context rules are used.
    if (version >= 2) {
        flags_ = static_cast<int16_t>(ReadInt16(&q, &left, &ok));
        int n = 0;
        if (!ok || !readCount(&n)) return fail(12);
        for (int k = 0; k < n; ++k) {
            const int c = ReadByte(&q, &left, &ok);
            const char* replacement = nullptr;
            if (!ok || !readString(&replacement)) return fail(12);
            // A later entry for the same character replaces an earlier one.
            wordChars_[c] = replacement;
        }
    }

    if (UsesDecisionTrees()) {
        int n = 0;
        if (!readCount(&n)) return fail(12);
        for (int k = 0; k < n; ++k) {
            treeLetters_.push_back(static_cast<int16_t>(ReadInt16(&q, &left, &ok)));
            if (!ok) return fail(12);
        }
        if (ReadTree(&q, &left, 0) < 0) return fail(12);
    } else {
        // Rules are gathered first and the group pointers set once the list stops growing.
        struct Span {
            int key, start, count;
        };
        std::vector<Span> spans;
        auto readGroup = [&](int key) {
            int n = 0;
            if (!readCount(&n)) return false;
            Span span{key, static_cast<int>(loadedRules_.size()), n};
            for (int r = 0; r < n; ++r) {
                LtsRule rule{};
                if (!readString(&rule.left) || !readString(&rule.match) || !readString(&rule.right) ||
                    !readString(&rule.output))
                    return false;
                // An empty match would never move the conversion on.
                if (rule.match[0] == 0) return false;
                loadedRules_.push_back(rule);
            }
            spans.push_back(span);
            return true;
        };
        // Version 3 lists each group with its key. Earlier versions hold exactly 27 groups in
        // fixed order: '@' and then A to Z.
        if (version == 3) {
            int groupCount = 0;
            if (!readCount(&groupCount)) return fail(12);
            for (int g = 0; g < groupCount; ++g) {
                const auto key = static_cast<int16_t>(ReadInt16(&q, &left, &ok));
                if (!ok || !readGroup(key)) return fail(12);
            }
        } else {
            if (!readGroup('@')) return fail(12);
            for (int key = 'A'; key <= 'Z'; ++key)
                if (!readGroup(key)) return fail(12);
        }
        for (const Span& s : spans) {
            // A key that is not a byte can never be looked up.
            if (s.key < 1 || s.key > 255) continue;
            // A key given twice keeps its last span.
            groups_[s.key] = loadedRules_.data() + s.start;
            groupCounts_[s.key] = s.count;
        }
    }

    // The tables follow in the same order SaveBinary writes them. The word list is split by the
    // two separator bytes after its first kWordHundred entries.
    for (auto& w : cardinals_)
        if (!readString(&w)) return fail(12);
    for (auto& w : tens_)
        if (!readString(&w)) return fail(12);
    for (auto& w : ordinals_)
        if (!readString(&w)) return fail(12);
    for (auto& w : ordinalTens_)
        if (!readString(&w)) return fail(12);
    int nameCount = 0;
    if (!readCount(&nameCount)) return fail(12);
    charNames_.assign(static_cast<size_t>(nameCount), nullptr);
    for (auto& w : charNames_)
        if (!readString(&w)) return fail(12);
    const auto mapPresent = static_cast<int16_t>(ReadInt16(&q, &left, &ok));
    if (!ok) return fail(12);
    hasCharMap_ = mapPresent != 0;
    // When present, the character map is 256 raw bytes, one per character.
    if (hasCharMap_ && !TakeBytes(&q, &left, &ok, charMap_, 256)) return fail(12);
    for (int w = 0; w < kWordHundred; ++w)
        if (!readString(&words_[w])) return fail(12);
    thousandsSeparator_ = static_cast<char>(ReadByte(&q, &left, &ok));
    if (!ok) return fail(12);
    decimalPoint_ = static_cast<char>(ReadByte(&q, &left, &ok));
    if (!ok) return fail(12);
    for (int w = kWordHundred; w < kWordCount; ++w)
        if (!readString(&words_[w])) return fail(12);
    // The transcriber puts the separator between the phonemes of neighbouring tokens; without a
    // character there the recogniser could not tell words apart.
    if (words_[kWordSeparator][0] == 0) return fail(12);

    // p has moved only over the 10 header bytes, since the pool itself is read from the copy. With
    // a poolSize of 1000 the cursor moves 1010 bytes, and anything after the pool is left for the
    // next reader.
    const auto consumed = static_cast<int>(p - static_cast<const unsigned char*>(*cursor)) + poolSize;
    *cursor = static_cast<const unsigned char*>(*cursor) + consumed;
    *remaining -= consumed;
    return 0;
}

// The stream must be seekable, because the pool size is patched in after everything else is
// written.
bool CLetterToSoundRules::SaveBinary(FILE* f) const {
    if (f == nullptr) return false;
    // The current version is always written, and flags and word-character replacements always
    // follow, a layout LoadBinary reads only for version 2 and above.
    if (!WriteInt32(f, kLtsMagic) || !WriteInt16(f, kLtsVersion)) return false;
    const long sizeAt = std::ftell(f);
    if (sizeAt < 0 || !WriteInt32(f, 0)) return false;

    bool ok = WriteInt16(f, static_cast<uint16_t>(flags_));
    int wordCharCount = 0;
    for (const char* w : wordChars_) wordCharCount += w != nullptr;
    ok = ok && WriteInt16(f, static_cast<uint16_t>(wordCharCount));
    for (int c = 0; c < 256 && ok; ++c) {
        if (wordChars_[c] == nullptr) continue;
        const auto b = static_cast<unsigned char>(c);
        ok = WriteBytes(f, &b, 1) && WriteString(f, wordChars_[c]);
    }
    // Saving in tree mode fails when there is no tree to write.
    if (UsesDecisionTrees()) {
        ok = ok && WriteInt16(f, static_cast<uint16_t>(treeLetters_.size()));
        for (int16_t letter : treeLetters_) ok = ok && WriteInt16(f, static_cast<uint16_t>(letter));
        ok = ok && !tree_.empty() && WriteTree(f, 0);
    } else {
        int groupCount = 0;
        for (const LtsRule* g : groups_) groupCount += g != nullptr;
        ok = ok && WriteInt16(f, static_cast<uint16_t>(groupCount));
        // Groups are written in key order, each with its key and count. This is the keyed layout
        // LoadBinary reads when the version is 3, and it includes built-in groups when those are
        // installed.
        for (int key = 0; key < 256 && ok; ++key) {
            if (groups_[key] == nullptr) continue;
            ok = WriteInt16(f, static_cast<uint16_t>(key)) && WriteInt16(f, static_cast<uint16_t>(groupCounts_[key]));
            for (int r = 0; r < groupCounts_[key] && ok; ++r) {
                const LtsRule& rule = groups_[key][r];
                ok = WriteRuleString(f, rule.left) && WriteRuleString(f, rule.match) &&
                     WriteRuleString(f, rule.right) && WriteRuleString(f, rule.output);
            }
        }
    }
    for (const char* w : cardinals_) ok = ok && WriteString(f, w);
    for (const char* w : tens_) ok = ok && WriteString(f, w);
    for (const char* w : ordinals_) ok = ok && WriteString(f, w);
    for (const char* w : ordinalTens_) ok = ok && WriteString(f, w);
    ok = ok && WriteInt16(f, static_cast<uint16_t>(charNames_.size()));
    for (const char* w : charNames_) ok = ok && WriteRuleString(f, w);
    ok = ok && WriteInt16(f, hasCharMap_ ? 1 : 0);
    if (hasCharMap_) ok = ok && WriteBytes(f, charMap_, 256);
    for (int w = 0; w < kWordHundred; ++w) ok = ok && WriteString(f, words_[w]);
    const unsigned char separators[2] = {static_cast<unsigned char>(thousandsSeparator_),
                                         static_cast<unsigned char>(decimalPoint_)};
    ok = ok && WriteBytes(f, separators, 2);
    for (int w = kWordHundred; w < kWordCount; ++w) ok = ok && WriteString(f, words_[w]);
    // On failure the file is left partly written.
    if (!ok) return false;

    // The pool size goes in place once the rest is written.
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, sizeAt, SEEK_SET) != 0) return false;
    // The size counts the bytes after the size field. For example, with sizeAt at 6 and an end of
    // 1016, 1006 is written.
    ok = WriteInt32(f, static_cast<int32_t>(end - sizeAt - 4));
    return std::fseek(f, end, SEEK_SET) == 0 && ok;
}
