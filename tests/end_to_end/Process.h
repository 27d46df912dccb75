#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace test {

using Arguments = std::vector<std::string>;

/// A child process, whose standard output and error are read as one text. It is killed if it still
/// runs when the object goes.
class Process {
public:
    explicit Process(Arguments command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// Reads until the output holds `text`. False if it ends first, or is silent for a minute.
    bool waitFor(std::string_view text);
    void signal(int number) const;

    /// Reads the rest of the output. Returns the exit code, or 128 and the signal that ended it.
    int wait();

    const std::string& output() const { return output_; }

private:
    bool readMore();

    pid_t id_ = 0;  // 0 once it has been waited for
    int pipe_;
    bool timedOut_ = false;
    std::string output_;
};

}  // namespace test
