// Simulated host only: catalogues signed at test time with the development catalogue key of
// tests/fixtures/keys, by the minisign tool as the vendor's release tooling signs them, for tests
// that need a catalogue signed for a version of their choosing; and the copy a refresh keeps for
// the next start.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine_data.h"
#include "services/web_service/catalogue_store.h"

namespace korvane::testing {

// The .minisig text of `message` with the trusted comment `comment` (plain words, no quotes),
// made in `work`; empty (and the test failed) when minisign is missing or fails.
inline std::string sign_catalogue(const std::filesystem::path& work, const std::string& message,
                                  const std::string& comment) {
    const auto key = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "keys" / "catalogue.key";
    const auto file = work / "catalogue-to-sign.json";
    const auto signature = work / "catalogue-to-sign.json.minisig";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << message;
    const std::string command = "minisign -S -s '" + key.string() + "' -m '" + file.string() + "' -x '" +
                                signature.string() + "' -t '" + comment + "' </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "minisign could not sign (Debian package \"minisign\"): " << command;
        return {};
    }
    std::stringstream text;
    text << std::ifstream(signature, std::ios::binary).rdbuf();
    std::filesystem::remove(file);
    std::filesystem::remove(signature);
    return text.str();
}

// Leaves `catalogue` and its signature where a refresh keeps them, for the next start to take up.
inline void keep_catalogue(const std::string& catalogue, const std::string& signature) {
    const auto folder = platform::machine_data_folder();
    ASSERT_TRUE(folder) << folder.error().message;
    std::ofstream(*folder / services::web_service::kKeptCatalogueName, std::ios::binary | std::ios::trunc) << catalogue;
    std::ofstream(*folder / services::web_service::kKeptSignatureName, std::ios::binary | std::ios::trunc) << signature;
}

}  // namespace korvane::testing
