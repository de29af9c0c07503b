// The SWF library's warnings on the standard error stream, bounded per file: each kind is written
// the first few times a file gives it, then only counted, and the count is said once the file is
// read or written. A damaged file of a few hundred bytes can hold tens of thousands of faults.
#pragma once

#include <string>

// The times one kind is written in full within one file.
constexpr int kSwfWarningsShownPerKind = 3;

// Writes text (and a line end, unless endLine is false) to stderr unless `kind` has been written
// kSwfWarningsShownPerKind times within the file being read or written (one swf_warning_file on
// this thread); counts it either way. Outside any swf_warning_file every call is a file of its own.
void SwfWarn(const char* kind, const std::string& text, bool endLine = true);

// One file read or written, on this thread: when the outermost one ends, each kind that was held
// back is said once with its count. Nested ones (a sprite's tags, one tag read on its own inside a
// movie) join the outer one.
class swf_warning_file {
public:
    swf_warning_file();
    ~swf_warning_file();
    swf_warning_file(const swf_warning_file&) = delete;
    swf_warning_file& operator=(const swf_warning_file&) = delete;
};
