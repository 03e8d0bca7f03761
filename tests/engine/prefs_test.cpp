// The preference store: typed values that survive restarts, crashes and kills, and files it refuses.

#include "engine/prefs.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/support/child_process.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Value = std::variant<int32_t, float, std::string>;
using Values = std::map<std::string, Value>;

// Exactly one branch runs, the one for the kind the variant holds. A kind added to Value needs a
// branch here too, or it would be dropped without a word.
void Set(Prefs& prefs, const std::string& key, const Value& value) {
    if (auto* i = std::get_if<int32_t>(&value)) prefs.SetInt(key, *i);
    if (auto* f = std::get_if<float>(&value)) prefs.SetFloat(key, *f);
    if (auto* s = std::get_if<std::string>(&value)) prefs.SetString(key, *s);
}

// Reads a key back as the kind of `like`; nullopt when absent. Floats compare bitwise (-0 is not 0).
std::optional<Value> Get(const Prefs& prefs, const std::string& key, const Value& like) {
    // Presence is asked first, so an absent key cannot be confused with a default. The unusual
    // defaults below then show up when the key exists but holds another kind.
    if (!prefs.HasKey(key)) return std::nullopt;
    if (std::holds_alternative<int32_t>(like)) return prefs.GetInt(key, -12345);
    if (std::holds_alternative<float>(like)) return prefs.GetFloat(key, -12345.0f);
    return prefs.GetString(key, "<default>");
}

// The kinds must match before std::get<float>(b) is called, since it throws on another kind. It
// also makes int 7 and float 7 different values.
bool SameBits(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a)) return std::memcmp(fa, &std::get<float>(b), sizeof(float)) == 0;
    return a == b;
}

std::string Show(const Value& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v))
        return "float " + std::to_string(*f) + (std::signbit(*f) ? " (-)" : "");
    // Only the first 40 bytes are shown, so a failure on the 200,000-byte string stays readable.
    const std::string& s = std::get<std::string>(v);
    return "string of " + std::to_string(s.size()) + " bytes '" + s.substr(0, 40) + "'";
}

// Every row of the file as the outside tools see it: key -> (kind, SQL type of value).
std::map<std::string, std::pair<std::string, std::string>> RowsInFile(const std::string& path) {
    std::map<std::string, std::pair<std::string, std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only and without the create flag, so a missing file fails the expectation and is
    // not replaced by an empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, kind, typeof(value) FROM prefs", -1, &stmt, nullptr),
              SQLITE_OK);
    // The expectations above do not stop the function. If the prepare failed, stmt is null and the
    // loop is skipped; finalizing a null statement does nothing.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int col) {
            // The length comes from sqlite3_column_bytes because a key may contain a NUL: "键\0名"
            // read as a C string would end after its first three bytes.
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
        };
        rows[text(0)] = {text(1), text(2)};
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs one or more statements on the file, which sqlite3_open creates when it is missing. A failed
// ASSERT_EQ leaves only this helper, so the calling test goes on.
void ExecSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Splits at white space, so a step for the writer can neither be empty nor contain a space.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The file's bytes; empty when it is not a regular file.
std::string ReadBytes(const std::string& path) {
    if (!fs::is_regular_file(path)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A process running tests/helpers/prefs_writer, its stdout read line by line.
class Writer : public pinwood_test::ChildProcess {
  public:
    // Found next to the running test binary, through /proc/self/exe, so the working directory does
    // not matter.
    static fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "prefs_writer"; }

    // WithProgram puts the program's path in front of the arguments. It is static because it runs
    // before the base class is constructed.
    explicit Writer(std::vector<std::string> args) : ChildProcess(WithProgram(std::move(args))) {}
    // SIGKILL cannot be caught, so no destructor runs in the writer and nothing is saved on the
    // way out.
    void Kill() { Signal(SIGKILL); }

  private:
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), Program().string());
        return args;
    }
};

// Gives each test an empty data folder named after it. file_ is the path at which
// Prefs::Open(dir_) keeps its store, so tests can prepare, inspect or lock that file from outside.
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = pinwood_test::FreshDir("prefs", pinwood_test::CurrentTestName()).string();
        file_ = (fs::path(dir_) / "prefs.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A function that returns a value cannot use ASSERT, so a failure comes back as null and
    // callers check for it. A store that is already open must be closed first, or this open is
    // refused.
    std::unique_ptr<Prefs> Open() {
        std::string error;
        auto prefs = Prefs::Open(dir_, &error);
        EXPECT_NE(prefs, nullptr) << error;
        return prefs;
    }

    std::string dir_;
    std::string file_;
};

// Each key is written twice: the first value is saved explicitly, the second is left for the
// closing store to save. The reopened store must then return the second value, and the file must
// hold it under the right kind and SQL type.
TEST_F(PrefsTest, TypedValuesSurviveARestart) {
    struct Case {
        std::string key;
        Value first;  // saved, then replaced by `last` before the store closes
        Value last;
        const char* sqlType;
    };
    // The kind.* keys change kind between the two writes, so the kind column has to be replaced
    // along with the value. The s suffix matters for "a\0b"s: made from a plain C string, it would
    // be just "a".
    const std::vector<Case> cases = {
        {"int.max", 1, std::numeric_limits<int32_t>::max(), "integer"},
        {"int.min", 1, std::numeric_limits<int32_t>::min(), "integer"},
        {"int.zero", 5, 0, "integer"},
        {"float.fraction", 0.0f, 3.14159274f, "real"},
        {"float.negative.zero", 0.0f, -0.0f, "real"},
        {"float.infinity", 1.0f, std::numeric_limits<float>::infinity(), "real"},
        {"float.smallest", 1.0f, std::numeric_limits<float>::denorm_min(), "real"},
        {"float.largest", 1.0f, std::numeric_limits<float>::max(), "real"},
        {"string.empty", "x"s, ""s, "text"},
        {"string.chinese", "x"s, "拼图 木头"s, "text"},
        {"string.nul.inside", "x"s, "a\0b"s, "text"},
        {"string.sql", "x"s, "'); DROP TABLE prefs; --"s, "text"},
        {"string.long", "x"s, std::string(200000, 'w'), "text"},
        {"kind.int.to.string", 7, "seven"s, "text"},
        {"kind.string.to.float", "7"s, 7.0f, "real"},
        {"kind.float.to.int", 7.5f, 7, "integer"},
        {"", 1, 2, "integer"},
        {"键\0名"s, 1, "unicode key with a NUL"s, "text"},
    };
    {
        auto prefs = Open();
        ASSERT_NE(prefs, nullptr);
        for (const Case& c : cases) Set(*prefs, c.key, c.first);
        ASSERT_TRUE(prefs->Save());
        // These writes are read back before any save, so the answers have to include changes that
        // are still pending.
        for (const Case& c : cases) {
            Set(*prefs, c.key, c.last);
            const std::optional<Value> now = Get(*prefs, c.key, c.last);
            EXPECT_TRUE(now && SameBits(*now, c.last)) << "before save: " << c.key;
        }
    }  // closing saves
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    const auto rows = RowsInFile(file_);
    // One entry per case means no key was lost and no two keys ran together, for example by being
    // cut at a NUL.
    EXPECT_EQ(rows.size(), cases.size());
    for (const Case& c : cases) {
        const std::optional<Value> read = Get(*prefs, c.key, c.last);
        ASSERT_TRUE(read.has_value()) << c.key;
        EXPECT_TRUE(SameBits(*read, c.last))
            << c.key << ": wrote " << Show(c.last) << ", read " << Show(*read);
        // The order must follow the alternatives of Value, because index() picks the name: 0 is
        // int32_t, 1 is float, 2 is std::string.
        const char* kinds[] = {"int", "float", "string"};
        ASSERT_EQ(rows.count(c.key), 1u) << c.key;
        EXPECT_EQ(rows.at(c.key).first, kinds[c.last.index()]) << c.key;
        EXPECT_EQ(rows.at(c.key).second, c.sqlType) << c.key;
    }
}

// Nothing is converted on reading: the string "3" does not answer GetInt with 3, and the int 3
// does not answer GetFloat with 3.0.
TEST_F(PrefsTest, ReadingAnotherKindGivesTheDefault) {
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("int", 3);
    prefs->SetFloat("float", 3.0f);
    prefs->SetString("string", "3");
    for (const char* key : {"int", "float", "string", "absent"}) {
        SCOPED_TRACE(key);
        // As a string_view the key is compared by its text below. Comparing the const char* itself
        // with a literal would compare addresses.
        const std::string_view k = key;
        EXPECT_EQ(prefs->HasKey(key), k != "absent");
        EXPECT_EQ(prefs->GetInt(key, -1), k == "int" ? 3 : -1);
        EXPECT_EQ(prefs->GetFloat(key, -1.0f), k == "float" ? 3.0f : -1.0f);
        EXPECT_EQ(prefs->GetString(key, "def"), k == "string" ? "3" : "def");
    }
    EXPECT_EQ(prefs->GetInt("absent"), 0);
    EXPECT_EQ(prefs->GetFloat("absent"), 0.0f);
    EXPECT_EQ(prefs->GetString("absent"), "");
}

// Each case starts from a = 1, b = 2.0 and c = "three" already in the file. Its own steps are left
// unsaved unless it calls Save, so closing the store must write deletes as well as values.
TEST_F(PrefsTest, DeletesSurviveARestart) {
    struct Case {
        const char* name;
        std::function<void(Prefs&)> act;  // runs on a store holding the saved `a`, `b` and `c`
        Values expected;                  // exactly what the file holds afterwards
    };
    const std::vector<Case> cases = {
        {"delete one", [](Prefs& p) { p.DeleteKey("b"); }, {{"a", 1}, {"c", "three"s}}},
        {"delete one then set it again",
         [](Prefs& p) {
             // The later write must win over the pending delete, and b comes back as a string
             // although the saved row was a float.
             p.DeleteKey("b");
             p.SetString("b", "again");
         },
         {{"a", 1}, {"b", "again"s}, {"c", "three"s}}},
        {"delete an unsaved key",
         [](Prefs& p) {
             // This key never reached the file, so the delete has to cancel the pending write;
             // otherwise closing would still store it.
             p.SetInt("new", 4);
             p.DeleteKey("new");
         },
         {{"a", 1}, {"b", 2.0f}, {"c", "three"s}}},
        {"delete all", [](Prefs& p) { p.DeleteAll(); }, {}},
        {"delete all then set",
         [](Prefs& p) {
             // "lost" is written before DeleteAll and must vanish with the saved rows, while the
             // two writes after it must stay.
             p.SetInt("lost", 9);
             p.DeleteAll();
             p.SetInt("a", 10);
             p.SetString("d", "four");
         },
         {{"a", 10}, {"d", "four"s}}},
        {"delete all, set, delete all, set",
         [](Prefs& p) {
             // The Save in the middle puts x into the file, so the second DeleteAll has a stored
             // row to remove and not just a pending write.
             p.DeleteAll();
             p.SetInt("x", 1);
             ASSERT_TRUE(p.Save());
             p.DeleteAll();
             p.SetInt("y", 2);
         },
         {{"y", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder goes too, so Open also has to create the data directory.
        fs::remove_all(dir_);
        {
            auto prefs = Open();
            ASSERT_NE(prefs, nullptr);
            prefs->SetInt("a", 1);
            prefs->SetFloat("b", 2.0f);
            prefs->SetString("c", "three");
            ASSERT_TRUE(prefs->Save());
            c.act(*prefs);
            // Checked before the store closes, so pending writes must already be visible after a
            // delete.
            for (const auto& [key, value] : c.expected) EXPECT_TRUE(prefs->HasKey(key)) << key;
        }
        // Counting the raw rows catches a leftover under a key that the list below does not name.
        EXPECT_EQ(RowsInFile(file_).size(), c.expected.size());
        auto prefs = Open();
        ASSERT_NE(prefs, nullptr);
        // The list covers every key the cases use. A case with a new key must add it here, or its
        // absence is not checked.
        for (const char* key : {"a", "b", "c", "d", "x", "y", "lost", "new"}) {
            auto it = c.expected.find(key);
            if (it == c.expected.end()) {
                EXPECT_FALSE(prefs->HasKey(key)) << key;
            } else {
                const std::optional<Value> read = Get(*prefs, key, it->second);
                EXPECT_TRUE(read && SameBits(*read, it->second)) << key;
            }
        }
    }
}

// SQLite turns a bound NaN into NULL, so one that got through could not be read back as a float.
// The refusal must keep the old value, add no new key and leave later saves working.
TEST_F(PrefsTest, NanIsRefusedAndLaterSavesStillWork) {
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    prefs->SetFloat("volume", 0.5f);
    LogCapture log;
    prefs->SetFloat("volume", std::nanf(""));
    prefs->SetFloat("fresh", std::nanf(""));
    EXPECT_TRUE(log.Contains(LogChannel::Error, "'volume'"));
    EXPECT_EQ(prefs->GetFloat("volume"), 0.5f);
    EXPECT_FALSE(prefs->HasKey("fresh"));
    EXPECT_TRUE(prefs->Save());
}

// The writer makes the same changes in both cases and differs only in how it ends. That separates
// what Save wrote from what closing the store writes.
TEST_F(PrefsTest, OnlySavedWritesOutliveAProcess) {
    if (!fs::exists(Writer::Program())) FAIL() << Writer::Program() << " is missing: build prefs_writer";
    struct Case {
        const char* name;
        const char* end;  // last step of the writer
        Values expected;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"killed: unsaved writes are lost",
         "kill",
         {{"level", 3}, {"volume", 0.25f}, {"name", "saved"s}, {"doomed", 1}},
         {"unsaved"}},
        {"closed: the store saves them",
         "",
         {{"level", 4}, {"volume", 0.25f}, {"name", "saved"s}, {"unsaved", "written-at-close"s}},
         {"doomed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        // Everything up to "save" is stored; the three steps after it stay pending. A kill must
        // therefore leave level at 3 and doomed present, while a normal close gives level 4, the
        // unsaved string and no doomed.
        std::vector<std::string> steps = Words(
            "int level 3 float volume 0.25 string name saved int doomed 1 save "
            "int level 4 string unsaved written-at-close delete doomed");
        // The folder is added on its own and not through Words, so a space in its path would not
        // split it.
        steps.insert(steps.begin(), dir_);
        // An empty end adds no step, so the writer runs to its normal exit.
        if (*c.end) steps.push_back(c.end);
        Writer writer(steps);
        ASSERT_TRUE(writer.Started());
        EXPECT_EQ(writer.ReadLine(), "saved");
        // Waiting for the process to end comes before opening the store here, as a running writer
        // would still hold it.
        const pinwood_test::ExitStatus status = writer.Wait();
        if (*c.end) {
            EXPECT_EQ(status.signal, SIGKILL);
        } else {
            EXPECT_TRUE(status.ExitedWith(0)) << "code " << status.code << ", signal " << status.signal;
        }
        auto prefs = Open();
        ASSERT_NE(prefs, nullptr);
        for (const auto& [key, value] : c.expected) {
            const std::optional<Value> read = Get(*prefs, key, value);
            EXPECT_TRUE(read && SameBits(*read, value)) << key << ": want " << Show(value);
        }
        for (const std::string& key : c.absent) EXPECT_FALSE(prefs->HasKey(key)) << key;
    }
}

// The writer saves a rising counter again and again and is killed at a different point each round.
// After each kill the store must open, hold at least the last reported count and show no
// half-written save.
TEST_F(PrefsTest, KilledWriterLeavesAConsistentStore) {
    if (!fs::exists(Writer::Program())) FAIL() << Writer::Program() << " is missing: build prefs_writer";
    // Carried from round to round, because the folder is not cleared: each writer must continue at
    // stored + 1.
    int32_t stored = 0;
    // Round r kills the writer r/kRounds of a save cycle after one of its saves, so the kills sweep the
    // whole cycle on any disk. The cycle is the gap between the last two lines read.
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Writer writer({dir_, "count"});
        ASSERT_TRUE(writer.Started());
        int32_t last = 0;
        auto lineAt = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration cycle{};
        // Two to four lines are read. At least two are needed, because the first gap includes the
        // start of the process and only later ones measure a save cycle.
        for (int i = 0; i < 2 + round % 3; ++i) {
            const std::optional<std::string> line = writer.ReadLine();
            ASSERT_TRUE(line.has_value()) << "writer stopped";
            const auto now = std::chrono::steady_clock::now();
            cycle = now - lineAt;
            lineAt = now;
            last = std::stoi(*line);
            if (i == 0) {
                EXPECT_EQ(last, stored + 1) << "it resumes from what the killed writer left";
            }
        }
        // Round 0 has a kill delay of zero, so the time this extra open takes does not shift a
        // planned kill point.
        if (round == 0) {
            std::string error;
            EXPECT_EQ(Prefs::Open(dir_, &error), nullptr) << "opened while the writer runs";
            EXPECT_NE(error.find(file_), std::string::npos) << error;
            EXPECT_NE(error.find("in use by another game process"), std::string::npos) << error;
        }
        // Spin rather than sleep: sleeps this short are rounded up to the timer slack.
        const auto killAt = lineAt + cycle * round / kRounds;
        // In round 6 of 24, a cycle of 8 ms puts the kill 2 ms after the last line was read.
        while (std::chrono::steady_clock::now() < killAt) {
        }
        writer.Kill();
        EXPECT_EQ(writer.Wait().signal, SIGKILL);

        auto prefs = Open();
        ASSERT_NE(prefs, nullptr);
        stored = prefs->GetInt("counter");
        // Not an equality: the writer may have completed another save between the last line read
        // and the kill.
        EXPECT_GE(stored, last);
        // The mirror text begins with the counter, followed by a colon. A counter of 12 beside a
        // mirror starting with 11 would mean that only part of a save was stored.
        const std::string mirror = prefs->GetString("mirror");
        EXPECT_EQ(mirror.substr(0, mirror.find(':')), std::to_string(stored)) << "keys of one save disagree";
    }
}

// The lock must belong to this process alone. If a child started meanwhile inherited the open lock
// file, closing the store here would not free it.
TEST_F(PrefsTest, AChildProcessDoesNotKeepTheStoreLocked) {
    if (!fs::exists(Writer::Program())) FAIL() << Writer::Program() << " is missing: build prefs_writer";
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    // Any long-lived child started while the store is open, as a browser or helper would be.
    Writer child({dir_ + "/elsewhere", "count"});
    // The first line shows that the child is up and running. It works in a folder of its own, so
    // its own lock cannot be the one in the way.
    ASSERT_TRUE(child.ReadLine().has_value());
    prefs.reset();
    EXPECT_NE(Open(), nullptr) << "the child inherited the lock";
}

TEST_F(PrefsTest, AHeldStoreIsRefusedAtOpen) {
    struct Case {
        const char* name;
        // hold takes the store and returns a function that lets it go, so both kinds of holder go
        // through the same checks.
        std::function<std::function<void()>(const std::string& file)> hold;  // returns the release
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"another store object",
         [this](const std::string&) -> std::function<void()> {
             // std::function needs a callable that can be copied, which rules out capturing a
             // unique_ptr. Once hold returns, the captured pointer is the only owner, so resetting
             // it closes the store.
             auto first = std::shared_ptr<Prefs>(Open());
             first->SetInt("held", 1);
             return [first]() mutable { first.reset(); };
         },
         "in use by another game process"},
        {"a tool in a write transaction",
         [](const std::string& file) -> std::function<void()> {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // BEGIN IMMEDIATE takes the write lock at once, without a change being made. Closing
             // the connection ends the transaction and frees the lock.
             sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
             return [db] { sqlite3_close(db); };
         },
         "locked by another writer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { ASSERT_NE(Open(), nullptr); }  // the file exists with its table
        // Both refusals must name the file and give their own cause, so a running game can be told
        // from a tool that is writing.
        std::function<void()> release = c.hold(file_);
        std::string error;
        EXPECT_EQ(Prefs::Open(dir_, &error), nullptr);
        EXPECT_NE(error.find(file_), std::string::npos) << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        release();
        EXPECT_NE(Open(), nullptr) << "still refused once released";
    }
    auto prefs = Open();
    // The first holder set this without calling Save; its closing stored it, and the refused opens
    // did not disturb it.
    EXPECT_EQ(prefs->GetInt("held"), 1);
}

TEST_F(PrefsTest, AFailedSaveKeepsItsWritesForTheNext) {
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("coins", 10);
    ASSERT_TRUE(prefs->Save());
    prefs->SetInt("coins", 20);
    // Drops both the saved 10 and the pending 20, so after the next successful save only gems may
    // be left.
    prefs->DeleteAll();
    prefs->SetInt("gems", 5);

    // A second connection holds the write lock, which makes the Save below fail while the store
    // itself stays open.
    sqlite3* tool = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &tool), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(tool, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(prefs->Save());
        EXPECT_TRUE(log.Contains(LogChannel::Error, file_));
    }
    EXPECT_EQ(prefs->GetInt("gems"), 5);
    // Closing the tool's connection frees the lock, so the same pending changes can be saved on
    // the second try.
    sqlite3_close(tool);

    EXPECT_TRUE(prefs->Save());
    prefs.reset();
    const auto rows = RowsInFile(file_);
    // One row means the pending DeleteAll outlived the failed save. Had only the new write been
    // kept, coins would still be in the file.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.count("gems"), 1u);
}

// Files in the data directory whose names start with prefs.sqlite.damaged-, sorted.
std::vector<std::string> DamagedCopies(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.sqlite.damaged-", 0) == 0) names.push_back(name);
    }
    // A kept store sorts ahead of its own -wal and -shm files because its name is the start of
    // theirs. The damage test relies on this when it takes copies[0] as the store.
    std::sort(names.begin(), names.end());
    return names;
}

// A table of 300 string rows after a first row 'first' = 7, so that damage lands on some pages only.
void MakeBigStore(const std::string& file) {
    // Each of the 300 values is 200 bytes long, so the table needs at least 15 pages of 4096
    // bytes. Damage to one page then leaves most rows readable.
    ExecSql(file,
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL);"
            "INSERT INTO prefs VALUES('first', 'int', 7);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO prefs SELECT 'key' || i, 'string', printf('%.200c', 'v') FROM n;");
}

// Each case builds an unusable file and opens it. The open must succeed with a new store, report
// the cause once, keep the old bytes unchanged under another name and bring over the rows it can
// read.
TEST_F(PrefsTest, ADamagedStoreIsSetAsideWholeAndItsReadableRowsCarriedOver) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* cause;
        Values readable;  // rows that must be in the new store
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const std::string& file) { std::ofstream(file, std::ios::binary) << std::string(9000, '\x5a'); },
         "not an SQLite database",
         {}},
        {"text file",
         [](const std::string& file) { std::ofstream(file) << "volume=3\n"; },
         "not an SQLite database",
         {}},
        {"truncated",
         [](const std::string& file) {
             // The extra 100 bytes make the cut fall inside a 4096-byte page and not on a
             // boundary. Which rows survive depends on the layout, so none is listed and they are
             // counted further down.
             MakeBigStore(file);
             fs::resize_file(file, fs::file_size(file) * 2 / 3 + 100);
         },
         "damaged",
         {}},
        {"damaged page",
         [](const std::string& file) {
             MakeBigStore(file);
             // Opening for both reading and writing changes bytes in place; opening for output
             // alone would empty the file. The write covers offsets 24,584 to 27,583, all within
             // the page that starts at 24,576, so the first and last rows are untouched.
             std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(6 * 4096 + 8);  // inside a page of the table, past its header
             f << std::string(3000, '\xff');
         },
         "damaged",
         {{"first", 7}, {"key300", std::string(200, 'v')}}},
        {"no kind column",
         [](const std::string& file) {
             // Without a kind column the kind has to follow from the SQL type: 12 becomes an int,
             // 1.5 a float and 'ana' a string. The blob fits none of them and is not expected.
             ExecSql(file,
                     "CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
                     "INSERT INTO prefs VALUES('coins', 12), ('fov', 1.5), ('name', 'ana'), ('raw', x'00')");
         },
         "wrong schema",
         {{"coins", 12}, {"fov", 1.5f}, {"name", "ana"s}}},
        {"other columns",
         [](const std::string& file) { ExecSql(file, "CREATE TABLE prefs(k TEXT PRIMARY KEY, v)"); },
         "wrong schema",
         {}},
        {"key is not the primary key",
         [](const std::string& file) {
             // The rows are judged one by one: level is a proper int, while 'bad' claims to be an
             // int but holds text and is not listed as readable.
             ExecSql(file,
                     "CREATE TABLE prefs(key TEXT, kind TEXT, value);"
                     "INSERT INTO prefs VALUES('level', 'int', 30), ('bad', 'int', 'x')");
         },
         "wrong schema",
         {{"level", 30}}},
        {"integer keys",
         [](const std::string& file) {
             ExecSql(file, "CREATE TABLE prefs(key INTEGER PRIMARY KEY, kind TEXT, value)");
         },
         "wrong schema",
         {}},
        {"a fourth column",
         [](const std::string& file) {
             // The extra column makes the schema wrong, but the three known columns are still
             // there and the row must come across.
             ExecSql(file,
                     "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value, extra);"
                     "INSERT INTO prefs VALUES('PlayerData', 'string', '{\"LevelsPassed\":30}', 0)");
         },
         "wrong schema",
         {{"PlayerData", "{\"LevelsPassed\":30}"s}}},
        {"a view",
         [](const std::string& file) { ExecSql(file, "CREATE VIEW prefs AS SELECT 1"); },
         "wrong schema",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(file_);
        // The bytes are taken before Open touches anything. When there is no -wal file the second
        // read gives an empty string, and the check on it is skipped below.
        const std::string before = ReadBytes(file_);
        const std::string beforeWal = ReadBytes(file_ + "-wal");
        std::unique_ptr<Prefs> prefs;
        {
            LogCapture log;
            prefs = Open();
            ASSERT_NE(prefs, nullptr);
            // One error line in all has to carry both the cause and the place where the old file
            // is kept.
            EXPECT_EQ(log.Count(LogChannel::Error), 1u);
            EXPECT_TRUE(log.Contains(LogChannel::Error, c.cause));
            EXPECT_TRUE(log.Contains(LogChannel::Error, "kept as " + file_ + ".damaged-"));
        }
        // The cut leaves about two thirds of the file, so more than 100 of the 300 rows is a loose
        // lower limit that does not depend on the exact page layout.
        if (std::string(c.name) == "truncated") {
            size_t carried = 0;
            for (int i = 1; i <= 300; ++i) carried += prefs->HasKey("key" + std::to_string(i)) ? 1 : 0;
            EXPECT_GT(carried, 100u) << "rows of the pages left were not carried over";
        }
        for (const auto& [key, value] : c.readable) {
            // A missing key becomes the int -999, which no case expects, so it fails the
            // comparison without an empty optional being read.
            EXPECT_TRUE(SameBits(Get(*prefs, key, value).value_or(-999), value)) << key;
        }
        const auto copies = DamagedCopies(dir_);
        ASSERT_FALSE(copies.empty());
        EXPECT_EQ(ReadBytes(dir_ + "/" + copies[0]), before) << "the kept file differs from the damaged one";
        if (!beforeWal.empty()) {
            EXPECT_EQ(ReadBytes(dir_ + "/" + copies[0] + "-wal"), beforeWal);
        }
        // No file with ".reading" in its name may be left among the kept copies.
        for (const std::string& name : copies) EXPECT_EQ(name.find(".reading"), std::string::npos) << name;

        // The new store is sound and holds the carried rows on disk.
        prefs.reset();
        // A fresh capture counts only this second open. No error and an unchanged list of copies
        // show that the new store is not itself taken for a damaged one.
        LogCapture log;
        prefs = Open();
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(log.Count(LogChannel::Error), 0u);
        EXPECT_EQ(DamagedCopies(dir_), copies);
        for (const auto& [key, value] : c.readable) EXPECT_TRUE(prefs->HasKey(key)) << key;
    }
}

// The page size written in a closed store's header.
int PageSize(const std::string& path) {
    sqlite3* db = nullptr;
    int size = 0;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // If either step fails, size stays 0, which fails both the exact and the greater-than check in
    // the test.
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        size = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return size;
}

// An existing store must be used as it is, whatever its page size, and only a new one gets the
// larger pages. Values that grow, change and shrink are saved and reopened on each.
TEST_F(PrefsTest, StoresKeepThePageSizeTheyWereMadeWith) {
    struct Case {
        const char* name;
        const char* make;  // SQL run on the file before Open; "" for no file
        int pageSize;      // 0: a new store, larger than SQLite's default of 4096
    };
    const std::vector<Case> cases = {
        {"a new store", "", 0},
        {"a 4 KiB store a tool made",
         "PRAGMA page_size=4096; CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT "
         "NOT NULL, value NOT NULL); INSERT INTO prefs VALUES('old', 'string', 'kept');",
         4096},
        {"a 1 KiB store in WAL mode",
         "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT "
         "PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL); INSERT INTO prefs VALUES('old', 'string', "
         "'kept');",
         1024},
    };
    // Spans many pages of any size, so that it lives in a chain of overflow pages.
    const std::string big = [] {
        // Counting numbers make the text differ along its length, so a lost or swapped overflow
        // page would show. A run of one letter could hide it.
        std::string text;
        for (int i = 0; text.size() < 1'000'000; ++i) text += std::to_string(i) + ",";
        return text;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // In both scripts the page size is set first, because SQLite fixes it once the database
        // has content or is in WAL mode.
        if (*c.make) ExecSql(file_, c.make);
        // The second value has the same length as the first but every character moved by one
        // place, so the whole chain is rewritten. The third is short and frees that chain.
        for (const std::string& value : {big, big.substr(1) + "!", "short"s}) {
            auto prefs = Open();
            ASSERT_NE(prefs, nullptr);
            if (*c.make) {
                EXPECT_EQ(prefs->GetString("old"), "kept");
            }
            prefs->SetString("big", value);
            prefs->SetInt("level", static_cast<int32_t>(value.size()));
            ASSERT_TRUE(prefs->Save());
            // The store has to be closed before it is opened again, since a second open beside it
            // would be refused.
            prefs.reset();
            prefs = Open();
            ASSERT_NE(prefs, nullptr);
            EXPECT_EQ(prefs->GetString("big"), value);
            EXPECT_EQ(prefs->GetInt("level"), static_cast<int32_t>(value.size()));
        }
        if (c.pageSize) {
            EXPECT_EQ(PageSize(file_), c.pageSize);
        } else {
            EXPECT_GT(PageSize(file_), 4096);
        }
        EXPECT_TRUE(DamagedCopies(dir_).empty());
    }
}

// Small Saves keep the log a few MB long. A large value saved again and again is not folded back at
// every Save (that would write each value twice), yet the log stays bounded, and the files as a kill
// would leave them at any Save open to that Save.
TEST_F(PrefsTest, TheLogStaysBoundedAndEverySaveOutlivesAKill) {
    // The copies go into a folder of their own, so they can be opened while the original store
    // stays open and keeps its lock.
    const std::string killed =
        pinwood_test::FreshDir("prefs", pinwood_test::CurrentTestName() + "-killed").string();
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    auto logSize = [&] {
        // With an error code a missing log is a failed expectation and not an exception.
        std::error_code ec;
        const uintmax_t size = fs::file_size(file_ + "-wal", ec);
        EXPECT_FALSE(ec) << "the store runs with a write-ahead log";
        return size;
    };
    // Each Save rewrites at least one page: well past the small bound in all.
    for (int save = 0; save < 300; ++save) {
        prefs->SetInt("level", save);
        ASSERT_TRUE(prefs->Save());
    }
    // The bound may be passed by up to 256 KiB, which is 256 << 10 = 262,144 bytes.
    EXPECT_LE(logSize(), static_cast<uintmax_t>(Prefs::kSmallLogBytes) + (256 << 10)) << "small Saves";

    constexpr size_t kValueBytes = 3 << 20;
    constexpr int kSaves = 28;  // 84 MiB written: past the large bound once
    uintmax_t largestLog = 0, previousLog = logSize();
    for (int save = 0; save < kSaves; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        // Each value is one byte longer than the one before, so a stale value is caught even when
        // the letters come round again: save 26 uses 'a' like save 0 but is 26 bytes longer.
        const std::string value(kValueBytes + save, static_cast<char>('a' + save % 26));
        prefs->SetString("buffer", value);
        prefs->SetInt("saves", save + 1);
        ASSERT_TRUE(prefs->Save());
        // One Save may add at most 3,145,728 * 5 / 4 = 3,932,160 bytes; a value logged twice would
        // add over 6,000,000. A size reached before is allowed as well, since SQLite can start a
        // log over without shrinking its file.
        const uintmax_t log = logSize();
        // Logged once: freeing the old copy's pages must not write them again.
        EXPECT_LE(log, std::max(largestLog, previousLog + kValueBytes * 5 / 4));
        previousLog = log;
        largestLog = std::max(largestLog, log);
        EXPECT_LE(log, static_cast<uintmax_t>(Prefs::kCheckpointLogBytes) + 2 * kValueBytes);
        // Copies are made after saves 4, 9, 14, 19, 24 and the last, 27, which covers different
        // fill levels of the log without copying every time.
        if (save % 5 != 4 && save != kSaves - 1) continue;
        // What a kill leaves: the files exactly as they are now, the store still open.
        fs::remove_all(killed);
        fs::create_directories(killed);
        // No Save is running while the files are copied, so the set is consistent. The log has to
        // go along, because recent saves may exist only there.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(file_ + suffix)) fs::copy_file(file_ + suffix, killed + "/prefs.sqlite" + suffix);
        }
        std::string error;
        auto reopened = Prefs::Open(killed, &error);
        ASSERT_NE(reopened, nullptr) << error;
        EXPECT_EQ(reopened->GetInt("saves"), save + 1);
        // Compared inside EXPECT_TRUE so that a failure does not print two values of 3 MiB.
        EXPECT_TRUE(reopened->GetString("buffer") == value) << "the last saved value, whole";
        reopened.reset();
        EXPECT_TRUE(DamagedCopies(killed).empty()) << "a killed store is never taken for a damaged one";
    }
    // At some point the log must have held at least 9,437,184 bytes, three values' worth. Folding
    // it back at each Save would keep it near the size of one.
    EXPECT_GE(largestLog, 3 * kValueBytes) << "the log is checkpointed at every Save";
    // TearDown removes only dir_, so this folder is removed here.
    fs::remove_all(killed);
}

// Each round overwrites the good store made by the previous open with new junk and a junk -wal
// file. All three stores must still be there at the end, so the kept names may not collide.
TEST_F(PrefsTest, ASecondDamagedStoreNeverReplacesTheFirstKeptOne) {
    std::vector<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back("not a database, take " + std::to_string(i));
        std::ofstream(file_, std::ios::binary) << contents.back();
        std::ofstream(file_ + "-wal", std::ios::binary) << "wal " << i;
        ASSERT_NE(Open(), nullptr);
    }
    std::vector<std::string> kept, wals;
    for (const std::string& name : DamagedCopies(dir_)) {
        // Both side-file endings are four characters long, so the tail sorts a name into stores
        // and logs; -shm files are left out.
        const std::string tail = name.substr(name.size() - 4);
        if (tail == "-wal") wals.push_back(ReadBytes(dir_ + "/" + name));
        if (tail != "-wal" && tail != "-shm") kept.push_back(ReadBytes(dir_ + "/" + name));
    }
    // Sorted by content, because the order of the file names need not be the order in which the
    // stores were set aside. contents is already in ascending order.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, contents);
    std::sort(wals.begin(), wals.end());
    EXPECT_EQ(wals, (std::vector<std::string>{"wal 0", "wal 1", "wal 2"})) << "each store kept with its -wal";
}

TEST_F(PrefsTest, UnusableFilesAreClearErrorsAndLeftAlone) {
    // A directory where the file should be is no damage to set aside.
    fs::create_directory(file_);
    std::string error;
    EXPECT_EQ(Prefs::Open(dir_, &error), nullptr);
    EXPECT_NE(error.find(file_), std::string::npos) << error;
    EXPECT_NE(error.find("cannot open the file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_TRUE(DamagedCopies(dir_).empty());
    fs::remove(file_);

    // A plain file stands where the data directory should be, so creating the directory fails
    // before any store is touched.
    std::ofstream(dir_ + "/not-a-dir") << "x";
    EXPECT_EQ(Prefs::Open(dir_ + "/not-a-dir", &error), nullptr);
    EXPECT_NE(error.find("cannot create the data directory " + dir_ + "/not-a-dir"), std::string::npos)
        << error;

    // The lock file is never followed out of the data directory.
    const std::string outside = dir_ + "/outside";
    fs::create_directories(outside);
    const std::string lockDir = dir_ + "/linked";
    fs::create_directories(lockDir);
    // The link points at a file that does not exist. Creating the lock through it would make that
    // file outside the folder, which the last check would notice.
    fs::create_symlink(outside + "/planted.lock", lockDir + "/prefs.sqlite.lock");
    EXPECT_EQ(Prefs::Open(lockDir, &error), nullptr);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(outside + "/planted.lock"));
}

TEST_F(PrefsTest, UnusableRowsAreSkippedWithAWarning) {
    { ASSERT_NE(Open(), nullptr); }
    // Only 'good' is usable. The others have an unknown kind, a value whose SQL type does not fit
    // the kind, or a number beyond int32_t (4294967296 is 2 to the 32nd). The NULL key is possible
    // because SQLite allows NULL in a TEXT primary key.
    ExecSql(file_,
            "INSERT INTO prefs VALUES"
            "('good', 'int', 7), ('bool', 'bool', 1), ('int.as.text', 'int', '12'),"
            "('int.too.big', 'int', 4294967296), ('float.as.int', 'float', 1),"
            "('string.as.blob', 'string', x'00ff'), (NULL, 'int', 1)");
    LogCapture log;
    auto prefs = Open();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetInt("good"), 7);
    for (const char* key : {"bool", "int.as.text", "int.too.big", "float.as.int", "string.as.blob"}) {
        EXPECT_FALSE(prefs->HasKey(key)) << key;
        EXPECT_TRUE(log.Contains(LogChannel::Warning, "'"s + key + "'")) << key;
    }
    // Five warnings for the keys above and one for the row with the NULL key.
    EXPECT_EQ(log.Count(LogChannel::Warning), 6u);
    // What was skipped can still be seen, to be kept aside before it is replaced.
    EXPECT_EQ(prefs->StoredKind("string.as.blob"), "skipped");
    // The stored value is given as text even though the typed getters refuse it: a blob as an SQL
    // literal, the large integer with all its digits.
    EXPECT_EQ(prefs->StoredText("string.as.blob"), "x'00ff'");
    EXPECT_EQ(prefs->StoredText("int.too.big"), "4294967296");
    EXPECT_EQ(prefs->StoredKind("good"), "int");
    EXPECT_EQ(prefs->StoredText("good"), "7");
    // An empty kind means there is no such row, which keeps it apart from "skipped".
    EXPECT_EQ(prefs->StoredKind("absent"), "");

    // Writing a skipped key replaces its row.
    prefs->SetInt("bool", 1);
    ASSERT_TRUE(prefs->Save());
    prefs.reset();
    // The value was 1 before as well; what has changed is the kind, from "bool" to "int", and the
    // row is now one that a later open accepts.
    EXPECT_EQ(RowsInFile(file_).at("bool"), std::make_pair("int"s, "integer"s));
}

}  // namespace
}  // namespace engine
