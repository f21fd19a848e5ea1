// Simulated host only: opening, creating and seeding the registry emulation's SQLite store.
#include "platform/sim/registry_db.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sim/sim_root.h"
#include "platform/utf16.h"

namespace korvane::platform::sim {
namespace {

constexpr int kBusyTimeoutMs = 30000;

// Keys form a tree under four fixed root rows; names keep their case, `fold` is the lookup form.
// Values are kept as Windows keeps them: a type code and the raw bytes.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    fold TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES
    (1, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
    (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
    (3, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),
    (4, NULL, 'HKEY_USERS', 'HKEY_USERS');
)sql";

char16_t upcase(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F)) {
        return c - 32;
    }
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// Insert the values a Windows 11 machine has under CurrentVersion; only on a new store.
bool seed(sqlite3* db) {
    struct Seed {
        const char* name;
        std::uint32_t type;
        const char* text;
        std::uint32_t number;
    };
    const Seed seeds[] = {
        {"CurrentBuild", registry::type::kSz, "22631", 0},
        {"CurrentBuildNumber", registry::type::kSz, "22631", 0},
        {"CurrentMajorVersionNumber", registry::type::kDword, nullptr, 10},
        {"CurrentMinorVersionNumber", registry::type::kDword, nullptr, 0},
        {"CurrentVersion", registry::type::kSz, "6.3", 0},
        {"DisplayVersion", registry::type::kSz, "23H2", 0},
        {"EditionID", registry::type::kSz, "Professional", 0},
        {"ProductName", registry::type::kSz, "Windows 10 Pro", 0},
        {"UBR", registry::type::kDword, nullptr, 4602},
    };
    std::int64_t parent = 3;
    for (const char* part : {"SOFTWARE", "Microsoft", "Windows NT", "CurrentVersion"}) {
        Statement insert(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
        insert.bind(1, parent).bind(2, part).bind(3, fold_name(part));
        if (insert.step() != SQLITE_DONE) return false;
        parent = sqlite3_last_insert_rowid(db);
    }
    // HKLM\SOFTWARE\Policies\Microsoft\Windows exists on every Windows installation.
    std::int64_t policies = 3;
    for (const char* part : {"SOFTWARE", "Policies", "Microsoft", "Windows"}) {
        if (auto existing = [&]() -> std::optional<std::int64_t> {
                Statement find(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
                find.bind(1, policies).bind(2, fold_name(part));
                if (find.step() != SQLITE_ROW) return std::nullopt;
                return find.column_int(0);
            }()) {
            policies = *existing;
            continue;
        }
        Statement insert(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
        insert.bind(1, policies).bind(2, part).bind(3, fold_name(part));
        if (insert.step() != SQLITE_DONE) return false;
        policies = sqlite3_last_insert_rowid(db);
    }
    for (const Seed& s : seeds) {
        std::vector<std::uint8_t> data;
        if (s.text != nullptr) {
            data = reg_sz_bytes(s.text);
        } else {
            for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(s.number >> (8 * i)));
        }
        Statement insert(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
        insert.bind(1, parent).bind(2, s.name).bind(3, fold_name(s.name)).bind(4, s.type);
        insert.bind_blob(5, data);
        if (insert.step() != SQLITE_DONE) return false;
    }
    return true;
}

// Switching a new database to WAL needs a moment alone with it, and SQLite answers SQLITE_BUSY
// at once, without its busy handler, when another connection is opening the same new file.
bool switch_to_wal(sqlite3* db) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool initialise(sqlite3* db) {
    // Threads of one process open their connections one at a time; other processes are met by
    // the retries and the busy timeout.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers and a writer of other processes work side by side; NORMAL keeps every
    // committed write across a crash of the writing process.
    if (db == nullptr || !switch_to_wal(db)) return false;
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    Transaction tx(db, Transaction::Kind::Write);
    if (!tx.started()) return false;
    bool fresh = false;
    {
        Statement version(db, "PRAGMA user_version");
        fresh = version.step() == SQLITE_ROW && version.column_int(0) == 0;
    }
    if (fresh) {
        if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !seed(db) ||
            sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    return tx.commit();
}

struct ThreadConnection {
    std::string path;
    pid_t owner = 0;
    Connection connection;
};

}  // namespace

std::string fold_name(std::string_view name) {
    std::u16string wide = utf8_to_utf16(name);
    for (char16_t& unit : wide) unit = upcase(unit);
    return utf16_to_utf8(wide);
}

sqlite3* registry_connection() {
    thread_local ThreadConnection cached;
    const std::string path = (sim_root() / "registry.sqlite3").string();
    if (cached.owner != ::getpid()) {
        cached.connection.abandon();
        cached.owner = ::getpid();
    }
    if (cached.path != path || !cached.connection.is_open()) {
        cached.connection = Connection(path);
        cached.path = path;
        if (!initialise(cached.connection.get())) {
            cached.connection = Connection();
            cached.path.clear();
        }
    }
    return cached.connection.get();
}

Transaction::Transaction(sqlite3* db, Kind kind) : db_(db) {
    started_ = db != nullptr &&
               sqlite3_exec(db, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
}

Transaction::~Transaction() {
    if (started_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit() {
    if (!started_ || done_) return false;
    done_ = true;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::int64_t root_key_id(registry::Hive hive) {
    switch (hive) {
        case registry::Hive::ClassesRoot: return 1;
        case registry::Hive::CurrentUser: return 2;
        case registry::Hive::LocalMachine: return 3;
        case registry::Hive::Users: return 4;
    }
    return 0;
}

}  // namespace korvane::platform::sim
