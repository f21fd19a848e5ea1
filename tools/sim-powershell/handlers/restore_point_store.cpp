// Simulated host only: the simulated machine's System Restore, kept beside its registry.
#include "tools/sim-powershell/handlers/restore_point_store.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/sim/registry_db.h"
#include "platform/sim/sim_root.h"

namespace korvane::sim_powershell {
namespace {

namespace fs = std::filesystem;
using platform::sim::Connection;

// Keeps restore points as whole SQLite copies of the simulated registry, one file per number, with
// a JSON index that lists them. Making a point takes the next number from the index, copies the
// live database out, and rewrites the index only once that copy has succeeded. Restoring checks
// both index and file, then runs the same copy routine in the other direction. The index is read
// afresh on each call, so no list of points is held in memory between calls.
constexpr int kBusyTimeoutMs = 30000;
constexpr int kCopyAttempts = 300;
// With 300 attempts, this pause gives a locked database about 30 seconds, plus any time SQLite
// itself waits.
constexpr auto kCopyRetryPause = std::chrono::milliseconds(100);

fs::path store_folder() { return platform::sim::sim_root() / "RestorePoints"; }
fs::path index_path() { return store_folder() / "index.json"; }
fs::path copy_path(std::uint32_t seq) { return store_folder() / (std::to_string(seq) + ".sqlite3"); }

void save_index(const std::vector<StoredRestorePoint>& points) {
    nlohmann::json index = nlohmann::json::array();
    for (const StoredRestorePoint& point : points) {
        index.push_back({{"seq", point.seq}, {"description", point.description},
                         {"creation_time", point.creation_time}});
    }
    // The unnamed stream closes at the end of its statement, so the text is written out before the
    // rename puts the new index in place of the old one.
    const fs::path temp = index_path().string() + ".tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << index.dump(2) << '\n';
    fs::rename(temp, index_path());
}

// "yyyymmddHHMMSS.uuuuuu-000", in UTC.
std::string wmi_time_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    char fraction[16];
    // Zero padding keeps the fraction six digits wide: 42 microseconds become ".000042-000".
    std::snprintf(fraction, sizeof fraction, ".%06lld-000", static_cast<long long>(micros));
    return std::string(text) + fraction;
}

// The whole of `from` into `to`, retrying while another connection holds a lock.
bool copy_database(sqlite3* from, sqlite3* to) {
    if (from == nullptr || to == nullptr) return false;
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) return false;
    int status = SQLITE_OK;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        // -1 asks for all remaining pages in one step. Success is SQLITE_DONE, so running out of
        // attempts while still busy counts as failure.
        status = sqlite3_backup_step(backup, -1);
        if (status != SQLITE_BUSY && status != SQLITE_LOCKED) break;
        std::this_thread::sleep_for(kCopyRetryPause);
    }
    sqlite3_backup_finish(backup);
    return status == SQLITE_DONE;
}

}  // namespace

std::vector<StoredRestorePoint> stored_restore_points() {
    std::vector<StoredRestorePoint> points;
    std::ifstream in(index_path(), std::ios::binary);
    if (!in) return points;
    try {
        for (const nlohmann::json& entry : nlohmann::json::parse(in)) {
            points.push_back({entry.at("seq").get<std::uint32_t>(), entry.at("description").get<std::string>(),
                              entry.at("creation_time").get<std::string>()});
        }
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return points;
}

std::optional<StoredRestorePoint> make_restore_point(const std::string& description) {
    std::vector<StoredRestorePoint> points = stored_restore_points();
    std::uint32_t seq = 1;
    // One past the highest number, not the count: points 1, 2 and 5 give 6, and an empty index
    // gives 1.
    for (const StoredRestorePoint& point : points) seq = std::max(seq, point.seq + 1);
    std::error_code ec;
    fs::create_directories(store_folder(), ec);
    // A failed copy is not recorded, so its number comes up again and its file may still be there.
    fs::remove(copy_path(seq), ec);
    {
        Connection copy(copy_path(seq).string());
        if (!copy_database(platform::sim::registry_connection(), copy.get())) return std::nullopt;
    }
    StoredRestorePoint point{seq, description, wmi_time_now()};
    points.push_back(point);
    save_index(points);
    return point;
}

bool restore_registry(std::uint32_t seq) {
    const auto points = stored_restore_points();
    const bool known = std::any_of(points.begin(), points.end(), [&](const auto& point) { return point.seq == seq; });
    // An index entry alone is not enough: the file must exist before a Connection is opened on it.
    if (!known || !fs::exists(copy_path(seq))) return false;
    Connection copy(copy_path(seq).string());
    sqlite3* live = platform::sim::registry_connection();
    if (live != nullptr) sqlite3_busy_timeout(live, kBusyTimeoutMs);
    return copy_database(copy.get(), live);
}

}  // namespace korvane::sim_powershell
