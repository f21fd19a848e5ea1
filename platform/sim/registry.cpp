// Simulated host only: registry keys over the SQLite emulation, with Win32 error codes.
#include "platform/registry.h"

#include <atomic>
#include <optional>

#include "platform/sim/registry_db.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform::registry {

using sim::Statement;
using sim::Transaction;
namespace err = win32_error;

// Carries out registry calls as SQL on the calling thread's SQLite connection and reports failures
// as Win32 error codes. Opening or creating a key walks its path from the hive's root row, one
// name at a time, and keeps the row id found; later calls on the Key use that id and do not walk
// the path again. Each operation runs in a transaction of its own, and a write lasts only if its
// commit succeeds. The hive's root is looked up before that transaction, because finding it may
// need a write transaction too.
struct Key::Impl {
    Hive hive;
    // The row can be deleted while the Key still exists, so the methods that use this id check
    // key_exists first.
    std::int64_t id;
    Access access;
};

namespace {

// Each test rules out only the opposite mode, so an Access that is neither Read nor Write passes
// both.
bool can_read(Access access) { return access != Access::Write; }
bool can_write(Access access) { return access != Access::Read; }

// Only an elevated process may change HKEY_LOCAL_MACHINE.
bool write_refused(Hive hive) {
    return hive == Hive::LocalMachine && !sim::machine_facts().is_elevated();
}

// Splits "A\B\C" into its key names. A trailing "\" is allowed; a leading one or an empty name
// in between is a bad path, as for RegOpenKeyExW.
std::optional<std::vector<std::string_view>> split_subkey(std::string_view subkey) {
    std::vector<std::string_view> parts;
    // An empty path is valid and means the root itself: resolve returns the root row for it, and
    // delete_key_unless refuses it.
    if (subkey.empty()) return parts;
    // Only one trailing separator is dropped: "A\B\" gives A and B, but "A\B\\" still ends in an
    // empty name and is refused, as is "\" alone.
    if (subkey.back() == '\\') subkey.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = subkey.find('\\', start);
        const std::string_view part = subkey.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty()) return std::nullopt;
        parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::optional<std::int64_t> child_id(sqlite3* db, std::int64_t parent, std::string_view name) {
    Statement find(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    // Names are matched by their folded form, which is unique under one parent, so at most one row
    // fits.
    find.bind(1, parent).bind(2, sim::fold_name(name));
    if (find.step() != SQLITE_ROW) return std::nullopt;
    return find.column_int(0);
}

bool key_exists(sqlite3* db, std::int64_t id) {
    Statement find(db, "SELECT 1 FROM keys WHERE id = ?");
    find.bind(1, id);
    return find.step() == SQLITE_ROW;
}

// The root row of HKEY_CURRENT_USER for an account other than the machine's first: its hive under
// HKEY_USERS\<SID>, made on first use. Nothing for the first account, whose hive is the store's
// own HKEY_CURRENT_USER (as it always was).
OsResult<std::optional<std::int64_t>> other_user_root(sqlite3* db) {
    const std::string user = sim::machine_facts().user_name();
    // An empty optional inside a successful result tells hive_root to use the fixed row; it is not
    // an error.
    if (user == sim::kDefaultUser) return std::optional<std::int64_t>{};
    const std::string sid = sim::account_sid(user);
    const std::int64_t users = sim::root_key_id(Hive::Users);
    // Looking first without a transaction spares the usual case, where the hive already exists,
    // from taking the write lock.
    if (auto found = child_id(db, users, sid)) return std::optional<std::int64_t>(*found);
    Transaction tx(db, Transaction::Kind::Write);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    // Another process may have added the row since the lookup above. The insert then does nothing,
    // which is why the id is read back with child_id and not taken from the last insert.
    Statement insert(db, "INSERT OR IGNORE INTO keys(parent, name, fold) VALUES(?, ?, ?)");
    insert.bind(1, users).bind(2, sid).bind(3, sim::fold_name(sid));
    if (insert.step() != SQLITE_DONE || !tx.commit()) return fail(os_error(err::kBadDatabase));
    if (auto found = child_id(db, users, sid)) return std::optional<std::int64_t>(*found);
    return fail(os_error(err::kBadDatabase));
}

// The row a hive's paths start from; asked before the caller's transaction begins.
OsResult<std::int64_t> hive_root(sqlite3* db, Hive hive) {
    if (hive != Hive::CurrentUser) return sim::root_key_id(hive);
    // This may begin and commit a write transaction, and SQLite does not nest BEGIN, so hive_root
    // must not be called inside one.
    auto other = other_user_root(db);
    if (!other) return fail(other.error());
    return other->value_or(sim::root_key_id(hive));
}

// Walks (and with `create`, builds) the path under the hive's root row.
OsResult<std::int64_t> resolve(sqlite3* db, std::int64_t root, std::string_view subkey, bool create) {
    // The whole path is checked before the walk, so a malformed one adds no rows.
    const auto parts = split_subkey(subkey);
    if (!parts) return fail(os_error(err::kBadPathname));
    std::int64_t id = root;
    for (std::string_view part : *parts) {
        if (auto child = child_id(db, id, part)) {
            id = *child;
            continue;
        }
        if (!create) return fail(os_error(err::kFileNotFound));
        // The new row belongs to the caller's transaction: if a later name fails, the caller
        // returns without a commit and the keys built so far are rolled back.
        Statement insert(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
        insert.bind(1, id).bind(2, part).bind(3, sim::fold_name(part));
        if (insert.step() != SQLITE_DONE) return fail(os_error(err::kBadDatabase));
        // The new key is the parent of the next name. For "A\B" with A present as row 7, id
        // becomes 7, B is inserted under 7, and B's row is returned.
        id = sqlite3_last_insert_rowid(db);
    }
    return id;
}

std::atomic<std::uint64_t> operations{0};

// Every registry call that reaches the store comes through here once.
OsResult<sqlite3*> connection() {
    // Relaxed order is enough, since the count guards no other data.
    operations.fetch_add(1, std::memory_order_relaxed);
    sqlite3* db = sim::registry_connection();
    if (db == nullptr) return fail(os_error(err::kBadDatabase));
    return db;
}

}  // namespace

Key::Key(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from Key has no Impl, and the methods below use impl_ unchecked, so it may only be
// assigned to or destroyed.
Key::Key(Key&&) noexcept = default;
Key& Key::operator=(Key&&) noexcept = default;
Key::~Key() = default;

OsResult<Key> Key::open(Hive hive, std::string_view subkey, Access access) {
    auto db = connection();
    if (!db) return fail(db.error());
    const auto root = hive_root(*db, hive);
    if (!root) return fail(root.error());
    Transaction tx(*db, Transaction::Kind::Read);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    auto id = resolve(*db, *root, subkey, false);
    if (!id) return fail(id.error());
    // Tested after the walk, so a missing key is reported as kFileNotFound even to a caller who
    // may not write to the hive.
    if (can_write(access) && write_refused(hive)) return fail(os_error(err::kAccessDenied));
    return Key(std::make_unique<Impl>(Impl{hive, *id, access}));
}

OsResult<Key> Key::create(Hive hive, std::string_view subkey, Access access) {
    // Refused whatever access is asked for, even if the key already exists, and before the call is
    // counted.
    if (write_refused(hive)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    const auto root = hive_root(*db, hive);
    if (!root) return fail(root.error());
    // The write lock is taken before the walk, so no other connection can add the same child
    // between resolve's lookup and its insert.
    Transaction tx(*db, Transaction::Kind::Write);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    auto id = resolve(*db, *root, subkey, true);
    if (!id) return fail(id.error());
    if (!tx.commit()) return fail(os_error(err::kBadDatabase));
    return Key(std::make_unique<Impl>(Impl{hive, *id, access}));
}

OsResult<void> Key::set_value(std::string_view name, std::uint32_t type,
                              std::span<const std::uint8_t> data) {
    // Only the mode stored in the Key is tested; elevation was checked when the Key was made.
    if (!can_write(impl_->access)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    Transaction tx(*db, Transaction::Kind::Write);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    // Without this check the insert would break the foreign key and the caller would get
    // kBadDatabase instead of kKeyDeleted.
    if (!key_exists(*db, impl_->id)) return fail(os_error(err::kKeyDeleted));
    // An overwrite keeps the value's place in the enumeration order, as Windows does.
    Statement upsert(*db,
                     "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    // On a conflict only type and data change, so the first spelling stays: setting "PATH" over
    // "Path" still lists "Path".
    upsert.bind(1, impl_->id).bind(2, name).bind(3, sim::fold_name(name)).bind(4, type);
    upsert.bind_blob(5, data);
    if (upsert.step() != SQLITE_DONE || !tx.commit()) return fail(os_error(err::kBadDatabase));
    return {};
}

OsResult<void> Key::delete_value(std::string_view name) {
    if (!can_write(impl_->access)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    Transaction tx(*db, Transaction::Kind::Write);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    if (!key_exists(*db, impl_->id)) return fail(os_error(err::kKeyDeleted));
    Statement remove(*db, "DELETE FROM vals WHERE key = ? AND fold = ?");
    remove.bind(1, impl_->id).bind(2, sim::fold_name(name));
    if (remove.step() != SQLITE_DONE) return fail(os_error(err::kBadDatabase));
    // A DELETE that matches no row also ends in SQLITE_DONE, so the change count is what reveals a
    // missing value.
    if (sqlite3_changes(*db) == 0) return fail(os_error(err::kFileNotFound));
    if (!tx.commit()) return fail(os_error(err::kBadDatabase));
    return {};
}

OsResult<Value> Key::query_value(std::string_view name) const {
    if (!can_read(impl_->access)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    Transaction tx(*db, Transaction::Kind::Read);
    // Tells a deleted key from a live one that lacks the value; the query below finds no row in
    // either case.
    if (!key_exists(*db, impl_->id)) return fail(os_error(err::kKeyDeleted));
    Statement find(*db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
    find.bind(1, impl_->id).bind(2, sim::fold_name(name));
    if (find.step() != SQLITE_ROW) return fail(os_error(err::kFileNotFound));
    return Value{static_cast<std::uint32_t>(find.column_int(0)), find.column_blob(1)};
}

OsResult<std::vector<NamedValue>> Key::values() const {
    if (!can_read(impl_->access)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    Transaction tx(*db, Transaction::Kind::Read);
    if (!key_exists(*db, impl_->id)) return fail(os_error(err::kKeyDeleted));
    Statement list(*db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
    list.bind(1, impl_->id);
    std::vector<NamedValue> out;
    while (list.step() == SQLITE_ROW) {
        out.push_back({list.column_text(0),
                       Value{static_cast<std::uint32_t>(list.column_int(1)), list.column_blob(2)}});
    }
    return out;
}

OsResult<std::vector<std::string>> Key::subkey_names() const {
    if (!can_read(impl_->access)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    Transaction tx(*db, Transaction::Kind::Read);
    if (!key_exists(*db, impl_->id)) return fail(os_error(err::kKeyDeleted));
    // Windows lists subkeys in case-insensitive name order.
    Statement list(*db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold");
    // Sorting by the folded name puts "alpha" before "Beta"; sorting by the stored name would
    // reverse them, as capitals come first in byte order.
    list.bind(1, impl_->id);
    std::vector<std::string> out;
    while (list.step() == SQLITE_ROW) out.push_back(list.column_text(0));
    return out;
}

namespace {

// Deletes the key `subkey` of `hive` with its subkeys and values, in one write transaction, once
// `keep(db, id)` says it need not stay: true when it went, false when `keep` kept it. The hive's
// root is never deleted.
template <class Keep>
OsResult<bool> delete_key_unless(Hive hive, std::string_view subkey, Keep keep) {
    // The path is split here only to refuse a bad or empty one before the store is touched;
    // resolve splits it again for the walk.
    const auto parts = split_subkey(subkey);
    if (!parts) return fail(os_error(err::kBadPathname));
    if (parts->empty() || write_refused(hive)) return fail(os_error(err::kAccessDenied));
    auto db = connection();
    if (!db) return fail(db.error());
    const auto root = hive_root(*db, hive);
    if (!root) return fail(root.error());
    Transaction tx(*db, Transaction::Kind::Write);
    if (!tx.started()) return fail(os_error(err::kBadDatabase));
    auto id = resolve(*db, *root, subkey, false);
    if (!id) return fail(id.error());
    auto kept = keep(*db, *id);
    if (!kept) return fail(kept.error());
    // Leaving without a commit makes the Transaction's destructor roll back, which also releases
    // the write lock.
    if (*kept) return false;
    // Subkeys and values go with the key through the cascading references.
    Statement remove(*db, "DELETE FROM keys WHERE id = ?");
    remove.bind(1, *id);
    if (remove.step() != SQLITE_DONE || !tx.commit()) return fail(os_error(err::kBadDatabase));
    return true;
}

}  // namespace

OsResult<void> delete_key_tree(Hive hive, std::string_view subkey) {
    // Never asks to keep the key, so it goes whatever it holds; a missing key is still an error.
    auto deleted = delete_key_unless(hive, subkey, [](sqlite3*, auto) { return OsResult<bool>(false); });
    if (!deleted) return fail(deleted.error());
    return {};
}

// The check and the deletion are one write transaction: nothing is added in between.
OsResult<bool> delete_key_if_empty(Hive hive, std::string_view subkey) {
    return delete_key_unless(hive, subkey, [](sqlite3* db, auto id) -> OsResult<bool> {
        // Both halves share ?1, so one bind serves them. A key with no subkeys and one value gives
        // 0 OR 1 = 1: it is kept and the caller gets false.
        Statement held(db, "SELECT EXISTS(SELECT 1 FROM keys WHERE parent = ?1) OR EXISTS(SELECT 1 FROM vals WHERE key = ?1)");
        held.bind(1, id);
        if (held.step() != SQLITE_ROW) return fail(os_error(err::kBadDatabase));
        return held.column_int(0) != 0;
    });
}

}  // namespace korvane::platform::registry

namespace korvane::platform::sim {

// Defined here because the counter sits in an unnamed namespace and can be named only within this
// source file.
std::uint64_t registry_operation_count() { return registry::operations.load(std::memory_order_relaxed); }

}  // namespace korvane::platform::sim
