// Character text files, compiled character packs, and the centring that makes models and morphs
// agree.
#include "views/heads/model_files/d3d_character.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <streambuf>
#include <string_view>
#include <strings.h>
#include <utility>
#include <sys/stat.h>

#include <cerrno>

#include "engine/util/error_codes.h"
#include "engine/util/file_utils.h"
#include "platform/resource_table.h"
#include "views/heads/model_files/byte_stream.h"
#include "views/heads/model_files/file_name_match.h"
#include "views/heads/model_files/pack_text.h"

namespace {

constexpr const char* kResourceFolder = "resource";
constexpr const char* kModelResourceType = "MODELS";

bool IsResourceFolder(const std::string& folder) { return strcasecmp(folder.c_str(), kResourceFolder) == 0; }

bool IsObjName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && strcasecmp(name.c_str() + dot, ".obj") == 0;
}

// The whitespace-separated tokens of a character text file, each with the line it starts on. A
// UTF-8 byte-order mark at the start is no part of the text, and a Ctrl-Z byte ends it, as it did
// for the editors that wrote one.
class character_tokens {
public:
    explicit character_tokens(std::istream& in) : in_(*in.rdbuf()) {
        static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
        int matched = 0;
        while (matched < 3 && in_.sgetc() == kByteOrderMark[matched]) {
            in_.sbumpc();
            ++matched;
        }
        if (matched < 3)
            for (; matched > 0; --matched) in_.sungetc();
    }

    // False at the end of the text.
    bool Next(std::string& token) {
        if (held_) {
            held_ = false;
            token = std::move(held_token_);
            token_line_ = held_line_;
            return true;
        }
        token.clear();
        int c = Get();
        while (c != EOF && IsBlank(c)) {
            if (c == '\n') ++line_;
            c = Get();
        }
        if (c == EOF) return false;
        token_line_ = line_;
        while (c != EOF && !IsBlank(c)) {
            token += static_cast<char>(c);
            c = Get();
        }
        // The blank after the token stays: a comment ends at the end of its own line.
        if (c != EOF) in_.sungetc();
        return true;
    }
    // The next token, left to be read again by Next; false at the end of the text.
    bool Peek(std::string& token, int& line) {
        const int last = token_line_;
        if (!Next(token)) return false;
        held_ = true;
        held_token_ = token;
        line = held_line_ = token_line_;
        token_line_ = last;
        return true;
    }
    // After "#": up to 1,023 further characters of the line are a comment.
    void SkipComment() {
        for (int n = 0; n < 1023; ++n) {
            const int c = Get();
            if (c == EOF) return;
            if (c == '\n') {
                ++line_;
                return;
            }
        }
    }
    // Whether a token follows on a later line than the last one read.
    bool TokenOnLaterLine() {
        const int line = token_line_;
        std::string token;
        while (Next(token))
            if (token_line_ > line) return true;
        return false;
    }
    int Line() const { return token_line_; }
    // Whether a Ctrl-Z byte ended the text.
    bool Ended() const { return ended_; }
    // After the text ended at a Ctrl-Z: the line of the Ctrl-Z and the first line holding
    // anything but blanks after it (0 when none does), and whether a later line holds more.
    int EndLine() const { return end_line_; }
    int TextAfterEnd(bool& more) {
        more = false;
        if (!ended_) return 0;
        int line = end_line_, first = 0;
        for (int c = in_.sbumpc(); c != EOF; c = in_.sbumpc()) {
            if (c == '\n') ++line;
            else if (!IsBlank(c) && first == 0) first = line;
            else if (!IsBlank(c) && line > first) more = true;
            if (more) break;
        }
        return first;
    }

private:
    static constexpr int kEndOfText = 0x1A;  // Ctrl-Z

    int Get() {
        if (ended_) return EOF;
        const int c = in_.sbumpc();
        if (c != kEndOfText) return c;
        ended_ = true;
        end_line_ = line_;
        return EOF;
    }
    // White space as the C locale has it, whatever the user's locale.
    static bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::streambuf& in_;
    bool ended_ = false;
    int end_line_ = 0;
    int line_ = 1;
    int token_line_ = 1;
    bool held_ = false;
    std::string held_token_;
    int held_line_ = 0;
};

// Text for a message: control bytes and bytes that are not UTF-8 are written as \xHH, and text
// beyond max_bytes is cut, so that the bytes at fault can be seen and none of them breaks the
// message.
std::string Escaped(const std::string& token, std::size_t max_bytes) {
    const std::size_t kMaxShown = max_bytes;
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(token.data());
    const std::size_t n = token.size();
    auto hex = [&](unsigned char c) {
        static const char kDigits[] = "0123456789ABCDEF";
        out += "\\x";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    };
    for (std::size_t i = 0; i < n;) {
        if (i >= kMaxShown) {
            out += "...";
            break;
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) hex(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence (no overlong forms, surrogates or values past U+10FFFF) as it is.
        std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool whole = len > 0 && i + len <= n;
        for (std::size_t k = 1; whole && k < len; ++k) whole = (p[i + k] & 0xC0) == 0x80;
        if (whole && len == 3)
            whole = !(c == 0xE0 && p[i + 1] < 0xA0) && !(c == 0xED && p[i + 1] >= 0xA0) &&
                    !(c == 0xEF && p[i + 1] == 0xBB && p[i + 2] == 0xBF);  // a byte-order mark shows nothing
        if (whole && len == 4) whole = !(c == 0xF0 && p[i + 1] < 0x90) && !(c == 0xF4 && p[i + 1] >= 0x90);
        if (!whole) {
            hex(c);
            ++i;
            continue;
        }
        out.append(token, i, len);
        i += len;
    }
    return out;
}

// A token as a message shows it: escaped, cut after 120 bytes, in single quotes.
std::string Shown(const std::string& token) { return "'" + Escaped(token, 120) + "'"; }

// Numbers are read the same whatever the user's locale: a decimal point, an optional sign.
template <typename T>
std::from_chars_result ParseNumber(const std::string& token, T& value) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (first != last && *first == '+') ++first;
    return std::from_chars(first, last, value);
}

// Whether a decimal number beyond the range of a type is beyond it on the small side: below one
// in magnitude, which the place of its first non-zero digit and its exponent decide.
bool BelowOne(const std::string& token) {
    std::size_t i = token.empty() || (token[0] != '+' && token[0] != '-') ? 0 : 1;
    long long place = 0;  // power of ten of the first non-zero digit, before the exponent
    long long fraction_digits = 0;
    bool found = false, point = false;
    for (; i < token.size() && (std::isdigit(static_cast<unsigned char>(token[i])) || token[i] == '.'); ++i) {
        if (token[i] == '.') {
            point = true;
            continue;
        }
        if (point) ++fraction_digits;
        if (!found) {
            found = token[i] != '0';
            if (found) place = point ? -fraction_digits : 0;
        } else if (!point) {
            ++place;  // each further digit before the point raises the first one's place
        }
    }
    if (!found) return true;
    long long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        const bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
        for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
            exponent = std::min(exponent * 10 + (token[i] - '0'), 1000000000LL);
        if (negative) exponent = -exponent;
    }
    return place + exponent < 0;
}

// Why a token is no weight or offset; empty when it is a number. One too small for float is
// nothing, as it always was; one too large for it is refused.
std::string FloatProblem(const std::string& token, float& value) {
    float v = 0;
    const std::from_chars_result r = ParseNumber(token, v);
    if (r.ptr != token.data() + token.size() || token.empty()) return "not a number";
    if (r.ec == std::errc::result_out_of_range) {
        if (!BelowOne(token)) return "beyond the range of float";
        double d = 0;
        value = ParseNumber(token, d).ec == std::errc() ? static_cast<float>(d) : 0.0f;
        return {};
    }
    if (std::isinf(v)) return "beyond the range of float";
    if (r.ec != std::errc() || std::isnan(v)) return "not a number";
    value = v;
    return {};
}

// The tokens that begin something other than a label: a comment, an extra model, the switch to
// single models.
bool IsKeyword(const std::string& token) { return token == "#" || token == "AUX" || token == "single_model"; }

// A label mixes a few viseme files: a count past this many is likelier a slip that makes the next
// lines' labels into file names, and a file that then does not load names the count. Below it the
// text cannot tell an entry whose files go on over the next lines from one whose count swallows the
// next label's line, so a file there is named alone.
constexpr int kMostVisemeFilesMeant = 10;

bool ParseCount(const std::string& token, int& value) {
    const std::from_chars_result r = ParseNumber(token, value);
    return !token.empty() && r.ec == std::errc() && r.ptr == token.data() + token.size();
}

// Why the model file at path is no file to read, as a clause; empty when it is one. Checked
// before a reader opens it, so that the message says what the path names instead.
std::string NotAModelFile(const std::string& path) {
    switch (NotOrdinaryFileCode(path.c_str())) {
        case kErrNone: break;
        case kErrIsFolder: return "it is a folder, not a file";
        case kErrIsDevice: return "it is a device, not an ordinary file";
        case kErrIsPipe: return "it is a pipe, not an ordinary file";
        case kErrLinkLoop: return "its symbolic links lead round in a loop (too many levels of symbolic links)";
        default: return "it is not an ordinary file";
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return "there is no such file";
    return {};
}

bool AllFinite(const d3d_model& model) {
    int n;
    const float* p = model.GetPositions(n);
    for (int i = 0; i < 3 * n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

bool AllFinite(const VisemeMorph& morph) {
    for (const auto& array : morph.arrays)
        for (const d3d_vector3& p : array)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

std::string AtLine(int line) { return "line " + std::to_string(line) + ": "; }

// Why a stream holds text wider than 8 bits, told by its byte-order mark; empty when it does not.
// Its tokens would be bytes between NULs, which name nothing. The stream is left where it was.
std::string WideTextReason(std::istream& in) {
    char head[4] = {};
    std::streambuf& buf = *in.rdbuf();
    const std::streamsize n = buf.sgetn(head, 4);
    if (n > 0) buf.pubseekoff(-n, std::ios_base::cur, std::ios_base::in);
    const std::string_view text(head, static_cast<std::size_t>(std::max<std::streamsize>(n, 0)));
    using namespace std::string_view_literals;
    const char* kind = text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv) ? "UTF-32"
                       : text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv)     ? "UTF-16"
                                                                                             : nullptr;
    return kind ? std::string("it is ") + kind + " text; a character file is plain 8-bit text" : std::string();
}

}  // namespace

void VertexPool::Collect(const VisemeMorph& morph) {
    for (const auto& array : morph.arrays)
        for (const d3d_vector3& p : array)
            if (index_.emplace(p, static_cast<int32_t>(positions_.size())).second) positions_.push_back(p);
}

int32_t VertexPool::IndexOf(const d3d_vector3& p) const {
    auto it = index_.find(p);
    return it == index_.end() ? -1 : it->second;
}

void VertexPool::Write(byte_writer& out) const {
    out.WriteI32(static_cast<int32_t>(positions_.size()));
    for (const d3d_vector3& p : positions_) {
        out.WriteF32(p.x);
        out.WriteF32(p.y);
        out.WriteF32(p.z);
    }
}

bool VertexPool::Read(byte_reader& in, std::string* error) {
    positions_.clear();
    index_.clear();
    int32_t count;
    if (!ReadPackCount(in, 12, count, "pool position", error)) return false;
    positions_.resize(static_cast<std::size_t>(count));
    for (d3d_vector3& p : positions_) {
        const std::size_t at = in.Position();
        in.ReadF32(p.x);
        in.ReadF32(p.y);
        in.ReadF32(p.z);
        // NaN would also break the ordering the pool's index relies on when the pack is written.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            if (error) *error = "a pool position at byte " + std::to_string(at) + " is not finite";
            positions_.clear();
            return false;
        }
    }
    return true;
}

d3d_vector3 VertexPool::At(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(positions_.size())) return {};
    return positions_[static_cast<std::size_t>(i)];
}

void WriteVisemeMorph(byte_writer& out, const VisemeMorph& morph, const VertexPool& pool) {
    out.WriteI32(static_cast<int32_t>(morph.arrays.size()));
    for (const auto& array : morph.arrays) {
        out.WriteI32(static_cast<int32_t>(array.size()));
        for (const d3d_vector3& p : array) out.WriteI32(pool.IndexOf(p));
    }
}

bool ReadVisemeMorph(byte_reader& in, VisemeMorph& morph, const VertexPool& pool, std::string* error) {
    int32_t arrays;
    if (!ReadPackCount(in, 4, arrays, "morph array", error)) return false;
    morph.arrays.assign(static_cast<std::size_t>(arrays), {});
    for (auto& array : morph.arrays) {
        int32_t count;
        if (!ReadPackCount(in, 4, count, "morph position", error)) return false;
        array.resize(static_cast<std::size_t>(count));
        for (d3d_vector3& p : array) {
            int32_t index = -1;
            in.ReadI32(index);
            p = pool.At(index);
        }
    }
    return true;
}

d3d_model* d3d_character::LoadModel(const std::string& folder, const std::string& name, std::string* error) {
    auto cached = model_cache.find(name);
    if (cached != model_cache.end() && cached->second) return cached->second.get();
    auto model = std::make_unique<d3d_model>();
    std::string why;
    bool ok;
    if (IsResourceFolder(folder)) {
        const ResourceBytes bytes = FindEmbeddedResource(kModelResourceType, name.c_str());
        if (!bytes.data) why = "the program holds no such model";
        ok = bytes.data && model->LoadFromMemory(textures, bytes.data, bytes.size, kModelKindX, &why);
    } else {
        const file_lookup lookup = LookUpFileIgnoringCase(folder + name);
        const std::string& path = lookup.second;
        model_files_[name] = lookup;
        why = NotAModelFile(path);
        ok = why.empty() && model->LoadFromFile(textures, path, IsObjName(path) ? kModelKindObj : kModelKindX, &why);
        // The reader names the file it could not read; the caller names the model itself.
        if (!ok && why.rfind("cannot read ", 0) == 0) why = ReasonWithoutPath(why.substr(12), path);
    }
    if (!ok) {
        // The readers' reasons may quote the name, which may hold any byte.
        if (error) *error = why.empty() ? "it cannot be read" : Escaped(why, 1000);
        return nullptr;
    }
    d3d_model* result = model.get();
    model_cache[name] = std::move(model);
    model_sources[name] = folder;
    return result;
}

bool d3d_character::LoadModelSet(const std::string& folder, const std::string& file, ModelSet& set, bool triple,
                                 std::string* why) {
    set.models.clear();
    std::string error;
    if (!triple) {
        if (d3d_model* m = LoadModel(folder, file, &error)) set.models.push_back(m);
        else if (why) *why = error;
        return !set.models.empty();
    }
    // The three models of a triple, stopping at the first that does not load.
    d3d_model* parts[3] = {};
    static const char* const kParts[3][2] = {{"Head", "head model"}, {"Gums", "gums model"}, {"Teeth", "lower teeth model"}};
    for (int k = 0; k < 3; ++k) {
        const std::string name = kParts[k][0] + file;
        parts[k] = LoadModel(folder, name, &error);
        if (!parts[k]) {
            if (why) *why = std::string("its ") + kParts[k][1] + " " + Shown(name) + ": " + error;
            return false;
        }
    }
    d3d_model* head = parts[0];
    d3d_model* teeth = parts[2];
    set.models = {teeth, parts[1], head};
    teeth->Offset(0, -0.75f, 0);
    if (file == "Rest.x") {
        int count;
        if (ModelVertex* v = head->LockVertices(count)) {
            for (int i = 0; i < count; ++i) v[i].y -= 0.6f;
            head->UnlockVertices(v, true);
        }
    }
    return true;
}

VisemeMorph d3d_character::BuildVisemeMorph(const std::vector<std::pair<ModelSet, float>>& pairs) const {
    VisemeMorph morph;
    std::size_t largest = 0;
    for (const auto& [set, weight] : pairs) largest = std::max(largest, set.models.size());
    morph.arrays.resize(largest);
    for (const auto& [set, weight] : pairs)
        for (std::size_t j = 0; j < set.models.size(); ++j) {
            int count;
            const float* p = set.models[j]->GetPositions(count);
            auto& array = morph.arrays[j];
            if (array.size() < static_cast<std::size_t>(count)) array.resize(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) {
                array[k].x += weight * p[3 * k];
                array[k].y += weight * p[3 * k + 1];
                array[k].z += weight * p[3 * k + 2];
            }
        }
    return morph;
}

bool d3d_character::LoadCharacterFile(std::istream& in, const std::string& folder, const progress_fn& progress,
                                      std::string* error) {
    // A file that asks for more memory than there is ends its own load, never the program.
    try {
        return LoadCharacterText(in, folder, progress, error);
    } catch (const std::bad_alloc&) {
        if (error) *error = "there is not enough memory to load the character";
        return false;
    }
}

bool d3d_character::LoadCharacterText(std::istream& in, const std::string& folder, const progress_fn& progress,
                                      std::string* error) {
    morphs.clear();
    skipped_ = {};
    notes_.clear();
    folder_ = IsResourceFolder(folder) ? std::string() : folder;
    if (std::string wide = WideTextReason(in); !wide.empty()) {
        if (error) *error = std::move(wide);
        return false;
    }
    int line_count = 0;
    if (progress) {
        std::string line;
        for (bool first = true; std::getline(in, line); first = false) {
            if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
            if (!line.empty() && line[0] != '#' && !std::isspace(static_cast<unsigned char>(line[0]))) ++line_count;
        }
        in.clear();
        in.seekg(0);
    }
    // Reading stops where a count or a number is no number, as reading a stream stops at its first
    // error: what came before is the character, and the entry and what follows are left out and
    // named. An entry is used whole or not at all, so a label cut short adds no morph. Anywhere
    // else reading goes on, and a line read otherwise than its writer likely meant is noted.
    int stop_line = 0;
    std::string stop_why;
    auto stop = [&](int at, const std::string& why) {
        stop_line = at;
        stop_why = why;
        return false;
    };
    auto note = [&](int at, std::string why) { notes_.push_back({at, std::move(why)}); };
    auto number = [&](const std::string& what, const std::string& token, int at, float& value) {
        const std::string problem = FloatProblem(token, value);
        return problem.empty() || stop(at, what + " is " + Shown(token) + ", " + problem);
    };
    bool triple = true;
    bool message_shown = false;
    std::string first_failure;
    std::string rest_file;
    std::map<std::string, ModelSet> sets;
    std::map<std::string, int> label_lines;  // where each morph was made, to name it
    int line = 0;
    character_tokens tokens(in);
    // Where the text ended inside an entry: at the end of the file, or at a Ctrl-Z byte.
    auto ends = [&](const std::string& where) {
        return (tokens.Ended() ? "a Ctrl-Z byte on line " + std::to_string(tokens.EndLine()) + " ends the text "
                               : std::string("the file ends ")) +
               where;
    };

    // Set when an entry ended with more on its line, which is then read as the next label: how that
    // label came to be, said only when it then cannot be read (its count or a weight no number, the
    // text ending inside it), where the message would otherwise blame the label alone. Several
    // entries on one line are meant so; a viseme file of theirs that does not load is blamed on
    // the line only after a count below zero, which is never meant. A count of 0 before more text
    // is an empty morph and the next entry, as meant, and noted only when that entry cannot be read.
    std::string spilled;
    bool spilled_below_zero = false;
    std::optional<character_note> zero_count;
    auto spills = [&](const std::string& cause, const std::string& after) {
        std::string next;
        int next_line;
        if (!tokens.Peek(next, next_line) || next_line != tokens.Line() || IsKeyword(next)) return std::string();
        spilled = cause + ", so " + Shown(next) + " " + after + " is read as a label";
        return next;
    };
    auto read_aux = [&](int at) {
        std::string name, value;
        float offset[3];
        if (!tokens.Next(name)) return stop(at, ends("before the name of the extra model"));
        for (float& v : offset) {
            if (!tokens.Next(value)) return stop(at, ends("inside the line of the extra model " + Shown(name)));
            if (!number("the offset of the extra model " + Shown(name), value, tokens.Line(), v)) return false;
        }
        spills("the extra model " + Shown(name) + " on line " + std::to_string(at) + " takes three numbers", "after them");
        d3d_model* m = LoadModel(folder, name);
        if (!m) return true;  // a missing extra model is left out without a word
        // Checked before the model moves: it may be shared with other lines.
        int n;
        const float* p = m->GetPositions(n);
        for (int i = 0; i < 3 * n; ++i)
            if (!std::isfinite(p[i] + offset[i % 3])) {
                note(at, "the offset moves the extra model " + Shown(name) + " beyond the range of float: it is left out");
                return true;
            }
        m->Offset(offset[0], offset[1], offset[2]);
        aux_models.push_back(m);
        return true;
    };

    auto read_label = [&](const std::string& label, int at) {
        const std::string spilled_into = std::exchange(spilled, std::string());
        const bool blames_files = std::exchange(spilled_below_zero, false);
        const std::optional<character_note> zero = std::exchange(zero_count, std::nullopt);
        // Reading stops inside this label: how it came to be a label is part of why.
        const auto stops = [&](int line_at, const std::string& why) {
            if (zero) note(zero->line, zero->why);
            return stop(line_at, spilled_into.empty() ? why : why + "; " + spilled_into);
        };
        const std::string what = "the label " + Shown(label);
        // A mark glued to a name makes another label of it, which is stored and never shown.
        if (label.starts_with("\xEF\xBB\xBF"))
            note(at, what + " begins with a byte-order mark, so it is not " + Shown(label.substr(3)));
        std::string value;
        int count = 0;
        if (!tokens.Next(value)) return stops(at, ends("before the count of " + what));
        const std::string count_text = value;  // value goes on to hold the weights
        if (!ParseCount(value, count)) {
            // "#comment" is a label to the reader; said so, the file is easily mended.
            const char* hint = label[0] == '#' ? "; a comment needs a blank after its '#'" : "";
            return stops(tokens.Line(), what + " is followed by " + Shown(value) + ", not a count of viseme files" + hint);
        }
        const std::string count_at = "the count of " + what + " on line " + std::to_string(at) + " is " + count_text;
        if (count <= 0) {
            // No pairs: what follows on the line is read as the next entry, which is named when it is
            // read as a label; a comment, an extra model or the switch to single models there is what
            // it says it is. A count of 0 is an empty morph, as meant: before more text it is noted
            // only when reading stops inside the label that follows, one below zero always.
            std::string why = "the count of " + what + " is " + value +
                              (count < 0 ? ", below zero" : "") + ": the label names no viseme file";
            const std::string next = spills(count_at + (count < 0 ? ", below zero" : ""), "after it");
            if (!next.empty()) why += ", and " + Shown(next) + " after it is read as the next label";
            if (count < 0) {
                note(at, std::move(why));
                spilled_below_zero = !next.empty();
            } else if (!next.empty()) {
                zero_count = character_note{at, std::move(why)};
            }
            count = 0;
        }
        std::vector<std::pair<ModelSet, float>> pairs;
        bool complete = true;
        std::string rest = rest_file;
        for (int i = 0; i < count; ++i) {
            std::string file;
            float weight = 0;
            if (!tokens.Next(file) || !tokens.Next(value))
                return stops(at, ends("inside the line of " + what));
            const int file_line = tokens.Line();
            if (!number("the weight of " + Shown(file), value, file_line, weight)) return stops(stop_line, stop_why);
            if (label == "x") rest = file;
            auto known = sets.find(file);
            if (known == sets.end()) {
                ModelSet set;
                std::string why;
                if (LoadModelSet(folder, file, set, triple, &why)) {
                    known = sets.emplace(file, set).first;
                } else {
                    // The file may be no viseme file at all, read as one because of the line's
                    // label or count: the message names what is at fault.
                    if (blames_files)
                        why += "; " + spilled_into + " and " + Shown(file) + " as its viseme file";
                    else if (label[0] == '#')
                        why += "; " + Shown(label) + " is read as a label, not a comment: a comment needs a blank after its '#'";
                    else if (file_line > at && count > kMostVisemeFilesMeant)
                        why += "; the count of " + what + " on line " + std::to_string(at) + " is " + count_text +
                               ", so " + Shown(file) + " is read as one of its viseme files";
                    if (!message_shown) {
                        message_shown = true;
                        const std::string shown = Shown(file);
                        std::string text(std::snprintf(nullptr, 0, kVisemeFileMessage, shown.c_str(), file_line,
                                                       why.c_str()),
                                         '\0');
                        std::snprintf(text.data(), text.size() + 1, kVisemeFileMessage, shown.c_str(), file_line,
                                      why.c_str());
                        if (message_) message_(text);
                        first_failure = "the viseme file " + Shown(file) + " on line " + std::to_string(file_line) +
                                        " cannot be loaded: " + why;
                    }
                    complete = false;
                    continue;
                }
            }
            pairs.emplace_back(known->second, weight);
        }
        if (count > 0) spills(count_at, count == 1 ? "after its viseme file" : "after its viseme files");
        if (complete) {
            VisemeMorph morph = BuildVisemeMorph(pairs);
            if (!AllFinite(morph)) {
                note(at, "the weights of " + Shown(label) + " move its positions beyond the range of float: the label is "
                         "left out");
                return true;
            }
            label_lines[label] = at;
            if (label == "x") rest_morph = morph;
            morphs[label] = std::move(morph);
        }
        rest_file = rest;
        return true;
    };

    std::string token;
    int entry_line = 0;
    bool stopped = false;
    while (tokens.Next(token)) {
        entry_line = tokens.Line();
        if (token == "#") {
            tokens.SkipComment();
            continue;
        }
        if (token == "AUX") {
            --line_count;
            if (!read_aux(entry_line)) {
                stopped = true;
                break;
            }
            continue;
        }
        if (token == "single_model") {
            --line_count;
            triple = false;
            continue;
        }
        if (!read_label(token, entry_line)) {
            stopped = true;
            break;
        }
        ++line;
        if (progress && progress(line, line_count)) {
            if (error) *error = "loading was cancelled";
            return false;
        }
    }
    if (stopped) {
        bool more = tokens.TokenOnLaterLine();
        if (bool later; const int after = tokens.TextAfterEnd(later)) more = more || later || after > stop_line;
        skipped_ = {entry_line, stop_line, stop_why, more};
    } else if (bool more; const int after = tokens.TextAfterEnd(more)) {
        // Text after a Ctrl-Z is no part of the file for the editors that wrote one; it is named.
        skipped_ = {after, after, "a Ctrl-Z byte on line " + std::to_string(tokens.EndLine()) + " ends the text before it",
                    more};
    }
    auto rest = sets.find(rest_file);
    rest_models = rest != sets.end() ? rest->second.models : std::vector<d3d_model*>{};
    // Only the drawn models go into a pack; the others live on in the morphs.
    for (const auto& [name, model] : model_cache)
        if (std::find(rest_models.begin(), rest_models.end(), model.get()) == rest_models.end() &&
            std::find(aux_models.begin(), aux_models.end(), model.get()) == aux_models.end())
            model->ReleaseSourceBytes();
    CenterModels();
    auto fail = [error](int at, const std::string& why) {
        if (error) *error = AtLine(at) + why;
        return false;
    };
    if (message_shown) {
        if (error) *error = first_failure;
        return false;
    }
    // The centre lies within the models, so only a morph weighted far beyond them can leave float.
    for (const auto& [label, morph] : morphs)
        if (!AllFinite(morph))
            return fail(label_lines[label], "the morph " + Shown(label) + " lies too far from the models' centre for float");
    if (rest_models.empty() && aux_models.empty()) {
        // With nothing to draw, the first text that could not be read, or was read otherwise than
        // meant, is the likelier fault.
        if (stopped && (notes_.empty() || stop_line < notes_.front().line)) return fail(stop_line, stop_why);
        if (error) {
            *error = "it names no model to draw";
            if (!notes_.empty()) *error += " (" + AtLine(notes_.front().line) + notes_.front().why + ")";
        }
        return false;
    }
    return CheckMorphs(error);
}

void d3d_character::CenterModels() {
    for (int a = 0; a < 3; ++a) bounds_min[a] = FLT_MAX, bounds_max[a] = -FLT_MAX;
    bool any = false;
    for (const auto& [name, model] : model_cache) {
        if (!model || model->VertexCount() == 0) continue;
        any = true;
        float lo[3], hi[3];
        model->GetBounds(lo, hi);
        for (int a = 0; a < 3; ++a) {
            bounds_min[a] = std::min(bounds_min[a], lo[a]);
            bounds_max[a] = std::max(bounds_max[a], hi[a]);
        }
    }
    if (!any)
        for (int a = 0; a < 3; ++a) bounds_min[a] = bounds_max[a] = 0;
    for (int a = 0; a < 3; ++a) {
        // In double: the sum of two bounds beyond half of float's range would overflow it.
        centre[a] = static_cast<float>((static_cast<double>(bounds_min[a]) + bounds_max[a]) * 0.5);
        bounds_min[a] -= centre[a];
        bounds_max[a] -= centre[a];
    }
    for (const auto& [name, model] : model_cache)
        if (model) model->Offset(-centre[0], -centre[1], -centre[2]);
    for (auto& [label, morph] : morphs)
        for (auto& array : morph.arrays)
            for (d3d_vector3& p : array) p.x -= centre[0], p.y -= centre[1], p.z -= centre[2];
    auto x = morphs.find("x");
    if (x != morphs.end()) rest_morph = x->second;
}

std::string CharacterNoteWarning(const std::string& file, const character_note& note) {
    return "the character " + file + ", " + AtLine(note.line) + note.why;
}

std::string SkippedTextWarning(const std::string& file, const skipped_text& skipped) {
    const bool one_line = skipped.why_line == skipped.line;
    std::string left_out = one_line ? "line " + std::to_string(skipped.line)
                                    : "lines " + std::to_string(skipped.line) + " to " + std::to_string(skipped.why_line);
    if (skipped.more) left_out += one_line ? " and the lines after it" : " and the lines after them";
    return "the character " + file + " is shown without " + left_out + ", which cannot be read: " +
           (one_line ? "" : AtLine(skipped.why_line)) + skipped.why;
}

bool d3d_character::CheckMorphs(std::string* error) const {
    // Morphing writes array j of a morph into rest model j and blends it with the rest morph's
    // array j, so neither may hold fewer positions than the morph. Arrays beyond the rest models
    // are never read.
    auto fits = [&](const std::string& label, const VisemeMorph& morph) {
        for (std::size_t j = 0; j < morph.arrays.size() && j < rest_models.size(); ++j) {
            const std::size_t n = morph.arrays[j].size();
            if (n > static_cast<std::size_t>(rest_models[j]->VertexCount())) {
                if (error) *error = "the morph " + Shown(label) + " holds more positions than its rest model";
                return false;
            }
            if (n > 0 && (j >= rest_morph.arrays.size() || rest_morph.arrays[j].size() < n)) {
                if (error) *error = "the rest morph holds fewer positions than the morph " + Shown(label);
                return false;
            }
        }
        return true;
    };
    for (const auto& [label, morph] : morphs)
        if (!fits(label, morph)) return false;
    return true;
}

std::vector<std::pair<std::string, std::string>> d3d_character::SourceFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, model] : model_cache) {
        if (!model) continue;
        if (auto file = model_files_.find(name); file != model_files_.end()) files.push_back(file->second);
        files.insert(files.end(), model->SourceFiles().begin(), model->SourceFiles().end());
    }
    for (const auto& [name, texture] : textures.Textures()) files.emplace_back(name, name);
    for (const std::string& name : textures.FailedNames()) files.emplace_back(name, name);
    return files;
}

std::string d3d_character::CharacterPackModelName(const d3d_model* model) const {
    for (const auto& [name, m] : model_cache)
        if (m.get() == model) return name;
    return {};
}

void d3d_character::WritePackModels(byte_writer& out, const std::vector<d3d_model*>& models) const {
    out.WriteI32(static_cast<int32_t>(models.size()));
    for (const d3d_model* model : models) {
        out.WriteText(CharacterPackModelName(model));
        // The bytes the model was loaded from: the pack holds the character as shown, whatever
        // has happened to its files since.
        const std::vector<uint8_t>& bytes = model->SourceBytes();
        out.WriteI32(static_cast<int32_t>(bytes.size()));
        out.WriteBytes(bytes.data(), bytes.size());
    }
}

std::vector<uint8_t> d3d_character::WriteCharacterPack(std::string* error) const {
    byte_writer out;
    textures.WritePack(out, folder_);
    VertexPool pool;
    for (const auto& [label, morph] : morphs) pool.Collect(morph);
    pool.Collect(rest_morph);
    pool.Write(out);
    out.WriteI32(static_cast<int32_t>(morphs.size()));
    for (const auto& [label, morph] : morphs) {
        out.WriteText(label);
        WriteVisemeMorph(out, morph, pool);
    }
    WritePackModels(out, rest_models);
    WriteVisemeMorph(out, rest_morph, pool);
    WritePackModels(out, aux_models);
    for (float v : bounds_min) out.WriteF32(v);
    for (float v : bounds_max) out.WriteF32(v);
    for (float v : centre) out.WriteF32(v);
    std::vector<uint8_t> pack = std::move(out.Bytes());
    // A pack its own reader refuses is a character lost: importing it shows another head. What
    // the reader checks (positions within float once the stored models are moved by the centre,
    // morphs that fit their models) is checked by reading the pack back.
    d3d_character back;
    std::string why;
    if (!back.ReadCharacterPack(pack.data(), pack.size(), &why)) {
        if (error) *error = "its pack would not read back: " + why;
        return {};
    }
    return pack;
}

bool d3d_character::ReadPackModels(byte_reader& in, std::vector<d3d_model*>& into, std::string* error) {
    int32_t count;
    if (!ReadPackCount(in, 8, count, "model", error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadPackText(in, name, error)) return false;
        int32_t size;
        if (!ReadPackCount(in, 1, size, "model data size", error)) return false;
        const unsigned char* bytes = in.Take(static_cast<std::size_t>(size));
        // A model listed twice (drawn as rest and as extra model, say) is one model, as when
        // the character was loaded from its text file.
        if (auto known = model_cache.find(name); known != model_cache.end()) {
            into.push_back(known->second.get());
            continue;
        }
        auto model = std::make_unique<d3d_model>();
        // The stored name says which reader the bytes are for, and its folder (relative to the
        // character's) where the model's textures were stored.
        const std::string named = WithForwardSlashes(name);
        const std::size_t slash = named.rfind('/');
        const std::string texture_folder = slash == std::string::npos ? std::string() : named.substr(0, slash + 1);
        if (!model->LoadFromMemory(textures, bytes, static_cast<std::size_t>(size),
                                   IsObjName(name) ? kModelKindObj : kModelKindX, nullptr, texture_folder))
            continue;
        into.push_back(model.get());
        model_cache[name] = std::move(model);
    }
    return true;
}

bool d3d_character::ReadCharacterPack(const unsigned char* data, std::size_t size, std::string* error,
                                      std::size_t* consumed) {
    try {
        return ReadPack(data, size, error, consumed);
    } catch (const std::bad_alloc&) {
        if (error) *error = "there is not enough memory to load the character";
        return false;
    }
}

bool d3d_character::ReadPack(const unsigned char* data, std::size_t size, std::string* error, std::size_t* consumed) {
    morphs.clear();
    folder_.clear();
    byte_reader in(data, size);
    VertexPool pool;
    if (!textures.ReadPack(in, error) || !pool.Read(in, error)) return false;
    int32_t count;
    if (!ReadPackCount(in, 8, count, "morph", error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string label;
        VisemeMorph morph;
        if (!ReadPackText(in, label, error) || !ReadVisemeMorph(in, morph, pool, error)) return false;
        morphs[label] = std::move(morph);
    }
    if (!ReadPackModels(in, rest_models, error) || !ReadVisemeMorph(in, rest_morph, pool, error) ||
        !ReadPackModels(in, aux_models, error))
        return false;
    float bounds[9];
    for (float& v : bounds) {
        const std::size_t at = in.Position();
        if (!in.ReadF32(v)) {
            if (error) *error = "the pack ends inside its bounds";
            return false;
        }
        if (!std::isfinite(v)) {
            if (error) *error = "a bound at byte " + std::to_string(at) + " is not finite";
            return false;
        }
    }
    for (int a = 0; a < 3; ++a) bounds_min[a] = bounds[a], bounds_max[a] = bounds[3 + a], centre[a] = bounds[6 + a];
    for (const auto& [name, model] : model_cache) {
        model->Offset(-centre[0], -centre[1], -centre[2]);
        // Finite positions and a finite centre may still sum beyond float.
        if (!AllFinite(*model)) {
            if (error) *error = "the pack's centre moves model " + Shown(name) + " beyond the range of float";
            return false;
        }
    }
    if (consumed) *consumed = in.Position();
    if (!CheckMorphs(error)) return false;
    // The stored models are the files as read; the rest morph is where the drawn models stand
    // (a triple's lower teeth, for one, were moved when the character was made).
    for (std::size_t j = 0; j < rest_models.size() && j < rest_morph.arrays.size(); ++j) {
        int n;
        ModelVertex* v = rest_models[j]->LockVertices(n);
        if (!v) continue;
        const auto& array = rest_morph.arrays[j];
        for (std::size_t k = 0; k < array.size() && k < static_cast<std::size_t>(n); ++k)
            v[k].x = array[k].x, v[k].y = array[k].y, v[k].z = array[k].z;
        rest_models[j]->UnlockVertices(v, false);
    }
    return true;
}
