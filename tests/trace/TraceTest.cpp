/*
 * Tests the path of a trace line from the macros through logger and formatting to the engine. The
 * Trace fixture works with an engine that writes a log file, read back through TraceCapture.
 * ScriptedTrace instead loads a library whose GetInterface calls interfaceOfTest at the end of
 * this code, so the logger talks to the global engine objects here. In both, the environment and
 * the .cfg file must be in place before a logger is made. The channel and the engine are globals,
 * so the fixtures reset them.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "support/NotAFile.h"
#include "support/Text.h"
#include "support/TraceCapture.h"
#include "trace/EscapedFormat.h"
#include "trace/LoggingBlock.h"
#include "trace/Trace.h"

namespace ox::traceengine {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;
using zud::StatusChain;

constinit TraceChannel channel;
// Both tags lead to the same channel. The tests enable the id of kOn and leave that of kOff out of
// the configuration.
constexpr Tag kOn{&channel, 1};
constexpr Tag kOff{&channel, 2};

class Trace : public testing::Test {
protected:
    // This body runs before capture is destroyed, so the logger goes while its directory and
    // environment still exist.
    ~Trace() override { channel.reset(); }

    // Replaces the channel's logger with one that reads the configuration as it is now. Tags
    // enabled after this call need another start().
    static void start() { channel.reset(std::make_unique<MyTraceLogger>("ridor", false)); }

    test::TraceCapture capture;
};

TEST_F(Trace, LinesCarryTimeThreadLoggerTagAndPlace) {
    capture.enable("ridor", {kOn.id});
    // The inner block ends before the log is read, because the guard writes its "Out" line when it
    // is destroyed.
    start();
    {
        const FunctionTraceGuard trace(kOn, "A::b");
        // Neither this guard nor the nameless one may leave a line: the first has a tag that is
        // off, the second has no place to name.
        const FunctionTraceGuard unwanted(kOff, "A::c");
        const FunctionTraceGuard nameless(kOn, nullptr);
        // The line feed in this format must not add an empty line. The error below has none, and
        // its line is ended all the same.
        TRACE_MESSAGE(kOn, trace.where(), "n=%d\n", 5);
        // Tracing often stands between a failed call and the code that looks at errno, so the
        // macro has to preserve it.
        errno = ENOMEM;
        TRACE_ERROR(channel, trace.where(), "bad [%s]", "x");
        EXPECT_EQ(errno, ENOMEM);
    }
    // The thread is an upper-case hexadecimal number without leading zeros, and the time has six
    // decimals.
    const std::string head = R"(2[0-9-]{9}T[0-9:]{8}\.[0-9]{6}Z t=[1-9A-F][0-9A-F]* \| )";
    const auto line = [&](const char* rest) { return head + rest + "\n"; };
    EXPECT_THAT(capture.text(), MatchesRegex(line(R"(ridor \| tag1 \| A::b \| In)") +
                                             line(R"(ridor \| tag1 \| A::b \| n=5)") +
                                             line(R"(ERROR \| ridor \| A::b \| bad \[x\])") +
                                             line(R"(ridor \| tag1 \| A::b \| Out)")));
    EXPECT_THAT(capture.errors(), ElementsAre("A::b | bad [x]"));
}

TEST_F(Trace, TheArgumentsOfAnUnwantedLineAreNotEvaluated) {
    // A message adds 1 and an error adds 10, so the sum tells which arguments were evaluated, and
    // how often.
    int evaluated = 0;
    const auto write = [&] {
        TRACE_MESSAGE(kOn, "here", "%d", ++evaluated);
        TRACE_ERROR(channel, "here", "%d", evaluated += 10);
    };
    write();  // no logger
    // The temporary directory holds no engine library, so the channel gets a logger that has
    // nothing to write to.
    setenv("OXSHAREDDIR", capture.directory().path().c_str(), 1);
    start();
    EXPECT_TRUE(channel.hasLogger());
    write();  // no engine
    EXPECT_EQ(evaluated, 0);

    // Constructing a second capture points OXSHAREDDIR back at the engine. Its directory has no
    // ridor.cfg, so tag 1 stays off while errors are written.
    const test::TraceCapture withEngine;
    start();
    write();  // no configuration
    // Exactly 10 means that the error's argument was evaluated once and the message's not at all.
    EXPECT_EQ(evaluated, 10);
    EXPECT_THAT(withEngine.errors(), ElementsAre("here | 10"));
}

TEST_F(Trace, ReadsTheConfigurationLineByLine) {
    const std::string longest(127, 'n');
    // The cases fix the grammar. White space must follow the name, "yes" is case-sensitive, and a
    // line without a state names its tag but leaves it off. For a repeated id the last line wins.
    // 256, -256 and 4294967296 would all become 0 if cut to eight bits, so id 0 is checked there.
    // Names and states may have 127 characters, not 128. An entry after 1022 filler characters is
    // read as if it began a line.
    const struct {
        std::string lines;
        uint32_t id;
        std::string name;  // empty: no tag
        bool enabled;
    } cases[] = {
        {"Web : 11 : yes\n", 11, "Web", true},
        {" Web\t:0:yes", 0, "Web", true},
        {"Web : 255 : Yes\n", 255, "Web", false},
        {"Web : 11\n", 11, "Web", false},
        {"Web:11:yes\n", 11, "", false},
        {"Old : 11 : yes\njunk\nNew : 11 : no\n", 11, "New", false},
        {"Web : 256 : yes\nWeb : -256 : yes\nWeb : 4294967296 : yes\n", 0, "", false},
        {"Web : 11 : yes\nOutput_File : 11 : no\n", 11, "Web", true},
        {longest + " : 11 : yes\n", 11, longest, true},
        {longest + "n : 11 : yes\n", 11, "", false},
        {"Web : 11 : " + longest + "n\n", 11, "", false},
        {std::string(1022, '#') + "Web : 11 : yes\n", 11, "Web", true},
    };
    for (const auto& [lines, id, name, enabled] : cases) {
        SCOPED_TRACE(lines);
        capture.directory().write("ridor.cfg", lines);
        const MyTraceLogger logger("ridor", false);
        EXPECT_EQ(logger.getTagName(id), name.empty() ? "<unknown tag>" : name);
        EXPECT_EQ(MyTraceLogger::isEnabled(&logger, id), enabled);
        // An id past 255 must not wrap round to an enabled tag: 11 + 256 = 267 is off even where
        // 11 is on.
        EXPECT_FALSE(MyTraceLogger::isEnabled(&logger, id + 256));
    }

    // The ids stand in falling order here, while the dump lists them rising. A has no state and is
    // shown as "no".
    capture.directory().write("ridor.cfg", "B : 11 : yes\nA : 2\n");
    testing::internal::CaptureStdout();
    MyTraceLogger("ridor", false).dumpTags();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   2) no  : A\n  11) yes : B\n");
}

TEST_F(Trace, AConfigurationThatIsNoRegularFileSwitchesNoTagOn) {
    for (const test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::nameOf(kind));
        test::place(kind, capture.directory() / "ridor.cfg");
        start();
        // Errors do not depend on the configuration, so they are still written when it cannot be
        // read.
        EXPECT_TRUE(channel.writesErrors());
        EXPECT_FALSE(channel.isEnabled(0));
    }
}

TEST_F(Trace, ThreadsMayWriteWhileTheLoggerComesAndGoes) {
    capture.enable("ridor", {kOn.id});
    // A logger must be in place before the first writer starts, or its early lines would be lost
    // and the count would fall short.
    start();
    std::atomic<int> running = 4;
    std::vector<std::jthread> writers(running);
    for (auto& writer : writers) {
        writer = std::jthread([&] {
            // Each write may meet a logger that the main thread is just replacing. The line must
            // still come out whole, and exactly once.
            for (int i = 0; i < 200; ++i) TRACE_MESSAGE(kOn, "here", "whole");
            --running;
        });
    }
    while (running > 0) start();
    // Destroying a jthread joins it, so no writer is left when the log is read.
    writers.clear();

    std::istringstream lines(capture.text());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_THAT(line, testing::EndsWith(" | ridor | tag1 | here | whole"));
    }
    // Four writers with 200 lines each.
    EXPECT_EQ(count, 800);
}

/// What formatEscaped writes into `size` bytes.
[[gnu::format(printf, 2, 3)]] std::string escaped(size_t size, const char* format, ...) {
    // The filler shows a missing terminator: without a NUL, find() gives npos and the result keeps
    // its '#' characters.
    std::string bytes(size, '#');
    va_list arguments;
    va_start(arguments, format);
    formatEscaped(bytes.data(), size, format, arguments);
    va_end(arguments);
    return bytes.substr(0, bytes.find('\0'));
}

TEST(EscapedFormat, TextsOfTheArgumentsCannotBreakALine) {
    // Control characters from arguments become visible escapes, and a backslash is doubled, so
    // that a real line feed and the two characters \n stay distinct. The width counts the escaped
    // text: "\n" under %4s gets two spaces, not three. A lone surrogate becomes '?'. With 5 bytes,
    // "abc\n" gives "abc", as the two-character escape and the terminator would need 6.
    const struct {
        std::string expected;
        std::string result;
    } cases[] = {
        {R"(value [7\nFORGED | ERROR])", escaped(100, "value [%s]", "7\nFORGED | ERROR")},
        {R"(\r\t\x1B[2K\x7F\x1F)", escaped(100, "%s%s%s%s", "\r\t", "", "\x1B[2K\x7F", "\x1F")},
        {R"(a\\nb)", escaped(100, "%s", "a\\nb")},
        {R"(x\ny?)", escaped(100, "%ls", L"x\ny\xD800")},
        {R"([\n|b])", escaped(100, "[%c|%c]", '\n', 'b')},
        {"[  \\n|c   |xy]", escaped(100, "[%4s|%-4s|%.2s]", "\n", "c", "xyz")},
        // The format's own text stays as it is.
        {"Error set on function entry.\n", escaped(100, "Error set on function entry.\n")},
        {"new\tfailed, 100%", escaped(100, "new\tfailed, %d%%", 100)},
        // An escape is never cut.
        {"abc", escaped(5, "%s", "abc\n")},
        {"ab", escaped(3, "%s", "abc")},
        {"", escaped(1, "%s", "abc")},
    };
    for (const auto& [expected, result] : cases) EXPECT_EQ(result, expected);

    // For numbers and pointers the C library is the reference. The list includes widths and
    // precisions taken from arguments, where the negative width -6 means left-justified.
    char numbers[100];
    std::snprintf(numbers, sizeof numbers, "%d %+5i %u %lld %zu %x %#X %o %5.1f %g %p %*d|%-*.*f",
                  -1, 2, 3U, -4LL, size_t{5}, 255U, 255U, 8U, 2.25, 1e-9,
                  static_cast<void*>(numbers), 3, 7, -6, 2, 1.5);
    EXPECT_EQ(escaped(100, "%d %+5i %u %lld %zu %x %#X %o %5.1f %g %p %*d|%-*.*f", -1, 2, 3U, -4LL,
                      size_t{5}, 255U, 255U, 8U, 2.25, 1e-9, static_cast<void*>(numbers), 3, 7, -6,
                      2, 1.5),
              numbers);

    // %S and %C are %ls and %lc, %Ld is %lld, and the precision of %ls counts bytes, whole
    // characters only, of a text that need not end within them.
    const test::ScopedLocale locale(test::kUtf8Locale);
    char texts[100];
    // In UTF-8 the last letter takes two bytes and the whole word five. %.4ls therefore stops
    // after "caf", and %.5ls gives all of it. 5000000000 does not fit into 32 bits, which proves
    // that %Ld reads a long long.
    std::snprintf(texts, sizeof texts, "%S|%C|%Ld|%.4ls|%.5ls|%d", L"wide", L'c', 5000000000LL,
                  L"caf\u00e9", L"caf\u00e9", 7);
    EXPECT_EQ(escaped(100, "%S|%C|%Ld|%.4ls|%.5ls|%d", L"wide", L'c', 5000000000LL, L"caf\u00e9",
                      L"caf\u00e9", 7),
              texts);
    // The array has no terminating zero. The four characters make exactly five bytes, so
    // formatting must stop there without looking at a fifth element.
    const wchar_t unterminated[] = {L'c', L'a', L'f', L'\u00e9'};
    EXPECT_EQ(escaped(100, "%.5ls|%.4ls", unterminated, unterminated), "caf\u00e9|caf");
}

/// An engine whose answers a test sets, and which keeps what it is given.
class ScriptedEngine final : public ITraceEngine {
public:
    void addRef() override { ++references; }
    void release() override { --references; }
    // Hands out one block with exactly `room` free bytes. For room 3 it appends 509 filler bytes
    // and moves the read position past them, so submitBlock() sees just what the logger added.
    LoggingBlock* getBlock(const char*) override {
        if (room < 0) return nullptr;
        StatusChain status = StatusChain::cleared();
        block_.reset();
        block_.append(std::string(LoggingBlock::kCapacity, '-').data(),
                      LoggingBlock::kCapacity - room, status);
        block_.setReadPosition(LoggingBlock::kCapacity - room);
        return &block_;
    }
    void submitBlock(LoggingBlock* block) override {
        // The string gets its size from the block, so NUL bytes are kept and tests can check the
        // terminator.
        std::string& bytes = received.emplace_back(block->bytesToRead(), ' ');
        block->read(bytes.data(), UINT32_MAX);
    }
    bool showTagNames() override { return false; }
    void getConfigDirectory(zud::String& out) override {
        out = zud::String(zud::UTF8String(directory.c_str()));
    }
    void reportNoBlock() override { received.emplace_back("no block"); }
    // Joins both numbers in one string: 1 and 2 are recorded as "12".
    void pass(uint32_t a, uint32_t b) override { received.push_back(std::to_string(a * 10 + b)); }

    int references = 0;
    int room = LoggingBlock::kCapacity;  // negative: no block
    int32_t entryStatus = 0;
    std::string directory;
    std::vector<std::string> received;

private:
    LoggingBlock block_{this};
} engine;

// Stands for the older interface. It shares the reference count and the record of engine, so the
// fixture's check covers both.
class OlderEngine final : public ITraceEngineV1 {
    void addRef() override { engine.addRef(); }
    void release() override { engine.release(); }
    void start() override { engine.received.emplace_back("started"); }
} olderEngine;

class ScriptedTrace : public testing::Test {
protected:
    ScriptedTrace() {
        setenv("OXSHAREDDIR", FORWARDING_ENGINE_ROOT, 1);
        // The engine is global, so the room, status and record of the previous test must be wiped
        // first.
        engine = {};
        // Appending an empty path leaves a trailing slash on the directory. The file enables tag 1
        // for the logger "log".
        engine.directory = directory.write("log.cfg", "Name : 1 : yes").parent_path() / "";
    }
    // The loggers are locals of the test bodies and gone by now, so a count other than zero means
    // an unbalanced addRef() or release().
    ~ScriptedTrace() override { EXPECT_EQ(engine.references, 0); }

    test::TempDirectory directory;
};

TEST_F(ScriptedTrace, ALineIsCutToTheRoomInItsBlock) {
    const MyTraceLogger logger("log", false);
    logger.log(1, "here", "%s", std::string(600, 'x').c_str());
    ASSERT_EQ(engine.received.size(), 1U);
    // 600 characters do not fit into 512 bytes, so the line is cut instead of being refused or
    // split.
    EXPECT_EQ(engine.received[0].size(), 512U);
    EXPECT_THAT(engine.received[0].c_str(), MatchesRegex(R"(t=[0-9A-F]+ \| log \| here \| x+)"));

    engine.received.clear();
    // The terminator counts towards the room: 3 bytes hold "t=" and a NUL, 1 byte holds just the
    // NUL. With room 0 an empty block is still submitted, and without a block the engine is told
    // so.
    for (const int room : {3, 1, 0, -1}) {
        engine.room = room;
        logger.logError("here", "text");
    }
    EXPECT_THAT(engine.received,
                ElementsAre(std::string("t=\0", 3), std::string(1, '\0'), "", "no block"));
}

TEST_F(ScriptedTrace, OnlyTheCallersArgumentsAreEscaped) {
    const MyTraceLogger logger("log", false);
    logger.log(1, "A::b", "RequestHandler not found.\n");
    logger.logError("A::b", "value [%s]", "1\r\nt=1 | ERROR | log | forged");
    ASSERT_EQ(engine.received.size(), 2U);
    // Drops the thread number, which differs from run to run.
    for (std::string& line : engine.received) line.erase(0, line.find(" | "));
    // The explicit length of 43 keeps the final NUL, at which a plain literal would end. The
    // format's own line feed remains unescaped.
    EXPECT_EQ(engine.received[0], std::string(" | log | A::b | RequestHandler not found.\n\0", 43));
    EXPECT_EQ(
        engine.received[1],
        std::string(R"( | ERROR | log | A::b | value [1\r\nt=1 | ERROR | log | forged])") + '\0');
}

TEST_F(ScriptedTrace, AnEntryThatFailsLeavesTheLoggerSilent) {
    // interfaceOfTest still returns a usable pointer here, so the logger has to go by the status
    // and not by the pointer.
    engine.entryStatus = -1;
    const MyTraceLogger logger("log", true);
    logger.logError("here", "text");
    logger.passToEngine(1, 2);
    EXPECT_THAT(engine.received, ElementsAre());
}

TEST_F(ScriptedTrace, AnEngineThatThrowsLeavesTheLoggerSilent) {
    // This byte is not valid UTF-8, so the conversion in getConfigDirectory() throws. The
    // exception must not leave the logger's constructor.
    engine.directory = "\xFF";
    EXPECT_FALSE(MyTraceLogger("log", false).isInitialised());
}

TEST_F(ScriptedTrace, FallsBackOnTheLoadersSearch) {
    // The loader knows a library that is open by its own name.
    const MyTraceLogger first("log", false);
    // No engine library lies under this path, but `first` keeps the one already loaded open. It
    // has to outlive the second logger for the search by name to succeed.
    setenv("OXSHAREDDIR", directory.path().c_str(), 1);
    MyTraceLogger("log", false).passToEngine(1, 2);
    EXPECT_THAT(engine.received, ElementsAre("12"));
}

TEST_F(ScriptedTrace, StartsTheOlderInterfaceOnlyWhenAsked) {
    MyTraceLogger("log", false).passToEngine(1, 2);
    // With true, the logger also fetches the older interface and starts it before anything is
    // passed on.
    MyTraceLogger("log", true).passToEngine(3, 4);
    EXPECT_THAT(engine.received, ElementsAre("12", "started", "34"));
}

TEST(LoggingBlock, RefusesTooManyBytesAndUnknownModes) {
    LoggingBlock block(nullptr);
    StatusChain status = StatusChain::cleared();
    EXPECT_EQ(block.setMode(2, status), 2);
    // One byte more than the 512 that a block holds. Nothing is stored, not even a part.
    block.append(std::string(513, 'x').data(), 513, status);
    EXPECT_EQ(status.code(), -1);
    // This byte would fit, but the status already carries a failure, so append() leaves the block
    // alone.
    block.append("x", 1, status);
    EXPECT_EQ(block.bytesFree(), 512U);

    status.clear();
    // A refused mode leaves the current one, 2, in force and returns it. The status was cleared
    // first so that the new failure can be seen.
    EXPECT_EQ(block.setMode(3, status), 2);
    EXPECT_EQ(status.code(), -1);
}

}  // namespace

// C linkage and default visibility let the forwarding library find this function in the test
// program. Id 1000 yields the older interface, 2000 the newer, any other id null.
extern "C" __attribute__((visibility("default"))) void* interfaceOfTest(uint32_t id,
                                                                        StatusChain* status) {
    status->setCode(engine.entryStatus);
    if (id == 1000) return static_cast<ITraceEngineV1*>(&olderEngine);
    // The cast to the interface must come before the conversion to void*, which keeps no type and
    // so cannot adjust the pointer later.
    return id == 2000 ? static_cast<ITraceEngine*>(&engine) : nullptr;
}

}  // namespace ox::traceengine
