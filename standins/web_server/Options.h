#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wshost {

/// What the command line and the environment ask of wshost.
struct Options {
    static const char* const kUsage;

    /// Takes the arguments after the program's name. Throws std::invalid_argument.
    static Options parse(std::span<char* const> arguments);

    bool help = false;
    bool trace = false;
    uint16_t port = 8080;
    std::vector<std::string> serviceDirectories;
    std::string apiKey;  ///< empty when there is none
};

}  // namespace wshost
