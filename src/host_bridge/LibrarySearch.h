#pragma once

#include <cstddef>
#include <span>

// Finding and opening the engine's libraries. Failures are reported on standard error, and nothing
// here allocates.

namespace ws::bridge {

/// The capacity for a directory, and for a path where no smaller one is fixed.
inline constexpr size_t kLongPathSize = 2560;

/// Where a library is looked for besides the usual places. Each may be null.
struct SearchPlaces {
    const char* environmentVariable;  ///< holds the directories that come first
    const char* subdirectory;         ///< of the program's directory
    const char* productDirectory;     ///< under /usr/local and /opt, which come last
};

/// The places of the engine's own libraries.
constexpr SearchPlaces enginePlaces(const char* productDirectory) {
    return {"KZRT_PATH", "AppLibs", productDirectory};
}

/// Opens the first readable `fileName` in: the variable's directories, those of the program (found
/// through PATH, if one is named), LD_LIBRARY_PATH, the system's, the working directory and the
/// product's. A file that is found ends the search even if it does not open. `quiet` withholds only
/// the report that none was found.
bool FindAndLoadLibrary(void** handle, std::span<char> path, const char* fileName,
                        const SearchPlaces& places, const char* programName, bool quiet);

/// Leaves in `path` the first file of that name, in a list of directories separated by ':', that
/// allows the access() mode, or else the empty text. A path that does not fit is passed over.
bool SearchPathList(const char* list, std::span<char> path, const char* fileName, int accessMode);

/// The library's symbols become visible to the whole process. Null on failure.
void* openLibrary(const char* path);

void* lookupSymbol(void* library, const char* name, bool quiet);

}  // namespace ws::bridge
