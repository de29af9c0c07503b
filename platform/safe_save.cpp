// Safe replacement of files: temporary file in the target's folder, write, flush, fsync, rename;
// the temporaries of killed saves are removed by the next save of the same file.
#include "platform/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SetError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " \"" + path + "\": " + std::strerror(err);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporaries are named "<folder>/.<name>.saving.<pid>.XXXXXX": the writer's process id tells a
// later save whether the writer is still running, and the ".saving." mark keeps the pattern far
// from names a user would give.
std::string TempPrefix(const std::string& name) { return "." + name + ".saving."; }

// What a temporary adds after its prefix: the widest process id and ".XXXXXX".
constexpr std::size_t kMaxPidDigits = 10;
constexpr std::size_t kTempSuffix = kMaxPidDigits + 7;

// The longest name the folder takes; 0 when it sets no limit we can learn.
std::size_t NameLimit(const std::string& folder) {
    errno = 0;
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 0;
}

// The short prefix for a name whose full temporary would pass the folder's name limit:
// ".<the name cut on a character boundary>~<hash of the whole name>.saving.". The hash keeps
// files whose long names begin alike from taking each other's temporaries for their own.
// Empty when the name is short enough for the full form with any process id, or when even the
// short form cannot fit.
std::string ShortTempPrefix(const std::string& name, std::size_t limit) {
    if (limit == 0 || TempPrefix(name).size() + kTempSuffix <= limit) return {};
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    static const char kHex[] = "0123456789abcdef";
    std::string mark = "~";
    for (int shift = 28; shift >= 0; shift -= 4) mark += kHex[(hash >> shift) & 0xf];
    const std::size_t fixed = TempPrefix(mark).size() + kTempSuffix;  // all but the cut name
    if (fixed + 1 > limit) return {};
    std::size_t keep = std::min(name.size(), limit - fixed);
    // Never half a UTF-8 character: back off over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return TempPrefix(name.substr(0, keep) + mark);
}

// Creates the temporary exclusively and locks it; returns the descriptor and its path. The lock
// lasts while the descriptor (or a duplicate of it) is open.
int CreateSibling(const std::string& path, std::string* temp_path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string pid = std::to_string(::getpid());
    std::string prefix = TempPrefix(name);
    const std::size_t limit = NameLimit(folder);
    // A short temporary would be made, but the rename onto a name the folder refuses would fail.
    if (limit != 0 && name.size() > limit) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // A name near the limit still saves: its temporary takes the short form.
    if (limit != 0 && prefix.size() + pid.size() + 7 > limit) {
        const std::string cut = ShortTempPrefix(name, limit);
        if (!cut.empty()) prefix = cut;
    }
    std::string templ = folder + prefix + pid + ".XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return fd;
    *temp_path = buffer.data();
    // The lock goes with the writer, however it ends; it also speaks for writers whose process
    // ids mean nothing here (another machine on a shared folder, another pid namespace). Where
    // the filesystem has no locks the save goes on without one.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &lock);
    return fd;
}

// The process id in `entry` when it is exactly a temporary name of ours for prefix, else 0.
pid_t WriterOf(const char* entry, const std::string& prefix) {
    const std::string_view e(entry);
    if (e.size() <= prefix.size() || e.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string_view rest = e.substr(prefix.size());
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 10 || rest[0] == '0') return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    const std::string_view suffix = rest.substr(dot + 1);
    if (suffix.size() != 6 || pid > INT32_MAX) return 0;
    for (const char c : suffix)
        if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    return static_cast<pid_t>(pid);
}

// Removes the temporaries that earlier saves of `path` left when they were killed: only names of
// exactly our pattern, only ordinary files of ours, only when the process named is gone and no
// one holds the writer's lock. A process id that was given to a new process since keeps its
// temporary: a leak is better than removing a file a save is writing.
void RemoveStaleTemporaries(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = FolderOf(path);
    const std::string prefix = TempPrefix(name);
    // A long name's temporaries may take either form, as their writer's process id decided.
    const std::string short_prefix = ShortTempPrefix(name, NameLimit(folder));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = WriterOf(entry->d_name, prefix);
        if (pid == 0 && !short_prefix.empty()) pid = WriterOf(entry->d_name, short_prefix);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // running, or not ours to ask
        struct stat named {};
        if (::fstatat(dfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid()) {
            continue;
        }
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat opened {};
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        // Removed only while we hold the lock and the name still names the file we locked.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            struct stat now {};
            if (::fstatat(dfd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
                now.st_ino == opened.st_ino) {
                ::unlinkat(dfd, entry->d_name, 0);
            }
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// As many links in a row as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

// Where a save of `target` really writes: through links to the file they name, also when that
// file does not exist yet (a dangling link gets its file created). False, with the reason, for
// links that lead round in a loop.
bool ResolveTarget(const std::string& target, std::string* resolved, std::string* error) {
    std::string path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == kMaxLinkHops) {
            if (error)
                *error = "Cannot save \"" + target + "\": it is a symbolic link that leads round in a loop, " +
                         "never to a file.";
            return false;
        }
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = 0;
        for (;;) {
            n = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (n < 0) break;
            if (static_cast<std::size_t>(n) < buffer.size()) break;
            buffer.resize(buffer.size() * 2);  // the link grew since lstat
        }
        if (n <= 0) break;
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    *resolved = path;
    return true;
}

// Only a regular file can be replaced by renaming a new one over it: a folder, a device (a
// rename as root would remove /dev/null's node), a pipe or a socket is refused.
bool CheckReplaceable(const std::string& path, const struct stat* st, std::string* error) {
    if (S_ISDIR(st->st_mode)) {
        SetError(error, "Cannot save over the folder", path, EISDIR);
        return false;
    }
    if (!S_ISREG(st->st_mode)) {
        if (error) *error = "Cannot save over \"" + path + "\": it is not an ordinary file.";
        return false;
    }
    return true;
}

// How a message names the file a save of `target` writes: as the user gave it, and where a link
// leads when the target is one (the file a save through a link replaces is the one it names).
std::string Named(const std::string& target, const std::string& resolved) {
    struct stat own {};
    if (::lstat(target.c_str(), &own) != 0 || !S_ISLNK(own.st_mode) || resolved == target) return "\"" + target + "\"";
    return "\"" + resolved + "\", which \"" + target + "\" leads to";
}

// The inode attributes that stop a replacement whatever the permission bits say, for root too:
// an append-only file may only grow and an immutable one not change; in a folder with either no
// name may be removed, so no temporary can be renamed into place (nor, immutable, made).
enum class frozen_kind { none, append_only, immutable };

frozen_kind FrozenKind(const std::string& path) {
    struct statx sx {};
    constexpr unsigned long long kBoth = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &sx) != 0) return frozen_kind::none;
    unsigned long long attributes = sx.stx_attributes;
    if ((sx.stx_attributes_mask & kBoth) != kBoth) {
        // A file system that does not report them through stat may still keep them: asked of the
        // inode itself, opened only when it is an ordinary file or a folder (never a pipe to wait on).
        if (!S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode)) return frozen_kind::none;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return frozen_kind::none;
        int flags = 0;
        const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (!known) return frozen_kind::none;
        attributes = ((flags & FS_APPEND_FL) ? STATX_ATTR_APPEND : 0) | ((flags & FS_IMMUTABLE_FL) ? STATX_ATTR_IMMUTABLE : 0);
    }
    if (attributes & STATX_ATTR_IMMUTABLE) return frozen_kind::immutable;
    if (attributes & STATX_ATTR_APPEND) return frozen_kind::append_only;
    return frozen_kind::none;
}

// Why the existing file `resolved` (the target's file) may not be replaced: its own attributes,
// then its permissions as a plain write would find them; empty when it may.
std::string FileRefusal(const std::string& target, const std::string& resolved) {
    switch (FrozenKind(resolved)) {
        case frozen_kind::append_only:
            return "Cannot save over " + Named(target, resolved) +
                   ": the file is append-only (chattr +a): it may grow but never be replaced";
        case frozen_kind::immutable:
            return "Cannot save over " + Named(target, resolved) +
                   ": the file is immutable (chattr +i): nothing may change or replace it";
        case frozen_kind::none:
            break;
    }
    // An open decides by the effective ids; a process that changed them (a test acting as
    // another user) is asked as what it is now. Otherwise the plain call, which every system has.
    const bool same_ids = ::getuid() == ::geteuid() && ::getgid() == ::getegid();
    const int denied =
        same_ids ? ::access(resolved.c_str(), W_OK) : ::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS);
    if (denied == 0 || errno == ENOENT) return {};
    const int err = errno;
    std::string why = "Cannot save over " + Named(target, resolved) + ": " + std::strerror(err);
    if (err == EACCES) why += " (the file is protected against writing)";
    return why;
}

// Why no save can put a file in the folder of `resolved`: its attributes; empty when they allow it.
// The temporary would be made and written, and only the rename at the end refused.
std::string FolderRefusal(const std::string& target, const std::string& resolved) {
    const std::string folder = FolderOf(resolved);
    switch (FrozenKind(folder)) {
        case frozen_kind::append_only:
            return "Cannot save " + Named(target, resolved) + ": its folder \"" + folder +
                   "\" is append-only (chattr +a): no file in it may be replaced or renamed";
        case frozen_kind::immutable:
            return "Cannot save " + Named(target, resolved) + ": its folder \"" + folder +
                   "\" is immutable (chattr +i): no file in it may be made, replaced or renamed";
        case frozen_kind::none:
            break;
    }
    return {};
}

}  // namespace

bool SaveBytesSafely(const std::string& target, std::string_view bytes, std::string* error) {
    if (target.empty()) {
        if (error) *error = "No file name to save to.";
        return false;
    }
    // Saving through a link replaces the file it points at, not the link.
    std::string path;
    if (!ResolveTarget(target, &path, error)) return false;
    struct stat old {};
    const bool had_old = ::stat(path.c_str(), &old) == 0;
    if (had_old && !CheckReplaceable(path, &old, error)) return false;
    std::string why = had_old ? FileRefusal(target, path) : std::string();
    if (why.empty()) why = FolderRefusal(target, path);
    if (!why.empty()) {
        if (error) *error = std::move(why);
        return false;
    }
    // Before writing: what killed saves left may be what would fill the disk.
    RemoveStaleTemporaries(path);
    std::string temp;
    const int fd = CreateSibling(path, &temp);
    if (fd < 0) {
        const int err = errno;
        SetError(error, err == ENAMETOOLONG ? "Cannot save" : "Cannot create a file in the folder of", path, err);
        return false;
    }
    int err = 0;
    if (!WriteAll(fd, bytes.data(), bytes.size())) err = errno;
    // A plain write keeps the file's owner and group: so does the new file, as far as this user
    // may give them (root any, an owner a group it belongs to). Before the mode, which a change
    // of owner may clear set-id bits of.
    if (err == 0 && had_old && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // Keep the old file's permission bits; a new file gets the usual ones under the umask.
    if (err == 0) {
        mode_t mode = 0666;
        if (had_old) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        ::fchmod(fd, mode);
    }
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    // Closing reports what some file systems keep until then (a network share's write errors);
    // a duplicate keeps the file open, and so its lock held, until the rename is done: without
    // the lock a save that cannot tell from the process id that this one runs (another pid
    // namespace) would remove the temporary under it.
    const int held = ::dup(fd);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) ::unlink(temp.c_str());
    if (held >= 0) ::close(held);
    if (err != 0) {
        SetError(error, "Cannot save", path, err);
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool SaveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string* error) {
    std::ostringstream out(std::ios::binary);
    if (!write || !write(out) || !out) {
        if (error) *error = "Cannot save \"" + path + "\": the contents could not be written.";
        return false;
    }
    return SaveBytesSafely(path, out.view(), error);
}

bool CanSaveFile(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "No file name to save to.";
        return false;
    }
    std::string resolved;
    if (!ResolveTarget(path, &resolved, error)) return false;
    // The user knows the file by the name given; only a link makes the file it leads to worth
    // naming instead.
    struct stat own {};
    const bool link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    const std::string named = link ? resolved : path;
    struct stat st {};
    const bool exists = ::stat(resolved.c_str(), &st) == 0;
    if (exists && !CheckReplaceable(named, &st, error)) return false;
    std::string why = exists ? FileRefusal(path, resolved) : std::string();
    if (why.empty()) why = FolderRefusal(path, resolved);
    if (!why.empty()) {
        if (error) *error = std::move(why);
        return false;
    }
    std::string temp;
    const int fd = CreateSibling(resolved, &temp);
    if (fd < 0) {
        const int err = errno;
        if (link && err != ENAMETOOLONG) {
            // The folder that is missing or shut is the one the link leads into, not the link's.
            if (error)
                *error = "Cannot create a file in the folder \"" + FolderOf(resolved) + "\" that \"" + path +
                         "\" leads to: " + std::strerror(err);
            return false;
        }
        SetError(error, err == ENAMETOOLONG ? "Cannot save" : "Cannot create a file in the folder of", path, err);
        return false;
    }
    // A byte tells a full disk: the file systems reserve a block for it at the write (or at the
    // close, a network share).
    int err = WriteAll(fd, "", 1) ? 0 : errno;
    ::unlink(temp.c_str());
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        SetError(error, "Cannot save", named, err);
        return false;
    }
    return true;
}

std::string WriteAccessRefusal(const std::string& path) {
    std::string resolved;
    if (path.empty() || !ResolveTarget(path, &resolved, nullptr)) return {};
    struct stat st {};
    if (::stat(resolved.c_str(), &st) == 0) {
        if (std::string why = FileRefusal(path, resolved); !why.empty()) return why;
        return FolderRefusal(path, resolved);
    }
    // A new file: its folder must take it. An append-only or immutable folder, a missing or shut
    // one, would let the caller go on (a print drawn, a take aligned) and only the save refuse.
    if (std::string why = FolderRefusal(path, resolved); !why.empty()) return why;
    const std::string folder = FolderOf(resolved);
    const bool same_ids = ::getuid() == ::geteuid() && ::getgid() == ::getegid();
    const int denied = same_ids ? ::access(folder.c_str(), W_OK | X_OK)
                                : ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS);
    if (denied == 0) return {};
    const int err = errno;
    // Through a link the folder that is missing or shut is the one the link leads into.
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        return "Cannot create a file in the folder \"" + folder + "\" that \"" + path + "\" leads to: " +
               std::strerror(err);
    return "Cannot create a file in the folder of \"" + path + "\": " + std::strerror(err);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// Where a save of `path` lands, spelled one way: through links (a dangling one to the file it
// would make), absolute, with "." and ".." resolved.
std::string SavePlace(const std::string& path) {
    std::string resolved;
    if (!ResolveTarget(path, &resolved, nullptr)) resolved = path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(resolved, ec);
    if (ec) return resolved;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : canonical.string();
}

}  // namespace

bool SaveWouldReplace(const std::string& target, const std::string& file) {
    if (target.empty() || file.empty()) return false;
    return IsSameFile(target, file) || SavePlace(target) == SavePlace(file);
}
