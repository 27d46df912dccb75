/*
 * Gives a test a directory of its own under the system's temporary path, creates and reads files
 * in it, and removes the tree at the end.
 */
#include "support/TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test {

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
    std::string pattern = fs::temp_directory_path() / "wsruntime-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ignored);
}

fs::path TempDirectory::write(const fs::path& name, std::string_view content) const {
    fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // Flushing inside the test brings out write errors that buffering would hide.
    if (!(std::ofstream(file, std::ios::binary) << content << std::flush)) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

std::string TempDirectory::read(const fs::path& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + (path_ / name).string());
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace test
