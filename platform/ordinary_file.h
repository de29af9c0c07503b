// The one way a file named by the user or by another file is opened for reading: what the path
// names is learnt by stat, never by opening it, and only an ordinary file is opened. Every reader
// of such a path (recordings, results and phoneme files, models, lexicons) comes through here.
#pragma once

#include <cstdio>

// What a path names, as stat (following links) tells it.
enum class path_kind { missing, ordinary, folder, device, pipe, socket, other, link_loop };

// Never opens the path: opening a pipe waits for a writer, and opening a device may act on it.
path_kind KindOfPath(const char* path);
// What a path of kind names, said after its name in a message ("is a pipe, not an ordinary file"), so
// every reader that refuses a path words it alike; empty for an ordinary file or nothing at all.
const char* KindClause(path_kind kind);

// A descriptor open for reading on the ordinary file at path, or -1 with errno set. A folder,
// device, pipe or socket is refused before open(2) (errno EISDIR for a folder, else EINVAL) and
// again after it, on what was opened, so a path swapped in between is not read either.
// Never blocks on the open. Any thread.
int OpenOrdinaryFile(const char* path);
// The same as a stdio stream ("rb"), or null with errno set.
std::FILE* OpenOrdinaryFileStdio(const char* path);
