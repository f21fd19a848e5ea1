// Bridge figures for bench/run: round trips of a trivial direct command and of get_live_stats,
// alone, while batches of the catalogue's registry-only tweaks (up to 50) run and while a slow
// script holds a direct command; batch throughput. In-process through the dispatcher, or over
// serve mode's HTTP to a running korvane. Prints one "name value unit" line per figure.
//
//   korvane_bench inproc            (KORVANE_SIM_ROOT and KORVANE_SIM_POWERSHELL set by the caller;
//                                    the PowerShell there should take about 10 s per script)
//   korvane_bench serve <port> <token>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/core_services.h"
#include "core/bridge/event_sink.h"
#include "platform/sim/registry_db.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 2000;
constexpr int kBatchSize = 50;

struct NullSink : bridge::EventSink {
    void emit(std::string_view, const Json&) override {}
};

// One bridge transport: sends a command and waits for its reply.
class Transport {
public:
    virtual ~Transport() = default;
    virtual Reply call(const std::string& command, const Json& args) = 0;
};

class InProcess : public Transport {
public:
    explicit InProcess(bridge::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    Reply call(const std::string& command, const Json& args) override {
        std::promise<Reply> promise;
        auto answer = promise.get_future();
        dispatcher_.dispatch(command, args, [&promise](Reply reply) { promise.set_value(std::move(reply)); });
        return answer.get();
    }

private:
    bridge::Dispatcher& dispatcher_;
};

// One kept-alive connection, as the page holds it; each request goes out in one write.
class OverHttp : public Transport {
public:
    OverHttp(int port, std::string token) : port_(port), token_(std::move(token)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) std::perror("connect");
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    ~OverHttp() override { close(fd_); }

    Reply call(const std::string& command, const Json& args) override {
        const std::string body = Json{{"id", ++id_}, {"cmd", command}, {"args", args}}.dump();
        const std::string request = "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                    "\r\nX-Korvane-Token: " + token_ +
                                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return fail(std::string("send failed"));
        }
        std::string answer;
        char buffer[65536];
        for (;;) {
            const auto head_end = answer.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto at = answer.find("Content-Length: ");
                const std::size_t length = at == std::string::npos ? 0 : std::stoul(answer.substr(at + 16));
                if (answer.size() >= head_end + 4 + length) {
                    const Json reply = Json::parse(answer.substr(head_end + 4, length));
                    if (reply.value("ok", false)) return reply["value"];
                    return fail(reply["error"].dump());
                }
            }
            const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
            if (got <= 0) return fail(std::string("connection closed"));
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int port_;
    std::string token_;
    int fd_ = -1;
    int id_ = 0;
};

struct Percentiles {
    double p50_ms;
    double p99_ms;
};

Percentiles time_calls(Transport& transport, const std::string& command, int calls) {
    std::vector<double> ms;
    ms.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        const Reply reply = transport.call(command, Json::object());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!reply.ok()) std::fprintf(stderr, "%s failed: %s\n", command.c_str(), reply.error().c_str());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

void print(const std::string& name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

void print_percentiles(const std::string& name, Percentiles p) {
    print(name + "_p50", p.p50_ms, "ms");
    print(name + "_p99", p.p99_ms, "ms");
}

// The batch: the first kBatchSize entries of the catalogue in use that change registry values
// only (no script, no Explorer restart, no options, no requirement this machine may not meet), by
// id, as the page names them.
Json batch_items(Transport& transport) {
    Json items = Json::array();
    const Reply catalogue = transport.call("get_catalogue", Json::object());
    if (!catalogue.ok()) {
        std::fprintf(stderr, "get_catalogue failed: %s\n", catalogue.error().c_str());
        return items;
    }
    for (const auto& [id, entry] : catalogue.value()["tweaks"].items()) {
        if (static_cast<int>(items.size()) == kBatchSize) break;
        const bool registry_only = entry.contains("registry") && !entry["registry"].empty() &&
                                   !entry.contains("apply_script") && !entry.contains("undo_script") &&
                                   !entry.contains("options") && !entry.value("needs_explorer_restart", false);
        const bool on_offer_everywhere = entry.value("compatibility", "all") == "all" &&
                                         !entry.value("disabled", false) && !entry.value("deprecated", false);
        if (registry_only && on_offer_everywhere) items.push_back(Json{{"id", id}});
    }
    return items;
}

// A batch apply that goes on without a restore point: the figures are the batch's own.
Json apply_args(const Json& items) { return Json{{"items", items}, {"restorePoint", "skip"}}; }

// Applies and undoes 50-tweak batches on a connection of its own until told to stop.
class BatchLoad {
public:
    explicit BatchLoad(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {
        thread_ = std::thread([this] {
            const Json items = batch_items(*transport_);
            while (!stop_) {
                (void)transport_->call("apply_tweaks_batch", apply_args(items));
                (void)transport_->call("undo_tweaks_batch", Json{{"items", items}});
                ++rounds_;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the first batch is under way
    }
    ~BatchLoad() {
        stop_ = true;
        thread_.join();
    }

private:
    std::unique_ptr<Transport> transport_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

// Holds the slow lane with a restore point while the figures are taken.
class SlowScript {
public:
    explicit SlowScript(std::unique_ptr<Transport> transport)
        : transport_(std::move(transport)),
          done_(std::async(std::launch::async, [this] { return transport_->call("create_restore_point", Json::object()); })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the script has started
    }
    bool still_running() { return done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }
    ~SlowScript() { done_.wait(); }

private:
    std::unique_ptr<Transport> transport_;
    std::future<Reply> done_;
};

template <class MakeTransport>
void run_figures(const std::string& where, Transport& main, MakeTransport make_transport) {
    (void)time_calls(main, "stop_game_monitor", 200);  // warm up
    print_percentiles("roundtrip_" + where, time_calls(main, "stop_game_monitor", kCalls));
    {
        BatchLoad load(make_transport());
        print_percentiles("roundtrip_" + where + "_during_batch", time_calls(main, "stop_game_monitor", kCalls));
        print_percentiles("live_stats_" + where + "_during_batch", time_calls(main, "get_live_stats", kCalls));
    }
    {
        SlowScript script(make_transport());
        const auto roundtrip = time_calls(main, "stop_game_monitor", kCalls);
        const auto live = time_calls(main, "get_live_stats", kCalls);
        const bool held = script.still_running();
        print_percentiles("roundtrip_" + where + "_during_script", roundtrip);
        print_percentiles("live_stats_" + where + "_during_restore_point", live);
        if (!held) std::fprintf(stderr, "warning: the script ended before the figures were taken\n");
    }
}

void batch_throughput(Transport& transport) {
    const Json items = batch_items(transport);
    const double size = std::max<std::size_t>(items.size(), 1);
    const auto operations_before = platform::sim::registry_operation_count();
    const auto start = Clock::now();
    const Reply applied = transport.call("apply_tweaks_batch", apply_args(items));
    const auto middle = Clock::now();
    const auto operations_applied = platform::sim::registry_operation_count();
    const Reply undone = transport.call("undo_tweaks_batch", Json{{"items", items}});
    const auto end = Clock::now();
    const auto operations_undone = platform::sim::registry_operation_count();
    // Items that failed or that the core left out (skipped) both spoil the figures.
    int failures = 0;
    for (const Reply* reply : {&applied, &undone}) {
        if (!reply->ok()) {
            ++failures;
            continue;
        }
        failures += reply->value().value("failed", 0) + static_cast<int>(reply->value()["skipped"].size());
    }
    print("batch_tweaks", double(items.size()), "count");
    print("batch_apply_per_tweak", std::chrono::duration<double, std::milli>(middle - start).count() / size, "ms");
    print("batch_undo_per_tweak", std::chrono::duration<double, std::milli>(end - middle).count() / size, "ms");
    print("batch_apply_registry_ops_per_tweak", double(operations_applied - operations_before) / size, "count");
    print("batch_undo_registry_ops_per_tweak", double(operations_undone - operations_applied) / size, "count");
    print("batch_failed_items", failures, "count");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "inproc") {
        NullSink sink;
        app::CoreServices core(sink);
        InProcess main(core.dispatcher());
        batch_throughput(main);
        run_figures("inproc", main, [&core] { return std::make_unique<InProcess>(core.dispatcher()); });
        return 0;
    }
    if (mode == "serve" && argc == 4) {
        const int port = std::stoi(argv[2]);
        const std::string token = argv[3];
        OverHttp main(port, token);
        run_figures("serve", main, [port, token] { return std::make_unique<OverHttp>(port, token); });
        return 0;
    }
    std::fprintf(stderr, "usage: korvane_bench inproc | korvane_bench serve <port> <token>\n");
    return 2;
}
