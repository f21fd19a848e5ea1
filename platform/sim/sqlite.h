// Simulated host only: RAII over SQLite connections and statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform::sim {

// A prepared statement; finalised when destroyed. Bind indexes start at 1.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_blob(int index, std::span<const std::uint8_t> bytes);
    Statement& bind_null(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool valid() const { return stmt_ != nullptr; }

    std::int64_t column_int(int column) const;
    bool column_is_null(int column) const;
    std::string column_text(int column) const;
    std::vector<std::uint8_t> column_blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One connection; closed when destroyed.
class Connection {
public:
    Connection() = default;
    explicit Connection(const std::string& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    sqlite3* get() const { return db_; }
    bool is_open() const { return db_ != nullptr; }
    // Forgets the connection without closing it: a forked child must neither use nor close
    // its parent's connection, or it would disturb the parent's locks.
    void abandon() { db_ = nullptr; }
    // Runs statements without results; answers the SQLite result code.
    int exec(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace korvane::platform::sim
