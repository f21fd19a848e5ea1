// The signing fixtures of the test suite (tests/fixtures), read once when a fuzzer starts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace korvane::fuzz {

inline std::string fixture(const std::string& relative_path) {
    const std::string path = std::string(KORVANE_FUZZ_FIXTURES) + "/" + relative_path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read the fixture %s\n", path.c_str());
        std::abort();
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvane::fuzz
