// The input is a zip archive. Extracting it makes files and directories in the destination only.

#include <sys/types.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/Runtime.h"
#include "service_model/Unzipper.h"
#include "support/FullDisk.h"

namespace {

namespace fs = std::filesystem;

/// An entry takes 46 bytes of the input or more, so this bounds the whole output too.
constexpr rlim_t kMostBytesPerFile = 32 * 1024;

/// Without a final separator; empty unless an extraction is under way.
std::string destination;
int filesOpened = 0;
int filesReported = 0;

/// With a final separator. No link lies on the way, so the text alone says where a path leads.
std::string resolved(const fs::path& path) {
    return (path / "").lexically_normal();
}

bool isInDestination(const fs::path& path) {
    return resolved(path).starts_with(destination + "/");
}

bool leadsToDestination(const fs::path& path) {
    return destination.starts_with(resolved(path));
}

void countFile(int32_t index, int32_t count, const ox::zud::ANSIString& /*entryName*/) {
    FUZZ_REQUIRE(index >= 1 && index <= count);
    ++filesReported;
}

void extract(const fs::path& archive, const fs::path& into) {
    const auto limit = test::limitFileSize(kMostBytesPerFile);
    destination = resolved(into);
    destination.pop_back();
    filesOpened = filesReported = 0;

    auto status = ox::zud::StatusChain::cleared();
    ws::shared::Unzipper(archive.c_str(), into.c_str(), status, &countFile).extract(status);
    destination.clear();

    // Otherwise files are made in a way that the guards below do not see.
    FUZZ_REQUIRE(filesReported <= filesOpened);
}

}  // namespace

// The linker puts these before the extractor's calls, so that an escape ends the program before it
// can damage the machine.
extern "C" {

FILE* __real_fopen64(const char* path, const char* mode);
int __real_mkdir(const char* path, mode_t mode);

FILE* __wrap_fopen64(const char* path, const char* mode) {
    if (!destination.empty() && std::strpbrk(mode, "wa+") != nullptr) {
        FUZZ_REQUIRE(isInDestination(path));
        ++filesOpened;
    }
    return __real_fopen64(path, mode);
}

int __wrap_mkdir(const char* path, mode_t mode) {
    FUZZ_REQUIRE(destination.empty() || isInDestination(path) || leadsToDestination(path));
    return __real_mkdir(path, mode);
}

}  // extern "C"

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const test::TempDirectory& directory = fuzz::Runtime::instance().directory();
    const fs::path archive = directory.write("input.zip", fuzz::asText(data, size));
    const fs::path into = directory / "out";

    fuzz::inEachLocale([&] {
        extract(archive, into);
        for (const auto& entry : fs::recursive_directory_iterator(directory.path())) {
            FUZZ_REQUIRE(entry.path() == archive || resolved(entry).starts_with(resolved(into)));
            FUZZ_REQUIRE(!entry.is_symlink() && (entry.is_directory() || entry.is_regular_file()));
        }
        fs::remove_all(into);
    });
    return 0;
}
