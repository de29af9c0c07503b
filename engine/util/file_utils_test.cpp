// Whole-file reading and reading a stream up to a delimiter.
#include "engine/util/file_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "engine/util/error_codes.h"
#include "engine/util/mem_alloc.h"

namespace {

// A temporary file holding the given bytes, made with a unique name under /tmp and removed when
// the object goes out of scope.
class ScratchFile {
public:
    // mkstemp fills the XXXXXX in templ in place and opens the new file, so path_ copies the name
    // only after the call.
    explicit ScratchFile(const std::string& bytes) {
        char templ[] = "/tmp/murmurex_fileXXXXXX";
        const int fd = ::mkstemp(templ);
        path_ = templ;
        if (fd >= 0) {
            // A short write clears the path, so a test reading it finds no file rather than a file
            // with the wrong bytes.
            if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path_.clear();
            ::close(fd);
        }
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace

// The bytes hold a NUL in the middle, so the buffer is compared by length and not as a C string;
// this shows ReadFileToBuffer reads past a NUL, unlike ReadTextFile.
TEST(FileUtils, ReadFileToBufferReadsEverythingAndTerminatesOnRequest) {
    const std::string bytes("ab\0cd", 5);
    ScratchFile file(bytes);
    for (bool terminate : {false, true}) {
        int size = -1;
        char* buffer = ReadFileToBuffer(file.path(), &size, terminate);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(size, 5);
        EXPECT_EQ(std::string(buffer, 5), bytes);
        if (terminate) {
            // With terminate, the terminator sits right behind the five data bytes, at index 5.
            EXPECT_EQ(buffer[5], '\0');
        }
        MemFree(buffer);
    }
    // An empty file still gives a buffer: ReadFileToBuffer asks MemAlloc for 0 + 1 (terminate) + 1
    // (empty) = 2 bytes, and buffer[0] takes the terminator.
    ScratchFile empty("");
    int size = -1;
    char* buffer = ReadFileToBuffer(empty.path(), &size, true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer[0], '\0');
    MemFree(buffer);
}

TEST(FileUtils, UnreadablePathsGiveNullFalseOrEmpty) {
    // 77 marks a size the reader must not touch: for a missing path or a folder it returns before
    // writing size.
    int size = 77;
    EXPECT_EQ(ReadFileToBuffer("/nonexistent/file", &size, true), nullptr);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(ReadFileToBuffer("/tmp", &size, true), nullptr);  // a folder opens but has no bytes
    EXPECT_EQ(ReadTextFile("/nonexistent/file"), "");
    EXPECT_FALSE(FileExists("/nonexistent/file"));
    EXPECT_FALSE(FileExists(nullptr));
}

// 24 bytes: "line one\n" (9) + "line two" (8) + NUL (1) + "hidden" (6); memchr finds the NUL at
// offset 17 and nothing after it is kept.
TEST(FileUtils, ReadTextFileStopsAtTheFirstNul) {
    ScratchFile file(std::string("line one\nline two\0hidden", 24));
    EXPECT_EQ(ReadTextFile(file.path()), "line one\nline two");
    EXPECT_TRUE(FileExists(file.path()));
}

// The stream left after each call is checked too, so these cases pin down where reading stops as
// well as what is returned.
TEST(FileUtils, ReadUntilDelimiter) {
    const struct {
        const char* input;
        const char* delimiter;
        const char* text;
        bool found;
        const char* rest;
    } cases[] = {
        {"abc</script>tail", "</script>", "abc", true, "tail"},
        {"abc", "</script>", "abc", false, ""},
        {"", "END", "", false, ""},
        {"aaENDbENDc", "END", "aa", true, "bENDc"},
        {"EEND", "END", "E", true, ""},
        {"ab", "abc", "ab", false, ""},
    };
    // "EEND" with "END": after four characters the text ends with "END", which is cut off to leave
    // "E", so a false start inside the delimiter is not lost. "ab" with "abc" is never compared,
    // being shorter than the delimiter.
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        // found starts as the opposite of the expected value, so a match proves the function wrote
        // it.
        bool found = !c.found;
        EXPECT_EQ(ReadUntilDelimiter(in, c.delimiter, &found), c.text) << c.input;
        EXPECT_EQ(found, c.found) << c.input;
        // The rest of the stream shows that no character past the first delimiter was consumed
        // ("bENDc" stays unread).
        std::string rest((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(rest, c.rest) << c.input;
    }
}

namespace {

// Each case tries ReadRegularFile and UnopenableFileText on the same path, so both must agree on
// why a path cannot be read.
TEST(FileUtils, ReadRegularFileReadsOnlyBoundedRegularFiles) {
    ScratchFile file(std::string("ab\0cd", 5));
    char folder[] = "/tmp/murmurex_regular_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // The locked file is made with mode 0; 0711 lets a non-root user reach it through the folder,
    // so that the refusal comes from the file itself.
    ASSERT_EQ(::chmod(folder, 0711), 0);  // searchable by the user the locked file is tried as
    const std::string pipe = std::string(folder) + "/pipe", dangling = std::string(folder) + "/gone";
    const std::string loop = std::string(folder) + "/loop", locked = std::string(folder) + "/locked";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // no writer: opening it must not wait for one
    ASSERT_EQ(::symlink("/nonexistent/file", dangling.c_str()), 0);
    // A link to itself: resolving it fails with ELOOP, so it must read as a loop and not as
    // missing.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    ::close(::open(locked.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0));
    // The text SystemReason gives for ELOOP, expected from both readers.
    const std::string loop_why = "its symbolic links lead round in a loop (too many levels of symbolic links)";
    const struct {
        std::string path;
        std::size_t limit;
        bool ok;
        std::string why;
        std::string unopenable;  // why the file system says it cannot be opened, asked without opening it
        bool missing = false;
        bool other_user = false;  // tried as a user the permission bits apply to
    } cases[] = {
        {file.path(), 5, true, "", ""},
        {file.path(), 4, false, "larger than 4 bytes", ""},
        {"/dev/zero", 1000, false, "\": is a device, not an ordinary file", "it is a device, not an ordinary file"},
        {folder, 1000, false, "\": is a folder, not a file", "it is a folder, not a file"},
        {pipe, 1000, false, "\": is a pipe, not an ordinary file", "it is a pipe, not an ordinary file"},
        {dangling, 1000, false, "\": No such file", "No such file or directory", true},
        {loop, 1000, false, "\": " + loop_why, loop_why},
        {locked, 1000, false, "\": Permission denied", "Permission denied", false, true},
    };
    // SCOPED_TRACE names the path in any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Root reads any file: the locked one is tried as "nobody" then.
        const bool switched = c.other_user && ::geteuid() == 0 && ::seteuid(65534) == 0;
        if (c.other_user && ::geteuid() == 0 && !switched) continue;
        std::string bytes = "old", error;
        // bytes starts as "old" so that a failure is seen to clear it.
        const bool read = ReadRegularFile(c.path, c.limit, &bytes, &error);
        bool missing = !c.missing;
        const std::string unopenable = UnopenableFileText(c.path, &missing);
        // The effective user is restored before any check, so a failing EXPECT cannot leave the
        // rest of the test running as the other user.
        if (switched) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        EXPECT_EQ(read, c.ok);
        EXPECT_EQ(unopenable, c.unopenable);
        EXPECT_EQ(missing, c.missing);
        if (c.ok) {
            EXPECT_EQ(bytes, std::string("ab\0cd", 5));
        } else {
            EXPECT_EQ(bytes, "");
            // Errors begin with the quoted path, so only a substring of the reason is looked for.
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
    // A failed open said by its error number; a refused one by what is there now, so that a pipe
    // swapped in while the file was opened is named as a pipe.
    EXPECT_EQ(OpenFailureText(pipe, EINVAL), "it is a pipe, not an ordinary file");
    // EISDIR is named a folder without looking at the path; EINVAL looks at what is there now, so
    // an ordinary file (634) gets only "it is not an ordinary file".
    EXPECT_EQ(OpenFailureText(folder, EISDIR), "it is a folder, not a file");
    EXPECT_EQ(OpenFailureText(file.path(), EINVAL), "it is not an ordinary file");
    EXPECT_EQ(OpenFailureText(locked, EACCES), "Permission denied");
    EXPECT_EQ(OpenFailureText(loop, ELOOP), loop_why);
    ::unlink(pipe.c_str());
    ::unlink(dangling.c_str());
    ::unlink(loop.c_str());
    ::unlink(locked.c_str());
    ::rmdir(folder);
}

// What a path names when it is no ordinary file, and a reader's reason said after the file's name.
TEST(FileUtils, PathsThatAreNoFileAndReasonsWithoutThePath) {
    ScratchFile file("x");
    char folder[] = "/tmp/murmurex_kindsXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string pipe = std::string(folder) + "/pipe", loop = std::string(folder) + "/a";
    const std::string loopBack = std::string(folder) + "/b";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // a and b point at each other, a loop of two links rather than one.
    ASSERT_EQ(::symlink(loopBack.c_str(), loop.c_str()), 0);  // a -> b -> a
    ASSERT_EQ(::symlink(loop.c_str(), loopBack.c_str()), 0);
    // Whatever opens the pipe waits until the releaser opens it for writing, seconds later; that
    // open succeeds only while a reader waits, which tells that one did.
    std::atomic<bool> done{false}, released{false};
    // On a FIFO, a nonblocking open for writing fails with ENXIO while no reader has it open; so
    // after three seconds, success here means something opened the pipe for reading and is stuck
    // waiting.
    std::thread releaser([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    released = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // text is non-empty only for the scratch file, so it also gives the expected result of
    // FileExists and ReadFileToBuffer.
    const struct {
        std::string path;
        int code;
        const char* text;  // as ReadTextFile gives it; FileExists only for the file
    } cases[] = {
        {file.path(), kErrNone, "x"}, {"/nonexistent/file", kErrNone, ""},
        {folder, kErrIsFolder, ""},   {"/dev/null", kErrIsDevice, ""},
        {pipe, kErrIsPipe, ""},       {loop, kErrLinkLoop, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotOrdinaryFileCode(c.path.c_str()), c.code) << c.path;
        EXPECT_EQ(FileExists(c.path.c_str()), *c.text != 0) << c.path;
        EXPECT_EQ(ReadTextFile(c.path), c.text) << c.path;
        int size = 0;
        char* buffer = ReadFileToBuffer(c.path.c_str(), &size, true);
        EXPECT_EQ(buffer != nullptr, *c.text != 0) << c.path;
        MemFree(buffer);
        // Checked after each case, so the case that blocked on the pipe is the one named.
        EXPECT_FALSE(released) << c.path << " was opened and waited on";
    }
    // The releaser is stopped before the pipe it opens is removed.
    done = true;
    releaser.join();
    ::unlink(pipe.c_str());
    ::unlink(loop.c_str());
    ::unlink(loopBack.c_str());
    ::rmdir(folder);

    std::string bytes, error;
    EXPECT_FALSE(ReadRegularFile("/tmp", 10, &bytes, &error));
    // The reason "is a folder, not a file" follows the quoted path and gains "it " once the path
    // is stripped; "No such file or directory" is kept as it is.
    EXPECT_EQ(ReasonWithoutPath(error, "/tmp"), "it is a folder, not a file");
    EXPECT_FALSE(ReadRegularFile("/nonexistent/file", 10, &bytes, &error));
    EXPECT_EQ(ReasonWithoutPath(error, "/nonexistent/file"), "No such file or directory");
    EXPECT_EQ(ReasonWithoutPath("another text", "/tmp"), "another text");
}

TEST(FileUtils, ReadRegularFileIsBoundedAndSaysWhy) {
    ScratchFile file(std::string("ab\0cd", 5));
    const struct {
        std::string path;
        std::size_t limit;
        bool ok;
        const char* why;
    } cases[] = {
        {file.path(), 5, true, ""},
        {file.path(), 4, false, "larger than 4 bytes"},
        {"/dev/zero", 1000, false, "is a device, not an ordinary file"},  // a device without end: never read
        {"/tmp", 1000, false, "is a folder"},
        {"/nonexistent/file", 1000, false, "No such file"},
    };
    for (const auto& c : cases) {
        std::string bytes = "old", error;
        EXPECT_EQ(ReadRegularFile(c.path, c.limit, &bytes, &error), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(bytes, std::string("ab\0cd", 5));
        } else {
            EXPECT_EQ(bytes, "");
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            // Each error must also name the path it is about.
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
        }
    }
}

}  // namespace

namespace {

TEST(FileUtils, SaveFileThroughStdioKeepsTheOldFileOnFailure) {
    ScratchFile file("old contents");
    const std::string path = file.path();
    std::string error;
    // The writer puts "half" into the memory stream and then reports failure; the old contents
    // must survive, and the error must name the file.
    EXPECT_FALSE(SaveFileThroughStdio(path, [](std::FILE* f) { return std::fputs("half", f) >= 0 && false; }, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    std::string bytes;
    // No error argument: ReadRegularFile takes a null error by default.
    ASSERT_TRUE(ReadRegularFile(path, 100, &bytes));
    EXPECT_EQ(bytes, "old contents");

    EXPECT_TRUE(SaveFileThroughStdio(path, [](std::FILE* f) { return std::fputs("new", f) >= 0; }, &error)) << error;
    ASSERT_TRUE(ReadRegularFile(path, 100, &bytes));
    EXPECT_EQ(bytes, "new");
    // A folder on the way that does not exist makes the save fail.
    EXPECT_FALSE(SaveFileThroughStdio("/nonexistent/folder/file", [](std::FILE*) { return true; }, &error));
}

}  // namespace
