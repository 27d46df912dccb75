/*
 * Builds ZIP archives byte by byte, extracts them into a temporary directory and checks the files
 * on disk, the status code, the progress calls and the trace. `zip()` turns a list of `Member`
 * values into an archive, which the fixture's `extract()` writes under `source` and passes to
 * `extractFrom()`, where an `Unzipper` unpacks it under `root`. `extractFrom()` clears the trace
 * on each run, but `progress` grows for the length of a test and extracted files stay, so tests
 * that loop clear these themselves where it matters.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <zlib.h>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/Unzipper.h"
#include "support/TempDirectory.h"
#include "support/Text.h"
#include "support/TraceCapture.h"
#include "zud/Exception.h"

namespace ws::shared {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

/// An entry of an archive. The optional fields are for lying with.
struct Member {
    std::string name;
    std::string content = "x";
    uint16_t method = Z_DEFLATED;
    // When set, this replaces the true uncompressed size in both the local header and the
    // directory record; `crc` works the same way. The compressed size is always the true one.
    std::optional<uint32_t> size = {};
    std::optional<uint32_t> crc = {};
};

// A width larger than the value's own field also zeroes the fields behind it: `littleEndian(8, 6)`
// gives 08 00 and four zero bytes.
std::string littleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

const Bytef* bytesOf(const std::string& text) {
    return reinterpret_cast<const Bytef*>(text.data());
}

std::string deflated(const std::string& content) {
    // `compress` takes the room available in `size` and sets it to the length used, so the cut
    // below must use the updated value.
    uLongf size = compressBound(content.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, bytesOf(content), content.size());
    return out.substr(2, size - 6);  // without zlib's header and checksum
}

/// Written by hand, since no library would make the damaged ones.
std::string zip(const std::vector<Member>& members, size_t extraCount = 0) {
    std::string files, directory;
    for (const Member& m : members) {
        const std::string data = m.method == Z_DEFLATED ? deflated(m.content) : m.content;
        const uLong crc = crc32_z(0, bytesOf(m.content), m.content.size());
        // These 26 bytes are the same in a local header and a directory record. Some calls cover
        // several fields: the version also zeroes the flags, the method zeroes time and date, and
        // the name length zeroes the extra-field length. A name of 65,536 bytes or more would
        // spill into that last field.
        const std::string header =
            littleEndian(20, 4) + littleEndian(m.method, 6) + littleEndian(m.crc.value_or(crc), 4) +
            littleEndian(data.size(), 4) + littleEndian(m.size.value_or(m.content.size()), 4) +
            littleEndian(m.name.size(), 4);
        // This must come before `files` grows, because `files.size()` is here the offset of this
        // entry's local header.
        directory += "PK\1\2" + littleEndian(20, 2) + header + std::string(10, '\0') +
                     littleEndian(files.size(), 4) + m.name;
        files += "PK\3\4" + header + m.name + data;
    }
    // With `extraCount` above zero, the end record promises entries that the directory does not
    // hold.
    const std::string count = littleEndian(members.size() + extraCount, 2);
    return files + directory + "PK\5\6" + littleEndian(0, 4) + count + count +
           littleEndian(directory.size(), 4) + littleEndian(files.size(), 6);
}

/// A relative path of exactly `length` bytes.
std::string longName(size_t length) {
    std::string name(length, 'n');
    // `length` must be above 400. The slashes keep the parts short enough for a file system: 512
    // bytes become parts of 200, 199 and 111.
    name[200] = name[400] = '/';
    return name;
}

// Global because `recordProgress` is passed as a plain function and has no context argument to
// reach the fixture.
std::vector<std::string> progress;

void recordProgress(int32_t index, int32_t count, const ANSIString& name) {
    progress.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + name.c_str());
}

class UnzipperTest : public testing::Test {
protected:
    UnzipperTest() {
        progress.clear();
        trace.enableAll("dovivu");
        sharedTraceLogger.reset(std::make_unique<ox::traceengine::MyTraceLogger>("dovivu", false));
    }
    // Drops the logger while `trace` still exists, since members are destroyed only after this
    // body has run.
    ~UnzipperTest() override { sharedTraceLogger.reset(); }

    int32_t extractFrom(const fs::path& archive, const fs::path& destination) {
        // Makes `trace.errors()` speak of the latest run only. `progress` is not cleared here.
        trace.clear();
        StatusChain status = StatusChain::cleared();
        Unzipper(archive.c_str(), destination.c_str(), status, &recordProgress).extract(status);
        return status.code();
    }

    int32_t extract(const std::string& archive, const fs::path& destination = "out") {
        return extractFrom(source.write("data.zip", archive), root / destination);
    }

    /// Everything under the root that is no directory.
    std::vector<std::string> files() const {
        // Directory iteration has no fixed order, so tests that expect several files must compare
        // without order.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            if (!entry.is_directory())
                names.push_back(entry.path().lexically_relative(root.path()));
        }
        return names;
    }

    test::TraceCapture trace;
    // Kept apart from `root`, so that the archive itself never shows up in `files()`.
    test::TempDirectory source;
    test::TempDirectory root;
};

TEST_F(UnzipperTest, RecreatesTheTreeWithEitherSeparator) {
    std::string large;
    for (int i = 0; i < 10'000; ++i) large += std::to_string(i);
    // The old file is longer than the new content, so a write that failed to truncate would leave
    // a tail behind "as is".
    root.write("out/stored", "longer old content");
    ASSERT_EQ(extract(zip({{"d/", ""},
                           {"d/f.txt", large},
                           {"e\\g\\", ""},
                           {"p\\q\\empty", ""},
                           {"stored", "as is", 0}})),
              0);
    EXPECT_EQ(root.read("out/d/f.txt"), large);
    EXPECT_EQ(root.read("out/p/q/empty"), "");
    EXPECT_EQ(root.read("out/stored"), "as is");
    EXPECT_TRUE(fs::is_directory(root / "out/e/g"));
    // Directories use up an index but are not reported: entries 1 and 3 are missing here, though
    // the trace does log entry 1.
    EXPECT_THAT(progress, ElementsAre("2/5 d/f.txt", "4/5 p\\q\\empty", "5/5 stored"));
    EXPECT_THAT(trace.text(), HasSubstr("Start (1/5)  d/"));
    EXPECT_THAT(trace.text(), HasSubstr("End   (5/5)  stored"));
    EXPECT_THAT(trace.errors(), IsEmpty());
}

TEST_F(UnzipperTest, KeepsTheBytesOfNamesThatAreNoTextInTheLocale) {
    // In UTF-8, and in Latin-1 as older tools write it.
    const std::string names[] = {"d\xC3\xA9", "d\xE9"};
    // Each name is tried in both locales, because the second is not valid UTF-8 and neither is
    // ASCII. A conversion through the locale could fail or change the bytes.
    for (const char* locale : {"C", test::kUtf8Locale}) {
        const test::ScopedLocale scoped(locale);
        for (const std::string& name : names) {
            SCOPED_TRACE(testing::PrintToString(std::pair(locale, name)));
            fs::remove_all(root / "out");
            progress.clear();
            ASSERT_EQ(extract(zip({{name + "/", ""},
                                   {name + "/sub/f.txt", "content"},
                                   {name + "\\g", "g"},
                                   {"after.txt"}})),
                      0);
            EXPECT_EQ(root.read("out/" + name + "/sub/f.txt"), "content");
            EXPECT_THAT(files(), UnorderedElementsAre("out/" + name + "/sub/f.txt",
                                                      "out/" + name + "/g", "out/after.txt"));
            EXPECT_THAT(progress, ElementsAre("2/4 " + name + "/sub/f.txt", "3/4 " + name + "\\g",
                                              "4/4 after.txt"));
            EXPECT_THAT(trace.errors(), IsEmpty());
        }
    }
}

TEST_F(UnzipperTest, FindsTheArchiveWithoutItsExtension) {
    source.write("data.zip", zip({{"x"}}));
    StatusChain status = StatusChain::cleared();
    Unzipper unzipper(String((source / "data").c_str()), String((root / "a/b").c_str()), status,
                      nullptr);
    // The same object is used twice: the second run has to succeed over the file left by the
    // first. The archive is given as "data" and found as "data.zip", and the missing parent "a" is
    // created.
    unzipper.extract(status);
    unzipper.extract(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_THAT(files(), ElementsAre("a/b/x"));
}

TEST_F(UnzipperTest, WritesNothingOutsideTheDestination) {
    // Lies inside `root`, so that a file wrongly written there would be seen by the checks below.
    const std::string absolute = root / "absolute";
    ASSERT_EQ(extract(zip({{"../up"},
                           {"..\\up"},
                           {"a/..\\../up"},
                           {"../directory/"},
                           {"a/.."},
                           {absolute},
                           {absolute + "/"},
                           {"\\rooted"},
                           {"..a/b../..."}}),
                      "back\\slash"),
              0);
    // Unsuitable entries are skipped without an error. The last name is kept, since "..a", "b.."
    // and "..." only contain dots and are not parent references. The backslash in the destination
    // stays part of the directory's name.
    EXPECT_THAT(files(), ElementsAre("back\\slash/..a/b../..."));
    // `files()` leaves out directories, so this catches an empty one created beside the
    // destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), {}), 1);
    EXPECT_THAT(progress, ElementsAre("9/9 ..a/b../..."));
}

TEST_F(UnzipperTest, NeverUsesANameThatWasCut) {
    // The `s` suffix keeps the bytes after the null; as a plain C string the name would end at
    // "cut". Extraction must stop here, so "later" is not written either.
    for (const std::string& name : {longName(513), longName(60'000), "cut\0here"s}) {
        EXPECT_EQ(extract(zip({{name}, {"later"}})), codes::kArchiveError);
        EXPECT_THAT(trace.errors(), ElementsAre(EndsWith("with zipfile in unzGetCurrentFileInfo")));
        EXPECT_THAT(files(), IsEmpty());
    }
    // 512 bytes is the longest name accepted, one less than the first failing case.
    EXPECT_EQ(extract(zip({{longName(512)}})), 0);
    EXPECT_THAT(files(), ElementsAre("out/" + longName(512)));
}

TEST_F(UnzipperTest, StopsAtTheFirstDamagedEntry) {
    constexpr uint16_t kBzip2 = 12;
    // A wrong checksum shows only at the close, after all content was read. A size of 100 for one
    // byte of content fails while reading, and an unknown method fails at the open.
    const std::pair<Member, const char*> cases[] = {
        {{.name = "bad", .crc = 1}, "error -105 with zipfile in unzCloseCurrentFile"},
        {{.name = "bad", .size = 100}, "with zipfile in unzReadCurrentFile"},
        {{.name = "bad", .method = 0, .size = 100}, "with zipfile in unzReadCurrentFile"},
        {{.name = "bad", .method = kBzip2}, "with zipfile in unzOpenCurrentFile"},
    };
    for (const auto& [damaged, message] : cases) {
        fs::remove_all(root / "out");
        // What remains of the damaged entry itself is not checked, only that its predecessor was
        // written and its successor was not.
        EXPECT_EQ(extract(zip({{"before"}, damaged, {"after"}})), codes::kArchiveError) << message;
        EXPECT_THAT(trace.errors(), ElementsAre(EndsWith(message)));
        EXPECT_TRUE(fs::exists(root / "out/before"));
        EXPECT_FALSE(fs::exists(root / "out/after"));
    }
    EXPECT_EQ(extract(zip({{"only"}}, /*extraCount=*/1)), codes::kArchiveError);
    EXPECT_THAT(trace.errors(), ElementsAre(EndsWith("with zipfile in unzGoToNextFile")));
}

TEST_F(UnzipperTest, NoDamagedByteGivesWrongContentAsSuccess) {
    sharedTraceLogger.reset();
    const std::string content = "some content, some content";
    const std::string intact = zip({{"f", content}});
    for (size_t i = 0; i < intact.size(); ++i) {
        std::string damaged = intact;
        // XOR with a nonzero value changes the byte every time, so no pass tests an intact
        // archive.
        damaged[i] ^= 0x15;
        fs::remove_all(root / "out");
        const int32_t code = extract(damaged);
        // Damage may go unnoticed, for example in a field that is not read or in the file's name.
        // Then success is accepted, but whatever was extracted must hold the exact content.
        if (code == codes::kArchiveError) continue;
        EXPECT_EQ(code, 0) << i;
        for (const std::string& name : files()) EXPECT_EQ(root.read(name), content) << i;
    }
}

TEST_F(UnzipperTest, AFullDiskIsAWriteFailureEvenWhenOnlyTheCloseShowsIt) {
    fs::create_directory(root / "out");
    // Opening "out/f" follows the link to a Linux device on which every write fails for lack of
    // space.
    fs::create_symlink("/dev/full", root / "out/f");
    // One byte can sit in a buffer until the close, while 100,000 bytes force a write earlier.
    // Both must give the same error.
    for (const size_t size : {1, 100'000}) {
        EXPECT_EQ(extract(zip({{"f", std::string(size, 'x')}})), codes::kArchiveError) << size;
        EXPECT_THAT(trace.errors(), ElementsAre(EndsWith("error in writing extracted file")));
    }
}

TEST_F(UnzipperTest, ReportsWhatItCannotOpenOrCreate) {
    const fs::path archive = source.write("a.zip", zip({{"f"}}));
    EXPECT_EQ(extractFrom("/nowhere/a", root / "out"), codes::kArchiveError);
    EXPECT_THAT(trace.errors(),
                ElementsAre(EndsWith("Cannot open '/nowhere/a' or '/nowhere/a.zip'")));

    EXPECT_EQ(extractFrom(archive, "relative"), codes::kArchiveError);
    EXPECT_THAT(trace.errors(),
                ElementsAre(EndsWith("CreateDir relative/: Exception InvalidArgument caught"),
                            EndsWith("Error creating the directory 'relative/', aborting")));

    // Nobody can create directories under /proc, not even root, so this does not depend on the
    // user running the test.
    EXPECT_EQ(extractFrom(archive, "/proc/none"), codes::kArchiveAccessDenied);
    EXPECT_THAT(trace.text(), HasSubstr("CreateDir /proc/none/: Exception AccessDenied caught"));

    // A directory in the place of the output file makes opening it for writing fail.
    fs::create_directories(root / "out/f");
    EXPECT_EQ(extractFrom(archive, root / "out"), codes::kArchiveAccessDenied);
    EXPECT_THAT(trace.errors(),
                ElementsAre(EndsWith("error opening " + (root / "out/f").string())));

    // An empty destination is reported by an exception and not through the status.
    EXPECT_THROW(extractFrom(archive, ""), ox::zud::exception::InvalidArgument);
    EXPECT_THAT(progress, IsEmpty());
}

TEST_F(UnzipperTest, OneMadeWithAnErrorExtractsNothing) {
    StatusChain status;
    Unzipper unzipper(source.write("a.zip", zip({{"f"}})).c_str(), root.path().c_str(), status,
                      nullptr);
    unzipper.extract(status);
    // A status that was never cleared counts as an error: `extract` leaves its code alone. Once
    // cleared, it receives the code for an object whose construction did not go through.
    EXPECT_EQ(status.code(), StatusChain::kUnset);
    status.clear();
    unzipper.extract(status);
    EXPECT_EQ(status.code(), codes::kModelUnavailable);
    EXPECT_THAT(files(), IsEmpty());
}

}  // namespace
}  // namespace ws::shared
