#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "embed.h"

namespace wshost {

/// Finds the static content of one service, all of which lies under its public/ folder.
///
/// A static route stands for a file or folder in there: the one that its StaticAlias names, or else
/// the one called like its leading fixed segments. What a path has beyond those is looked up below
/// it. Routes are added before the first request; from then on it is thread-safe.
class StaticFiles {
public:
    using Route = ws::runtime::RoutingTemplate;

    StaticFiles(const std::filesystem::path& serviceDirectory, std::string defaultDocument);

    void add(const Route& route);

    /// The file that a path asks for, whether or not it may be served. `route` may be null.
    std::filesystem::path locate(std::string_view path, const Route* route) const;

    /// The routes that stand for the file, or else for the nearest folder above it. Their rules
    /// hold however the file was asked for, since a file can have several paths.
    std::vector<const Route*> routesTo(const std::filesystem::path& file) const;

    /// Whether it is a readable file that is reached without ".", ".." or a symbolic link.
    static bool isServable(const std::filesystem::path& file);

private:
    struct Mount {
        std::filesystem::path target;
        size_t fixedSegments = 0;
    };

    Mount mountOf(const Route& route) const;

    std::filesystem::path root_;
    std::string defaultDocument_;
    std::map<std::filesystem::path, std::vector<const Route*>> routesByTarget_;
};

}  // namespace wshost
