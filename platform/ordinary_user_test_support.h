// Runs part of a test as an ordinary user, for what only such a user is refused: root may write
// any file, and the tests run as root on CI. Shared by the tests of every writer of files.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ordinary_user {

// The user root becomes: "nobody".
inline constexpr uid_t kUid = 65534;
inline constexpr gid_t kGid = 65534;

inline bool TestsRunAsRoot() { return ::geteuid() == 0; }

// Gives `folder` to the ordinary user, so that the body may make and replace files in it.
// Nothing to do when the tests run as an ordinary user already.
inline void GiveFolder(const std::string& folder) {
    if (TestsRunAsRoot()) {
        ASSERT_EQ(::chown(folder.c_str(), kUid, kGid), 0) << folder;
    }
}

// Runs body in a child process: as root the child first becomes kUid (group kGid, with the
// extra groups given), otherwise it stays the user running the tests. The body's failures are
// printed as they happen and fail the test here; so does a child that cannot become the user,
// throws or dies. A fork keeps only the calling thread: the body uses nothing another thread
// holds.
inline void Run(const std::function<void()>& body, const std::vector<gid_t>& groups = {}) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (TestsRunAsRoot()) {
            std::vector<gid_t> all = groups;
            all.push_back(kGid);
            if (::setgroups(all.size(), all.data()) != 0 || ::setgid(kGid) != 0 || ::setuid(kUid) != 0 ||
                ::geteuid() == 0) {
                std::fprintf(stderr, "the test cannot become user %u\n", static_cast<unsigned>(kUid));
                std::fflush(nullptr);
                ::_exit(3);
            }
        }
        int code = 0;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the body threw: %s\n", e.what());
            code = 4;
        } catch (...) {
            code = 4;
        }
        // Out at once: the rest of the test and the other tests are the parent's.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the part run as user " << (TestsRunAsRoot() ? kUid : ::geteuid())
                                      << " failed (see above)";
}

// For a test whose whole program must be the ordinary user's (a window toolkit's threads do not
// survive a fork): as root, runs this very test again in a new process of the test program as
// kUid, fails the test here when that run fails, and returns true: the caller returns then.
// Otherwise (an ordinary user, or the new process itself) returns false: the test goes on.
inline bool RerunAsOrdinaryUser() {
    if (!TestsRunAsRoot()) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char program[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    EXPECT_GT(length, 0);
    if (length <= 0) return true;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    EXPECT_NE(child, -1);
    if (child == -1) return true;
    if (child == 0) {
        const gid_t group = kGid;
        if (::setgroups(1, &group) == 0 && ::setgid(kGid) == 0 && ::setuid(kUid) == 0)
            ::execl(program, program, filter.c_str(), static_cast<char*>(nullptr));
        // The test program, or a folder on its way, is out of the ordinary user's reach.
        static const char kFailed[] = "the test program cannot be run as an ordinary user\n";
        (void)!::write(2, kFailed, sizeof kFailed - 1);
        ::_exit(3);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test run as user " << kUid << " failed (see above), status " << status;
    return true;
}

}  // namespace ordinary_user
