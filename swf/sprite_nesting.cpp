// The cycle search over the characters that sprites and buttons place.
#include "swf/sprite_nesting.h"

#include <algorithm>
#include <map>

#include "swf/flash_display.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"

namespace {

// A tag counts as a button only when it is one of the two button definition types.
bool IsButton(const FlashIDEnabled& tag) {
    return dynamic_cast<const FlashTagDefineButton*>(&tag) || dynamic_cast<const FlashTagDefineButton2*>(&tag);
}

// Sprites and both button types are the containers the cycle search walks.
bool IsContainer(const FlashIDEnabled& tag) { return dynamic_cast<const FlashTagSprite*>(&tag) || IsButton(tag); }

// Every character a container shows, each once.
std::vector<uint16_t> PlacedBy(const FlashIDEnabled& tag) {
    // A sprite contributes every display record that names a character, across all depths and
    // frames, so one character placed in many frames appears many times before the sort.
    std::vector<uint16_t> ids;
    if (auto* sprite = dynamic_cast<const FlashTagSprite*>(&tag)) {
        for (const auto& [depth, element] : sprite->timeline.elements)
            for (const FDisplayRecord& r : element.records)
                if (r.flags & kDisplayHasCharacter) ids.push_back(r.characterId);
    } else if (auto* b1 = dynamic_cast<const FlashTagDefineButton*>(&tag)) {
        for (const FlashButtonRecord& r : b1->records) ids.push_back(r.characterId);
    } else if (auto* b2 = dynamic_cast<const FlashTagDefineButton2*>(&tag)) {
        for (const FlashButtonRecord& r : b2->records) ids.push_back(r.characterId);
    }
    // Sorting and then dropping adjacent repeats leaves each id once, so a child is visited once
    // per parent; for example {7, 3, 7} becomes {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// An id missing from the dictionary is named as a sprite.
std::string Named(const FSWFMovie& movie, uint16_t id) {
    auto it = movie.dictionary.find(id);
    const bool button = it != movie.dictionary.end() && IsButton(*it->second);
    return (button ? "button " : "sprite ") + std::to_string(id);
}

}  // namespace

std::vector<uint16_t> FindSpriteCycle(const FSWFMovie& movie) {
    // Only containers can close a cycle, so the walk keeps to them.
    std::map<uint16_t, std::vector<uint16_t>> shows;
    for (const auto& [id, tag] : movie.dictionary) {
        if (!tag || !IsContainer(*tag)) continue;
        std::vector<uint16_t>& inner = shows[id];
        for (uint16_t child : PlacedBy(*tag)) {
            auto c = movie.dictionary.find(child);
            if (c != movie.dictionary.end() && c->second && IsContainer(*c->second)) inner.push_back(child);
        }
    }
    // kOnPath marks ids on the current walk, and meeting one again closes a cycle; kDone marks ids
    // whose children are all explored without finding one.
    enum : uint8_t { kNew, kOnPath, kDone };
    std::map<uint16_t, uint8_t> state;
    struct step {
        uint16_t id;
        size_t next;
    };
    // Each step keeps its next child index, so the depth-first walk resumes there after a child
    // finishes, without recursion.
    std::vector<step> path;
    for (const auto& [root, unused] : shows) {
        if (state[root] != kNew) continue;
        state[root] = kOnPath;
        path.assign(1, {root, 0});
        while (!path.empty()) {
            const std::vector<uint16_t>& inner = shows[path.back().id];
            if (path.back().next == inner.size()) {
                state[path.back().id] = kDone;
                path.pop_back();
                continue;
            }
            const uint16_t child = inner[path.back().next++];
            uint8_t& s = state[child];
            if (s == kOnPath) {
                std::vector<uint16_t> cycle;
                // The cycle runs from the child's place on the path to the path's end; for
                // example, path 4, 9, 12 with child 9 gives 9, 12.
                auto from = std::find_if(path.begin(), path.end(), [child](const step& p) { return p.id == child; });
                for (auto it = from; it != path.end(); ++it) cycle.push_back(it->id);
                return cycle;
            }
            if (s == kNew) {
                s = kOnPath;
                path.push_back({child, 0});
            }
        }
    }
    return {};
}

bool CheckSpriteNesting(const FSWFMovie& movie, std::vector<std::string>& errors) {
    const std::vector<uint16_t> cycle = FindSpriteCycle(movie);
    if (cycle.empty()) return true;
    // A long cycle is named by its first few characters, so the message stays one line.
    constexpr size_t kNamed = 6;
    std::string text = Named(movie, cycle.front()) + " places itself";
    // between counts the ids after the first. A cycle of 9 ids gives between 8, so 5 are named and
    // " and 3 more" follows. A cycle of 3 names both, as " through " and " and ".
    const size_t between = cycle.size() - 1;
    const size_t named = between > kNamed ? kNamed - 1 : between;
    for (size_t i = 1; i <= named; ++i)
        text += (i == 1 ? " through " : i == between ? " and " : ", ") + Named(movie, cycle[i]);
    if (named < between) text += " and " + std::to_string(between - named) + " more";
    errors.push_back(text + ", so drawing it would never end");
    return false;
}
