// Stands in for libFuzzer's main: gives a target the files named, and those in the directories
// named.

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "fuzz/Target.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::set<fs::path> inputs;
    for (const fs::path path : std::vector(argv + 1, argv + argc)) {
        if (fs::is_directory(path)) {
            inputs.insert(fs::directory_iterator(path), fs::directory_iterator());
        } else {
            inputs.insert(path);
        }
    }
    FUZZ_REQUIRE(!inputs.empty());

    for (const fs::path& path : inputs) {
        std::fprintf(stderr, "%s\n", path.c_str());
        // Of the exact size, so that the address sanitizer sees a read past the end.
        std::vector<char> bytes(static_cast<size_t>(fs::file_size(path)));
        FUZZ_REQUIRE(std::ifstream(path, std::ios::binary).read(bytes.data(), std::ssize(bytes)));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}
