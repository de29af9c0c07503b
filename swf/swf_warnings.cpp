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
};

thread_local warning_counts counts;

void Say(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

swf_warning_file::swf_warning_file() { ++counts.depth; }

swf_warning_file::~swf_warning_file() {
    if (--counts.depth > 0) return;
    for (const auto& [kind, times] : counts.given)
        if (times > kSwfWarningsShownPerKind)
            Say("SWF: \"" + kind + "\" " + std::to_string(times) + " times in this file; the first " +
                std::to_string(kSwfWarningsShownPerKind) + " are shown");
    counts.given.clear();
}

void SwfWarn(const char* kind, const std::string& text) {
    const swf_warning_file file;
    if (++counts.given[kind] <= kSwfWarningsShownPerKind) Say(text);
}
