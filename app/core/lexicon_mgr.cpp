// The language lexicons manager.
#include "app/core/lexicon_mgr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/core/script_text.h"
#include "engine/api/error_messages.h"
#include "engine/text/lexicon_file.h"
#include "engine/text/text_encoding.h"
#include "engine/util/built_in_resources.h"
#include "platform/ordinary_file.h"
#include "platform/resource_table.h"

namespace {
// Numbers every record made in the process: the built-in language takes 0 at the first load.
std::atomic<int> g_nextLanguageId{0};

// Only the last five characters are compared, the length of ".zlex"; a shorter name is refused
// first, so substr is never asked to start before the name begins.
bool HasLexiconExtension(const std::string& name) {
    // Case ignored: lexicon files often come from systems whose folders ignore it.
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 5);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".zlex";
}

// Reads a file's first bytes (fewer when it is shorter); false when it does not open.
bool ReadHeaderBytes(const std::string& path, std::string* bytes) {
    // Reads at most kLexiconInfoBytes. A shorter file yields only the bytes read, so the header
    // parse sees the true size and can reject a cut header.
    FILE* f = OpenOrdinaryFileStdio(path.c_str());
    if (!f) return false;
    char buffer[kLexiconInfoBytes];
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    bytes->assign(buffer, n);
    return true;
}
}  // namespace

// The id argument is the manager's serial number, not the header's id; the header id is set to -1.
// snprintf cuts the name to the field's size and always ends it with a terminator.
LanguageRecord MakeBuiltInLanguageRecord(int id) {
    LanguageRecord r;
    std::snprintf(r.info.name, sizeof r.info.name, "%s", "English - Default");
    r.name = r.info.name;
    r.info.id = -1;
    r.info.flags = 0;
    r.kind = kLanguageBuiltIn;
    r.id = id;
    return r;
}

// Names that are valid UTF-8 are kept byte for byte. Any other name is taken as cp1252 and
// converted to UTF-8. A null header name gives an empty string.
std::string DecodeLanguageName(const char* header_name) {
    const std::string raw = header_name ? header_name : "";
    return IsValidUtf8(raw) ? raw : ConvertCp1252ToUtf8(raw);
}

// The built-in record comes first and is made current. Each readable lexicon file of the folder
// follows in name order. Every record draws the next process-wide serial id, so ids never repeat
// across managers. A file that does not open, or whose header ReadLexiconInfo rejects, is skipped
// before it draws an id, so listed ids stay consecutive.
void lexicon_mgr::Load(const std::string& folder, const std::string& /*resourceType*/) {
    selChange_ = pub_register_message("lexicon_mgr::sel_change");
    currentId_ = g_nextLanguageId++;
    records_.push_back(MakeBuiltInLanguageRecord(currentId_));

    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw. Any error, such as a missing folder, ends the listing
    // early and leaves only the built-in record.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (HasLexiconExtension(name)) names.push_back(name);
    }
    // Directory order is unspecified. Sorting by byte makes record order and ids follow the file
    // names.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        LanguageRecord r;
        r.kind = kLanguageLexiconFile;
        r.path = folder + "/" + name;
        std::string header;
        if (!ReadHeaderBytes(r.path, &header)) continue;
        if (ReadLexiconInfo(header.data(), static_cast<int>(header.size()), &r.info) != 0) continue;
        // Forces a terminator in case the header filled the whole name field.
        r.info.name[sizeof r.info.name - 1] = '\0';
        r.name = DecodeLanguageName(r.info.name);
        r.id = g_nextLanguageId++;
        records_.push_back(r);
    }
}

// Posts even when the id is already current or names no record. Subscribers get the message at the
// queue's next dispatch, not during this call.
void lexicon_mgr::SelectLanguage(int id) {
    currentId_ = id;
    post(new pub_message(static_cast<uint32_t>(selChange_)));
}

// The comparison is exact and case-sensitive. Every matching record is selected in turn, so two
// records with the same name post two messages and leave the later one current.
bool lexicon_mgr::SelectLanguageByName(const std::string& name) {
    bool found = false;
    for (const LanguageRecord& r : records_) {
        // Names stored by older versions are the header's bytes.
        if (name == r.name || name == r.info.name) {
            SelectLanguage(r.id);
            found = true;
        }
    }
    return found;
}

// An id that no record has reads as the built-in language under that id.
LanguageRecord lexicon_mgr::GetCurrentLanguage() const {
    for (const LanguageRecord& r : records_)
        if (r.id == currentId_) return r;
    return MakeBuiltInLanguageRecord(currentId_);
}

std::string lexicon_mgr::GetCurrentLanguageName() const { return GetCurrentLanguage().name; }

// The built-in language is built from the embedded dictionary resource. A lexicon file is opened
// from its path only now, so a file removed or locked after Load fails here, not at listing.
int lexicon_mgr::CreateLanguageTranscriber(CTranscriber** out) const {
    const LanguageRecord r = GetCurrentLanguage();
    if (r.kind == kLanguageBuiltIn) {
        const ResourceBytes dict = FindEmbeddedResourceById(kBuiltInResourceType, kDictionaryResourceId);
        return CreateDefaultTranscriber(reinterpret_cast<const char*>(dict.data), static_cast<int>(dict.size), out);
    }
    if (r.kind == kLanguageLexiconFile) return LoadLexiconFile(r.path.c_str(), out);
    return 10;
}

// For a lexicon-file language, the text names the language, its path and what is wrong with the
// file. Other languages get the engine's generic message for the code.
std::string lexicon_mgr::TranscriberFailureText(int code) const {
    const LanguageRecord r = GetCurrentLanguage();
    if (r.kind != kLanguageLexiconFile) return GetErrorMessage(code);
    return "The language \"" + r.name + "\" could not be loaded from " + r.path + ":\n" + FileErrorMessage(code, r.path);
}
