// murmurex_align run as a process: a results file is never lost or reported saved when it was not,
// output paths are checked before the work, ranges and recordings without audio are refused, and
// early exits leak nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio_test_support.h"
#include "platform/inode_attribute_test_support.h"

namespace {

const std::string kSpeech = std::string(MURMUREX_TESTDATA_DIR) + "/speech/";
const std::string kWav = kSpeech + "rms_0011_clean.wav";
const std::string kScript = kSpeech + "rms_0011_clean.txt";

std::string Tool() {
    const char* other = std::getenv("MURMUREX_ALIGN_TOOL");
    return other && *other ? other : MURMUREX_ALIGN_TOOL;
}

struct ToolRun {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs a shell command line with the tool as $T; SIGXFSZ is ignored so a file size limit shows as
// a failed write, the way a full disk does.
ToolRun Shell(const std::string& commandLine) {
    const std::string log = testing::TempDir() + "align_tool_" + std::to_string(::getpid()) + ".log";
    const std::string command = "T='" + Tool() + "'; trap '' XFSZ; { " + commandLine + "; } >'" + log + "' 2>&1";
    ToolRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::ostringstream s;
    s << in.rdbuf();
    r.out = s.str();
    std::remove(log.c_str());
    return r;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string FolderName() { return "align_tool_" + std::to_string(::getpid()); }
std::string FolderPath() { return testing::TempDir() + FolderName(); }

std::string Folder() {
    const std::string dir = FolderPath();
    ::mkdir(dir.c_str(), 0755);
    return dir + "/";
}

// A 16 kHz mono 16-bit WAV file of n silent samples.
std::string WriteWav(const std::string& path, int samples) {
    EXPECT_TRUE(audio_test::WriteBytes(path, audio_test::BuildWav(audio_test::WavSpec{}, audio_test::Pcm16(std::vector<int16_t>(samples, 0)))));
    return path;
}

// Each test's files go in one folder, removed when the test ends.
class AlignTool : public testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(FolderPath(), ec);
    }
};

}  // namespace

TEST_F(AlignTool, FailedSavesFailAndKeepTheOldFile) {
    const std::string dir = Folder();
    const std::string old = dir + "old.zuvo";
    const std::string keep(5000, 'k');
    std::ofstream(old, std::ios::binary) << keep;
    struct Case {
        const char* what;
        std::string commandLine;
        std::string mustKeep;  // a file that must be left byte for byte, or empty
        std::string mustName = {};  // what the message must name besides the file, or empty
    } cases[] = {
        {"a device", "$T --quiet --script '" + kScript + "' --out /dev/full '" + kWav + "'", "",
         "is a device, not an ordinary file"},
        {"a missing folder",
         "$T --quiet --script '" + kScript + "' --out '" + dir + "no/such.zuvo' '" + kWav + "'", ""},
        // A 1 KiB file size limit stands for a nearly full disk: the results file is bigger.
        {"a write that fails", "ulimit -f 1; $T --quiet --script '" + kScript + "' --out '" + old + "' '" + kWav + "'",
         old},
        {"a pipe given by a relative name",
         "cd '" + dir + "' && mkfifo take.zuvo && $T --quiet --script '" + kScript + "' --out take.zuvo '" + kWav + "'",
         "", "is a pipe, not an ordinary file"},
        {"a dangling link into a missing folder",
         "ln -s '" + dir + "gone/away/take.zuvo' '" + dir + "linked.zuvo' && $T --quiet --script '" + kScript +
             "' --out '" + dir + "linked.zuvo' '" + kWav + "'",
         "", "\"" + dir + "gone/away\""},
    };
    for (const Case& c : cases) {
        const ToolRun r = Shell(c.commandLine);
        EXPECT_NE(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("annot "), std::string::npos) << c.what << "\n" << r.out;
        // The file is named once, not by the tool and again by the saver.
        const std::string out = c.commandLine.substr(c.commandLine.find("--out ") + 6);
        const std::string target = out.front() == '\'' ? out.substr(1, out.find('\'', 1) - 1) : out.substr(0, out.find(' '));
        const size_t first = r.out.find(target);
        EXPECT_NE(first, std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find(target, first + 1), std::string::npos) << c.what << ": named twice\n" << r.out;
        if (!c.mustName.empty()) {
            EXPECT_NE(r.out.find(c.mustName), std::string::npos) << c.what << "\n" << r.out;
        }
        if (!c.mustKeep.empty()) {
            EXPECT_TRUE(ReadFile(c.mustKeep) == keep) << c.what << ": the old file was changed";
        }
    }
    struct stat st;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full was replaced";
}

// An --out file its owner protected against writing, and a disk without room, are found before
// the work: the run fails at once naming the file and why, and leaves the file as it was. The
// recording named is not there, so a run that went on to read it would say that instead. Root
// writes any file: as root the tool runs as "nobody" for the protected file.
TEST_F(AlignTool, AnOutputItMayNotWriteFailsBeforeTheWork) {
    const std::string dir = Folder();
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    }
    const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string locked = dir + "locked.zuvo";
    std::ofstream(locked, std::ios::binary) << "kept";
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string link = dir + "link.zuvo";
    std::filesystem::create_symlink(locked, link);
    const std::string run = "$T --quiet --script '" + kScript + "' --out '";
    const std::string missing = "' '" + dir + "missing.wav'";
    const struct {
        std::string target;
        std::string commandLine;
        std::string says;
    } cases[] = {
        {locked, as_user + run + locked + missing,
         "Cannot save over \"" + locked + "\": Permission denied (the file is protected against writing)"},
        // through a link, the file it leads to is named with it, and the refusal is said once
        {link, as_user + run + link + missing,
         "murmurex_align: Cannot save over \"" + locked + "\", which \"" + link +
             "\" leads to: Permission denied (the file is protected against writing)\n"},
        // A file size limit of nothing stands for the full disk; it would cut off the log too, so
        // the tool writes into a pipe and its status comes after its words.
        {dir + "new.zuvo", "(ulimit -f 0; " + run + dir + "new.zuvo" + missing + " 2>&1; echo \"status $?\") | cat",
         "Cannot save \"" + dir + "new.zuvo\": File too large"},
    };
    for (const auto& c : cases) {
        ToolRun r = Shell(c.commandLine);
        if (const size_t at = r.out.rfind("status "); c.commandLine.find("ulimit") != std::string::npos) {
            ASSERT_NE(at, std::string::npos) << r.out;
            r.status = std::atoi(r.out.c_str() + at + 7);
        }
        EXPECT_EQ(r.status, 2) << c.commandLine << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.commandLine << "\n" << r.out;
        EXPECT_EQ(r.out.find("missing.wav"), std::string::npos) << c.commandLine << "\n" << r.out;
        EXPECT_EQ(r.out.find("annot save", r.out.find("annot save") + 1), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadFile(locked), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir + "new.zuvo"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// An append-only or immutable --out file, or one in such a folder, passes every permission check
// and would fail only at the rename after the whole take was aligned: the run fails at once,
// naming the file and the attribute, and leaves the file as it was. As above, the recording named
// is not there.
TEST_F(AlignTool, AnAppendOnlyOrImmutableOutputFailsBeforeTheWork) {
    const std::string dir = Folder();
    ::mkdir((dir + "sub").c_str(), 0755);
    const std::string old = dir + "old.zuvo";
    std::ofstream(old, std::ios::binary) << "kept";
    const std::string run = "$T --quiet --script '" + kScript + "' --out '";
    const std::string missing = "' '" + dir + "missing.wav'";
    const struct {
        std::string marked;
        int flag;
        std::string target;
        std::string says;
    } cases[] = {
        {old, FS_APPEND_FL, old, "Cannot save over \"" + old + "\": the file is append-only (chattr +a)"},
        {old, FS_IMMUTABLE_FL, old, "Cannot save over \"" + old + "\": the file is immutable (chattr +i)"},
        {dir + "sub", FS_APPEND_FL, dir + "sub/new.zuvo",
         "Cannot save \"" + dir + "sub/new.zuvo\": its folder \"" + dir + "sub\" is append-only (chattr +a)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const inode_attribute::held attribute(c.marked, c.flag);
        if (!attribute.why().empty()) GTEST_SKIP() << "cannot set the attribute: " << attribute.why();
        const ToolRun r = Shell(run + c.target + missing);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("missing.wav"), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadFile(old), "kept");
    EXPECT_TRUE(std::filesystem::is_empty(dir + "sub"));
}

// --out never names a file the run reads, however it is spelled: the results would replace it.
TEST_F(AlignTool, RefusesToWriteOverItsInput) {
    const std::string dir = Folder();
    const std::string wav = dir + "input.wav";
    std::ofstream(wav, std::ios::binary) << ReadFile(kWav);
    const std::string script = dir + "script.txt";
    std::ofstream(script, std::ios::binary) << ReadFile(kScript);
    for (const char* name : {"rules.txt", "language.zlex", "voice.hmm", "phones.trig"}) {
        std::ofstream(dir + name, std::ios::binary) << "an input of the run, " << name;
    }
    ASSERT_EQ(::symlink((dir + "rules.txt").c_str(), (dir + "link.txt").c_str()), 0);
    ASSERT_EQ(::link((dir + "voice.hmm").c_str(), (dir + "hard.hmm").c_str()), 0);
    const std::string run = "$T --quiet ";
    const std::string audio = " '" + wav + "'";
    struct Case {
        std::string input;  // named in the message and left as it was
        std::string commandLine;
    } cases[] = {
        {wav, run + "--script '" + script + "' --out '" + dir + "./input.wav'" + audio},
        {script, run + "--script '" + script + "' --out '" + dir + "../" + FolderName() + "/script.txt'" + audio},
        {dir + "language.zlex", run + "--script '" + script + "' --lexicon '" + dir + "language.zlex' --out '" + dir +
                                    "language.zlex'" + audio},
        // The model file under a second name (a hard link).
        {dir + "voice.hmm", run + "--model '" + dir + "voice.hmm' --out '" + dir + "hard.hmm'" + audio},
        // The constraints file through a symbolic link.
        {dir + "rules.txt", run + "--script '" + script + "' --constraints '" + dir + "rules.txt' --out '" + dir +
                                "link.txt'" + audio},
        {dir + "phones.trig", run + "--trigram '" + dir + "phones.trig' --out '" + dir + "phones.trig'" + audio},
        // A file not made yet is compared by where it would be.
        {dir + "new.txt", run + "--script '" + script + "' --constraints '" + dir + "new.txt' --out '" + dir +
                              "./new.txt'" + audio},
    };
    for (const Case& c : cases) {
        const std::string before = ReadFile(c.input);
        const ToolRun r = Shell(c.commandLine);
        EXPECT_EQ(r.status, 2) << c.commandLine << "\n" << r.out;
        EXPECT_NE(r.out.find("would replace"), std::string::npos) << c.commandLine << "\n" << r.out;
        EXPECT_NE(r.out.find("\"" + c.input + "\""), std::string::npos) << c.commandLine << "\n" << r.out;
        EXPECT_TRUE(ReadFile(c.input) == before) << c.input << " was changed";
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "new.txt"));
}

TEST_F(AlignTool, RefusesRecordingsAndRangesWithoutAudio) {
    const std::string dir = Folder();
    struct Case {
        const char* what;
        std::string commandLine;
    } cases[] = {
        {"header only", "$T --quiet --script '" + kScript + "' '" + WriteWav(dir + "empty.wav", 0) + "'"},
        {"one sample", "$T --quiet --script '" + kScript + "' '" + WriteWav(dir + "one.wav", 1) + "'"},
        {"one sample, textless", "$T --quiet '" + WriteWav(dir + "one.wav", 1) + "'"},
        {"start past the end", "$T --quiet --script '" + kScript + "' --start-ms 60000 '" + kWav + "'"},
        {"start at the int limit", "$T --quiet --script '" + kScript + "' --start-ms 2147483647 '" + kWav + "'"},
        {"zero length", "$T --quiet --script '" + kScript + "' --length-ms 0 '" + kWav + "'"},
        {"a model that does not read", "$T --quiet --model '" + kScript + "' '" + kWav + "'"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Shell(c.commandLine);
        EXPECT_NE(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("\n1 "), std::string::npos) << c.what << ": records printed\n" << r.out;
        // Early exits free the recording (seen in the sanitizer build).
        EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << c.what << "\n" << r.out;
    }
}

TEST_F(AlignTool, HugeLengthAlignsToTheEndWithTimesInsideTheRecording) {
    const ToolRun r = Shell("$T --quiet --print --builtin-trigram --start-ms 500 --length-ms 2147483647 '" + kWav + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    int type = 0, start = 0, end = 0, count = 0;
    std::string rest;
    while (lines >> type >> start >> end && std::getline(lines, rest)) {
        ++count;
        EXPECT_GE(start, 500);
        EXPECT_GE(end, start);
    }
    EXPECT_GT(count, 3);
}

// A cut tag holds a time of the recording, also when --start-ms aligns only a later part: a tag
// where two words meet leaves the words and their times as they are without it.
TEST_F(AlignTool, CutTagsAreTimesOfTheRecordingWithAStart) {
    struct Word {
        int start, end;
        std::string text;
    };
    const auto words = [](const std::string& out) {
        std::vector<Word> found;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            int type = 0;
            Word w;
            if (!(fields >> type >> w.start >> w.end) || type != 2) continue;
            w.text = line.substr(line.find('"'));
            found.push_back(w);
        }
        return found;
    };
    const std::string dir = Folder();
    const std::string args = "$T --quiet --print --start-ms 150 --script ";
    const ToolRun plain = Shell(args + "'" + kScript + "' '" + kWav + "'");
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::vector<Word> expected = words(plain.out);
    ASSERT_GE(expected.size(), 4u);

    // The tag before the third word, at the time found for it.
    std::string text = ReadFile(kScript);
    const size_t third = text.find(' ', text.find(' ') + 1) + 1;
    text.insert(third, "<cut ms=\"" + std::to_string(expected[2].start) + "\"/> ");
    const std::string tagged = dir + "tagged.txt";
    std::ofstream(tagged, std::ios::binary) << text;
    const ToolRun r = Shell(args + "'" + tagged + "' '" + kWav + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> got = words(r.out);
    ASSERT_EQ(got.size(), expected.size()) << r.out;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_NEAR(got[i].start, expected[i].start, 40) << got[i].text;
        EXPECT_NEAR(got[i].end, expected[i].end, 40) << got[i].text;
    }
}

// Input files are read within bounds, and what the script holds that is not read as written is
// reported, not silently dropped.
TEST_F(AlignTool, BoundsItsInputsAndReportsScriptWarnings) {
    const std::string dir = Folder();
    const ToolRun model = Shell("$T --quiet --model /dev/zero --script '" + kScript + "' '" + kWav + "'");
    EXPECT_NE(model.status, 0) << model.out;
    EXPECT_NE(model.out.find("/dev/zero"), std::string::npos) << model.out;

    const std::string script = dir + "bracket.txt";
    std::ofstream(script, std::ios::binary) << ReadFile(kScript) << " [unclosed";
    const ToolRun r = Shell("$T --quiet --print --script '" + script + "' '" + kWav + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("warning: script line 2: '[' without a ']'"), std::string::npos) << r.out;
}

// What is wrong with a file the tool is given is said with the file's name, as the program says
// it: never "not a valid WAV file" for what is no WAV file, nor "internal error".
TEST_F(AlignTool, NamesTheFileAndWhatIsWrongWithIt) {
    const std::string dir = Folder();
    std::filesystem::create_directories(dir + "folder.wav");
    ASSERT_EQ(::mkfifo((dir + "pipe.wav").c_str(), 0600), 0);
    std::ofstream(dir + "junk.mp3", std::ios::binary) << std::string(400, 'j');
    std::ofstream(dir + "junk.ogg", std::ios::binary) << "OggS" << std::string(400, 'j');
    std::ofstream(dir + "damaged.sph", std::ios::binary) << "NIST_1A\n   1024\nthe header ends here";
    std::ofstream(dir + "music.flac", std::ios::binary) << std::string("fLaC\0\0\0\x22", 8) << std::string(400, 'f');
    std::ofstream(dir + "music.wav", std::ios::binary) << std::string("fLaC\0\0\0\x22", 8) << std::string(400, 'f');
    std::filesystem::create_symlink(dir + "loop.wav", dir + "loop.wav");
    // Twenty hours at 16 kHz, left as a hole on disk.
    const bool holes = audio_test::WriteLongSilentWav(dir + "long.wav", audio_test::WavSpec{}, 20u * 3600 * 32000);
    // Lexicons: a header and nothing of its packed block; a header of version 2.
    const std::string tail = std::string("\0Lingo\0\x07\0\0\0\0\0\0\0", 15);
    std::ofstream(dir + "damaged.zlex", std::ios::binary) << "TCID\x01" << tail;
    std::ofstream(dir + "newer.zlex", std::ios::binary) << "TCID\x02" << tail << "PCVZ";
    std::ofstream(dir + "magic.zlex", std::ios::binary) << "TCID";
    std::ofstream(dir + "half_version.zlex", std::ios::binary) << "TCID\x02";
    std::ofstream(dir + "bad.txt", std::ios::binary) << "mpb 180\nq 240\n";
    const std::string text = "$T --quiet --script '" + kScript + "' ";
    // Files that are there but may not be read; root reads any file, so as root the tool runs as
    // "nobody" for them.
    std::ofstream(dir + "locked.wav", std::ios::binary) << "RIFF";
    std::ofstream(dir + "locked.zlex", std::ios::binary) << "TCID";
    std::filesystem::permissions(dir + "locked.wav", std::filesystem::perms::none);
    std::filesystem::permissions(dir + "locked.zlex", std::filesystem::perms::none);
    const bool root = ::geteuid() == 0;
    const bool can_lock = !root || std::system("command -v setpriv >/dev/null 2>&1") == 0;
    const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case {
        std::string file;  // named in the message
        std::string commandLine;
        int code;
        const char* says;
    } cases[] = {
        {dir + "locked.wav", as_user + text + "'" + dir + "locked.wav'", 10,
         "A required file could not be opened: Permission denied."},
        {dir + "locked.zlex", as_user + text + "--lexicon '" + dir + "locked.zlex' '" + kWav + "'", 10,
         "A required file could not be opened: Permission denied."},
        {dir + "folder.wav", text + "'" + dir + "folder.wav'", 30, "is a folder, not an ordinary file"},
        {"/dev/null", text + "/dev/null", 31, "is a device, not an ordinary file"},
        // A pipe without a writer is refused without waiting for one.
        {dir + "pipe.wav", "timeout 60 " + text + "'" + dir + "pipe.wav'", 32, "is a pipe, not an ordinary file"},
        {dir + "junk.mp3", text + "'" + dir + "junk.mp3'", 37, "is not a readable MP3 file"},
        {dir + "junk.ogg", text + "'" + dir + "junk.ogg'", 38, "is not a readable Ogg Vorbis file"},
        {dir + "damaged.sph", text + "'" + dir + "damaged.sph'", 35, "is not a valid NIST sphere file"},
        {dir + "music.flac", text + "'" + dir + "music.flac'", 34, "is not a recording this program reads"},
        {dir + "music.wav", text + "'" + dir + "music.wav'", 34, "is not a recording this program reads"},
        {dir + "loop.wav", text + "'" + dir + "loop.wav'", 42, "symbolic links lead round in a loop"},
        {dir + "long.wav", text + "'" + dir + "long.wav'", 43,
         "is too long: it lasts 20 h 0 min 0 s, and this program holds less than 2^31 bytes of samples, 18 h 38 min "
         "28 s (about 18.6 hours)"},
        {dir + "damaged.zlex", text + "--lexicon '" + dir + "damaged.zlex' '" + kWav + "'", 39,
         "damaged or cut short"},
        {dir + "newer.zlex", text + "--lexicon '" + dir + "newer.zlex' '" + kWav + "'", 21,
         "made by a newer version of the program"},
        // Cut inside the version: damaged, not newer.
        {dir + "magic.zlex", text + "--lexicon '" + dir + "magic.zlex' '" + kWav + "'", 39, "damaged or cut short"},
        {dir + "half_version.zlex", text + "--lexicon '" + dir + "half_version.zlex' '" + kWav + "'", 39,
         "damaged or cut short"},
        {"/dev/zero", text + "--constraints /dev/zero '" + kWav + "'", 31, "is a device, not an ordinary file"},
        {dir + "bad.txt", text + "--constraints '" + dir + "bad.txt' '" + kWav + "'", 40, "\"q\" is not a phoneme code"},
        {dir + "folder.wav", "$T --quiet --trigram '" + dir + "folder.wav' '" + kWav + "'", 30, "is a folder"},
    };
    for (const Case& c : cases) {
        if (!holes && c.file == dir + "long.wav") continue;
        if (!can_lock && c.file.find("locked.") != std::string::npos) continue;
        const ToolRun r = Shell(c.commandLine);
        EXPECT_EQ(r.status, c.code) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.file << "\n" << r.out;
        EXPECT_EQ(r.out.find("not a valid WAV file"), std::string::npos) << c.file << "\n" << r.out;
        EXPECT_EQ(r.out.find("internal error"), std::string::npos) << c.file << "\n" << r.out;
        EXPECT_EQ(r.out.find("larger than"), std::string::npos) << c.file << "\n" << r.out;
    }
}

// A constraints file that is not "codes milliseconds" pairs throughout is refused, naming the file,
// the line and the token at fault with its unseen bytes escaped; nothing of it is printed raw.
TEST_F(AlignTool, RefusesMalformedConstraintsWithTheirLine) {
    using namespace std::string_literals;
    const std::string dir = Folder();
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"word.txt", "nd 180\nm abc\n", "line 2: \"m\" is followed by \"abc\", not a whole number of milliseconds"},
        {"negative.txt", "nd 180\nm -5\n", "line 2: \"m\" is followed by \"-5\""},
        {"huge.txt", "nd 180\n\nm 99999999999999999999\n", "line 3: \"m\" is followed by \"99999999999999999999\""},
        {"nul.txt", "nd 180\nm\0 90\ngds 240\n"s, "line 2: \"m\\0\" is not a phoneme code"},
        {"control.txt", "nd 180\ngds 240\n\x1b[2Jm 90\n", "line 3: \"\\x1b[2Jm\" is not a phoneme code"},
        {"utf16.txt", "\xff\xfem\0 \0" "9\0" "0\0\n\0"s, "line 1: \"\\xff\\xfem\\0\" is not a phoneme code"},
        {"unfinished.txt", "nd 180\nm", "line 2: \"m\" has no duration after it"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        const ToolRun r = Shell("$T --quiet --script '" + kScript + "' --constraints '" + path + "' '" + kWav + "'");
        EXPECT_EQ(r.status, 40) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("phone constraints file \"" + path + "\": " + c.says), std::string::npos)
            << c.name << "\n" << r.out;
        for (const char raw : {'\0', '\x1b', '\xff', '\xfe'}) {
            EXPECT_EQ(r.out.find(raw), std::string::npos) << c.name << ": a raw byte in\n" << r.out;
        }
        EXPECT_EQ(r.out.find("\n1 "), std::string::npos) << c.name << ": records printed\n" << r.out;
    }
}

// A pipe given for any input is refused at once, as no ordinary file, and named; a regression
// fails on the timeout instead of hanging the suite.
TEST_F(AlignTool, RefusesPipesWithoutWaiting) {
    const std::string dir = Folder();
    const std::string pipe = dir + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string run = "timeout 20 $T --quiet ";
    const std::string script = "--script '" + kScript + "' ";
    const std::string audio = " '" + kWav + "'";
    const std::string cases[] = {
        run + script + "'" + pipe + "'",
        run + "--script '" + pipe + "'" + audio,
        run + "--model '" + pipe + "'" + audio,
        run + script + "--constraints '" + pipe + "'" + audio,
        run + script + "--lexicon '" + pipe + "'" + audio,
        run + "--trigram '" + pipe + "'" + audio,
    };
    for (const std::string& commandLine : cases) {
        const ToolRun r = Shell(commandLine);
        EXPECT_EQ(r.status, 32) << commandLine << "\n" << r.out;
        EXPECT_NE(r.out.find(pipe), std::string::npos) << commandLine << "\n" << r.out;
        EXPECT_NE(r.out.find("pipe, not an ordinary file"), std::string::npos) << commandLine << "\n" << r.out;
    }
}

// The tests' own files go with them: a run leaves nothing in the temporary folder.
TEST(AlignToolTests, LeaveNothingInTheTemporaryFolder) {
    char pattern[] = "/tmp/align_tool_tmp_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string tmp = std::string(pattern) + "/";
    const std::string run = "TEST_TMPDIR='" + tmp + "' /proc/" + std::to_string(::getpid()) +
                            "/exe --gtest_filter='AlignTool.RefusesToWriteOverItsInput:AlignTool.RefusesRecordings*' "
                            ">/dev/null 2>&1";
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
    std::filesystem::remove_all(tmp);
}
