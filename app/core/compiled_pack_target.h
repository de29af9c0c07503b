// Where "Save Compiled Character..." may write a character's compiled pack: the name it proposes
// and the files it must never replace. Used by the viewer bar before it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The character file's name with the extension ".zcpk", beside it.
std::string ProposedPackPath(const std::string& character_path);

// The file among the character file and its sources (models, material libraries, textures) that
// writing a pack at target would replace, through any spelling or link, also one removed since
// the character was loaded; or that the pack would stand in for when the character is loaded
// again, its name matching the source's name as the character spells it in another letter case.
// Each source is the path as the character names it and the file found for it (they differ in
// case when the name on disk is spelled otherwise). Empty when target is none of them.
std::string PackTargetConflict(const std::string& target, const std::string& character_path,
                               const std::vector<std::pair<std::string, std::string>>& sources);

// The refusal shown when the chosen path is one of the character's own files or stands in for one.
std::string PackOverSourceMessage(const std::string& source);
