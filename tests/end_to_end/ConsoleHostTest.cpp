/*
 * Checks the console host as a child process, and its request handler once in this process. The
 * first two tests write request lines to a file, which runConsoleHost gives the host as standard
 * input, and compare the exit status and the joined output with what is expected. The last test
 * calls WriteOutput on a Handler directly, to pass lengths that no request line sets.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "ConsoleHost/Handler.h"
#include "end_to_end/Process.h"
#include "support/TempDirectory.h"

namespace test {
namespace {

using namespace testing;

// One request line and the answer line it should give, both without their line ends, which the
// test adds.
struct Exchange {
    std::string request;
    std::string answer;
};

/// Runs the example host on the service directories, with the requests as its input.
Process runConsoleHost(const std::string& requests,
                       const Arguments& directories = {EXAMPLES "/Toolbox", EXAMPLES "/Sensors"}) {
    const std::string enginePath = std::string("KZRT_PATH=") + ENGINE_DIRECTORY;
    // A value of OXSHAREDDIR in the caller's environment must not reach the host, and the fixed
    // locale keeps the conversion of URLs the same on each machine.
    Arguments command = {"env", "-u", "OXSHAREDDIR", enginePath, "LC_ALL=C.UTF-8"};
    // The emulator comes before the program, so that env starts the emulator and the emulator runs
    // the host.
    if (std::string_view(EMULATOR) != "") command.push_back(EMULATOR);
    command.push_back(CONSOLEHOST);
    command.insert(command.end(), directories.begin(), directories.end());

    // The shell is there only for the redirection of the input. With exec the command takes the
    // shell's place, so Process signals and waits for the command itself. The single quotes keep
    // spaces and shell characters literal, so no argument or path may hold a single quote.
    std::string line = "exec";
    for (const std::string& argument : command) line += " '" + argument + '\'';
    return Process({"/bin/sh", "-c", line + " <'" + requests + '\''});
}

TEST(Examples, ConsoleHostAnswersBothExamplesWithoutHttp) {
    // The order counts: the second visits request gives 2 because the session of the first lasts
    // for the whole run.
    const std::vector<Exchange> exchanges = {
        {"GET /Toolbox/add/2/3", R"(200 {"sum":5})"},
        {"GET /Toolbox/add/2/4294967296", "400 A value does not fit its terminal."},
        {"GET /Toolbox/echo/a%2Fb%3Fc?d=e", R"(200 {"text":"a\/b?c"})"},
        {"GET /Toolbox/echo/%C3%A9", "400 The path does not parse."},
        {"GET /Toolbox/visits", R"(200 {"visits":1})"},
        {"GET /Toolbox/visits", R"(200 {"visits":2})"},
        {"GET /Toolbox/countdown/2", "200 2\n1\nLift-off!"},
        {"GET /Toolbox/secret", "403 The route has access rules."},
        {"GET /Toolbox/index.html", "404 No such route."},
        {"POST /Toolbox/add/2/3", "404 No such route."},
        {"GET /Sensors/scale/2.5/4", R"(200 {"product":10})"},
        {"GET /Sensors/greet?name=Ada", "200 Hello, Ada!"},
        {"POST /Sensors/greet name=Bob+Lee", "404 No such route."},
        {"GET /Sensors/greet name=Bob+Lee", "200 Hello, Bob Lee!"},
        {"GET /Nowhere/add/2/3", "404 No such service."},
        {"FETCH /Toolbox/add/2/3", "400 Not a request."},
    };
    const TempDirectory files;
    std::string requests;
    std::string answers = "Toolbox (STARTED)\nSensors (STARTED)\n";
    for (const auto& [request, answer] : exchanges) {
        requests += request + '\n';
        answers += answer + '\n';
    }

    Process host = runConsoleHost(files.write("requests", requests));
    EXPECT_EQ(host.wait(), 0);
    // The whole text is compared, so a line too many fails as well, and standard error is part of
    // it.
    EXPECT_EQ(host.output(), answers);
}

// Every test of the host relies on this to see a misuse made while a request was served, a handle
// that it left live or one that it freed twice.
TEST(Examples, ConsoleHostReportsEachMisuseOfTheEngineWhenItStops) {
    constexpr int kEngineMisused = 3;
    const TempDirectory files;
    Process host = runConsoleHost(
        files.write(
            "requests",
            "GET /Misuser/stray\nGET /Misuser/stray\nGET /Misuser/twice\nGET /Misuser/leak\n"),
        {MISUSER});
    EXPECT_EQ(host.wait(), kEngineMisused);
    const std::string misuse = "consolehost: the engine was misused: ";
    const std::string stray = misuse + "a ZEL asked for a terminal that it does not have\n";
    // Each stray request gets a line of its own, while misuses of handles are only counted: the
    // second disposal in Twice and the handle of Leak give 1 each.
    EXPECT_THAT(host.output(), EndsWith("\n200 {\"out\":0}\n200 {\"out\":0}\n" + stray + stray +
                                        misuse + "uses of handles that were not live: 1\n" +
                                        misuse + "handles left live: 1\n"));
}

// A length comes from the service unchecked, so the handler must not take a negative one as a size.
TEST(Examples, ConsoleHostReadsANegativeLengthAsUpToTheNul) {
    // The text passed below has 5 characters with a NUL at index 2. A negative length gives the 2
    // before it, 5 gives them all, and 0 gives none. The smallest int32_t is a case of its own, as
    // negating it overflows.
    const struct {
        int32_t length;
        std::string written;
    } cases[] = {
        {ws::runtime::IRequestAPIHandler::kNulTerminated, "ab"},
        {-2, "ab"},
        {std::numeric_limits<int32_t>::min(), "ab"},
        {0, ""},
        {5, std::string("ab\0cd", 5)},
    };
    for (const auto& c : cases) {
        const console::Request request;
        console::Response response;
        console::Session session;
        console::Handler handler(1, request, response, session);
        auto status = ws::StatusChain::cleared();
        static_cast<ws::runtime::IRequestAPIHandler&>(handler).WriteOutput("ab\0cd", c.length,
                                                                           status);
        EXPECT_EQ(response.body, c.written) << c.length;
        EXPECT_EQ(status.code(), 0);
    }
}

}  // namespace
}  // namespace test
