// Case-insensitive file lookup for characters made on Windows.
#include "views/heads/model_files/file_name_match.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Copies, then replaces each backslash; "tex\a.jpg" becomes "tex/a.jpg".
std::string WithForwardSlashes(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {

// "mouth/../tex/a.jpg" and "tex/a.jpg" are one texture, loaded once.
std::string Wanted(const std::string& path) {
    const std::string wanted = WithForwardSlashes(path);
    return wanted.empty() ? wanted : fs::path(wanted).lexically_normal().string();
}

}  // namespace

file_lookup LookUpFileIgnoringCase(const std::string& path) { return {Wanted(path), FindFileIgnoringCase(path)}; }

std::string FindFileIgnoringCase(const std::string& path) {
    const std::string wanted = Wanted(path);
    if (wanted.empty()) return wanted;
    std::error_code ec;
    // An existing path returns at once, normalised; only otherwise is the path walked part by part
    // from its root.
    if (fs::exists(wanted, ec)) return wanted;
    const fs::path asked(wanted);
    fs::path found = asked.root_path();
    for (const fs::path& part : asked.relative_path()) {
        const std::string name = part.string();
        // Empty, "." and ".." parts are kept as they are, never matched.
        if (name.empty() || name == "." || name == "..") {
            found /= part;
            continue;
        }
        fs::path exact = found / part;
        if (fs::exists(exact, ec)) {
            found = std::move(exact);
            continue;
        }
        std::vector<std::string> matches;
        // A relative path starts in the current folder; a folder that cannot be read ends the scan
        // and counts as no match.
        for (fs::directory_iterator it(found.empty() ? fs::path(".") : found, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (strcasecmp(entry.c_str(), name.c_str()) == 0) matches.push_back(entry);
        }
        // The whole asked path, not the part matched so far, so the caller's error names what was
        // asked for.
        if (matches.empty()) return wanted;
        // Byte order decides among case variants: "Skin.jpg" beats "skin.jpg" since 'S' sorts
        // before 's'.
        found /= *std::min_element(matches.begin(), matches.end());
    }
    return found.string();
}
