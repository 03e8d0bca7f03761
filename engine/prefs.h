#pragma once
// Preference store: typed int, float and string values by key that outlive the process.
// Values live in memory; Save writes the changes since the last Save to <dataDir>/prefs.sqlite in one
// SQLite transaction (WAL, synchronous=FULL), so a crash or power loss loses at most the unsaved writes
// and never leaves a half-written value. The write-ahead log is folded back into the file (a passive
// checkpoint) after a Save once it passes kSmallLogBytes, or kCheckpointLogBytes when it holds a large
// value, and when the store closes; a kill leaves the log, which the next Open replays. New files get
// 8 KiB pages (an existing file keeps its own), so a large value is a shorter chain of pages. Other
// tools read that file: its table is
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL), kind one of 'int', 'float', 'string'.
//
// One Prefs owns its data directory: a second opener, in this process or another, is refused at Open
// instead of silently interleaving writes. Use a Prefs from one thread (the main thread).
//
//   std::string error;
//   auto prefs = engine::Prefs::Open(dataDir, &error);
//   if (!prefs) { engine::Debug::LogError(error); ... }
//   prefs->SetInt("level", 12);
//   int level = prefs->GetInt("level", 1);
//   prefs->Save();

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
  public:
    /// The log size past which a Save also checkpoints when the log holds a large value (a Save that
    /// wrote kLargeSaveBytes or more). Bigger means fewer checkpoints of a large value that is rewritten
    /// often; smaller means less disk held by the log and a shorter replay after a kill.
    static constexpr int64_t kCheckpointLogBytes = 64 << 20;
    /// The log size past which a Save checkpoints otherwise: SQLite's default of 1,000 pages of 4 KiB.
    static constexpr int64_t kSmallLogBytes = 4'096'000;
    /// A Save that writes this much is large: the log then waits for kCheckpointLogBytes.
    static constexpr int64_t kLargeSaveBytes = 1 << 20;

    /// Opens <dataDir>/prefs.sqlite, creating the directory, file and table when absent, and loads every
    /// value. A damaged file (not a database, damaged pages, a `prefs` table of another shape) is moved
    /// aside whole with its -wal and -shm as prefs.sqlite.damaged-<UTC time>[-n], never changed; a new
    /// store starts with every row that could still be read from it, and one error line says so.
    /// On failure returns nullptr and, when `error` is given, a message naming the file and the cause:
    /// held by another process, locked by another writer, read-only, not a regular file, a data
    /// directory that can't be written, or a lock file that is a link. Rows it cannot use (unknown kind,
    /// value of the wrong type) are skipped with a logged warning.
    static std::unique_ptr<Prefs> Open(const std::string& dataDir, std::string* error);

    /// Saves pending writes (logging an error if that fails) and releases the store.
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Writes are seen by reads at once and reach the file at the next Save. Setting a key replaces its
    // value whatever its previous kind.
    void SetInt(std::string_view key, int32_t value);
    /// NaN cannot be stored (SQLite turns it into NULL): it is refused with a logged error.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Reads return `def` when the key is absent or holds another kind (GetInt on a string gives `def`).
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    /// True when the key holds a value of any kind.
    bool HasKey(std::string_view key) const;
    /// The value as text whatever its kind ("30" for the int 30), including a row of the file that was
    /// skipped at Open (a blob reads as x'hex'); "" when nothing is stored. For keeping a damaged value
    /// aside before it is replaced.
    std::string StoredText(std::string_view key) const;
    /// The kind of what is stored: "int", "float", "string", "skipped" (a row Open could not use), or "".
    std::string StoredKind(std::string_view key) const;

    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes the pending changes in one transaction. On failure logs an error, keeps them pending (a
    /// later Save retries) and returns false. Cheap when nothing changed.
    bool Save();

    /// The database file, for messages and tools.
    const std::string& Path() const { return path_; }

  private:
    using Value = std::variant<int32_t, float, std::string>;

    // Lets lookups by string_view find std::string keys without building a string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using KeyEq = std::equal_to<>;

    struct StmtDeleter {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    Prefs() = default;
    void Set(std::string_view key, Value value);
    /// Set for a string without building a Value: an equal value costs a compare, a changed one is
    /// copied into the stored string's own buffer.
    void SetText(std::string_view key, std::string_view value);
    const Value* Find(std::string_view key) const;
    void MarkDirty(std::string_view key);
    bool WriteDirty();
    /// Opens path_ and loads it; on failure the cause, with *damaged telling whether the file itself is
    /// damaged (not a database, damaged pages, a prefs table of another shape) rather than unusable.
    bool Load(std::string* cause, bool* damaged);
    void CloseDatabase();
    /// Records the log's length after each commit (SQLite's commit hook for WAL databases).
    static int OnLogCommit(void* self, sqlite3* db, const char* name, int frames);
    /// Checkpoints after a Save when the log has grown past its bound; framesBefore is its length before.
    void CheckpointIfDue(int framesBefore);
    void Close();

    std::string path_;
    int lockFd_ = -1;
    sqlite3* db_ = nullptr;
    Stmt begin_, commit_, rollback_, upsert_, deleteOne_, deleteAll_;

    std::unordered_map<std::string, Value, KeyHash, KeyEq> values_;
    // Rows of the file that Open skipped, as text; dropped once their key is written or deleted.
    std::unordered_map<std::string, std::string, KeyHash, KeyEq> skipped_;
    // Keys changed since the last Save; a dirty key missing from values_ is deleted from the file.
    std::unordered_set<std::string, KeyHash, KeyEq> dirty_;
    // DeleteAll since the last Save: the file's rows are cleared before the dirty keys are written.
    bool clearAll_ = false;

    int64_t pageSize_ = 4096;
    // Pages in the log after the last commit.
    int logFrames_ = 0;
    // A Save since the last full checkpoint wrote kLargeSaveBytes or more.
    bool logHoldsLarge_ = false;
};

}  // namespace engine
