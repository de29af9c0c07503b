// Sprites and buttons that show themselves, directly or through other sprites and buttons: drawing
// one would nest without end, so a movie holding such a cycle is refused when it is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FSWFMovie;

// One cycle of containers (sprites, buttons) of the movie's dictionary as the ids along it, each
// placing the next and the last placing the first; empty when there is none. Every placement counts, in any frame
// and (for buttons) in any state. Linear in the placements; no recursion, so chains of any length
// are walked.
std::vector<uint16_t> FindSpriteCycle(const FSWFMovie& movie);

// True when the movie has no such cycle; otherwise false with one message naming the cycle's
// characters appended to errors.
bool CheckSpriteNesting(const FSWFMovie& movie, std::vector<std::string>& errors);
