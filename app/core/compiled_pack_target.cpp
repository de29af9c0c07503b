// The proposed name of a compiled pack and the refusal to write it over the character's files.
#include "app/core/compiled_pack_target.h"

#include <filesystem>

#include "platform/safe_save.h"

std::string ProposedPackPath(const std::string& character_path) {
    std::filesystem::path path(character_path);
    path.replace_extension(".zcpk");
    return path.string();
}

std::string PackTargetConflict(const std::string& target, const std::string& character_path,
                               const std::vector<std::string>& sources) {
    // The same file under another name (a hard link too), or the same place when the source no
    // longer exists.
    auto same = [&](const std::string& source) { return SaveWouldReplace(target, source); };
    if (!character_path.empty() && same(character_path)) return character_path;
    for (const std::string& source : sources)
        if (!source.empty() && same(source)) return source;
    return {};
}

std::string PackOverSourceMessage(const std::string& source) {
    return "The compiled character cannot be saved as \"" + source +
           "\": the character is made from that file, which the pack would replace. Please choose another name.";
}
