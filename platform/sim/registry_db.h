// Simulated host only: the registry emulation's SQLite store (registry.sqlite3 in the sim root).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/sqlite.h"

namespace korvane::platform::sim {

// Registry names compare case-insensitively, as Windows upper-cases them: ASCII, Latin-1,
// Greek and Cyrillic letters fold; other characters compare exactly.
std::string fold_name(std::string_view name);

// The calling thread's connection to the current sim root's registry, opened (and the store
// created and seeded) on first use. Null when the store cannot be opened.
sqlite3* registry_connection();

// Registry calls (open, create, query, set, delete, listings) that reached the store since the
// process started; bench/run's registry operations per tweak.
std::uint64_t registry_operation_count();

// A transaction on the thread's connection; rolled back unless committed.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(sqlite3* db, Kind kind);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    bool started() const { return started_; }
    bool commit();

private:
    sqlite3* db_;
    bool started_ = false;
    bool done_ = false;
};

// Row id of a hive's root key.
std::int64_t root_key_id(registry::Hive hive);

}  // namespace korvane::platform::sim
