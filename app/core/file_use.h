// The files the program is using, and the one check every writer of a file the user names asks
// before it writes: never over a file in use, never over any other file without the user's yes.
// Documents, script editors and the head bar list their files here; the savers ask here.
#pragma once

#include <functional>
#include <string>
#include <vector>

class IPrompts;

// What a file in use is to its user, as far as a writer may be allowed over it.
enum class file_kind { input, results, script };

// A file some part of the program reads or was read from.
struct file_in_use {
    std::string path;
    std::string role;             // what it is to its user: "the recording"
    std::string user;             // who uses it: "the document \"take.zuvo\""
    const void* owner = nullptr;  // the document or bar that lists it
    file_kind kind = file_kind::input;
};

// The program's files in use, gathered from every lister at the time of asking, so a document's
// list follows its opens and saves. User-interface thread only.
class files_in_use {
public:
    using lister = std::function<std::vector<file_in_use>()>;

    // The one registry of the running program.
    static files_in_use& Program();

    int Add(lister list);
    void Remove(int key);
    std::vector<file_in_use> List() const;

private:
    std::vector<std::pair<int, lister>> listers_;
    int next_ = 1;
};

// Keeps a lister in the program's registry for as long as it lives.
class file_use_listing {
public:
    file_use_listing() = default;
    explicit file_use_listing(files_in_use::lister list);
    ~file_use_listing();
    file_use_listing(const file_use_listing&) = delete;
    file_use_listing& operator=(const file_use_listing&) = delete;
    file_use_listing(file_use_listing&& other) noexcept;
    file_use_listing& operator=(file_use_listing&& other) noexcept;

private:
    int key_ = 0;
};

// A write of a file the user named.
struct file_write {
    std::string target;
    std::string what;             // what is written, for the refusal: "the results"
    const void* owner = nullptr;  // the writer's document or bar
    // The owner's own files of these kinds are the writer's to replace (a document's results
    // file for Save, its script for the script's Save).
    std::vector<file_kind> own = {};
    // Inputs of the writer that no lister names (a dialog's rows).
    std::vector<file_in_use> also = {};
    // False where the target is the file the writer already keeps (a plain Save): no question.
    bool ask_replace = true;
};

// True when path names the file `file` names, as the check below tells a file in use: by any
// spelling, link, hard link or letter case the file system folds, also when the file is gone since
// it was read. Opening finds the open document of a file by it, so one file is never two documents
// (each of which the check would refuse to save as the other's file).
bool IsSameFileInUse(const std::string& path, const std::string& file);

// The first of files that writing at target would replace, by any spelling, link, hard link or
// letter case the file system folds; null when none. Tools without a registry ask this too.
const file_in_use* FileReplacedBy(const std::string& target, const std::vector<file_in_use>& files);

// The refusal when the target is a file in use (by any spelling, link, hard link or letter case
// the file system folds), naming the file and its user; empty when it may be written.
std::string FileWriteRefusal(const file_write& write, const files_in_use& registry = files_in_use::Program());

// The door every writer of a user-named file passes: a file in use is refused (told, false)
// before anything is asked; an existing file is replaced only when the user answers Yes. One
// the user may not write is not asked about: the safe save refuses it (WriteAccessRefusal), and
// the writer tells the user in its own words why the file could not be saved.
bool ConfirmFileWrite(const file_write& write, IPrompts& prompts,
                      const files_in_use& registry = files_in_use::Program());

// The question asked before an existing file is replaced.
std::string ReplaceQuestion(const std::string& target);

// Why the safe save of target failed, naming the file, for the writer's message: where the path
// names no ordinary file (a pipe, a device, a folder, links in a loop) what it names, in the words
// the readers use for such a path; otherwise the safe save's own reason (save_error).
std::string FileWriteFailure(const std::string& target, const std::string& save_error);
