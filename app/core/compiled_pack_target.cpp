// The proposed name of a compiled pack and the refusal to write it over the character's files.
#include "app/core/compiled_pack_target.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "platform/safe_save.h"

namespace fs = std::filesystem;

namespace {

// Whether a pack saved at target would be what the character's loader finds next time for the
// name it asked for (named), where it found `found` this time. The loader takes, folder by
// folder, the entry of the exact name when there is one, else among the entries whose names
// match in any letter case the least in byte order; so a new entry is taken where the name as
// asked for was matched in another case and the new one is spelled as asked or sorts first.
bool StandsInFor(const std::string& target, const std::string& named, const std::string& found) {
    const fs::path t(target);
    const std::string entry = t.filename().string();
    const fs::path asked = fs::path(named).lexically_normal();
    const fs::path got(found);
    if (entry.empty() || asked.root_path() != got.root_path()) return false;
    const fs::path asked_parts = asked.relative_path(), got_parts = got.relative_path();
    const std::vector<fs::path> a(asked_parts.begin(), asked_parts.end()), g(got_parts.begin(), got_parts.end());
    if (a.size() != g.size()) return false;
    std::error_code ec;
    // A name that found nothing: the first entry that matches it will be taken.
    const bool missing = !fs::exists(got, ec);
    const std::string target_folder = t.parent_path().empty() ? "." : t.parent_path().string();
    fs::path folder = got.root_path();
    for (std::size_t i = 0; i < a.size(); folder /= g[i], ++i) {
        const std::string wanted = a[i].string(), taken = g[i].string();
        if (wanted == "." || wanted == ".." || strcasecmp(wanted.c_str(), entry.c_str()) != 0) continue;
        if (!SaveWouldReplace(target_folder, folder.empty() ? "." : folder.string())) continue;
        if (missing ? i + 1 == a.size() : wanted != taken && (entry == wanted || entry < taken)) return true;
    }
    return false;
}

}  // namespace

std::string ProposedPackPath(const std::string& character_path) {
    std::filesystem::path path(character_path);
    path.replace_extension(".zcpk");
    return path.string();
}

std::string PackTargetConflict(const std::string& target, const std::string& character_path,
                               const std::vector<std::pair<std::string, std::string>>& sources) {
    // The same file under another name (a hard link too), or the same place when the source no
    // longer exists. The character file is opened by its exact name.
    if (!character_path.empty() && SaveWouldReplace(target, character_path)) return character_path;
    for (const auto& [named, found] : sources) {
        if (found.empty()) continue;
        // Spelled as the character names it, the pack is found first; spelled in another case,
        // it may be matched instead of the file the name found.
        if (SaveWouldReplace(target, found) || SaveWouldReplace(target, named) || StandsInFor(target, named, found))
            return found;
    }
    return {};
}

std::string PackOverSourceMessage(const std::string& source) {
    return "The compiled character cannot be saved there: the character is made from \"" + source +
           "\", which the pack would replace or be read in place of the next time the character is loaded. Please "
           "choose another name.";
}
