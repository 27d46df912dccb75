#pragma once

#include <signal.h>

#include <string>

#include "end_to_end/Process.h"

namespace test {

struct Reply {
    int curlExit;
    int status;
    std::string head;  // in whole lines
    std::string body;
};

/// wshost on a free port, with curl as its client. The test fails unless it shuts down cleanly,
/// which it does only if it has not misused the engine.
class Server {
public:
    /// `environment` holds NAME=value settings, on top of a UTF-8 locale.
    explicit Server(const Arguments& arguments, const Arguments& environment = {});
    ~Server() { stop(); }

    /// The command that runs wshost, under the emulator if there is one.
    static Arguments command(const Arguments& arguments, const Arguments& environment = {});

    /// Returns all that it has printed. A test that expects wshost to end with another exit status
    /// names it; wshost must not claim then that it stopped.
    const std::string& stop(int signal = SIGTERM, int exitStatus = 0);

    const std::string& port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + port_ + path; }

    /// The command that asks for a path exactly as it is written, and prints the body at once.
    Arguments curl(const std::string& path, const Arguments& options = {}) const;
    Reply ask(const std::string& path, const Arguments& options = {}) const;

private:
    Process process_;
    std::string port_;
    bool stopped_ = false;
};

}  // namespace test
