/*
 * Runs wshost as a child process and checks its answers, its log and its exit status. Most tests
 * fill a table of exchanges and hand it to expect(), which asks for them one after another through
 * curl. The services are the two examples, one that misuses the engine, and Probe, whose
 * descriptor the fixture collects in its members and writes when a test starts the server. A
 * Server checks for a clean shutdown when it goes out of scope, so tests that never call stop()
 * check that too.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "end_to_end/Server.h"
#include "support/NotAFile.h"
#include "support/TempDirectory.h"

namespace test {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const std::string kToolbox = EXAMPLES "/Toolbox";
const std::string kSensors = EXAMPLES "/Sensors";
// Sets the key that kKey sends, so the two must change together.
const std::string kKeySetting = "WSHOST_API_KEY=open sesame";
const Arguments kKey = {"-H", "X-API-Key: open sesame"};
// With this header curl sends the body in chunks and gives no length, so the server learns the
// size only while it reads.
const Arguments kChunked = {"-H", "Transfer-Encoding: chunked"};
// The largest body that is accepted, 1,048,576 bytes. The tests send exactly this much and one
// byte more, so it has to match the server's own limit.
constexpr size_t kMaxBodySize = 1 << 20;

// A request and what it should give. The two matchers accept anything by default, so a row names
// only what it checks.
struct Exchange {
    std::string path;
    Arguments options;
    int status;
    Matcher<std::string> body = _;
    Matcher<std::string> head = _;
};

void expect(const Server& server, const std::vector<Exchange>& exchanges) {
    // The rows run in order, each in a curl process of its own. A row may therefore build on the
    // state that an earlier one left in the server, such as a session, but not on its connection.
    for (const auto& [path, options, status, body, head] : exchanges) {
        SCOPED_TRACE(path + ' ' + PrintToString(options));
        const Reply reply = server.ask(path, options);
        EXPECT_EQ(reply.curlExit, 0);
        EXPECT_EQ(reply.status, status);
        EXPECT_THAT(reply.body, body);
        EXPECT_THAT(reply.head, head);
    }
}

Matcher<std::string> hasHeader(const std::string& line) {
    // The line breaks on both sides make this match whole lines only. It finds the last header
    // too, since Reply::head keeps its closing line break. Two lines joined by a line break match
    // if they stand next to each other.
    return HasSubstr("\r\n" + line + "\r\n");
}

std::string repeated(const std::string& text, size_t count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

/// Asks for a path `count` times over several connections at once, and returns all the bodies.
std::string askInParallel(const Server& server, const std::string& path, int count) {
    // curl itself expands [1-200] into 200 URLs, for which --no-globoff has to undo the --globoff
    // of Server::curl. Up to eight transfers run at once and may end in any order, so this suits
    // only paths whose answers are all the same.
    Process client(server.curl(path + "?[1-" + std::to_string(count) + ']',
                               {"--parallel", "--parallel-immediate", "--parallel-max", "8",
                                "--no-globoff", "--no-progress-meter"}));
    EXPECT_EQ(client.wait(), 0);
    return client.output();
}

using Clock = std::chrono::steady_clock;

/// A connection that sends the first half of a request's head, and then nothing.
class StalledClient {
public:
    explicit StalledClient(const std::string& port)
        : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // There is no blank line at the end, so the head is unfinished and the server has to wait
        // for more.
        constexpr std::string_view kHalf = "GET /Toolbox/add/2/3 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // MSG_NOSIGNAL makes a send on a closed connection fail here, where otherwise SIGPIPE
        // would end the test program.
        if (socket_ < 0 || connect(socket_, reinterpret_cast<sockaddr*>(&server), sizeof server) ||
            send(socket_, kHalf.data(), kHalf.size(), MSG_NOSIGNAL) != std::ssize(kHalf)) {
            throw std::runtime_error("cannot reach wshost");
        }
    }
    // A copy would close the same descriptor a second time.
    StalledClient(const StalledClient&) = delete;
    StalledClient& operator=(const StalledClient&) = delete;
    ~StalledClient() { close(socket_); }

    /// Whether the server closes the connection before the deadline. What it sends is dropped.
    bool isCutOffBy(Clock::time_point deadline) const {
        std::array<char, 512> block;
        for (pollfd event{socket_, POLLIN, 0}; Clock::now() < deadline;) {
            // Rounded up, because a remainder under a millisecond would otherwise become a wait of
            // 0 and make the loop spin. A poll that times out or is interrupted goes back to the
            // check of the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (poll(&event, 1, static_cast<int>(left.count())) != 1) continue;
            // 0 is an orderly close and a negative result a reset; both count as cut off.
            if (recv(socket_, block.data(), block.size(), 0) <= 0) return true;
        }
        return false;
    }

private:
    const int socket_;
};

// The examples

TEST(Examples, ToolboxAnswersOnAllItsRoutes) {
    const TempDirectory files;
    const std::string jar = files / "cookies";
    // The jar is both read and written, so the second visit sends the cookie that the first was
    // given and counts 2. The visit without the jar starts a session of its own at 1.
    const Arguments cookies = {"-b", jar, "-c", jar};
    const std::string upload = "file=@" + files.write("notes.txt", "12345").string();
    const Server server({kToolbox}, {kKeySetting});

    // Two kinds of overflow are told apart. In 2147483647 + 1 both numbers fit their terminals and
    // only the sum does not, which gives 422; 4294967296 does not fit to begin with, which gives
    // 400. In the echo row a plus stays a plus, and %2541 is decoded just once, to %41. The last
    // two rows ask for files that lie in the service's directory but are not for clients.
    const std::vector<Exchange> exchanges = {
        {"/Toolbox/add/2/3", {}, 200, R"({"sum":5})", hasHeader("Content-Type: application/json")},
        {"/Toolbox/add/2147483647/1", {}, 422},
        {"/Toolbox/add/2/4294967296", {}, 400},
        {"/Toolbox/add/2/3", {"--http1.0"}, 200, R"({"sum":5})", hasHeader("Connection: close")},
        {"/Toolbox/add/2/3", {"-X", "POST"}, 404},
        {"/Toolbox/add/2/3", {"-X", "PATCH"}, 404},
        {"/Toolbox/add/2/3/4", {}, 404},
        {"/Toolboxes/add/2/3", {}, 404},
        {"/", {}, 404},
        {"/Toolbox/echo/a+b%20%22%2541/c?d", {}, 200, R"({"text":"a+b \"%41\/c"})"},
        {"/Toolbox/echo/a%00b", {}, 400},
        {"/Toolbox/echo/%C3%A9", {}, 400},
        {"/Toolbox/echo.xml/a%3Cb",
         {},
         200,
         "<Response><Terminal><Name>text</Name><Value>a&lt;b</Value></Terminal></Response>",
         hasHeader("Content-Type: application/xml; charset=utf-8")},
        {"/Toolbox/visits", cookies, 200, R"({"visits":1})"},
        {"/Toolbox/visits", cookies, 200, R"({"visits":2})"},
        {"/Toolbox/visits", {}, 200, R"({"visits":1})"},
        {"/Toolbox/upload", {"-F", "title=T", "-F", upload}, 200, "title: T\nnotes.txt: 5 bytes\n"},
        {"/Toolbox/countdown/2", {}, 200, "2\n1\nLift-off!\n", HasSubstr("chunked")},
        {"/Toolbox/countdown/1", {"--http1.0"}, 200, "1\nLift-off!\n", Not(HasSubstr("chunked"))},
        {"/Toolbox/secret", {}, 403},
        {"/Toolbox/secret", kKey, 200, StartsWith(R"({"secret":)")},
        {"/Toolbox", {}, 200, HasSubstr("<h1>Toolbox"), hasHeader("Content-Type: text/html")},
        {"/Toolbox/index.html", {}, 200, HasSubstr("<h1>Toolbox")},
        {"/Toolbox/WebService.ini", {}, 404},
        {"/Toolbox/libtoolbox.so", {}, 404},
    };
    expect(server, exchanges);
    EXPECT_EQ(askInParallel(server, "/Toolbox/add/2/3", 200), repeated(R"({"sum":5})", 200));
}

TEST(Examples, TextFromAClientCannotWriteLinesIntoTheLog) {
    // With the trace, whose lines also give the path, and not only the errors.
    Server server({"--trace", kToolbox});
    // Decodes to text that looks like a line of the log. The requests put it after a line feed, a
    // carriage return, and a backslash with an n, so that it would start a line of its own if the
    // log wrote the value as it came.
    const std::string forged = "FORGED%20|%20ERROR%20|%20ridor%20|%20line";
    expect(server, {{"/Toolbox/add/99999999999%0A" + forged + "/1", {}, 400},
                    {"/Toolbox/add/99999999999%0D" + forged + "/1", {}, 400},
                    {"/Toolbox/add/99999999999%5Cn" + forged + "/1", {}, 400}});
    const std::string log = server.stop();
    EXPECT_THAT(log, Not(HasSubstr("\r")));
    EXPECT_THAT(log, Not(ContainsRegex("(^|\n)FORGED")));
    // What the log should show in their place: \n, \r, and \\n with the backslash doubled. The
    // doubling lets a reader tell a backslash that the client sent from a line feed that was
    // escaped.
    for (const char* escaped : {"\\n", "\\r", "\\\\n"}) {
        EXPECT_THAT(log, HasSubstr(std::string("value [99999999999") + escaped +
                                   "FORGED | ERROR | ridor | line]\n"));
    }
}

TEST(Examples, PathBytesThatAreNoTextInTheLocaleAreRefused) {
    const std::string refused =
        "The path holds a multi-byte character, or bytes that are no text in the locale.\n";
    // %FF never occurs in UTF-8, %C0%AF is an overlong form of the slash, and %C3%A9 is a proper
    // character of two bytes; all three are refused alike. The temporary server lives until
    // expect() returns, so it has stopped before the next one starts.
    expect(Server({kToolbox}), {{"/Toolbox/echo/a%FFb", {}, 400, refused},
                                {"/Toolbox/echo/%C0%AF", {}, 400, refused},
                                {"/Toolbox/echo/%C3%A9", {}, 400, refused},
                                {"/Toolbox/echo/a%3Fb", {}, 200, R"({"text":"a?b"})"}});
    // In the C locale the two bytes of %C3%BC must be refused as well, and not turned into
    // question marks. The second row sends real question marks, which are ordinary text.
    expect(Server({kToolbox}, {"LC_ALL=C"}),
           {{"/Toolbox/echo/J%C3%BCrgen", {}, 400, refused},
            {"/Toolbox/echo/J%3F%3Frgen", {}, 200, R"({"text":"J??rgen"})"}});
}

TEST(Examples, HeadIsAnsweredWhereverGetIsWithTheSameHead) {
    const Server server({kToolbox});
    // The status and head that HEAD should give; the loop also compares the head with that of GET.
    // The first length is that of {"sum":5}, 9 bytes, though no body follows. /Toolbox/upload is
    // there for POST only, so it is not found.
    const struct {
        const char* path;
        int status;
        Matcher<std::string> head;
    } cases[] = {
        {"/Toolbox/add/2/3", 200, hasHeader("Content-Length: 9")},
        {"/Toolbox/", 200, HasSubstr("Content-Length: ")},
        {"/Toolbox/index.html", 200, HasSubstr("Content-Length: ")},
        {"/Toolbox/countdown/1", 200, hasHeader("Transfer-Encoding: chunked")},
        {"/Toolbox/secret", 403, HasSubstr("Content-Length: ")},
        {"/Toolbox/upload", 404, _},
        {"/Toolbox/nowhere", 404, _},
    };
    for (const auto& [path, status, head] : cases) {
        SCOPED_TRACE(path);
        const Reply get = server.ask(path);
        const Reply reply = server.ask(path, {"--head"});
        EXPECT_EQ(reply.curlExit, 0);
        EXPECT_EQ(reply.status, status);
        EXPECT_THAT(reply.head, head);
        // Compares the heads whole, so a header that one of the two lacks fails, and so would one
        // whose value changes from request to request.
        EXPECT_EQ(reply.head, get.head);
        EXPECT_EQ(reply.body, "");
    }
}

// A private context, and so the 7 seconds of its release.
TEST(Examples, SensorsRunsItsZELsAndShutsDownInOrder) {
    Server server({kSensors, kToolbox});
    expect(server, {{"/Sensors/scale/2.5/4", {}, 200, R"({"product":10})"},
                    {"/Sensors/scale/2.5/much", {}, 400},
                    {"/Sensors/greet?name=Ada", {}, 200, "Hello, Ada!\n"},
                    {"/Sensors/greet", {}, 200, "Hello, stranger!\n"},
                    {"/Toolbox/add/2/3", {}, 200, R"({"sum":5})"}});
    EXPECT_EQ(askInParallel(server, "/Sensors/scale/3/4", 100), repeated(R"({"product":12})", 100));

    nlohmann::json signal;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The first points may not be there when the service has just started, so the waveform is
    // asked for again until it has three, for at most 30 seconds. On the first turn signal is
    // null; indexing makes it an object, and its "Y" has size 0.
    while (signal["Y"].size() < 3 && std::chrono::steady_clock::now() < deadline) {
        signal = nlohmann::json::parse(server.ask("/Sensors/waveform").body).at("signal");
    }
    ASSERT_GE(signal["Y"].size(), 3U);
    EXPECT_NE(signal["Y"][0], signal["Y"][1]);
    EXPECT_EQ(signal["dt"], 0.1);

    // Uses SIGINT where the other tests mostly stop with SIGTERM. The output must list the
    // services with their routes and mention the wait at the release, but hold no error of the
    // ServiceManager.
    EXPECT_THAT(server.stop(SIGINT),
                AllOf(HasSubstr("Sensors (Y_REST, STARTED)\n  GET     /Sensors/scale/:value/"),
                      HasSubstr("  POST    /Toolbox/upload\n"), HasSubstr("7 seconds"),
                      Not(HasSubstr("| ridor | ServiceManager |"))));
}

/// A copy of Sensors whose descriptor gives one key of a terminal of Scale another value.
fs::path sensorsWith(const TempDirectory& directory, const std::string& terminal,
                     const std::string& key, const std::string& value) {
    // Works on a copy, so the example itself stays as it is for the tests that run beside this
    // one.
    fs::copy(kSensors, directory / "Sensors", fs::copy_options::recursive);
    std::string descriptor = directory.read("Sensors/WebService.ini");
    const std::string assignment = key + " = ";
    const size_t section = descriptor.find("[Scale_" + terminal + "]\n");
    // The same key occurs in several sections, so the search starts at the section of the
    // terminal. A section that is not found passes its npos on, and one check covers both. The
    // search does not stop at the next section, so the key has to exist in this one.
    const size_t at = section == std::string::npos ? section : descriptor.find(assignment, section);
    if (at == std::string::npos) throw std::runtime_error("Sensors has no " + terminal + ' ' + key);
    const size_t start = at + assignment.size();
    // Replaces only what stands between "key = " and the end of the line: "ConnPaneNum = 0"
    // becomes "ConnPaneNum = 3".
    descriptor.replace(start, descriptor.find('\n', start) - start, value);
    directory.write("Sensors/WebService.ini", descriptor);
    return directory / "Sensors";
}

// The checksum of a ZEL's pane covers neither the connector numbers nor the types that the
// descriptor gives its terminals.
TEST(Examples, SensorsWhoseDescriptorDisagreesWithItsZELAnswersAndServesOn) {
    const std::string failed = "The service failed with status -67011.\n";
    const std::string refused = "CopyParamDataToTerminal_ copy data to terminal failed; type=[";
    // A wrong input ends the call: the value cannot be copied to its connector, the log says why,
    // and the client gets 500. A wrong output does not: the answer is 200 with null or an empty
    // text in place of the product, and no error is logged.
    const struct {
        const char* terminal;
        const char* key;
        const char* value;
        int status;
        std::string body;
        Matcher<std::string> log;
    } cases[] = {
        {"value", "ConnPaneNum", "3", 500, failed, HasSubstr(refused + "14] connPaneNum=[3]")},
        {"value", "ConnPaneNum", "5", 500, failed, HasSubstr(refused + "14] connPaneNum=[5]")},
        {"product", "ConnPaneNum", "9", 200, R"({"product":null})", Not(HasSubstr("| ERROR |"))},
        {"value", "KZTypeString", "String", 500, failed, HasSubstr(refused + "1] connPaneNum=[0]")},
        {"product", "KZTypeString", "String", 200, R"({"product":""})",
         Not(HasSubstr("| ERROR |"))},
    };
    // The servers run side by side, so that the releases of their contexts overlap.
    std::vector<std::unique_ptr<TempDirectory>> directories;
    // Declared after the directories and so destroyed before them: each server stops while its
    // files still exist.
    std::vector<std::unique_ptr<Server>> servers;
    for (const auto& c : cases) {
        const auto& directory = directories.emplace_back(std::make_unique<TempDirectory>());
        servers.push_back(std::make_unique<Server>(
            Arguments{sensorsWith(*directory, c.terminal, c.key, c.value)}));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.terminal) + ' ' + c.key + " = " + c.value);
        // Asked twice, because the first failure must not change how the ZEL answers the next
        // call. The last row shows that another ZEL of the same service still works.
        expect(*servers[i], {{"/Sensors/scale/2/3", {}, c.status, c.body},
                             {"/Sensors/scale/2/3", {}, c.status, c.body},
                             {"/Sensors/greet", {}, 200, "Hello, stranger!\n"}});
    }
    std::vector<std::future<std::string>> logs;
    for (const auto& server : servers) {
        // With std::launch::async each stop starts at once on its own thread. The default policy
        // could put the calls off until get(), and the releases would then run one after another.
        logs.push_back(std::async(std::launch::async, [&server] { return server->stop(); }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_THAT(logs[i].get(), cases[i].log);
}

// The command line, and services that do not come up

TEST(Wshost, ExplainsWhyItDoesNotServe) {
    // Runs until the end of the test, so that its port is taken when the last case asks for it.
    const Server other({kToolbox});
    // Exit status 2 stands for a command line that cannot be used, and 1 for a start that failed.
    // 65536 is one more than the largest port.
    const struct {
        Arguments arguments;
        int exit;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "usage: wshost [--port N] [--trace] SERVICE_DIR..."},
        {{}, 2, "no service directory"},
        {{"--verbose", kToolbox}, 2, "unknown option --verbose"},
        {{"--port", "65536", kToolbox}, 2, "--port needs a number"},
        {{kToolbox, "--port"}, 2, "--port needs a number"},
        {{"--port", "0", "/nowhere"}, 1, "no service could be loaded"},
        {{"--port", other.port(), kToolbox}, 1, "cannot listen on 127.0.0.1:"},
    };
    for (const auto& [arguments, exit, says] : cases) {
        // Uses Process directly, since the constructor of Server throws when the program ends
        // without listening.
        Process wshost(Server::command(arguments));
        EXPECT_EQ(wshost.wait(), exit) << wshost.output();
        EXPECT_THAT(wshost.output(), HasSubstr(says));
    }
}

TEST(Wshost, ADescriptorThatIsNoRegularFileFailsOnlyItsOwnLoad) {
    const TempDirectory broken;
    for (const NotAFile kind : {NotAFile::kFifo, NotAFile::kZeroDevice, NotAFile::kRandomDevice}) {
        SCOPED_TRACE(nameOf(kind));
        place(kind, broken / "WebService.ini");
        // The broken directory comes before Toolbox. If reading it hung or ended the program,
        // Toolbox would never be served.
        Server server({"--trace", broken.path(), kToolbox});
        expect(server, {{"/Toolbox/add/2/3", {}, 200, R"({"sum":5})"}});
        EXPECT_THAT(server.stop(),
                    AllOf(HasSubstr("Error [-5001] parsing WebService.ini"),
                          HasSubstr("cannot load " + broken.path().string() + ": status -67012")));
    }
}

// Every test that stops wshost relies on this to see a misuse made while a request was served,
// a handle that it left live or one that it freed twice.
TEST(Wshost, ReportsEachMisuseOfTheEngineWhenItStops) {
    constexpr int kEngineMisused = 3;
    const std::string misuse = "wshost: the engine was misused: ";
    const std::string stray = misuse + "a ZEL asked for a terminal that it does not have\n";
    Server server({MISUSER});
    // The answers are given before any misuse is reported: a handle freed twice or left live still
    // gives 200, and only the exit tells of it.
    expect(server, {{"/Misuser/stray", {}, 500},
                    {"/Misuser/stray", {}, 500},
                    {"/Misuser/twice", {}, 200, R"({"out":0})"},
                    {"/Misuser/leak", {}, 200, R"({"out":0})"}});
    // This call has to name the expected status. The destructor would expect 0, but finds the
    // server already stopped.
    EXPECT_THAT(server.stop(SIGTERM, kEngineMisused),
                EndsWith('\n' + stray + stray + misuse + "uses of handles that were not live: 1\n" +
                         misuse + "handles left live: 1\n"));
}

TEST(Wshost, ClientsThatStallInTheirHeadsNeitherHoldUpOthersNorStay) {
    using namespace std::chrono_literals;
    constexpr int kStalledClients = 48;  // a few dozen, fewer than wshost has threads
    const Server server({kToolbox});
    std::vector<std::unique_ptr<StalledClient>> stalled;
    stalled.reserve(kStalledClients);
    for (int i = 0; i < kStalledClients; ++i) {
        stalled.push_back(std::make_unique<StalledClient>(server.port()));
    }
    // Taken after the last client has sent its half, so each of them has been waiting at least
    // since then.
    const auto stalledAt = Clock::now();

    // The kernel hands connections over in the order they came, so this one is behind them all.
    EXPECT_EQ(server.ask("/Toolbox/add/2/3").body, R"({"sum":5})");
    // Less than the time a head may take, so the answer cannot have come only because stalled
    // clients were cut off first.
    EXPECT_LT(Clock::now() - stalledAt, 2s);

    // Five seconds is all that a head may take, and a little more is given for a loaded machine.
    const auto isCutOff = [&](const auto& client) { return client->isCutOffBy(stalledAt + 8s); };
    // The clients are asked one after another, but all against the same deadline, so the check
    // does not take longer with their number.
    EXPECT_EQ(std::count_if(stalled.begin(), stalled.end(), isCutOff), kStalledClients);
}

/// A directory with the service Probe, whose actions are listed in Probe.cpp.
class Probe : public Test {
protected:
    // The four methods have the same terminals and differ only in how their output is sent. The
    // route /do/:action is added for each of three HTTP methods. Nothing is written to the
    // descriptor yet, so a test can still add routes and keys before it serves.
    Probe() {
        addMethod("Buffered", "OutputMode = Stream");
        addMethod("Raw", "OutputMode = Stream\nBufferMode = Unbuffered");
        addMethod("Text", "TerminalOutputType = PlainText");
        addMethod("Page", "TerminalOutputType = HTML");
        for (const char* method : {"GET", "POST", "HEAD"}) {
            addRoute("/do/:action", "Type = Method\nVavName = Buffered", method);
        }
        fs::copy_file(PROBE_LIBRARY, directory_ / "libprobe.so");
        fs::create_directory(directory_ / "tmp");
    }

    void addRoute(const std::string& pattern, const std::string& keys,
                  const std::string& method = "GET") {
        // Numbers the sections from 1. The constructor has added three, so the first route of a
        // test is RoutingTemplate_4. prepare() writes the same counter as NumRoutingTemplates, so
        // a section added any other way would not be counted.
        sections_ += "[RoutingTemplate_" + std::to_string(++routes_) + "]\nTemplate = " + pattern +
                     "\nHttpMethod = " + method + '\n' + keys + '\n';
    }

    // Takes copies, to which prepare() adds. An environment given here replaces the default one,
    // so wshost then has no key unless the test sets it.
    Server serve(Arguments arguments = {}, Arguments environment = {kKeySetting}) {
        prepare(arguments, environment);
        return Server(arguments, environment);
    }

    /// Adds the service directory, with its descriptor written, and what it needs to run.
    void prepare(Arguments& arguments, Arguments& environment) {
        // Writes the descriptor anew from the current members, so a test may change serviceKeys_
        // and serve again.
        directory_.write("WebService.ini",
                         "[Service]\nServiceName = Probe\nServiceType = C_REST\n"
                         "ServiceDllPath = libprobe.so\nVavList = Buffered:Raw:Text:Page\n"
                         "DefaultDocument = index.html\nNumRoutingTemplates = " +
                             std::to_string(routes_) + '\n' + serviceKeys_ + '\n' + sections_);
        // Added after the test's own directories, so Probe loads after them.
        arguments.push_back(directory_.path());
        // The server's temporary files go into the test's own directory, where a test can check
        // that none is left.
        environment.push_back("TMPDIR=" + (directory_ / "tmp").string());
    }

    /// As curl takes the content of a file.
    std::string fileWith(const std::string& name, const std::string& content) {
        return '@' + directory_.write(name, content).string();
    }

    const TempDirectory directory_;
    std::string serviceKeys_;

private:
    void addMethod(const std::string& name, const std::string& keys) {
        const std::string string = "\nKZTypeString = String\n";
        // Writes the section of the method, then one for each terminal in its TerminalList, named
        // after both. The names "action" and "out" are those that ProbeRun reads and sets, and
        // each has its own connector, 0 and 1.
        sections_ += '[' + name + "]\nName = " + name + "\nTerminalList = in:out\n" + keys + '\n';
        sections_ += '[' + name + "_in]\nName = action\nConnPaneNum = 0\nIoStatus = input" + string;
        sections_ += '[' + name + "_out]\nName = out\nConnPaneNum = 1\nIoStatus = output" + string;
    }

    std::string sections_;
    int routes_ = 0;
};

TEST_F(Probe, ServicesThatFailAreReportedAndTheOthersServed) {
    const TempDirectory broken;
    broken.write("WebService.ini", "[Service]\nServiceName = Broken\nServiceType = Cobol\n");
    Server server =
        serve({"--trace", broken.path(), kToolbox, kToolbox}, {"PROBE_FAILS_TO_START=1"});
    // A service whose descriptor is refused is unknown and gives 404, while one that only failed
    // to start is known and gives 503. In the last row curl reads the semicolon as a header with
    // an empty value, which must not pass for a key that is not set.
    expect(server, {{"/Broken/", {}, 404},
                    {"/Probe/do/hello", {}, 503},
                    {"/Toolbox/add/2/3", {}, 200},
                    // No key is set, so none is right.
                    {"/Toolbox/secret", {}, 403},
                    {"/Toolbox/secret", {"-H", "X-API-Key;"}, 403}});
    EXPECT_THAT(server.stop(),
                AllOf(HasSubstr("Invalid ServiceType value [Cobol] in INI file"),
                      HasSubstr("cannot load " + broken.path().string() + ": status -67032"),
                      HasSubstr("cannot load " + kToolbox + ": status -67007"),
                      HasSubstr("| ridor | ServiceManager |")));
}

TEST_F(Probe, AStopDuringTheLoadsEndsThemAndStopsWhatWasLoaded) {
    const fs::path gate = directory_ / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // One signal asks for an orderly stop and gives 0. The second ends the process as the signal
    // does, which Process::wait() returns as 128 + 2 = 130.
    const struct {
        std::vector<int> signals;
        int exit;
    } cases[] = {{{SIGTERM}, 0}, {{SIGINT}, 0}, {{SIGTERM, SIGINT}, 128 + SIGINT}};
    for (const auto& [signals, exit] : cases) {
        SCOPED_TRACE(PrintToString(signals));
        Arguments arguments = {"--port", "0"};
        Arguments environment = {"PROBE_STARTS_AFTER=" + gate.string()};
        prepare(arguments, environment);
        // Comes after Probe, so the stop falls before its load, and its name must not appear in
        // the output.
        arguments.push_back(kToolbox);
        Process wshost(Server::command(arguments, environment));

        // Opening a FIFO for writing blocks until a reader has opened it. After this line
        // ProbeInit is therefore running, and the signal is sure to arrive during the load.
        const int writer = open(gate.c_str(), O_WRONLY | O_CLOEXEC);  // as the start waits
        ASSERT_GE(writer, 0);
        wshost.signal(signals.front());
        EXPECT_TRUE(wshost.waitFor("Shutting down")) << wshost.output();
        // The first stop waits for the start to end; a second one ends wshost at once.
        const bool again = signals.size() > 1;
        if (again) wshost.signal(signals.back());
        // With one signal, closing the gate is what lets the start end. With two it stays open
        // until wshost is gone, so only the second signal can have ended it.
        if (!again) close(writer);
        EXPECT_EQ(wshost.wait(), exit);
        if (again) close(writer);
        const auto stopped = exit == 0
                                 ? Matcher<std::string>(EndsWith("Probe finalized\nStopped.\n"))
                                 : Matcher<std::string>(Not(HasSubstr("Stopped.")));
        EXPECT_THAT(wshost.output(),
                    AllOf(stopped, Not(HasSubstr("Listening")), Not(HasSubstr("Toolbox (")),
                          Not(ContainsRegex("Sanitizer|runtime error"))));
    }
}

TEST_F(Probe, ServiceForOtherServersIsNotServed) {
    serviceKeys_ = "EnabledOnSpecificServers = other";
    expect(serve(), {{"/Probe/do/hello", {}, 503}});
    // The next serve() writes the descriptor with this value. The server above was a temporary and
    // has already stopped.
    serviceKeys_ = "EnabledOnSpecificServers = wshost";
    expect(serve(), {{"/Probe/do/hello", {}, 200}});
}

// The request handler

TEST_F(Probe, ReadsVariablesBodiesAndForms) {
    // 16 characters 65,536 times, which is exactly the largest body that is accepted.
    const std::string large = repeated("0123456789abcde\n", kMaxBodySize / 16);
    // The client's file name has directories with both kinds of separator; the service should see
    // only evil.png.
    const std::string file = "file=" + fileWith("a.png", "one") + ";filename=../..\\/evil.png";
    Server server = serve();

    // In the row with the large body curl waits up to 60 seconds for the server's 100 Continue but
    // gives up altogether after 30, so a server that never sends it fails the row. The form rows
    // show that query fields come before those of the body, that a name may occur twice, that an
    // empty pair is dropped, and that a body of another type is not read as a form.
    const std::vector<Exchange> exchanges = {
        {"/Probe/do/variable?name=QUERY_STRING", {}, 200, "name=QUERY_STRING"},
        {"/Probe/do/variable?name=HTTP_X_MINE", {"-H", "x-mine: a b"}, 200, "a b"},
        {"/Probe/do/variable?name=NOTHING", {}, 200, "(none)"},
        {"/Probe/do/variables", kKey, 200,
         AllOf(HasSubstr("REQUEST_METHOD=GET;"), HasSubstr("REMOTE_ADDR=127.0.0.1;"),
               Not(HasSubstr("sesame")))},
        {"/Probe/do/body", {"-d", "a=%41"}, 200, "a=%41"},
        {"/Probe/do/body",
         {"--data-binary", fileWith("nul", {"a\0b", 3})},
         200,
         std::string("a\0b", 3)},
        {"/Probe/do/body",
         {"-H", "Content-Type: text/plain", kChunked[0], kChunked[1], "--data-binary",
          fileWith("large", large), "-H", "Expect: 100-continue", "--expect100-timeout", "60"},
         200,
         Truly([&](const std::string& body) { return body == large; })},
        {"/Probe/do/form?a=1&&b", {"-d", "c=x+y%26%C3%A9&a=2"}, 200, "a=1;b=;c=x y&é;a=2;"},
        {"/Probe/do/form", {"-H", "Content-Type: application/json", "-d", "a=1"}, 200, ""},
        {"/Probe/do/form?a=1", {"-F", "b=2", "-F", "c=", "-F", file}, 200, "a=1;b=2;c=;file=one;"},
        {"/Probe/do/types", {"-F", "b=2", "-F", file}, 200, "text/plain;image/png;image/png"},
        {"/Probe/do/uploads",
         {"-F", "b=2", "-F", file, "-F", "more=" + fileWith("b", large.substr(0, 50'000))},
         200,
         "file evil.png 3 one;more b 50000 " + large.substr(0, 50'000) + ';'},
        {"/Probe/do/unsupported", {}, 200, repeated("-68001 ", 7)},
    };
    expect(server, exchanges);
    server.stop();
    // Uploads are files only while their request runs. The stop comes first, so that no request
    // can still hold one.
    EXPECT_TRUE(fs::is_empty(directory_ / "tmp"));
}

TEST_F(Probe, RefusesBodiesThatAreTooLargeOrMalformed) {
    const std::string huge = fileWith("huge", std::string(kMaxBodySize + 1, 'x'));
    const std::string partHead = "--edge\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n";
    const std::string part = partHead + "1\r\n";
    // Sends a body written by hand, which can be malformed in ways that curl's own -F never is.
    // The file name only has to differ from row to row.
    const auto multipart = [&](const std::string& name, const std::string& body) -> Arguments {
        return {"-H", "Content-Type: multipart/form-data; boundary=edge", "--data-binary",
                fileWith(name, body)};
    };
    // "Expect:" with no value takes away the header with which curl waits for a go-ahead, so the
    // refusal has to come while the body is on its way. Two lengths, or a length together with
    // chunks, leave it open where the body ends, so they give 400 and not a choice of one. In the
    // last row the unknown route counts before the size.
    const std::vector<Exchange> exchanges = {
        {"/Probe/do/body", {"--data-binary", huge}, 413},
        {"/Probe/do/body", {"--data-binary", huge, "-H", "Expect:"}, 413},
        {"/Probe/do/body", {"--data-binary", huge, kChunked[0], kChunked[1]}, 413},
        {"/Probe/do/form", {"-F", "file=" + huge, kChunked[0], kChunked[1]}, 413},
        {"/Probe/do/form", {"-d", repeated("a=1&", 257)}, 413},
        {"/Probe/do/form", multipart("many", repeated(part, 257) + "--edge--\r\n"), 413},
        {"/Probe/do/form", multipart("whole", part + "--edge--\r\n"), 200, "a=1;"},
        {"/Probe/do/form", multipart("bare", partHead + "--edge--\r\n"), 200, "a=;"},
        {"/Probe/do/form", multipart("cut", part), 400},
        {"/Probe/do/form", multipart("nameless", "--edge\r\nA: b\r\n\r\n1\r\n--edge--\r\n"), 400},
        {"/Probe/do/form", multipart("zeros", std::string(20'000, '\0')), 400},
        {"/Probe/do/form", {"-H", "Content-Type: multipart/form-data", "-d", "x"}, 400},
        {"/Probe/do/body",
         {"-d", "abc", "-H", "Content-Length: 0", "-H", "content-length: 3"},
         400,
         _,
         hasHeader("Connection: close")},
        {"/Probe/do/body", {"-d", "abc", "-H", "Content-Length: 3", kChunked[0], kChunked[1]}, 400},
        {"/Probe/nowhere", {"--data-binary", huge, "-H", "Expect:"}, 404},
    };
    expect(serve(), exchanges);
}

TEST_F(Probe, ShapesTheResponseButCannotSplitIt) {
    for (const std::string name : {"Raw", "Text", "Page"}) {
        // The routes begin with a capital and are asked for in lower case below, so they must
        // match regardless of case.
        addRoute('/' + name + "/:action", "Type = Method\nVavName = " + name);
    }
    // In the rows that use it, %0D%0AEvil:+1 would become a header line "Evil: 1" if the line
    // break got through. The call has to fail, and nothing of the value may show in the head.
    const auto clean = Not(HasSubstr("Evil"));
    // The appended values lie at the borders of what UTF-8 can hold: D800 and DFFF are the ends of
    // the surrogates and 110000 is the first value past the last character, so they become EF BF
    // BD, while E9 and 1F600 are sent as they are. In the second row curl is told to expect a body
    // and to ignore its length, so any byte sent after the head would show up. The last row also
    // checks that a header set before the failure is dropped.
    const std::vector<Exchange> exchanges = {
        {"/Probe/do/hello", {}, 200, "hello", hasHeader("Content-Length: 5")},
        {"/Probe/do/hello", {"-X", "HEAD", "--http1.0", "--ignore-content-length"}, 200, ""},
        {"/Probe/text/a", {}, 200, "out=a\n", HasSubstr("Content-Type: text/plain")},
        {"/Probe/page/%3C", {}, 200, HasSubstr("<td>&lt;</td>"), HasSubstr("Type: text/html")},
        // A terminal's text leaves as valid UTF-8, whatever it holds.
        {"/Probe/text/a?append=E9", {}, 200, "out=a\xC3\xA9\n"},
        {"/Probe/text/a?append=1F600", {}, 200, "out=a\xF0\x9F\x98\x80\n"},
        {"/Probe/text/a?append=D800", {}, 200, "out=a\xEF\xBF\xBD\n"},
        {"/Probe/text/a?append=DFFF", {}, 200, "out=a\xEF\xBF\xBD\n"},
        {"/Probe/text/a?append=110000", {}, 200, "out=a\xEF\xBF\xBD\n"},
        {"/Probe/text/a?append=7FFFFFFF", {}, 200, "out=a\xEF\xBF\xBD\n"},
        {"/Probe/page/a?append=DC00", {}, 200, HasSubstr("<td>a\xEF\xBF\xBD</td>")},
        {"/Probe/raw/message", {}, 202, "mine", "HTTP/1.1 202 Accepted\r\nX-Own: yes\r\n"},
        {"/Probe/do/header?name=X-A&value=b", {}, 200, "0 0 ", hasHeader("X-A: b\r\nX-A: b")},
        {"/Probe/do/header?name=X-A&value=b%0D%0AEvil:+1", {}, 200, "-68002 -68002 ", clean},
        {"/Probe/do/header?name=X-A&value=b%0AEvil:+1", {}, 200, "-68002 -68002 ", clean},
        {"/Probe/do/header?name=X%0AEvil&value=1", {}, 200, "-68002 -68002 ", clean},
        {"/Probe/do/header?name=content-length&value=1", {}, 200, "-68002 -68002 "},
        {"/Probe/do/type?is=a/b", {}, 200, "0 ", hasHeader("Content-Type: a/b")},
        {"/Probe/do/type?is=a%0DEvil:+1", {}, 200, "-68002 ", clean},
        {"/Probe/do/status?code=418", {}, 418, "0 "},
        {"/Probe/do/status?code=204", {}, 204, "", Not(HasSubstr("Content-Length"))},
        {"/Probe/do/status?code=100", {}, 200, "-68003 "},
        {"/Probe/do/redirect?to=/a", {}, 302, "0 ", hasHeader("Location: /a")},
        {"/Probe/do/redirect?to=/a&code=308", {}, 308},
        {"/Probe/do/redirect?to=/a&code=200", {}, 200, "-68003 "},
        {"/Probe/do/redirect?to=/a%0D%0AEvil:+1", {}, 200, "-68002 ", clean},
        {"/Probe/do/throw",
         {},
         500,
         "The service failed with status -67300.\n",
         Not(HasSubstr("X-Probe"))},
    };
    const Server server = serve();
    expect(server, exchanges);

    constexpr int kCurlPartialFile = 18;
    // The flush has already sent a head that promises more, so cutting the body short is the only
    // sign of failure left. This is curl's exit status for that.
    EXPECT_EQ(server.ask("/Probe/do/throw?flush=1").curlExit, kCurlPartialFile);

    // Answers of each kind leave the connection fit for the next.
    Process client(server.curl("/Probe/do/hello",
                               {"-w", "<%{num_connects}>", server.url("/Probe/do/status?code=204"),
                                server.url("/Probe/a/b")}));
    client.wait();
    // The options come before the path, so the order is 204, 404, hello. Each number counts the
    // connections opened for that answer: 1 for the first and 0 for the others means that all
    // three shared one.
    EXPECT_EQ(client.output(), "<1>No such route.\n<0>hello<0>");
}

TEST_F(Probe, FlushedOutputArrivesAtOnceAndShutDownLetsTheRequestEnd) {
    Server server = serve();
    Process client(server.curl("/Probe/do/wait"));
    // Proves that the flushed text arrives while the request still runs, and makes sure that it
    // does run when the stop comes.
    ASSERT_TRUE(client.waitFor("waiting"));
    // The services are told to stop before the server waits for its requests. In the other order
    // this request, which ends only when told to, would hold up the shutdown.
    server.stop();
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(client.output(), "waiting -68004 stopped");
}

TEST_F(Probe, SessionsAreSeparateBoundedAndNeverChosenByTheClient) {
    const Server server = serve({kToolbox});
    // Opens a session while sending an id of the client's choice. The answer must set a fresh one
    // of 32 hexadecimal digits instead. Returns the options that send this cookie, behind another
    // one, so the host has to find it in a list.
    const auto open = [&](const std::string& path) -> Arguments {
        const std::string head = server.ask(path, {"-b", "wshost_session=chosen"}).head;
        EXPECT_THAT(head, ContainsRegex("wshost_session=[0-9a-f]{32}; Path=/\\w+; HttpOnly"));
        const std::string cookie = head.substr(head.find("wshost_session="));
        return {"-b", "a=b; " + cookie.substr(0, cookie.find(';'))};
    };
    const Arguments brief = open("/Probe/do/open?seconds=1");
    // Counted from after the answer, so the session's one second is surely over by then.
    const auto briefEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    const Arguments mine = open("/Probe/do/remember?name=a&value=1");
    const Arguments theirs = open("/Probe/do/open");
    const std::string tooMuch = "name=b&value=" + std::string(64 << 10, 'x');

    // The rows build on each other. The value of 64 KiB is refused and leaves b at 2, then a is
    // forgotten, and at last the session is closed. The cookie that Toolbox gave opens no session
    // in Probe.
    const std::vector<Exchange> exchanges = {
        {"/Probe/do/remember?name=b&value=2", mine, 200, "0 ", Not(HasSubstr("Set-Cookie"))},
        {"/Probe/do/remember", {mine[0], mine[1], "-d", fileWith("much", tooMuch)}, 200, "-68006 "},
        {"/Probe/do/session", mine, 200, "1 a=1;b=2;"},
        {"/Probe/do/session", theirs, 200, "1 "},
        {"/Probe/do/session", open("/Toolbox/visits"), 200, "0 "},
        {"/Probe/do/id", mine, 200, mine[1].substr(mine[1].rfind('=') + 1)},
        {"/Probe/do/forget?name=a", mine, 200},
        {"/Probe/do/session", mine, 200, "1 b=2;"},
        {"/Probe/do/close", mine, 200, _, HasSubstr("Max-Age=0")},
        {"/Probe/do/session", mine, 200, "0 "},
    };
    expect(server, exchanges);

    std::this_thread::sleep_until(briefEnds);
    EXPECT_EQ(server.ask("/Probe/do/session", brief).body, "0 ");
    // Sessions are limited in number: this many new ones push out the older session, which still
    // answered 1 above and was never closed.
    askInParallel(server, "/Probe/do/open", 1024);
    EXPECT_EQ(server.ask("/Probe/do/session", theirs).body, "0 ");
}

// Access

TEST_F(Probe, RulesHoldHoweverThePathIsWritten) {
    const std::string method = "Type = Method\nVavName = Text\n";
    addRoute("/key/:action", method + "RequireAPIKey = True");
    addRoute("/local/:action", method + "LocalAccessOnly = True");
    addRoute("/permitted/:action", method + "Permissions = read");
    addRoute("/grouped/:action", method + "Groups = staff");
    // Catches what no other route takes. A spelling that slipped past a guarded route would land
    // here and give 200 where the rows below expect 403.
    addRoute("/*action", method);

    // A forwarding header shows that the client is not the local one it seems to be. The flood
    // puts Via behind 64 other headers and must be refused with 431, not let in with Via unseen.
    // The key does not stand in for permissions or groups. In the last row the dots are not
    // resolved, so the path is plain text for the last route.
    std::vector<Exchange> exchanges = {
        {"/Probe/key/a", kKey, 200, "out=a\n"},
        {"/Probe/local/a", {}, 200},
        {"/Probe/local/a", {"-H", "X-Forwarded-For: 192.0.2.1"}, 403},
        {"/Probe/local/a", {"-H", fileWith("flood", repeated("A: b\n", 64) + "Via: proxy\n")}, 431},
        {"/Probe/permitted/a", kKey, 403},
        {"/Probe/grouped/a", kKey, 403},
        {"/Probe/open/../key/a", {}, 200, "out=open/../key/a\n"},
    };
    // Other case, doubled and closing slashes, an escaped letter, an escaped slash, no action at
    // all, and a query: the rule must hold for each.
    for (const char* path :
         {"key/a", "KEY/a", "/key//a/", "%6bey/a", "key%2Fa", "key", "key/a?b"}) {
        exchanges.push_back({std::string("/Probe/") + path, {}, 403});
    }
    // The start of the key, the key with more after it, another case, and the key twice: only an
    // exact match of the whole counts.
    for (const std::string key :
         {"open", "open sesame!", "OPEN SESAME", "open sesameopen sesame"}) {
        exchanges.push_back({"/Probe/key/a", {"-H", "X-API-Key: " + key}, 403});
    }
    expect(serve(), exchanges);
}

TEST_F(Probe, StaticContentStaysInPublicAndBehindItsRules) {
    directory_.write("public/index.html", "home");
    directory_.write("public/docs/index.html", "docs");
    directory_.write("public/docs/a b+c.txt", "text");
    directory_.write("public/big.txt", std::string(5000, 'x'));
    directory_.write("public/vault/open/leaflet.txt", "leaflet");
    for (const char* name :
         {"public/vault/gold.txt", "public/will.txt", "public/deed.txt", "public-not/gold.txt"}) {
        // Marks content that clients may get with the key or not at all, and public-not checks
        // that a directory whose name merely begins like the public one is not taken for it.
        directory_.write(name, "gold");
    }
    // The first three links lead out of the public directory, and the fourth leads to the guarded
    // one by another name. big.txt.gz would be sent for big.txt by a server that looks for a
    // packed neighbour, so the row that accepts gzip expects the plain text.
    fs::create_symlink("../WebService.ini", directory_ / "public/link.txt");
    fs::create_symlink("../WebService.ini", directory_ / "public/big.txt.gz");
    fs::create_symlink("..", directory_ / "public/up");
    fs::create_symlink("vault", directory_ / "public/tunnel");
    // The longer route has no rule, so the leaflet is open although it lies inside the guarded
    // vault.
    addRoute("/vault/open", "Type = Static");
    addRoute("/vault", "Type = Static\nRequireAPIKey = True");
    // The rule of an alias also guards the file it names: /will.txt gives 403 when asked for by
    // its own path or through /all. The next route does the same with another spelling of the
    // alias.
    addRoute("/testament", "Type = Static\nStaticAlias = /will.txt\nRequireAPIKey = True");
    addRoute("/title", "Type = Static\nStaticAlias = ./deed.txt\nRequireAPIKey = True");
    addRoute("/manual", "Type = Static\nStaticAlias = docs");
    // An alias that leaves the public directory serves nothing.
    addRoute("/outside", "Type = Static\nStaticAlias = ../public-not");
    addRoute("/all/*file", "Type = Static\nStaticAlias = //");

    std::vector<Exchange> exchanges = {
        {"/Probe/", {}, 200, "home"},
        {"/Probe/manual/", {}, 200, "docs"},
        {"/Probe/manual/a%20b+c.txt", {}, 200, "text", HasSubstr("Content-Type: text/plain")},
        {"/Probe/manual/index.html", {"-d", "a"}, 404},
        {"/Probe/all/docs/index.html", {}, 200, "docs"},
        {"/Probe/big.txt", {"-H", "Accept-Encoding: gzip"}, 200, std::string(5000, 'x')},
        {"/Probe/vault/open/leaflet.txt", {}, 200, "leaflet"},
        {"/Probe/vault/gold.txt", kKey, 200, "gold"},
        {"/Probe/testament", kKey, 200, "gold"},
        {"/Probe/title", kKey, 200, "gold"},
    };
    // vault/absent gives 403 as well, so the answer does not reveal which files exist behind a
    // rule.
    for (const char* path : {"vault/gold.txt", "VAULT/gold.txt", "vault/absent", "testament",
                             "will.txt", "deed.txt", "all/will.txt", "all//vault/gold.txt"}) {
        exchanges.push_back({std::string("/Probe/") + path, {}, 403});
    }
    // Dots, slashes and backslashes come plain, escaped and escaped twice, and Server::curl passes
    // --path-as-is so that curl does not resolve them itself. The rest go through links, through
    // the alias to the outside, or to a directory with no index, and all give a plain 404.
    for (const char* path :
         {"..", "all/../WebService.ini", "all/%2e%2e/WebService.ini", "all/..%2flibprobe.so",
          "all/%252e%252e/WebService.ini", "all/..%5cWebService.ini", "all//etc/passwd",
          "all/./vault/gold.txt", "vault/open/../gold.txt", "link.txt", "all/up/WebService.ini",
          "all/tunnel/gold.txt", "outside/gold.txt", "vault/open", "WebService.vorizad"}) {
        exchanges.push_back({std::string("/Probe/") + path, {}, 404});
    }
    const Server server = serve();
    expect(server, exchanges);
    EXPECT_EQ(askInParallel(server, "/Probe/index.html", 200), repeated("home", 200));
}

}  // namespace
}  // namespace test
