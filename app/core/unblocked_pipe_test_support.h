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
class UnblockedPipe {
public:
    explicit UnblockedPipe(std::string path, pipe_waiter waiter = pipe_waiter::reader)
        : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        // Opening for writing without blocking succeeds only while a reader waits; opening for
        // reading always succeeds, so for a waiting writer the guard counts once the time is up.
        const int release = waiter == pipe_waiter::reader ? O_WRONLY : O_RDONLY;
        releaser_ = std::thread([this, release] {
            const auto start = std::chrono::steady_clock::now();
            while (!done_) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                    const int fd = ::open(path_.c_str(), release | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        released_ = true;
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
