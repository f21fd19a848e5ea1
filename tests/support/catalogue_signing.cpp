// Simulated host only: signing test catalogues with minisign.
#ifdef KORVANE_SIMULATED_HOST
#include "tests/support/catalogue_signing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane::testing {

std::string sign_with_catalogue_key(std::string_view message, std::string_view trusted_comment) {
    namespace fs = std::filesystem;
    char folder_template[] = "/tmp/korvane-sign-XXXXXX";
    const char* made = mkdtemp(folder_template);
    if (made == nullptr) {
        ADD_FAILURE() << "no temporary folder for signing";
        return {};
    }
    const fs::path folder(made);
    const fs::path file = folder / "catalogue.json";
    std::ofstream(file, std::ios::binary) << message;
    // The comment is the test's own text; it is quoted for the shell and may not hold a quote.
    EXPECT_EQ(trusted_comment.find('\''), std::string_view::npos);
    const std::string command = "minisign -S -s '" + std::string(KORVANE_CATALOGUE_SECRET_KEY) + "' -m '" +
                                file.string() + "' -t '" + std::string(trusted_comment) + "' >/dev/null 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    std::stringstream signature;
    signature << std::ifstream(fs::path(file.string() + ".minisig"), std::ios::binary).rdbuf();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_EQ(status, 0) << "minisign failed: " << command;
    return signature.str();
}

}  // namespace korvane::testing
#endif
