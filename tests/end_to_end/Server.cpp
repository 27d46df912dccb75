/*
 * Starts wshost as a child process, learns its port from what it prints, and puts requests to it
 * through curl. The constructor returns only once the server listens, so a request may follow at
 * once. ask() splits curl's output into status, head and body, and stop() ends the server, checks
 * how it ended and returns its whole output.
 */
#include "end_to_end/Server.h"

#include <cstdlib>
#include <stdexcept>

#include <gmock/gmock.h>

namespace test {
namespace {

Arguments operator+(Arguments head, const Arguments& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

Arguments Server::command(const Arguments& arguments, const Arguments& environment) {
    Arguments launcher = {"env"};
    for (const char* name :
         {"WSHOST_API_KEY", "KZRT_PATH", "OXSHAREDDIR", "OX_TRACE_FILE", "OX_TRACE_CONFIG_DIR"}) {
        // Settings of the caller's own environment must not leak into a test. The -u options
        // precede the settings because env takes options only before the first NAME=value.
        launcher = launcher + Arguments{"-u", name};
    }
    launcher = launcher + Arguments{"LC_ALL=C.UTF-8"} + environment;
    if (std::string_view(EMULATOR) != "") launcher.push_back(EMULATOR);
    return launcher + Arguments{WSHOST} + arguments;
}

Server::Server(const Arguments& arguments, const Arguments& environment)
    : process_(command(Arguments{"--port", "0"} + arguments, environment)) {
    constexpr std::string_view kAddress = "Listening on http://127.0.0.1:";
    const std::string& output = process_.output();
    if (!process_.waitFor(kAddress)) throw std::runtime_error("wshost did not start:\n" + output);
    // stoi stops at the slash after the number, so "40123/" gives 40123.
    port_ = std::to_string(std::stoi(output.substr(output.find(kAddress) + kAddress.size())));
}

const std::string& Server::stop(int signal, int exitStatus) {
    using namespace testing;
    // Only the first call signals and checks. The destructor calls stop() too, and after a stop
    // made by the test it must not expect a second exit or another status.
    if (!std::exchange(stopped_, true)) {
        process_.signal(signal);
        EXPECT_EQ(process_.wait(), exitStatus);
        const auto end = exitStatus == 0 ? Matcher<std::string>(EndsWith("Stopped.\n"))
                                         : Matcher<std::string>(Not(HasSubstr("Stopped.")));
        EXPECT_THAT(process_.output(), AllOf(HasSubstr("Shutting down"), end,
                                             Not(ContainsRegex("Sanitizer|runtime error"))));
    }
    return process_.output();
}

Arguments Server::curl(const std::string& path, const Arguments& options) const {
    return Arguments{"curl",         "--disable", "--silent",    "--noproxy",  "*",
                     "--path-as-is", "--globoff", "--no-buffer", "--max-time", "30"} +
           options + Arguments{url(path)};
}

Reply Server::ask(const std::string& path, const Arguments& options) const {
    Process client(curl(path, options + Arguments{"--include"}));
    Reply reply{client.wait(), 0, "", client.output()};
    // curl prints interim heads such as 100 Continue as well, so heads are taken off until one has
    // a status of 200 or more. The head keeps its last line break: in "HTTP/1.1 200 OK\r\nA:
    // b\r\n\r\nhi" the blank line is found at 21, the head takes 23 characters, and erasing 25
    // leaves "hi".
    while (reply.status < 200 && reply.body.starts_with("HTTP/")) {
        reply.head = reply.body.substr(0, reply.body.find("\r\n\r\n") + 2);
        reply.body.erase(0, reply.head.size() + 2);
        reply.status = std::stoi(reply.head.substr(reply.head.find(' ')));
    }
    return reply;
}

}  // namespace test
