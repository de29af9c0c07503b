// The registry of files in use and the check every writer of a user-named file asks.
#include "app/core/file_use.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/core/prompts.h"
#include "engine/util/file_utils.h"
#include "platform/safe_save.h"

// One registry for the whole program, created on first use and shared by every file_use_listing.
files_in_use& files_in_use::Program() {
    static files_in_use registry;
    return registry;
}

// Each lister gets the current value of next_ as its key, and next_ then grows by one, so keys
// come out in increasing order.
int files_in_use::Add(lister list) {
    listers_.emplace_back(next_, std::move(list));
    return next_++;
}

// Removes every entry with this key. An unknown key leaves the list unchanged.
void files_in_use::Remove(int key) {
    std::erase_if(listers_, [key](const auto& entry) { return entry.first == key; });
}

// Each lister is called anew on every List, so the result reflects the files in use at that
// moment. Empty listers and entries with an empty path are skipped.
std::vector<file_in_use> files_in_use::List() const {
    std::vector<file_in_use> all;
    for (const auto& [key, list] : listers_) {
        if (!list) continue;
        for (file_in_use& file : list())
            if (!file.path.empty()) all.push_back(std::move(file));
    }
    return all;
}

file_use_listing::file_use_listing(files_in_use::lister list) : key_(files_in_use::Program().Add(std::move(list))) {}

// Key 0 marks a listing moved from, which has nothing to remove.
file_use_listing::~file_use_listing() {
    if (key_ != 0) files_in_use::Program().Remove(key_);
}

file_use_listing::file_use_listing(file_use_listing&& other) noexcept : key_(other.key_) { other.key_ = 0; }

// Drops this object's own registration before taking the other's key, so the registry never keeps
// an entry that no listing owns.
file_use_listing& file_use_listing::operator=(file_use_listing&& other) noexcept {
    if (this != &other) {
        if (key_ != 0) files_in_use::Program().Remove(key_);
        key_ = other.key_;
        other.key_ = 0;
    }
    return *this;
}

bool IsSameFileInUse(const std::string& path, const std::string& file) { return SaveWouldReplace(path, file); }

const file_in_use* FileReplacedBy(const std::string& target, const std::vector<file_in_use>& files) {
    if (target.empty()) return nullptr;
    for (const file_in_use& file : files)
        if (IsSameFileInUse(target, file.path)) return &file;
    return nullptr;
}

// Starts from write.also, then adds every registered file except those of the same non-null owner
// whose kind is in write.own. A writer may thus replace its own files of those kinds. An empty
// result means the write may go ahead.
std::string FileWriteRefusal(const file_write& write, const files_in_use& registry) {
    std::vector<file_in_use> used = write.also;
    for (file_in_use& file : registry.List()) {
        const bool own = file.owner && file.owner == write.owner &&
                         std::find(write.own.begin(), write.own.end(), file.kind) != write.own.end();
        if (!own) used.push_back(std::move(file));
    }
    const file_in_use* file = FileReplacedBy(write.target, used);
    if (!file) return {};
    // When the target matches through a different path, the message also names the path in use.
    const std::string same = file->path == write.target ? "" : " (the same file as \"" + file->path + "\")";
    return "Sorry, " + write.what + " cannot be saved as \"" + write.target + "\"" + same + ": it is " + file->role +
           " of " + file->user + ", which the save would replace.\n\nPlease choose another name.";
}

std::string ReplaceQuestion(const std::string& target) {
    return "\"" + target + "\" already exists.\n\nDo you want to replace it?";
}

bool ConfirmFileWrite(const file_write& write, IPrompts& prompts, const files_in_use& registry) {
    if (const std::string refusal = FileWriteRefusal(write, registry); !refusal.empty()) {
        prompts.MessageBox(refusal, PromptButtons::Ok);
        return false;
    }
    // Only an ordinary file the user may write can be replaced; the saver itself refuses anything
    // else, naming the file and why, and a question first would offer what it then refuses.
    struct stat st {};
    // The question is asked only for an existing ordinary file the user may write; anything else
    // returns true and is left to the saver. A refusal above always comes first and returns false.
    if (write.ask_replace && ::stat(write.target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        WriteAccessRefusal(write.target).empty())
        return prompts.MessageBox(ReplaceQuestion(write.target), PromptButtons::YesNo) == PromptAnswer::Yes;
    return true;
}

std::string FileWriteFailure(const std::string& target, const std::string& save_error) {
    // A target that is no ordinary file gets this text instead of the saver's error.
    if (const std::string what = NotOrdinaryFileText(target); !what.empty())
        return "Cannot save \"" + target + "\": it " + what + ".";
    return save_error;
}
