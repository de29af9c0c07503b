#include "platform/safe_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/inode_attribute_test_support.h"
#include "platform/ordinary_user_test_support.h"

namespace {

// Run once just before the next rename in this program: the moment a save has written and
// closed its temporary and not yet put it in place.
std::function<void(const std::string& from)> g_before_rename;

}  // namespace

// Every rename in this test program comes here (ahead of the C library's), so a test can act in
// the middle of a save.
extern "C" int rename(const char* from, const char* to) noexcept {
    if (g_before_rename) {
        const auto hook = std::move(g_before_rename);
        g_before_rename = nullptr;
        hook(from);
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("safe_save_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    std::set<std::string> Names(const fs::path& folder = {}) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder))
            names.insert(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(SafeSaveTest, ReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = Path("take.zuvo");
    Write(path, "old contents");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(SaveFileSafely(path, [](std::ostream& out) { return bool(out << "new"); }, &error))
        << error;
    EXPECT_EQ(Read(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(SafeSaveTest, FailedWriterLeavesTheOldFile) {
    const std::string path = Path("take.zuvo");
    Write(path, "old contents");
    std::string error;
    EXPECT_FALSE(SaveFileSafely(path, [](std::ostream& out) { out << "partial"; return false; }, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A disk that fills up half way through: the file-size limit makes write() fail with EFBIG,
// just as a full filesystem makes it fail with ENOSPC.
TEST_F(SafeSaveTest, FullDiskLeavesTheOldFileByteForByte) {
    const std::string path = Path("take.zuvo");
    const std::string old(818, 'o');
    Write(path, old);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool saved_ok = SaveBytesSafely(path, std::string(8192, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error.find("Cannot save"), std::string::npos) << error;
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SafeSaveTest, RefusesPathsThatCannotBeSaved) {
    const struct {
        std::string path;
        bool can_save;
    } cases[] = {
        {Path("new.zuvo"), true},
        {dir_.string(), false},                      // a folder
        {Path("missing/folder/new.zuvo"), false},    // no such folder
        {Path("pipe"), false},                       // a named pipe
        {"", false},
    };
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    for (const auto& c : cases) {
        std::string error;
        const bool can = CanSaveFile(c.path, &error);
        EXPECT_EQ(can, c.can_save) << c.path << ": " << error;
        // The writers' check of a new file says what the check before a long job says.
        if (!c.path.empty() && !fs::exists(c.path)) {
            EXPECT_EQ(WriteAccessRefusal(c.path), can ? "" : error) << c.path;
        }
        EXPECT_EQ(SaveBytesSafely(c.path, "x", &error), c.can_save) << c.path;
    }
    EXPECT_EQ(Read(Path("new.zuvo")), "x");
    // A device is refused before anything is written (saved over, it would be replaced as root).
    EXPECT_FALSE(CanSaveFile("/dev/null"));
}

// A file its owner protected against writing, in a folder the user may write: the rename would
// replace it, a plain write is refused. Every save refuses it, naming it and why, and leaves it
// and the folder as they were; the check before a long job finds it too.
TEST_F(SafeSaveTest, AFileTheUserMayNotWriteIsRefusedAsAPlainWriteRefusesIt) {
    ASSERT_NO_FATAL_FAILURE(ordinary_user::GiveFolder(dir_.string()));
    // Root's own file, which the ordinary user may read but not write.
    if (ordinary_user::TestsRunAsRoot()) Write(Path("roots.zuvo"), "root's");
    ordinary_user::Run([&] {
        Write(Path("locked.zuvo"), "kept");
        ASSERT_EQ(::chmod(Path("locked.zuvo").c_str(), 0444), 0);
        fs::create_symlink(Path("locked.zuvo"), Path("link.zuvo"));
        Write(Path("free.zuvo"), "old");
        struct Case {
            std::string target;
            std::string named;  // the file the refusal names; empty when the save goes ahead
        };
        std::vector<Case> cases = {
            {Path("locked.zuvo"), Path("locked.zuvo")},
            {Path("link.zuvo"), Path("locked.zuvo")},
            {Path("free.zuvo"), ""},
        };
        if (ordinary_user::TestsRunAsRoot()) cases.push_back({Path("roots.zuvo"), Path("roots.zuvo")});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.target);
            const std::set<std::string> names = Names();
            const std::string before = Read(c.named.empty() ? c.target : c.named);
            std::string error, can_error;
            const bool can = CanSaveFile(c.target, &can_error);
            const bool saved = SaveBytesSafely(c.target, "new", &error);
            EXPECT_EQ(saved, c.named.empty()) << error;
            EXPECT_EQ(can, saved) << can_error;
            if (c.named.empty()) continue;
            // A link is named with the file it leads to, the one the save would replace.
            const std::string named = c.named == c.target ? "\"" + c.named + "\""
                                                          : "\"" + c.named + "\", which \"" + c.target + "\" leads to";
            EXPECT_EQ(error, "Cannot save over " + named + ": Permission denied (the file is protected against writing)");
            EXPECT_EQ(WriteAccessRefusal(c.target), error);
            EXPECT_EQ(can_error, error);
            EXPECT_EQ(Read(c.named), before);
            EXPECT_EQ(Names(), names);  // no temporary left, the link still there
        }
        EXPECT_EQ(Read(Path("free.zuvo")), "new");
    });
    // Root writes any file, with a plain write as with a save.
    if (ordinary_user::TestsRunAsRoot()) {
        EXPECT_TRUE(std::ofstream(Path("locked.zuvo"), std::ios::app).is_open());
        std::string error;
        EXPECT_TRUE(SaveBytesSafely(Path("locked.zuvo"), "root's new", &error)) << error;
        EXPECT_EQ(Read(Path("locked.zuvo")), "root's new");
    }
}

// A plain write keeps the file's owner and group; so does a save wherever the user may give
// them: root keeps both, an owner the group it belongs to. A group it is not in is no refusal.
TEST_F(SafeSaveTest, AReplacedFileKeepsItsOwnerAndGroupWhereTheUserMayGiveThem) {
    struct stat st {};
    gid_t member = 0, stranger = 0;
    if (ordinary_user::TestsRunAsRoot()) {
        member = 4242;
        stranger = 4343;
        // Root's save of another user's file.
        Write(Path("theirs.zuvo"), "old");
        ASSERT_EQ(::chown(Path("theirs.zuvo").c_str(), ordinary_user::kUid, member), 0);
        ASSERT_EQ(::chmod(Path("theirs.zuvo").c_str(), 0664), 0);
        ASSERT_TRUE(SaveBytesSafely(Path("theirs.zuvo"), "new"));
        ASSERT_EQ(::stat(Path("theirs.zuvo").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ordinary_user::kUid);
        EXPECT_EQ(st.st_gid, member);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        // The ordinary user's file in a group it is not in.
        Write(Path("strange.zuvo"), "old");
        ASSERT_EQ(::chown(Path("strange.zuvo").c_str(), ordinary_user::kUid, stranger), 0);
    } else {
        // A user's own groups are what it has: one besides its first, where it has one.
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
        for (const gid_t g : groups)
            if (g != ::getegid()) member = g;
        if (member == 0) GTEST_SKIP() << "this user is in one group only";
    }
    ASSERT_NO_FATAL_FAILURE(ordinary_user::GiveFolder(dir_.string()));
    ordinary_user::Run(
        [&] {
            Write(Path("ours.zuvo"), "old");
            ASSERT_EQ(::chown(Path("ours.zuvo").c_str(), static_cast<uid_t>(-1), member), 0);
            ASSERT_EQ(::chmod(Path("ours.zuvo").c_str(), 0640), 0);
            std::string error;
            ASSERT_TRUE(SaveBytesSafely(Path("ours.zuvo"), "new", &error)) << error;
            struct stat now {};
            ASSERT_EQ(::stat(Path("ours.zuvo").c_str(), &now), 0);
            EXPECT_EQ(now.st_gid, member);
            EXPECT_EQ(now.st_mode & 07777, 0640u);
            if (stranger != 0) {
                ASSERT_EQ(::chmod(Path("strange.zuvo").c_str(), 0664), 0);
                ASSERT_TRUE(SaveBytesSafely(Path("strange.zuvo"), "new", &error)) << error;
                EXPECT_EQ(Read(Path("strange.zuvo")), "new");
                ASSERT_EQ(::stat(Path("strange.zuvo").c_str(), &now), 0);
                EXPECT_EQ(now.st_gid, ::getegid());
            }
        },
        {member});
}

// The check before a long job writes a byte: a full disk is found before the work, not after.
// The file-size limit stands for the full disk, as above.
TEST_F(SafeSaveTest, CanSaveFileFindsAFullDisk) {
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    std::string error;
    const bool can = CanSaveFile(Path("take.zuvo"), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(can);
    EXPECT_EQ(error, "Cannot save \"" + Path("take.zuvo") + "\": File too large");
    EXPECT_EQ(FilesInFolder(), 0u);
}

// An append-only or immutable file passes every permission check, for root too, and only the
// rename at the end of a save would fail; in a folder with either attribute no temporary can be
// renamed into place. The check before a long job, the question before replacing (which asks
// WriteAccessRefusal) and the save itself all refuse it up front, naming it and why, and leave
// the file and the folder as they were.
TEST_F(SafeSaveTest, AppendOnlyAndImmutableFilesAndFoldersAreRefusedUpFront) {
    fs::create_directories(dir_ / "sub");
    Write(Path("old.zuvo"), "kept");
    Write(Path("sub/old.zuvo"), "kept too");
    fs::create_symlink(Path("old.zuvo"), Path("link.zuvo"));
    const std::string file = "\"" + Path("old.zuvo") + "\"";
    const std::string sub = "\"" + Path("sub") + "\"";
    const struct {
        std::string marked;  // the file or folder given the attribute
        int flag;
        std::string target;
        std::string says;
    } cases[] = {
        {Path("old.zuvo"), FS_APPEND_FL, Path("old.zuvo"),
         "Cannot save over " + file + ": the file is append-only (chattr +a): it may grow but never be replaced"},
        {Path("old.zuvo"), FS_IMMUTABLE_FL, Path("old.zuvo"),
         "Cannot save over " + file + ": the file is immutable (chattr +i): nothing may change or replace it"},
        {Path("old.zuvo"), FS_APPEND_FL, Path("link.zuvo"),
         "Cannot save over " + file + ", which \"" + Path("link.zuvo") +
             "\" leads to: the file is append-only (chattr +a): it may grow but never be replaced"},
        {Path("sub"), FS_APPEND_FL, Path("sub/new.zuvo"),
         "Cannot save \"" + Path("sub/new.zuvo") + "\": its folder " + sub +
             " is append-only (chattr +a): no file in it may be replaced or renamed"},
        {Path("sub"), FS_APPEND_FL, Path("sub/old.zuvo"),
         "Cannot save \"" + Path("sub/old.zuvo") + "\": its folder " + sub +
             " is append-only (chattr +a): no file in it may be replaced or renamed"},
        {Path("sub"), FS_IMMUTABLE_FL, Path("sub/old.zuvo"),
         "Cannot save \"" + Path("sub/old.zuvo") + "\": its folder " + sub +
             " is immutable (chattr +i): no file in it may be made, replaced or renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " with " + (c.flag == FS_APPEND_FL ? "+a on " : "+i on ") + c.marked);
        const std::set<std::string> names = Names();
        const std::set<std::string> in_sub = Names(dir_ / "sub");
        const std::string before = Read(c.target);
        {
            const inode_attribute::held attribute(c.marked, c.flag);
            if (!attribute.why().empty()) GTEST_SKIP() << "cannot set the attribute: " << attribute.why();
            std::string can_error, error;
            EXPECT_FALSE(CanSaveFile(c.target, &can_error));
            EXPECT_EQ(can_error, c.says);
            EXPECT_FALSE(SaveBytesSafely(c.target, "new", &error));
            EXPECT_EQ(error, c.says);
            EXPECT_EQ(WriteAccessRefusal(c.target), c.says);
        }
        EXPECT_EQ(Read(c.target), before);
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(Names(dir_ / "sub"), in_sub);
    }
    // Without the attributes the same saves go ahead.
    std::string error;
    EXPECT_TRUE(SaveBytesSafely(Path("link.zuvo"), "new", &error)) << error;
    EXPECT_TRUE(SaveBytesSafely(Path("sub/new.zuvo"), "new", &error)) << error;
    EXPECT_EQ(Read(Path("old.zuvo")), "new");
}

TEST_F(SafeSaveTest, LinksLeadToTheFileTheyName) {
    const std::string path = Path("voice.wav");
    Write(path, "RIFF");
    fs::create_symlink(path, Path("link.wav"));
    EXPECT_TRUE(IsSameFile(path, Path("link.wav")));
    EXPECT_TRUE(IsSameFile(path, (dir_ / "." / "voice.wav").string()));
    EXPECT_FALSE(IsSameFile(path, Path("other.wav")));
    ASSERT_TRUE(SaveBytesSafely(Path("link.wav"), "RIFF2"));
    EXPECT_TRUE(fs::is_symlink(Path("link.wav")));
    EXPECT_EQ(Read(path), "RIFF2");
}

// A save over one of its inputs is caught however the target is spelled, also when the input is
// gone since it was read and the target is a link that leads to where it was.
TEST_F(SafeSaveTest, SaveWouldReplaceSeesTheSameFileThroughEverySpelling) {
    fs::create_directories(dir_ / "sub");
    Write(Path("voice.wav"), "RIFF");
    fs::create_symlink(Path("voice.wav"), Path("link.wav"));
    fs::create_hard_link(Path("voice.wav"), Path("hard.wav"));
    fs::create_symlink("gone.wav", Path("to_gone"));
    Write(Path("other.wav"), "RIFF");
    const struct {
        std::string target;
        std::string input;
        bool replaces;
    } cases[] = {
        {Path("voice.wav"), Path("voice.wav"), true},
        {Path("sub/../voice.wav"), Path("voice.wav"), true},
        {Path("link.wav"), Path("voice.wav"), true},
        {Path("voice.wav"), Path("link.wav"), true},
        {Path("hard.wav"), Path("voice.wav"), true},
        {Path("gone.wav"), Path("./gone.wav"), true},  // removed since it was read
        {Path("to_gone"), Path("gone.wav"), true},     // a link whose file the save would make
        {Path("other.wav"), Path("voice.wav"), false},
        {Path("voice.zuvo"), Path("voice.wav"), false},
        {Path("voice.wav"), "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveWouldReplace(c.target, c.input), c.replaces) << c.target << " over " << c.input;
}

// A link is followed to where it points, also when nothing is there yet; a loop is refused and
// every link stays a link.
TEST_F(SafeSaveTest, LinksThatPointNowhereGetTheirFileAndLoopsAreRefused) {
    fs::create_directories(dir_ / "out");
    Write(Path("old.zuvo"), "old");
    fs::create_symlink("missing.zuvo", Path("relative_dangling"));
    fs::create_symlink(Path("out/absolute.zuvo"), Path("absolute_dangling"));
    fs::create_symlink("chain_next", Path("chain"));
    fs::create_symlink("out/chain_end.zuvo", Path("chain_next"));
    fs::create_symlink("old.zuvo", Path("to_existing"));
    fs::create_symlink("self", Path("self"));
    fs::create_symlink("loop_b", Path("loop_a"));
    fs::create_symlink("loop_a", Path("loop_b"));
    fs::create_symlink("nowhere/file.zuvo", Path("into_missing_folder"));
    const struct {
        const char* saved;
        const char* written;  // where the bytes land; null when the save is refused
        const char* says;     // part of the error of a refused save
    } cases[] = {
        {"relative_dangling", "missing.zuvo", nullptr},
        {"absolute_dangling", "out/absolute.zuvo", nullptr},
        {"chain", "out/chain_end.zuvo", nullptr},
        {"to_existing", "old.zuvo", nullptr},
        {"self", nullptr, "loop"},
        {"loop_a", nullptr, "loop"},
        {"into_missing_folder", nullptr, "Cannot create a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        std::string error, can_error;
        const bool can = CanSaveFile(Path(c.saved), &can_error);
        const bool saved = SaveBytesSafely(Path(c.saved), "new", &error);
        EXPECT_EQ(saved, c.written != nullptr) << error;
        EXPECT_EQ(can, saved) << can_error;
        EXPECT_TRUE(fs::is_symlink(Path(c.saved)));
        if (c.written) {
            EXPECT_EQ(Read(Path(c.written)), "new");
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_NE(can_error.find(c.says), std::string::npos) << can_error;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// A process id that no process has: a child that has exited and been reaped.
pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Saves path in a child that the file-size limit kills half way through, as a kill or
// a crash would end it: its temporary stays.
void KilledSave(const std::string& path) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit small {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        rlimit no_core {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGXFSZ, SIG_DFL);
        SaveBytesSafely(path, std::string(1 << 20, 'n'));
        ::_exit(0);  // not reached: the write past the limit kills the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

// A save killed half way through its write leaves its temporary; the next save of the file
// removes it.
TEST_F(SafeSaveTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    const std::string path = Path("take.zuvo");
    Write(path, "old contents");
    ASSERT_NO_FATAL_FAILURE(KilledSave(path));
    ASSERT_EQ(FilesInFolder(), 2u);  // the old file and the killed save's temporary
    EXPECT_EQ(Read(path), "old contents");

    ASSERT_TRUE(SaveBytesSafely(path, "new"));
    EXPECT_EQ(Names(), std::set<std::string>{"take.zuvo"});
    EXPECT_EQ(Read(path), "new");
}

// A file name of `bytes` bytes ending in ".zuvo": CJK characters (three bytes each) with ASCII to
// make up the rest, or ASCII only.
std::string NameOfBytes(std::size_t bytes, bool cjk) {
    std::string name;
    while (cjk && name.size() + 3 + 5 <= bytes) name += "\xE8\xAA\x9E";  // one CJK character
    name.append(bytes - 5 - name.size(), 'a');
    return name + ".zuvo";
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Names up to the folder's limit save, and CanSaveFile agrees, though the temporary beside them
// would pass the limit in its full form; a name past the limit is refused by both.
TEST_F(SafeSaveTest, NamesUpToTheLimitSave) {
    ASSERT_EQ(::pathconf(dir_.c_str(), _PC_NAME_MAX), 255) << "the table below is for a 255-byte limit";
    const struct {
        std::size_t bytes;
        bool cjk;
        bool saves;
    } cases[] = {
        {9, false, true},    {233, true, true},  {236, true, true}, {240, true, true},
        {247, true, true},   {247, false, true}, {255, true, true}, {255, false, true},
        {256, true, false},  {256, false, false},
    };
    for (const auto& c : cases) {
        const std::string name = NameOfBytes(c.bytes, c.cjk);
        SCOPED_TRACE(std::to_string(c.bytes) + (c.cjk ? " bytes, CJK" : " bytes"));
        std::string can_error, error;
        EXPECT_EQ(CanSaveFile(Path(name.c_str()), &can_error), c.saves) << can_error;
        EXPECT_EQ(SaveBytesSafely(Path(name.c_str()), "new", &error), c.saves) << error;
        if (c.saves) {
            EXPECT_EQ(Read(Path(name.c_str())), "new");
            // Saved again over itself: the old file is replaced as any other.
            EXPECT_TRUE(SaveBytesSafely(Path(name.c_str()), "again", &error)) << error;
            EXPECT_EQ(Read(Path(name.c_str())), "again");
        } else {
            EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
            EXPECT_NE(can_error.find("File name too long"), std::string::npos) << can_error;
        }
    }
    EXPECT_EQ(FilesInFolder(), 8u);  // the saved files, no temporary left
}

// The shortened temporary of a long name is its file's own: a killed save's is removed by the
// next save of that file, never by the save of a file whose long name begins the same.
TEST_F(SafeSaveTest, AKilledSavesShortenedTemporaryIsCleanedByItsOwnFileOnly) {
    const std::string stem = NameOfBytes(240, true);
    const std::string mine = stem.substr(0, stem.size() - 5) + "1.zuvo";
    const std::string other = stem.substr(0, stem.size() - 5) + "2.zuvo";
    Write(Path(mine.c_str()), "old");
    Write(Path(other.c_str()), "old");
    KilledSave(Path(other.c_str()));
    const std::set<std::string> with_others = Names();
    ASSERT_EQ(with_others.size(), 3u);
    KilledSave(Path(mine.c_str()));
    ASSERT_EQ(Names().size(), 4u);
    for (const std::string& name : Names()) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(IsUtf8(name)) << name;  // cut between characters, never inside one
    }

    std::string error;
    ASSERT_TRUE(SaveBytesSafely(Path(mine.c_str()), "new", &error)) << error;
    EXPECT_EQ(Names(), with_others);  // the other file's temporary stays
    EXPECT_EQ(Read(Path(mine.c_str())), "new");
    ASSERT_TRUE(SaveBytesSafely(Path(other.c_str()), "new", &error)) << error;
    EXPECT_EQ(Names(), (std::set<std::string>{mine, other}));
}

// A save that cannot tell from the process id that another is running (its writer in another pid
// namespace, where the id names no process) leaves that save's temporary alone until it has been
// renamed into place: the writer's lock is held to the end.
TEST_F(SafeSaveTest, ARunningSavesTemporaryIsKeptUntilItsRename) {
    const std::string path = Path("take.zuvo");
    Write(path, "old");
    const std::string stranger = ".take.zuvo.saving." + std::to_string(DeadPid()) + ".a1B2c3";
    bool hooked = false, second_saved = false;
    g_before_rename = [&](const std::string& temp) {
        hooked = true;
        // The running save's temporary as a writer this process cannot see would name it.
        ASSERT_EQ(::link(temp.c_str(), Path(stranger.c_str()).c_str()), 0);
        second_saved = SaveBytesSafely(path, "second");
        EXPECT_TRUE(fs::exists(Path(stranger.c_str())));
        EXPECT_TRUE(fs::exists(temp));
    };
    std::string error;
    EXPECT_TRUE(SaveBytesSafely(path, "first", &error)) << error;
    g_before_rename = nullptr;
    ASSERT_TRUE(hooked);
    EXPECT_TRUE(second_saved);
    EXPECT_EQ(Read(path), "first");  // the one renamed last
    // Once the first save is done its lock is gone, and the name it left is stale.
    ASSERT_TRUE(SaveBytesSafely(path, "third", &error)) << error;
    EXPECT_EQ(Names(), std::set<std::string>{"take.zuvo"});
}

// Only temporaries of this file whose writer is gone are removed: a running writer's (its process
// alive, or its lock held, as by a writer on another machine) and every other name stay.
TEST_F(SafeSaveTest, StaleTemporariesGoAndEverythingElseStays) {
    const std::string dead = std::to_string(DeadPid());
    const pid_t running = ::fork();  // another program saving, still at work
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(running, 0);
    const std::string alive = std::to_string(running);
    const std::string stale = ".take.zuvo.saving." + dead + ".a1B2c3";
    const std::string locked = ".take.zuvo.saving." + dead + ".LoCk3d";
    const std::string kept[] = {
        ".take.zuvo.saving." + alive + ".a1B2c3",   // its writer is running
        ".take.zuvo.saving." + std::to_string(::getpid()) + ".a1B2c3",  // so is this one
        locked,                                     // its writer holds the lock
        ".take.zuvo.saving." + dead + ".a1B2c",     // not our pattern: five letters
        ".take.zuvo.saving." + dead + ".a1B2c3.bak",
        ".take.zuvo.saving.0" + dead + ".a1B2c3",   // we never write a leading zero
        ".take.zuvo.saving.x" + dead + ".a1B2c3",
        ".take.zuvo.saving." + dead + ".a1-2c3",
        ".take.zuvo.a1B2c3",                        // the old pattern says nothing of its writer
        "take.zuvo.saving." + dead + ".a1B2c3",
        ".other.zuvo.saving." + dead + ".a1B2c3",   // another file's
        ".take.zuvo2.saving." + dead + ".a1B2c3",
        ".take.zuvo.saving." + dead + ".d1B2c3",    // a folder
        ".take.zuvo.saving." + dead + ".l1B2c3",    // a link
    };
    Write(Path("take.zuvo"), "old");
    Write(Path(stale.c_str()), "half written");
    for (const std::string& name : kept) {
        if (name.find(".d1B2c3") != std::string::npos) fs::create_directory(dir_ / name);
        else if (name.find(".l1B2c3") != std::string::npos) fs::create_symlink(Path("take.zuvo"), dir_ / name);
        else Write(Path(name.c_str()), "keep");
    }
    const int held = ::open(Path(locked.c_str()).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    std::string error;
    const bool saved = SaveBytesSafely(Path("take.zuvo"), "new", &error);
    ::close(held);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ASSERT_TRUE(saved) << error;

    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("take.zuvo");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Read(Path("take.zuvo")), "new");
}

}  // namespace
