#pragma once

#include <cstdio>
#include <memory>

namespace ox::zud {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

/// Owns a stdio stream. A writer closes it itself, to learn whether the last bytes arrived.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace ox::zud
