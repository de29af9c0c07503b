// A named pipe for tests of code that must refuse one: code that opens it would wait for the other
// end forever (a reader for a writer, a writer for a reader), so the guard ends such a wait and the
// test fails on the guard being needed instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

// The end of the pipe a faulty open would wait at.
enum class pipe_waiter { reader, writer };

// After five seconds the guard opens the other end of the pipe and closes it again, over and over,
// so that an open waiting on it returns: a reader then reads an empty file, a writer's open succeeds.
// Whether it had to is told by what the open finds, not by the time: a waiting reader is what lets
// a non-blocking open for writing succeed, and a waiting writer is counted as the pipe's writer, so
// a non-blocking read finds nothing yet instead of the end of the file.
class UnblockedPipe {
public:
    explicit UnblockedPipe(std::string path, pipe_waiter waiter = pipe_waiter::reader)
        : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        releaser_ = std::thread([this, waiter] {
            const auto start = std::chrono::steady_clock::now();
            while (!done_) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                    if (waiter == pipe_waiter::reader) {
                        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (fd >= 0) {
                            released_ = true;
                            ::close(fd);
                        }
                    } else if (const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                        char byte = 0;
                        if (::read(fd, &byte, 1) != 0) released_ = true;  // a writer holds it open
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    UnblockedPipe(const UnblockedPipe&) = delete;
    UnblockedPipe& operator=(const UnblockedPipe&) = delete;
    ~UnblockedPipe() {
        done_ = true;
        releaser_.join();
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    // True once the guard had to end a wait on the pipe: the code under test opened it.
    bool Released() const { return released_; }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread releaser_;
};
