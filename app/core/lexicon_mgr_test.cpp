// Languages from a dicts folder: lexicon files listed by header, bad ones skipped, selection by
// id and name posting through the queue, transcribers made for the current language.
#include "app/core/lexicon_mgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/text/lexicon_file.h"
#include "engine/text/transcriber.h"
#include "engine/util/error_codes.h"
#include "model/pub_queue.h"

namespace {

// i32 appends a value low byte first. The result is the magic, a version byte, a zero byte, the
// name with its terminator, then id 7 and flags 0. Cutting or replacing parts of it gives the bad
// headers below.
std::string LexiconHeader(const std::string& name, int version = kLexiconVersion) {
    std::string b;
    auto i32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>(v >> (8 * k))); };
    i32(static_cast<uint32_t>(kLexiconMagic));
    b.push_back(static_cast<char>(version));
    b.push_back(0);
    b += name;
    b.push_back(0);
    i32(7);  // id
    i32(0);  // flags
    return b;
}

// ASSERT_NE in a void helper returns only from the helper. The test goes on and fails on its own
// checks.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Keeps the type of each delivered message and releases the message once seen.
class Counter : public subscriber {
public:
    void notify(publisher*, pub_message* m) override {
        types.push_back(static_cast<int>(m->type));
        m->release();
    }
    std::vector<int> types;
};

class LexiconMgrTest : public ::testing::Test {
protected:
    // The folder is named by process id and test name, so parallel runs and separate tests never
    // share files. Removing it first stops leftovers of an earlier run from adding records.
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("lexicon_mgr_dicts_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Destroying the queue instance drops anything still posted, so one test's messages cannot
    // reach the next.
    void TearDown() override {
        pub_queue::destroy_instance();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// Of the eight entries, only two become records. The wrong magic, the newer version, the cut
// header and the empty file fail the header read. other.txt fails the extension check, and the
// folder named like a lexicon is also skipped. "a_french.ZLEX" sorts before "b_german.zlex"
// despite its upper-case extension.
TEST_F(LexiconMgrTest, ListsBuiltInThenReadableLexiconFilesByName) {
    WriteFile(dir / "b_german.zlex", LexiconHeader("Deutsch"));
    WriteFile(dir / "a_french.ZLEX", LexiconHeader("Francais"));
    WriteFile(dir / "bad_magic.zlex", "XXXX" + LexiconHeader("Bad").substr(4));
    WriteFile(dir / "newer.zlex", LexiconHeader("Newer", 2));
    WriteFile(dir / "short.zlex", LexiconHeader("Cut").substr(0, 9));
    WriteFile(dir / "empty.zlex", "");
    WriteFile(dir / "other.txt", LexiconHeader("Not a lexicon name"));
    std::filesystem::create_directories(dir / "folder.zlex");

    lexicon_mgr mgr;
    mgr.Load(dir.string(), "LEXICON");
    const auto& records = mgr.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].info.name, "English - Default");
    EXPECT_EQ(records[0].kind, kLanguageBuiltIn);
    EXPECT_EQ(records[0].info.id, -1);
    EXPECT_TRUE(records[0].path.empty());
    EXPECT_STREQ(records[1].info.name, "Francais");
    EXPECT_STREQ(records[2].info.name, "Deutsch");
    EXPECT_EQ(records[2].path, (dir / "b_german.zlex").string());
    // Skipped files draw no id, so the two listed files follow the built-in id with no gap.
    EXPECT_EQ(records[1].id, records[0].id + 1);
    EXPECT_EQ(records[2].id, records[0].id + 2);
    EXPECT_EQ(mgr.GetCurrentLanguageId(), records[0].id);
}

// A missing folder is no error: only the built-in language remains, and it is current.
TEST_F(LexiconMgrTest, MissingFolderLeavesOnlyTheBuiltInLanguage) {
    lexicon_mgr mgr;
    mgr.Load((dir / "absent").string(), "LEXICON");
    ASSERT_EQ(mgr.GetRecords().size(), 1u);
    EXPECT_EQ(mgr.GetCurrentLanguageName(), "English - Default");
}

// Both files carry the name "Twin", which tests duplicate names.
TEST_F(LexiconMgrTest, SelectionsPostAtTheNextDispatchAndNamesSelectInRecordOrder) {
    WriteFile(dir / "a.zlex", LexiconHeader("Twin"));
    WriteFile(dir / "b.zlex", LexiconHeader("Twin"));
    lexicon_mgr mgr;
    mgr.Load(dir.string(), "LEXICON");
    Counter counter;
    mgr.subscribe(&counter);
    const auto records = mgr.GetRecords();

    mgr.SelectLanguage(records[0].id);  // already current: still posts
    EXPECT_TRUE(counter.types.empty()) << "delivered during the call";
    pub_queue::dispatch();
    ASSERT_EQ(counter.types.size(), 1u);
    EXPECT_EQ(counter.types[0], mgr.SelChangeMessage());

    // Both Twin records match, so two messages arrive (1 becomes 3) and the later record,
    // records[2], stays current.
    EXPECT_TRUE(mgr.SelectLanguageByName("Twin"));
    pub_queue::dispatch();
    EXPECT_EQ(counter.types.size(), 3u);
    EXPECT_EQ(mgr.GetCurrentLanguageId(), records[2].id);

    // A different letter case or an unknown name selects nothing and posts nothing, so the count
    // and the current id stay.
    EXPECT_FALSE(mgr.SelectLanguageByName("twin"));
    EXPECT_FALSE(mgr.SelectLanguageByName("Gone"));
    pub_queue::dispatch();
    EXPECT_EQ(counter.types.size(), 3u);
    EXPECT_EQ(mgr.GetCurrentLanguageId(), records[2].id);
    mgr.unsubscribe(&counter);
}

// All three headers are valid, so all three files are listed. Removing one file and locking
// another after Load moves their failures to transcriber creation.
TEST_F(LexiconMgrTest, TranscriberOfTheCurrentLanguage) {
    WriteFile(dir / "broken.zlex", LexiconHeader("Broken"));  // a header and no packed block
    WriteFile(dir / "gone.zlex", LexiconHeader("Gone"));      // removed once listed
    WriteFile(dir / "locked.zlex", LexiconHeader("Locked"));  // listed, then made unreadable
    lexicon_mgr mgr;
    mgr.Load(dir.string(), "LEXICON");
    ASSERT_EQ(mgr.GetRecords().size(), 4u);
    std::filesystem::remove(dir / "gone.zlex");
    std::filesystem::permissions(dir / "locked.zlex", std::filesystem::perms::none);

    CTranscriber* transcriber = nullptr;
    // Right after Load the built-in language is current, so this transcriber comes from the
    // embedded dictionary.
    ASSERT_EQ(mgr.CreateLanguageTranscriber(&transcriber), 0);
    ASSERT_NE(transcriber, nullptr);
    DestroyTranscriber(transcriber);

    // The message names the language and its file, and says what is wrong with the file: a file
    // that may not be read is not called missing.
    const struct {
        const char* name;
        const char* file;
        int code;
        const char* says;
        bool other_user = false;  // root reads any file: tried as "nobody"
    } cases[] = {
        {"Broken", "broken.zlex", kErrBadLexicon, "lexicon file is damaged"},
        {"Gone", "gone.zlex", kErrFileNotFound, ":\nA required file could not be found."},
        {"Locked", "locked.zlex", kErrFileNotFound, ":\nA required file could not be opened: Permission denied.", true},
    };
    // The cases follow record order by file name: broken, gone, locked. Index i + 1 skips the
    // built-in record at 0.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        mgr.SelectLanguage(mgr.GetRecords()[i + 1].id);
        // Under root, the locked case runs with the effective uid switched. If the switch fails,
        // the case is skipped, since root could read the file and the check would not hold.
        const bool switched = c.other_user && ::geteuid() == 0 && ::seteuid(65534) == 0;
        if (c.other_user && ::geteuid() == 0 && !switched) continue;
        transcriber = nullptr;
        const int code = mgr.CreateLanguageTranscriber(&transcriber);
        const std::string why = mgr.TranscriberFailureText(code);
        // Root is restored before any EXPECT, so a failing check never leaves the process under
        // the other uid.
        if (switched) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(transcriber, nullptr);
        EXPECT_NE(why.find("\"" + std::string(c.name) + "\""), std::string::npos) << why;
        EXPECT_NE(why.find((dir / c.file).string()), std::string::npos) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }

    // An id no record has reads as the built-in language under that id.
    mgr.SelectLanguage(9999);
    // Selecting an unknown id still succeeds. GetCurrentLanguage then falls back to the built-in
    // record carrying that id.
    EXPECT_EQ(mgr.GetCurrentLanguage().id, 9999);
    EXPECT_EQ(mgr.GetCurrentLanguageName(), "English - Default");
}

}  // namespace
