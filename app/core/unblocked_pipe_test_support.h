// A named pipe for tests of readers that must refuse one: a reader that opens it would wait for a
// writer forever, so the guard ends such a wait and the test fails on the time taken instead of
// hanging the suite.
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

// After five seconds the guard opens the pipe for writing and closes it again, over and over, so
// that a reader waiting on it reads an empty file and returns.
class UnblockedPipe {
public:
    explicit UnblockedPipe(std::string path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        releaser_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            while (!done_) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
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

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::thread releaser_;
};
