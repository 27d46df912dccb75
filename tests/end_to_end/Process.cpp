/*
 * Runs a command with its output and errors joined in one pipe, and gathers what it prints. All
 * reading goes through readMore: waitFor calls it until a text turns up, and wait until the pipe
 * ends or is silent too long, after which the child is reaped. The id is then 0, which keeps later
 * signals from a process that may have been given the same number.
 */
#include "end_to_end/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace test {

Process::Process(Arguments command) {
    std::vector<char*> arguments;
    for (std::string& argument : command) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    pipe_ = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const int error =
        posix_spawnp(&id_, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the writing end, or the pipe would never end and wait()
    // would sit out the full minute.
    close(ends[1]);
    if (error != 0) throw std::runtime_error("cannot run " + command[0]);
}

Process::~Process() {
    signal(SIGKILL);
    if (id_ != 0) wait();
    close(pipe_);
}

bool Process::readMore() {
    constexpr int kPatience = 60'000;
    pollfd source{pipe_, POLLIN, 0};
    timedOut_ = poll(&source, 1, kPatience) != 1;
    char block[4096];
    const ssize_t size = timedOut_ ? 0 : read(pipe_, block, sizeof block);
    if (size > 0) output_.append(block, size);
    return size > 0;
}

bool Process::waitFor(std::string_view text) {
    while (output_.find(text) == std::string::npos) {
        if (!readMore()) return false;
    }
    return true;
}

void Process::signal(int number) const {
    if (id_ != 0) kill(id_, number);
}

int Process::wait() {
    while (readMore()) continue;
    // Output that merely stopped does not mean that the child has ended, and waitpid could block
    // for good. A child killed here gives 128 + 9 = 137.
    if (timedOut_) signal(SIGKILL);
    int status = 0;
    waitpid(std::exchange(id_, 0), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test
