#include "web_server/StaticFiles.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "web_server/Text.h"

namespace wshost {
namespace {

namespace fs = std::filesystem;

/// As the router sees a path: without empty segments.
std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        if (const auto segment = takeUntil(path, '/'); !segment.empty()) {
            segments.push_back(segment);
        }
    }
    return segments;
}

/// Segment by segment, because an absolute path would replace `base`.
fs::path below(fs::path base, std::string_view path, size_t skippedSegments = 0) {
    const auto segments = segmentsOf(path);
    for (size_t i = skippedSegments; i < segments.size(); ++i) base /= segments[i];
    return base;
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& serviceDirectory, std::string defaultDocument)
    : defaultDocument_(std::move(defaultDocument)) {
    std::error_code unreadable;  // the service then fails to load
    root_ = fs::canonical(serviceDirectory, unreadable) / "public";
}

StaticFiles::Mount StaticFiles::mountOf(const Route& route) const {
    const std::string pattern = narrow(route.text());
    Mount mount{root_};
    for (const std::string_view segment : segmentsOf(pattern)) {
        if (segment.starts_with(':') || segment.starts_with('*')) break;
        mount.target /= segment;
        ++mount.fixedSegments;
    }
    if (!route.staticAlias().empty()) {
        // A target has one spelling, or its rules would not be found for its files.
        const fs::path alias = below("/", narrow(route.staticAlias())).lexically_normal();
        mount.target = below(root_, alias.native());
    }
    return mount;
}

void StaticFiles::add(const Route& route) {
    routesByTarget_[mountOf(route).target].push_back(&route);
}

fs::path StaticFiles::locate(std::string_view path, const Route* route) const {
    const Mount mount = route != nullptr ? mountOf(*route) : Mount{root_};
    const fs::path file = below(mount.target, path, mount.fixedSegments);
    std::error_code missing;
    return fs::is_directory(file, missing) ? below(file, defaultDocument_) : file;
}

std::vector<const StaticFiles::Route*> StaticFiles::routesTo(const fs::path& file) const {
    // Of the targets that hold the file, the nearest sorts last.
    for (auto entry = routesByTarget_.rbegin(); entry != routesByTarget_.rend(); ++entry) {
        const auto& [target, routes] = *entry;
        const auto differs = std::mismatch(target.begin(), target.end(), file.begin(), file.end());
        if (differs.first == target.end()) return routes;
    }
    return {};
}

bool StaticFiles::isServable(const fs::path& file) {
    std::error_code missing;
    return fs::is_regular_file(file, missing) && fs::canonical(file, missing) == file &&
           access(file.c_str(), R_OK) == 0;
}

}  // namespace wshost
