// Sets a file's or folder's append-only or immutable attribute for a test, as chattr does, and
// clears it again so that the test's folder can be removed. Shared by the tests of the writers.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace inode_attribute {

// Sets (or clears) flag (FS_APPEND_FL or FS_IMMUTABLE_FL) on path: empty, or why it cannot be set
// here (only root may, on a file system that keeps the attributes), for the test's skip message.
inline std::string Set(const std::string& path, int flag, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    int flags = 0;
    std::string why;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        why = "the file system keeps no inode attributes here (" + std::string(std::strerror(errno)) + ")";
    } else {
        flags = on ? flags | flag : flags & ~flag;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            why = "this user may not set inode attributes here (" + std::string(std::strerror(errno)) + ")";
    }
    ::close(fd);
    return why;
}

// The attribute for as long as the object lives.
class held {
public:
    held(std::string path, int flag) : path_(std::move(path)), flag_(flag) { why_ = Set(path_, flag_, true); }
    ~held() {
        if (why_.empty()) Set(path_, flag_, false);
    }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    // Empty when the attribute is set; else why it could not be.
    const std::string& why() const { return why_; }

private:
    std::string path_;
    int flag_;
    std::string why_;
};

}  // namespace inode_attribute
