// Windows only: the entry of korvane.com (windows/console_entry.cpp does the work).
#include "platform/process_entry.h"
#include "windows/console_entry.h"

int main(int argc, char** argv) {
    return korvane::console::run([&] { return korvane::platform::command_line_arguments(argc, argv); });
}
