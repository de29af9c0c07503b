// Per-file counting of the SWF library's warnings on stderr (see swf_warnings.h).
#include "swf/swf_warnings.h"

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Warnings of the file being read on this thread. Loads on other threads (a template read on a
// worker) count their own. Only plain values are thread-local: one with a destructor would have
// it registered at the thread's first load, an allocation that outlives every file; so the counts
// are made at a file's first warning and go when the file is done, and a load leaves nothing.
thread_local int depth = 0;
thread_local bool lineOpen = false;  // the last text was written without its line end
thread_local std::map<std::string, long long>* given = nullptr;  // kind, times given in the file

void Say(const std::string& text, bool endLine) {
    std::fputs(text.c_str(), stderr);
    if (endLine) std::fputc('\n', stderr);
    lineOpen = !endLine;
}

}  // namespace

swf_warning_file::swf_warning_file() { ++depth; }

swf_warning_file::~swf_warning_file() {
    if (--depth > 0 || !given) return;
    const std::unique_ptr<std::map<std::string, long long>> counts(given);
    given = nullptr;
    for (const auto& [kind, times] : *counts) {
        if (times <= kSwfWarningsShownPerKind) continue;
        // The count has a line of its own, also after a text that ends none.
        if (lineOpen) Say("", true);
        Say("SWF: \"" + kind + "\" " + std::to_string(times) + " times in this file; the first " +
                std::to_string(kSwfWarningsShownPerKind) + " are shown",
            true);
    }
}

void SwfWarn(const char* kind, const std::string& text, bool endLine) {
    const swf_warning_file file;
    if (!given) given = new std::map<std::string, long long>;
    if (++(*given)[kind] <= kSwfWarningsShownPerKind) Say(text, endLine);
}
