// Replacing a file without ever losing it: the new contents go to a temporary file beside the
// target, are flushed to the disk, and only then renamed over the old file. Every writer of a
// user's file (results files, SWF movies, lexicons, models, scripts) saves through here.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

// Writes the new contents of `path` through `write`, which returns false when it could not
// produce them. On success the old file (if any) is replaced at once and its permission bits are
// kept, and its owner and group where this user may give them. An old file this user may not
// write is refused as a plain write refuses it (WriteAccessRefusal), though the folder would
// let the rename replace it. On any failure (the writer's, a full disk, a folder without write
// access) the temporary
// file is removed, the old file is left byte for byte, and `error` (when given) says why. A save
// that is killed cannot remove its temporary; the next save of the same path, in any process,
// removes those whose writer is gone (never one a running save is writing). A name up to the
// folder's length limit saves: a temporary that would pass the limit takes a shorter name.
bool SaveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string* error = nullptr);

// The same for contents already in memory.
bool SaveBytesSafely(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// True when a later SaveFileSafely(path) can create its temporary file, write to it and rename it
// into place: the folder exists, is writable, has room for a byte and is neither append-only nor
// immutable, path is not a folder, and an old file there is one this user may write and replace.
// Lets a long job refuse a bad output path before it starts.
bool CanSaveFile(const std::string& path, std::string* error = nullptr);

// Why this user may not write the existing file at `path` (write-protected, another user's, on
// a read-only file system) or a save may not replace it (the file or its folder append-only or
// immutable), naming it, and the file a link leads to; for a file not there yet, why its folder
// may not take it (append-only, immutable, missing or not writable), as CanSaveFile says it; empty
// when the save may go ahead. Saves replace a file by renaming over it, which the folder's
// permissions alone allow: every save asks this first, so a file protected against writing stays
// as it is. Root may write any file that is neither append-only nor immutable, as with a plain
// write.
std::string WriteAccessRefusal(const std::string& path);

// True when both paths name the same existing file (through links or different spellings).
bool IsSameFile(const std::string& a, const std::string& b);

// True when saving at `target` would write over `file`: the same existing file (through links,
// hard links or other spellings), or the same place once links, "." and ".." are resolved, also
// when `file` is gone or not made yet. Lets a save refuse to replace one of its own inputs.
bool SaveWouldReplace(const std::string& target, const std::string& file);
