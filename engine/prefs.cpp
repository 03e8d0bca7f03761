#include "engine/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

constexpr const char* kFileName = "prefs.sqlite";
// Held with flock while a Prefs is open: the kernel drops it when the holder dies, so a crash never leaves
// the store locked, and two openers conflict even inside one process (each open() is its own lock owner).
constexpr const char* kLockSuffix = ".lock";
// Rides out a tool's short write; a writer that keeps the file longer fails Open (or a Save) quickly.
constexpr int kBusyTimeoutMs = 250;
constexpr const char* kSchema = "prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL)";
// A large value is a chain of overflow pages, and each page costs a log frame, a read when its chain
// is freed and a write back at checkpoint: a 12 MB value takes 3,000 pages of 4 KiB but 1,500 of 8 KiB.
// A small write logs one whole page: at 8 KiB it costs what it did at 4 KiB (16 KiB made it a quarter
// dearer on a RAM disk). Only a new file takes this size; an existing one keeps the size it was made
// with.
constexpr int kNewStorePageSize = 8192;

constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";
constexpr const char* kKindString = "string";

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Turns an SQLite failure into the cause a player or developer can act on.
std::string Describe(sqlite3* db, int rc) {
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            return "the file is not an SQLite database (" + detail + ")";
        case SQLITE_CORRUPT:
            return "the file is damaged (" + detail + ")";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the file is locked by another writer (" + detail + ")";
        case SQLITE_READONLY:
            return "the file is read-only (" + detail + ")";
        case SQLITE_CANTOPEN:
            return "cannot open the file (" + detail + ")";
        case SQLITE_IOERR:
            return "cannot read or write the file (" + detail + ")";
        default:
            return detail;
    }
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a statement and collects the first column of every row as text.
int QueryColumn(sqlite3* db, const char* sql, std::vector<std::string>* rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        rows->emplace_back(text ? text : "");
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool SameValue(const std::variant<int32_t, float, std::string>& a,
               const std::variant<int32_t, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    // Bitwise, so that -0.0 replacing 0.0 still counts as a change.
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// A column's value as text, for keeping a row that can't be loaded: blobs as x'hex'.
std::string ValueAsText(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return "NULL";
    if (type == SQLITE_BLOB) {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
        const int n = sqlite3_column_bytes(stmt, column);
        std::string out = "x'";
        for (int i = 0; i < n; ++i) {
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 15];
        }
        return out + "'";
    }
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

const char* SqlTypeName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "INTEGER";
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_TEXT:
            return "TEXT";
        case SQLITE_BLOB:
            return "BLOB";
        default:
            return "NULL";
    }
}

// The table's columns as "name TYPE [PK]", for the wrong-shape message.
std::string DescribeColumns(sqlite3* db) {
    std::string out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (!out.empty()) out += ", ";
        out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (type && *type) out.append(" ").append(type);
        if (sqlite3_column_int(stmt, 2) != 0) out += " PRIMARY KEY";
    }
    sqlite3_finalize(stmt);
    return "prefs(" + out + ")";
}

// Our statements need exactly key, kind, value with key the sole TEXT primary key (the upsert's conflict
// target); declared types and NOT NULL of the other two columns do not change what we can read or write.
bool HasExpectedShape(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    static constexpr const char* kNames[] = {"key", "kind", "value"};
    bool ok = true;
    int column = 0;
    while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const bool pk = sqlite3_column_int(stmt, 2) != 0;
        ok = column < 3 && name && sqlite3_stricmp(name, kNames[column]) == 0 && pk == (column == 0) &&
             (column != 0 || (type && sqlite3_stricmp(type, "TEXT") == 0));
        ++column;
    }
    sqlite3_finalize(stmt);
    return ok && column == 3;
}

// Sets *problem when the `prefs` table exists with another shape; *exists tells whether it exists.
int CheckTable(sqlite3* db, bool* exists, std::string* problem) {
    std::vector<std::string> types;
    const int rc =
        QueryColumn(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", &types);
    if (rc != SQLITE_OK) return rc;
    *exists = !types.empty();
    if (*exists && (types[0] != "table" || !HasExpectedShape(db))) {
        const std::string found =
            types[0] == "table" ? DescribeColumns(db) : "a " + types[0] + " named prefs";
        *problem = "wrong schema: expected the table " + std::string(kSchema) + ", found " + found;
    }
    return SQLITE_OK;
}

// The whole file's health, then the table's shape.
int CheckFile(sqlite3* db, bool* exists, std::string* problem) {
    std::vector<std::string> rows;
    // The first few findings are enough to name the damage.
    const int rc = QueryColumn(db, "PRAGMA quick_check(3)", &rows);
    if (rc != SQLITE_OK) return rc;
    if (rows.empty() || rows[0] != "ok") {
        std::string findings;
        for (const std::string& row : rows) findings += (findings.empty() ? "" : "\n") + row;
        if (findings.empty()) findings = "no check result";
        for (size_t at; (at = findings.find('\n')) != std::string::npos;) findings.replace(at, 1, "; ");
        *problem = "the file is damaged (" + findings + ")";
        return SQLITE_OK;
    }
    return CheckTable(db, exists, problem);
}

}  // namespace

void Prefs::StmtDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

namespace {

// A damaged file's rows, read from a scratch copy of the set-aside file.
struct Salvaged {
    std::vector<std::pair<std::string, std::variant<int32_t, float, std::string>>> rows;
};

// Reads one row of (key, kind, value); kind may be NULL when the table has no kind column, and the
// value's own type then decides. Returns false for a row that can't be used.
bool ReadSalvageRow(sqlite3_stmt* stmt, bool hasKind,
                    std::pair<std::string, std::variant<int32_t, float, std::string>>* row) {
    const int keyType = sqlite3_column_type(stmt, 0);
    if (keyType != SQLITE_TEXT && keyType != SQLITE_INTEGER) return false;
    row->first.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const std::string_view kind = kindText ? kindText : "";
    const int type = sqlite3_column_type(stmt, 2);
    const bool anyKind = !hasKind;
    if ((kind == kKindInt || anyKind) && type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
        row->second = static_cast<int32_t>(v);
    } else if ((kind == kKindFloat || anyKind) && type == SQLITE_FLOAT) {
        row->second = static_cast<float>(sqlite3_column_double(stmt, 2));
    } else if ((kind == kKindString || anyKind) && type == SQLITE_TEXT) {
        row->second = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
    } else {
        return false;
    }
    return true;
}

// Every row of a damaged store that still reads. A scan stops at the first damaged page, so the table
// is read forwards and then backwards by rowid, which reaches the rows on both sides of one bad spot.
Salvaged SalvageRows(const std::string& file) {
    Salvaged out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return out;
    }
    std::unordered_set<std::string> seen;
    static constexpr struct {
        const char* sql;
        bool hasKind;
    } kQueries[] = {
        {"SELECT key, kind, value FROM prefs ORDER BY rowid", true},
        {"SELECT key, kind, value FROM prefs ORDER BY rowid DESC", true},
        {"SELECT key, NULL, value FROM prefs ORDER BY rowid", false},
        {"SELECT key, NULL, value FROM prefs ORDER BY rowid DESC", false},
    };
    bool kindReadable = false;
    for (const auto& q : kQueries) {
        if (!q.hasKind && kindReadable) break;  // the table has its kind column: no guessing
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, q.sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            continue;
        }
        if (q.hasKind) kindReadable = true;
        std::pair<std::string, std::variant<int32_t, float, std::string>> row;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (ReadSalvageRow(stmt, q.hasKind, &row) && seen.insert(row.first).second) {
                out.rows.push_back(row);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return out;
}

// A truncated file's header still counts the lost pages, and SQLite then refuses even the schema; on the
// scratch copy the count is set to the pages that are really there.
void FitPageCountToFile(const std::string& file) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    unsigned char header[100];
    if (!f.read(reinterpret_cast<char*>(header), sizeof header)) return;
    if (std::memcmp(header, "SQLite format 3", 16) != 0) return;
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return;
    const auto pages = static_cast<uint32_t>(size / pageSize);
    const unsigned char count[4] = {
        static_cast<unsigned char>(pages >> 24), static_cast<unsigned char>(pages >> 16),
        static_cast<unsigned char>(pages >> 8), static_cast<unsigned char>(pages)};
    f.seekp(28);
    f.write(reinterpret_cast<const char*>(count), sizeof count);
}

// "20261224T124000Z": sorts as it reads.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool AnyExists(const std::string& base) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (std::filesystem::exists(std::filesystem::symlink_status(base + suffix, ec))) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<Prefs> Prefs::Open(const std::string& dataDir, std::string* error) {
    const std::string path = (std::filesystem::path(dataDir) / kFileName).string();
    auto fail = [&](const std::string& cause) -> std::unique_ptr<Prefs> {
        if (error) *error = "preference store " + path + ": " + cause;
        return nullptr;
    };
    if (dataDir.empty()) return fail("no data directory given");

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return fail("cannot create the data directory " + dataDir + " (" + ec.message() + ")");

    std::unique_ptr<Prefs> prefs(new Prefs);
    prefs->path_ = path;

    // O_CLOEXEC: a child process (browser, helper) must not inherit the lock and outlive us holding it.
    // O_NOFOLLOW: a link planted in the data directory must not make us create or lock a file elsewhere.
    const std::string lockPath = path + kLockSuffix;
    prefs->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (prefs->lockFd_ < 0) {
        if (errno == ELOOP) return fail("the lock file " + lockPath + " is a symbolic link; remove it");
        return fail("cannot open the lock file " + lockPath + " (" + std::strerror(errno) + ")");
    }
    struct stat lockStat {};
    if (::fstat(prefs->lockFd_, &lockStat) != 0 || !S_ISREG(lockStat.st_mode)) {
        return fail("the lock file " + lockPath + " is not a regular file");
    }
    if (::flock(prefs->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return fail("in use by another game process (it holds " + lockPath + "); close that one first");
        }
        return fail("cannot lock " + lockPath + " (" + std::strerror(errno) + ")");
    }

    std::string cause;
    bool damaged = false;
    if (prefs->Load(&cause, &damaged)) return prefs;
    prefs->CloseDatabase();
    if (!damaged) return fail(cause);
    const std::string damage = cause;

    // A damaged store must not lock the player out: it is set aside whole, untouched, and a new one
    // takes its place with every row that still reads. The lock stays held throughout.
    const std::string stamp = UtcStamp();
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; AnyExists(aside); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
        std::filesystem::rename(from, aside + suffix, ec);
        if (ec) {
            return fail(damage + "; it can't be moved aside to " + aside + suffix + " (" + ec.message() +
                        ")");
        }
    }
    // Read from a scratch copy: opening a database may write to it (WAL recovery), and the kept bytes
    // stay exactly as they were found.
    const std::string scratch = aside + ".reading";
    Salvaged salvaged;
    bool copied =
        std::filesystem::copy_file(aside, scratch, std::filesystem::copy_options::overwrite_existing, ec);
    if (copied && std::filesystem::exists(aside + "-wal", ec)) {
        copied = std::filesystem::copy_file(aside + "-wal", scratch + "-wal",
                                            std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (copied) {
        FitPageCountToFile(scratch);
        salvaged = SalvageRows(scratch);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(scratch + suffix, ec);

    if (!prefs->Load(&cause, &damaged)) {
        prefs->CloseDatabase();
        return fail("a new store can't be made after setting the damaged one aside as " + aside + ": " +
                    cause);
    }
    for (auto& [key, value] : salvaged.rows) prefs->Set(key, std::move(value));
    const bool saved = prefs->Save();
    Debug::LogError("preference store " + path + ": " + damage + "; the damaged file is kept as " + aside +
                    " and a new store is used with the " + std::to_string(salvaged.rows.size()) +
                    " values that could still be read" + (saved ? "" : " (not yet saved)"));
    return prefs;
}

bool Prefs::Load(std::string* cause, bool* damaged) {
    const std::string& path = path_;
    *damaged = false;
    auto fail = [&](const std::string& why) {
        *cause = why;
        return false;
    };
    auto failRc = [&](int rc) {
        const int primary = rc & 0xff;
        *damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
        return fail(Describe(db_, rc));
    };
    auto failDamaged = [&](const std::string& why) {
        *damaged = true;
        return fail(why);
    };

    // Refused before SQLite sees it: a directory or device in the file's place is not damage we can
    // set aside, and opening it would be a confusing error.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return fail("cannot open the file (it is not a regular file)");
    }

    int rc = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    sqlite3* db = db_;
    if (rc != SQLITE_OK) return failRc(rc);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Takes effect only when this opens a file with no database in it yet; writes nothing.
    Exec(db, ("PRAGMA page_size=" + std::to_string(kNewStorePageSize)).c_str());
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Until the file is known sound, closing must neither checkpoint a -wal into it nor delete the -wal:
    // a refused or damaged store is left exactly as it was found.
    int keepWal = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepWal);
    // SQLite quietly falls back to read-only when it cannot write; every Save would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return fail("the file is read-only");

    // Checks first, in a read transaction, so that a file we refuse is left exactly as it was (switching
    // to WAL rewrites the header). The first read of the header fails on a file that is not a database.
    bool exists = false;
    std::string problem;
    if ((rc = Exec(db, "BEGIN")) != SQLITE_OK) return failRc(rc);
    if ((rc = CheckFile(db, &exists, &problem)) != SQLITE_OK) return failRc(rc);
    if (!problem.empty()) return failDamaged(problem);
    if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return failRc(rc);

    std::vector<std::string> rows;
    if ((rc = QueryColumn(db, "PRAGMA journal_mode=WAL", &rows)) != SQLITE_OK) return failRc(rc);
    if (rows.empty() || rows[0] != "wal") {
        return fail("cannot switch to WAL journaling (mode stays " + (rows.empty() ? "unknown" : rows[0]) +
                    ")");
    }
    if ((rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return failRc(rc);
    // Some builds default to zeroing every freed page, which doubles the log of a rewritten large value
    // (its old overflow chain is written again as zeros). FAST still zeroes deleted content where that
    // costs no extra write; free pages keep their bytes until reused, as in SQLite's own default build.
    if ((rc = Exec(db, "PRAGMA secure_delete=FAST")) != SQLITE_OK) return failRc(rc);
    rows.clear();
    if ((rc = QueryColumn(db, "PRAGMA page_size", &rows)) != SQLITE_OK) return failRc(rc);
    pageSize_ = std::max(rows.empty() ? 0 : std::atoi(rows[0].c_str()), 512);
    // Replaces SQLite's checkpoint after every commit that leaves the log past 1,000 pages: Save decides.
    sqlite3_wal_hook(db, &Prefs::OnLogCommit, this);

    // Load under the write lock: a writer holding the file fails Open instead of failing Saves later.
    if ((rc = Exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK) return failRc(rc);
    if (!exists) {
        const std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + kSchema;
        if ((rc = Exec(db, create.c_str())) != SQLITE_OK) return failRc(rc);
        // A tool may have made its own table since the check.
        if ((rc = CheckTable(db, &exists, &problem)) != SQLITE_OK) return failRc(rc);
        if (!problem.empty()) return failDamaged(problem);
    }

    sqlite3_stmt* select = nullptr;
    if ((rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &select, nullptr)) !=
        SQLITE_OK) {
        return failRc(rc);
    }
    Stmt selectOwner(select);
    values_.clear();
    skipped_.clear();
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        auto skip = [&](const std::string& key, const std::string& why) {
            Debug::LogWarning("preference store " + path + ": skipping " + key + ": " + why);
        };
        auto keepSkipped = [&](const std::string& key) { skipped_[key] = ValueAsText(select, 2); };
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT) {
            skip("a row", std::string("its key is ") + SqlTypeName(sqlite3_column_type(select, 0)));
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        const std::string_view kind = kindText ? kindText : "";
        const int type = sqlite3_column_type(select, 2);
        if (kind == kKindInt && type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(select, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                skip("key " + Quoted(key), std::to_string(v) + " does not fit a 32-bit int");
                keepSkipped(key);
                continue;
            }
            values_.emplace(std::move(key), static_cast<int32_t>(v));
        } else if (kind == kKindFloat && type == SQLITE_FLOAT) {
            values_.emplace(std::move(key), static_cast<float>(sqlite3_column_double(select, 2)));
        } else if (kind == kKindString && type == SQLITE_TEXT) {
            std::string value(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)),
                              static_cast<size_t>(sqlite3_column_bytes(select, 2)));
            values_.emplace(std::move(key), std::move(value));
        } else {
            skip("key " + Quoted(key),
                 "unexpected kind " + Quoted(kind) + " with a value of type " + SqlTypeName(type));
            keepSkipped(key);
        }
    }
    if (rc != SQLITE_DONE) {
        values_.clear();
        skipped_.clear();
        return failRc(rc);
    }
    selectOwner.reset();
    if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return failRc(rc);

    // Prepared once and reused by every Save.
    struct {
        Stmt* stmt;
        const char* sql;
    } const statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&deleteOne_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
    };
    for (const auto& s : statements) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) return failRc(rc);
        s.stmt->reset(stmt);
    }
    keepWal = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepWal);
    return true;
}

Prefs::~Prefs() {
    const size_t pending = dirty_.size();
    if (!Save()) {
        Debug::LogError("preference store " + path_ + ": closing with " + std::to_string(pending) +
                        " unsaved changes; they are lost");
    }
    Close();
}

void Prefs::CloseDatabase() {
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    upsert_.reset();
    deleteOne_.reset();
    deleteAll_.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Prefs::Close() {
    CloseDatabase();
    // Only after the database is closed, so the next opener finds no connection of ours.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void Prefs::SetInt(std::string_view key, int32_t value) {
    Set(key, value);
}

void Prefs::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Debug::LogError("preference store: NaN cannot be stored; key " + Quoted(key) + " keeps its value");
        return;
    }
    Set(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    SetText(key, value);
}

void Prefs::SetText(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    std::string* stored = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    if (!stored) return Set(key, std::string(value));
    if (*stored == value) return;
    // A large value rewritten with a little more each time reuses its buffer: no new allocation to fault in.
    stored->assign(value);
    MarkDirty(key);
}

void Prefs::Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (SameValue(it->second, value)) {
        return;  // a game setting the same value every frame costs no write
    } else {
        it->second = std::move(value);
    }
    MarkDirty(key);
}

void Prefs::MarkDirty(std::string_view key) {
    if (auto it = skipped_.find(key); it != skipped_.end()) skipped_.erase(it);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

const Prefs::Value* Prefs::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int32_t Prefs::GetInt(std::string_view key, int32_t def) const {
    const Value* value = Find(key);
    const int32_t* v = value ? std::get_if<int32_t>(value) : nullptr;
    return v ? *v : def;
}

float Prefs::GetFloat(std::string_view key, float def) const {
    const Value* value = Find(key);
    const float* v = value ? std::get_if<float>(value) : nullptr;
    return v ? *v : def;
}

std::string Prefs::GetString(std::string_view key, std::string_view def) const {
    const Value* value = Find(key);
    const std::string* v = value ? std::get_if<std::string>(value) : nullptr;
    return v ? *v : std::string(def);
}

bool Prefs::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string Prefs::StoredText(std::string_view key) const {
    if (const Value* value = Find(key)) {
        if (const int32_t* i = std::get_if<int32_t>(value)) return std::to_string(*i);
        if (const float* f = std::get_if<float>(value)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*f));
            return text;
        }
        return std::get<std::string>(*value);
    }
    auto it = skipped_.find(key);
    return it == skipped_.end() ? std::string() : it->second;
}

std::string Prefs::StoredKind(std::string_view key) const {
    if (const Value* value = Find(key)) {
        if (std::holds_alternative<int32_t>(*value)) return kKindInt;
        if (std::holds_alternative<float>(*value)) return kKindFloat;
        return kKindString;
    }
    return skipped_.find(key) == skipped_.end() ? "" : "skipped";
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    MarkDirty(key);
}

void Prefs::DeleteAll() {
    values_.clear();
    skipped_.clear();
    dirty_.clear();
    clearAll_ = true;
}

namespace {

// Steps a statement that returns no rows and readies it for its next use.
bool StepDone(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

bool Prefs::WriteDirty() {
    if (clearAll_ && !StepDone(deleteAll_.get())) return false;
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        sqlite3_stmt* stmt = it == values_.end() ? deleteOne_.get() : upsert_.get();
        BindText(stmt, 1, key);
        if (it != values_.end()) {
            std::visit(
                [stmt](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int32_t>) {
                        BindText(stmt, 2, kKindInt);
                        sqlite3_bind_int(stmt, 3, v);
                    } else if constexpr (std::is_same_v<T, float>) {
                        BindText(stmt, 2, kKindFloat);
                        sqlite3_bind_double(stmt, 3, static_cast<double>(v));
                    } else {
                        BindText(stmt, 2, kKindString);
                        BindText(stmt, 3, v);
                    }
                },
                it->second);
        }
        if (!StepDone(stmt)) return false;
    }
    return true;
}

int Prefs::OnLogCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<Prefs*>(self)->logFrames_ = frames;
    return SQLITE_OK;
}

void Prefs::CheckpointIfDue(int framesBefore) {
    // The commit after a full checkpoint starts the log over (unless another reader still holds it).
    const int added = logFrames_ >= framesBefore ? logFrames_ - framesBefore : logFrames_;
    const int64_t logBytes = static_cast<int64_t>(logFrames_) * pageSize_;
    if (static_cast<int64_t>(added) * pageSize_ >= kLargeSaveBytes) logHoldsLarge_ = true;
    // A log of small commits is folded back as SQLite does by default, so it stays about 4 MB long; one
    // that holds a large value waits for kCheckpointLogBytes, so a value rewritten often is copied into
    // the file once per several Saves instead of at each.
    const bool due = logBytes >= kCheckpointLogBytes || (!logHoldsLarge_ && logBytes >= kSmallLogBytes);
    if (!due) return;
    int logged = 0, copied = 0;
    // Passive: never waits on a reader. What it can't copy stays safe in the log for the next try.
    if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
        copied == logged) {
        logHoldsLarge_ = false;
        logFrames_ = 0;
    }
}

bool Prefs::Save() {
    if (!clearAll_ && dirty_.empty()) return true;
    if (!db_) return false;
    const int framesBefore = logFrames_;
    if (StepDone(begin_.get()) && WriteDirty() && StepDone(commit_.get())) {
        dirty_.clear();
        clearAll_ = false;
        CheckpointIfDue(framesBefore);
        return true;
    }
    // Take the cause before ROLLBACK replaces it; the in-memory values stay authoritative and dirty.
    const std::string cause = Describe(db_, sqlite3_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) StepDone(rollback_.get());
    Debug::LogError("preference store " + path_ + ": save failed, " + cause + "; " +
                    std::to_string(dirty_.size() + (clearAll_ ? 1 : 0)) + " changes kept for the next save");
    return false;
}

}  // namespace engine
