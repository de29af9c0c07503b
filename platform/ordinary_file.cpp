// Opening a user's file for reading only when it is an ordinary file; see ordinary_file.h.
#include "platform/ordinary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Any mode not matched here is reported as other.
path_kind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return path_kind::ordinary;
    if (S_ISDIR(mode)) return path_kind::folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return path_kind::device;
    if (S_ISFIFO(mode)) return path_kind::pipe;
    if (S_ISSOCK(mode)) return path_kind::socket;
    return path_kind::other;
}

// Only a folder gets EISDIR; a device, pipe, socket or other kind gets EINVAL.
int RefusalErrno(path_kind kind) {
    return kind == path_kind::folder ? EISDIR : EINVAL;
}

}  // namespace

// A null or empty path is missing without any system call. Any stat failure except ELOOP,
// including a permission error, is reported as missing.
path_kind KindOfPath(const char* path) {
    struct stat st {};
    if (!path || !*path) return path_kind::missing;
    if (::stat(path, &st) != 0) return errno == ELOOP ? path_kind::link_loop : path_kind::missing;
    return KindOfMode(st.st_mode);
}

const char* KindClause(path_kind kind) {
    switch (kind) {
        case path_kind::missing:
        case path_kind::ordinary:
            return "";
        case path_kind::link_loop:
            return "cannot be reached: its symbolic links lead round in a loop";
        case path_kind::folder:
            return "is a folder, not an ordinary file";
        case path_kind::device:
            return "is a device, not an ordinary file";
        case path_kind::pipe:
            return "is a pipe, not an ordinary file";
        case path_kind::socket:
            return "is a socket, not an ordinary file";
        case path_kind::other:
            break;
    }
    return "is not an ordinary file";
}

// The stat before open means a pipe or device is never opened. The fstat afterwards checks the
// object actually opened, in case another was swapped in. O_NOCTTY stops a terminal swapped in
// from becoming the controlling terminal. If F_GETFL fails, the descriptor is returned still
// non-blocking.
int OpenOrdinaryFile(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    if (const path_kind kind = KindOfMode(st.st_mode); kind != path_kind::ordinary) {
        errno = RefusalErrno(kind);
        return -1;
    }
    // Non-blocking, in case a pipe took the file's place since the stat.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = RefusalErrno(KindOfMode(st.st_mode));
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// errno is saved before close, because close may overwrite it.
std::FILE* OpenOrdinaryFileStdio(const char* path) {
    const int fd = OpenOrdinaryFile(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}
