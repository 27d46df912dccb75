#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A fresh directory that is removed, with all in it, when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

    /// Creates or replaces a file, and the directories that lead to it. Returns its full path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view content) const;

    /// Throws when there is no such file.
    std::string read(const std::filesystem::path& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace test
