// Whole-file and stream reading helpers.
#include "engine/util/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/util/error_codes.h"
#include "engine/util/mem_alloc.h"
#include "platform/ordinary_file.h"
#include "platform/safe_save.h"

namespace {

// The reason an open or stat of a path failed. A loop of symbolic links reads as the system's bare
// "Too many levels of symbolic links", which users do not take for a loop.
std::string SystemReason(int err) {
    if (err == ELOOP) return "its symbolic links lead round in a loop (too many levels of symbolic links)";
    return std::strerror(err);
}

path_kind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return path_kind::folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return path_kind::device;
    if (S_ISFIFO(mode)) return path_kind::pipe;
    if (S_ISSOCK(mode)) return path_kind::socket;
    return path_kind::other;
}

// What a path the ordinary-file door refused is, after its name. A folder keeps the short words
// the readers have always used for it.
std::string RefusedClause(path_kind kind) {
    if (kind == path_kind::folder) return "is a folder, not a file";
    return KindClause(kind);
}

// The same for a path refused on open (EISDIR, EINVAL): what is there now, as a pipe swapped in
// between the door's look and the open is refused on what was opened.
std::string RefusedOnOpenClause(const std::string& path, int err) {
    if (err == EISDIR) return RefusedClause(path_kind::folder);
    const path_kind now = KindOfPath(path.c_str());
    if (now == path_kind::ordinary || now == path_kind::missing || now == path_kind::link_loop)
        return "is not an ordinary file";
    return RefusedClause(now);
}

// The reader behind ReadRegularFile. Reads from the descriptor it checked, so a path swapped
// meanwhile is not read, and stops at maxBytes also for a file that grows while it is read.
// False with error naming the file and the reason; never throws.
bool ReadBoundedFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "\"" + path + "\": " + why;
        if (out) {
            out->clear();
            out->shrink_to_fit();
        }
        return false;
    };
    if (!out) return fail("nowhere to read to");
    out->clear();
    const path_kind kind = KindOfPath(path.c_str());
    if (kind != path_kind::ordinary && kind != path_kind::missing && kind != path_kind::link_loop)
        return fail(RefusedClause(kind));
    const int fd = OpenOrdinaryFile(path.c_str());
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) return fail(RefusedOnOpenClause(path, errno));
    if (fd < 0) return fail(SystemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(RefusedClause(KindOfMode(st.st_mode)));
    }
    const std::string too_large = "is larger than " + std::to_string(maxBytes) + " bytes, more than such a file can be";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(too_large);
    }
    try {
        out->reserve(static_cast<std::size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                return fail(std::strerror(err));
            }
            if (n == 0) break;
            if (out->size() + static_cast<std::size_t>(n) > maxBytes) {
                ::close(fd);
                return fail(too_large);
            }
            out->append(chunk, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return fail("out of memory");
    }
    ::close(fd);
    return true;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error) {
    return ReadBoundedFile(path, maxBytes, out, error);
}

int NotOrdinaryFileCode(const char* path) {
    switch (KindOfPath(path)) {
        case path_kind::missing:
        case path_kind::ordinary:
            return kErrNone;
        case path_kind::link_loop:
            return kErrLinkLoop;
        case path_kind::folder:
            return kErrIsFolder;
        case path_kind::device:
            return kErrIsDevice;
        case path_kind::pipe:
            return kErrIsPipe;
        default:
            return kErrNotOrdinaryFile;
    }
}

std::string NotOrdinaryFileText(const std::string& path) { return KindClause(KindOfPath(path.c_str())); }

std::string OpenFailureText(const std::string& path, int err) {
    if (err == EISDIR || err == EINVAL) {
        const std::string clause = RefusedOnOpenClause(path, err);
        return "it " + clause;
    }
    return SystemReason(err);
}

std::string UnopenableFileText(const std::string& path, bool* missing) {
    if (missing) *missing = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (missing) *missing = err == ENOENT || err == ENOTDIR;
        return SystemReason(err);
    }
    if (!S_ISREG(st.st_mode)) return "it " + RefusedClause(KindOfMode(st.st_mode));
    // As the open is checked: by the effective user, which is who reads.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return std::strerror(errno);
    return "";
}

std::string ReasonWithoutPath(const std::string& error, const std::string& path) {
    const std::string prefix = "\"" + path + "\": ";
    if (error.rfind(prefix, 0) != 0) return error;
    const std::string reason = error.substr(prefix.size());
    // "is a folder, not a file" follows the path; alone it needs its subject.
    return reason.rfind("is ", 0) == 0 ? "it " + reason : reason;
}

char* ReadFileToBuffer(const char* path, int* size, bool terminate) {
    if (!path || !size) return nullptr;
    std::FILE* f = OpenOrdinaryFileStdio(path);
    if (!f) return nullptr;
    struct stat st {};
    // Only regular files have a size to trust; a folder opens on Linux but reads nothing.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    const long end = std::ftell(f);
    if (end < 0 || end > INT_MAX - 1 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    *size = static_cast<int>(end);
    const std::size_t want = static_cast<std::size_t>(end);
    char* buffer = static_cast<char*>(MemAlloc(want + (terminate ? 1 : 0) + (want == 0 ? 1 : 0), 0));
    if (!buffer) {
        std::fclose(f);
        return nullptr;
    }
    const std::size_t got = want > 0 ? std::fread(buffer, 1, want, f) : 0;
    *size = static_cast<int>(got);
    if (terminate) buffer[got] = '\0';
    std::fclose(f);
    return buffer;
}

std::string ReadTextFile(const std::string& path) {
    std::FILE* f = OpenOrdinaryFileStdio(path.c_str());
    if (!f) return {};
    std::string text;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        const void* nul = std::memchr(chunk, '\0', n);
        if (nul) {
            text.append(chunk, static_cast<const char*>(nul) - chunk);
            break;
        }
        text.append(chunk, n);
    }
    std::fclose(f);
    return text;
}

bool FileExists(const char* path) {
    // Asked of the file system, never by opening: opening a pipe waits for a writer.
    return KindOfPath(path) == path_kind::ordinary && ::access(path, R_OK) == 0;
}

std::string ReadUntilDelimiter(std::istream& in, const std::string& delimiter, bool* found) {
    bool hit = false;
    std::string text;
    while (in.good() && !hit) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        text += static_cast<char>(c);
        if (text.size() >= delimiter.size() &&
            text.compare(text.size() - delimiter.size(), delimiter.size(), delimiter) == 0) {
            hit = true;
            text.resize(text.size() - delimiter.size());
        }
    }
    if (found) *found = hit;
    return text;
}

bool SaveFileThroughStdio(const std::string& path, const std::function<bool(std::FILE*)>& write,
                          std::string* error) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* f = ::open_memstream(&bytes, &size);
    if (!f) {
        if (error) *error = "Cannot save \"" + path + "\": out of memory.";
        return false;
    }
    bool ok = write && write(f);
    ok = std::fflush(f) == 0 && !std::ferror(f) && ok;
    // The buffer and size are final only after the close.
    ok = std::fclose(f) == 0 && ok;
    const std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
    if (!ok) {
        if (error) *error = "Cannot save \"" + path + "\": the contents could not be written.";
        return false;
    }
    return SaveBytesSafely(path, std::string_view(bytes, size), error);
}
