// No OS code: the refreshable reader held in the shared state.
#include "platform/system_reader.h"

namespace korvane::platform {

SystemReader::SystemReader() {
    refresh_memory();
    refresh_processes();
}

void SystemReader::refresh_memory() {
    if (auto memory = read_memory_status()) memory_ = *memory;
}

void SystemReader::refresh_processes() {
    if (auto ids = list_process_ids()) process_ids_ = std::move(ids).value();
}

}  // namespace korvane::platform
