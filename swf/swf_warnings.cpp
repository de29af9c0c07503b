// Per-file counting of the SWF library's warnings on stderr (see swf_warnings.h).
#include "swf/swf_warnings.h"

#include <cstdio>
#include <map>

namespace {

// Warnings of the file being read on this thread: kind, times given. Loads on other threads
// (a template read on a worker) count their own.
struct warning_counts {
    int depth = 0;
    std::map<std::string, long long> given;
    bool lineOpen = false;  // the last text was written without its line end
};

thread_local warning_counts counts;

void Say(const std::string& text, bool endLine) {
    std::fputs(text.c_str(), stderr);
    if (endLine) std::fputc('\n', stderr);
    counts.lineOpen = !endLine;
}

}  // namespace

swf_warning_file::swf_warning_file() { ++counts.depth; }

swf_warning_file::~swf_warning_file() {
    if (--counts.depth > 0) return;
    for (const auto& [kind, times] : counts.given) {
        if (times <= kSwfWarningsShownPerKind) continue;
        // The count has a line of its own, also after a text that ends none.
        if (counts.lineOpen) Say("", true);
        Say("SWF: \"" + kind + "\" " + std::to_string(times) + " times in this file; the first " +
                std::to_string(kSwfWarningsShownPerKind) + " are shown",
            true);
    }
    counts.given.clear();
}

void SwfWarn(const char* kind, const std::string& text, bool endLine) {
    const swf_warning_file file;
    if (++counts.given[kind] <= kSwfWarningsShownPerKind) Say(text, endLine);
}
