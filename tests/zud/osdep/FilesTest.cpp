#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "support/FullDisk.h"
#include "support/NotAFile.h"
#include "support/TempDirectory.h"
#include "support/Text.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/BinaryFile.h"
#include "zud/osdep/FileSystem.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/Path.h"
#include "zud/osdep/RegularFile.h"
#include "zud/osdep/SharedDirectory.h"

namespace {

/// When set, it is called once, right after the next stat: what a caller checked then changes
/// before it can act on it.
std::function<void()> afterNextStat;

}  // namespace

// The linker sends this program's calls here.
extern "C" {
int realStat(const char* path, struct stat* status) asm("__real_" STAT_SYMBOL);
int wrapStat(const char* path, struct stat* status) asm("__wrap_" STAT_SYMBOL);

int wrapStat(const char* path, struct stat* status) {
    const int result = realStat(path, status);
    if (afterNextStat) std::exchange(afterNextStat, nullptr)();
    return result;
}
}

namespace ox::zud::osdep {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Property;
using testing::StrEq;
using testing::Throws;
using testing::ThrowsMessage;

String wide(const fs::path& path) {
    return String(path.c_str());
}

auto throwsErrno(int code) {
    return Throws<PosixError>(Property(&PosixError::osErrorCode, code));
}

TEST(Path, JoinsWithExactlyOneSeparator) {
    const struct {
        const char *head, *tail, *joined;
    } cases[] = {{"/a", "b", "/a/b"},
                 {"/a/", "b", "/a/b"},
                 {"/a", "/b", "/b"},
                 {"", "b", "b"},
                 {"a", "", "a/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(joinPath(ANSIString(c.head), ANSIString(c.tail)).view(), c.joined);
        EXPECT_EQ(joinPath(String(c.head), String(c.tail)).view(), String(c.joined).view());
    }
}

TEST(Path, SplitsIntoParentAndFileName) {
    const struct {
        const wchar_t *path, *parent, *name;
    } cases[] = {{L"/a/b.so", L"/a", L"b.so"},
                 {L"/x", L"/", L"x"},
                 {L"//x", L"//", L"x"},
                 {L"x", L"", L"x"},
                 {L"a//b", L"a", L"b"},
                 {L"a/b/", L"a/b", L""},
                 {L"", L"", L""},
                 {L"///", L"///", L""},
                 {L"a\\b", L"", L"a\\b"}};
    for (const auto& c : cases) {
        EXPECT_EQ(parentPath(c.path).view(), c.parent) << c.path;
        EXPECT_EQ(fileName(c.path).view(), c.name) << c.path;
    }
}

TEST(Path, NormalizesOnlyWhatStaysBelowTheRoot) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/a/./b/../c", L"/a/c"}, {L"/a/b/../../c/", L"/c/"},
        {L"/a/..", L"/"},          {L"/a//b", L"/a//b"},
        {L"/a//b.c", L"/a/b.c"},   {L"/a/../../a", L""},
        {L"/a/.../..", L""},       {L"a/b", L""}};
    for (const auto& [path, normal] : cases) EXPECT_EQ(normalizePath(path).view(), normal) << path;
}

TEST(Path, GetsOneTrailingSeparatorButNeverBecomesTheRoot) {
    String path = L"a";
    ensureTrailingSeparator(path);
    ensureTrailingSeparator(path);
    EXPECT_EQ(path.view(), L"a/");
    path = L"";
    EXPECT_THROW(ensureTrailingSeparator(path), exception::InvalidArgument);
}

class Files : public testing::Test {
protected:
    String at(const fs::path& name) const { return wide(root / name); }
    bool exists(const fs::path& name) const { return fs::exists(fs::symlink_status(root / name)); }
    unsigned permissions(const fs::path& name) const {
        return static_cast<unsigned>(fs::status(root / name).permissions() & fs::perms::all);
    }

    /// The matches without the path of the root.
    std::vector<std::string> find(const fs::path& pattern, uint32_t flags) const {
        std::vector<std::string> names;
        for (const String& path : findFiles(at(pattern), flags)) {
            names.emplace_back(ANSIString(path).view().substr(root.path().native().size() + 1));
        }
        return names;
    }

    test::TempDirectory root;
};

TEST_F(Files, SharedDirectoryComesFromTheVariableThenThePointerFile) {
    const std::string fallback = "/usr/local/dudavu/share";
    const std::string longPath = "/" + std::string(299, 'x');
    const struct {
        const char* variable;
        std::string pointer, expected;
    } cases[] = {{"/env", "/file", "/env"},         {"relative", "/file", fallback},
                 {"", "/file", fallback},           {nullptr, "/file\r\n/second", "/file"},
                 {nullptr, "relative\n", fallback}, {nullptr, "\n/second", fallback},
                 {nullptr, "", fallback},           {nullptr, longPath, longPath.substr(0, 255)}};
    for (const auto& c : cases) {
        c.variable != nullptr ? setenv("OXSHAREDDIR", c.variable, 1) : unsetenv("OXSHAREDDIR");
        const String pointerFile = wide(root.write("share.dir", c.pointer));
        EXPECT_EQ(ANSIString(getSharedDirectory(pointerFile)).view(), c.expected);
    }
    EXPECT_EQ(ANSIString(getSharedDirectory(at("missing"))).view(), fallback);

    unsetenv("OXSHAREDDIR");
    for (const test::NotAFile kind : test::kNotFiles) {
        test::place(kind, root / "share.dir");
        EXPECT_EQ(ANSIString(getSharedDirectory(at("share.dir"))).view(), fallback)
            << test::nameOf(kind);
    }
}

TEST_F(Files, AFileReplacedAfterItsCheckIsRefusedWithoutWaitingOrReading) {
    const fs::path path = root / "f";
    for (const test::NotAFile kind : {test::NotAFile::kFifo, test::NotAFile::kZeroDevice}) {
        SCOPED_TRACE(test::nameOf(kind));
        fs::remove(path);
        root.write("f", "[s]\n");
        afterNextStat = [&] { test::place(kind, path); };
        const int fd = openRegularFile(path.c_str());
        const int error = errno;
        ASSERT_FALSE(afterNextStat);
        if (fd >= 0) close(fd);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(error, EINVAL);
    }
}

TEST_F(Files, RelativePathsAreRefused) {
    root.write("d/f", "x");
    fs::create_symlink("d", root / "link");
    const String before = getCurrentDirectory();
    EXPECT_EQ(setCurrentDirectory(wide(root.path())).view(), before.view());
    const ScopeExit restore([&] { setCurrentDirectory(before); });
    EXPECT_EQ(makeAbsolutePath(L".").view(), wide(fs::canonical(root.path())).view());
    EXPECT_TRUE(isFile(makeAbsolutePath(L"d/f")));
    EXPECT_THAT([] { setCurrentDirectory(L"missing"); }, throwsErrno(ENOENT));

    EXPECT_FALSE(isDirectory(L"d"));
    EXPECT_FALSE(isSymlink(L"link"));
    EXPECT_THROW(isFile(L"d/f"), exception::InvalidArgument);
    EXPECT_THROW(createDirectory(L"e/"), exception::InvalidArgument);
    EXPECT_THROW(copyFile(at("d/f"), L"g", true), exception::InvalidArgument);
    EXPECT_THROW(moveFile(L"d/f", at("g")), exception::InvalidArgument);
    EXPECT_THROW(deleteFile(L"d/f", false), exception::InvalidArgument);
    EXPECT_THROW(removeDirectoryTree(L"d"), exception::InvalidArgument);
    EXPECT_THROW(copyDirectory(L"d", at("e")), exception::InvalidArgument);
    EXPECT_THROW(makeTempFileName(L"d", L"p"), exception::InvalidArgument);
    deleteFile(L"d/f", true);
    EXPECT_TRUE(exists("d/f"));
}

TEST_F(Files, OnlyAMissingFileIsQuietlyNoFile) {
    root.write("d/f", "x");
    EXPECT_FALSE(isFile(at("d")));
    EXPECT_FALSE(isFile(at("missing")));
    EXPECT_THAT([&] { isFile(at("d/f/below")); }, throwsErrno(ENOTDIR));

    deleteFile(at("d/f"), false);
    deleteFile(at("d/f"), true);
    EXPECT_THAT([&] { deleteFile(at("d/f"), false); }, throwsErrno(ENOENT));
}

TEST_F(Files, CreateDirectoryStopsAtTheLastSeparator) {
    umask(027);
    createDirectory(at("x/y/file"));
    EXPECT_EQ(permissions("x/y"), 0700U);
    EXPECT_FALSE(exists("x/y/file"));

    createDirectory(at("x//z/"), 0775);
    EXPECT_EQ(permissions("x"), 0700U);
    EXPECT_EQ(permissions("x/z"), 0775U);

    root.write("f", "");
    EXPECT_THROW(createDirectory(at("f/d/")), exception::ObjectAlreadyExists);
    EXPECT_THAT([] { createDirectory(L"/proc/none/d/"); },
                ThrowsMessage<exception::AccessDenied>(StrEq("Access denied: /proc/none")));
}

TEST_F(Files, CopyFileOverwritesOnlyWhenAsked) {
    const std::string content = std::string(10'000, 'a') + "end";
    root.write("long", content);
    root.write("short", "s");
    copyFile(at("long"), at("copy"), false);
    EXPECT_THROW(copyFile(at("short"), at("copy"), false), exception::FileAlreadyExists);
    EXPECT_THAT([&] { copyFile(at("missing"), at("copy"), true); }, throwsErrno(ENOENT));
    EXPECT_THROW(copyFile(at("."), at("copy"), true), exception::FileReadFailed);
    EXPECT_EQ(root.read("copy"), content);

    copyFile(at("short"), at("copy"), true);
    EXPECT_EQ(root.read("copy"), "s");
    EXPECT_THROW(copyFile(at("short"), L"/dev/full", true), exception::FileWriteFailed);
}

TEST_F(Files, CopyingAFileOntoItselfKeepsIt) {
    const std::string content(10'000, 'a');
    root.write("f", content);
    fs::create_hard_link(root / "f", root / "hard");
    fs::create_symlink("f", root / "soft");
    for (const char* name : {"f", "./f", "hard", "soft"}) {
        copyFile(at("f"), at(name), true);
        EXPECT_EQ(root.read("f"), content) << name;
    }
}

TEST_F(Files, PathsThatDifferInCaseAreDifferentFiles) {
    root.write("f", "x");
    copyFile(at("f"), at("F"), false);
    moveFile(at("F"), at("g"));
    moveFile(at("g"), at("G"));
    EXPECT_THAT(find("*", 0), testing::UnorderedElementsAre("f", "G"));
    EXPECT_THAT([&] { moveFile(at("missing"), at("f")); }, throwsErrno(ENOENT));
}

TEST_F(Files, MoveAcrossFileSystemsKeepsTheTargetUntilTheCopyIsWhole) {
    setenv("TMPDIR", "/dev/shm", 1);
    struct stat here {};
    struct stat there {};
    if (stat(root.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "needs a second file system";
    }
    const test::TempDirectory other;
    const std::string content(10'000, 'n');
    const fs::path source = other.write("source", content);
    root.write("target", "old");
    {
        const auto diskFull = test::limitFileSize(5'000);
        EXPECT_THROW(moveFile(wide(source), at("target")), exception::FileWriteFailed);
    }
    EXPECT_EQ(root.read("target"), "old");
    EXPECT_THAT(find("*", kFindHidden), ElementsAre("target"));

    moveFile(wide(source), at("target"));
    EXPECT_EQ(root.read("target"), content);
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(Files, RemoveDirectoryTakesOnlyAnEmptyOneOrALink) {
    root.write("full/f", "x");
    fs::create_directory(root / "empty");
    fs::create_symlink("full", root / "link");
    removeDirectory(at("empty"));
    removeDirectory(at("link/"));
    EXPECT_THROW(removeDirectory(at("full")), exception::AccessDenied);
    EXPECT_THROW(removeDirectory(at("full/f")), exception::NonexistentException);
    EXPECT_THAT(find("*", 0), ElementsAre("full"));
}

TEST_F(Files, RemovingATreeFollowsNoLink) {
    root.write("outside/keep", "x");
    for (const char* name : {"tree/.hidden", "tree/d/f", "tree/\xC3\xA9/\xFF"}) {
        root.write(name, "");
    }
    fs::create_symlink(root / "outside", root / "tree/d/link");
    fs::create_symlink("nowhere", root / "tree/dangling");
    fs::create_symlink("outside", root / "link");

    removeDirectoryTree(at("tree"));
    removeDirectoryTree(at("link/"));
    EXPECT_THAT(find("*", 0), ElementsAre("outside"));
    EXPECT_TRUE(exists("outside/keep"));
    EXPECT_THROW(removeDirectoryTree(at("tree")), exception::NonexistentException);
}

TEST_F(Files, ADirectorysOwnPathIsNoPattern) {
    root.write("[a]*/own", "x");
    root.write("ab/stranger", "x");
    copyDirectory(at("[a]*"), at("copy"));
    removeDirectoryTree(at("[a]*"));
    EXPECT_THAT(find("*/*", 0), ElementsAre("ab/stranger", "copy/own"));
    EXPECT_FALSE(exists("[a]*"));
}

TEST_F(Files, CopyingATreeEndsDespiteLoops) {
    root.write("tree/.hidden", "h");
    root.write("tree/d/f", "new");
    root.write("tree/inner/d/f", "older");
    fs::create_symlink("..", root / "tree/d/up");

    copyDirectory(at("tree"), at("tree/inner"));
    EXPECT_EQ(root.read("tree/inner/.hidden"), "h");
    EXPECT_EQ(root.read("tree/inner/d/f"), "new");
    EXPECT_EQ(fs::read_symlink(root / "tree/inner/d/up"), "..");
    EXPECT_FALSE(exists("tree/inner/inner"));
    EXPECT_THROW(copyDirectory(at("missing"), at("copy")), exception::NonexistentException);
}

TEST_F(Files, LinkTargetsOfAnyLengthReadBack) {
    for (const uint32_t length : {1, 256, 3000}) {
        const String link = at(std::to_string(length));
        const String target(length, L't');
        createSymlink(target, link);
        EXPECT_TRUE(isSymlink(link));
        EXPECT_EQ(readSymlinkTarget(link).view(), target.view());
    }
    EXPECT_THAT([&] { createSymlink(L"t", at("1")); }, throwsErrno(EEXIST));
    EXPECT_THAT([&] { readSymlinkTarget(at(".")); }, throwsErrno(EINVAL));
}

TEST_F(Files, TempNamesAreUnusedAndLieWhereAsked) {
    createDirectory(at("default/"));
    setenv("TMPDIR", (root / "default").c_str(), 1);
    const String name = makeTempFileName(wide(root.path()), L"pre");
    EXPECT_TRUE(name.view().starts_with(at("pre").view()));
    EXPECT_FALSE(isFile(name));
    EXPECT_EQ(parentPath(makeTempFileName(L"", L"pre")).view(), at("default").view());
    EXPECT_THROW(makeTempFileName(L"", L""), exception::InvalidArgument);
    EXPECT_THROW(makeTempFileName(at("missing"), L"pre"), exception::NonexistentException);
}

TEST_F(Files, FindFilesHonoursItsFlags) {
    for (const char* name : {"t/.hidden", "t/d/x", "t/f"}) root.write(name, "");
    fs::create_symlink("d", root / "t/link");
    EXPECT_THAT(find("t/*", 0), ElementsAre("t/d", "t/f", "t/link"));
    EXPECT_THAT(find("t/*", kFindHidden), ElementsAre("t/.hidden", "t/d", "t/f", "t/link"));
    EXPECT_THAT(find("t/*", kFindDirectoriesOnly), ElementsAre("t/d/", "t/link/"));
    EXPECT_THAT(find("t/l*", kFindLinkTargets), ElementsAre("t/d"));
    EXPECT_THAT(find("t/f*", kFindDotEntries), ElementsAre("t/f", "t/.", "t/.."));
    EXPECT_THAT(find("t/none*", kFindDotEntries), IsEmpty());
}

TEST_F(Files, ABinaryFileOpensOnceAndFailsQuietlyWhenClosed) {
    EXPECT_THAT([&] { BinaryFile(at("f"), BinaryFile::kRead, false); }, throwsErrno(ENOENT));
    BinaryFile file(at("f"), BinaryFile::kRead, /*noThrow=*/true);
    char byte = 0;
    EXPECT_EQ(file.read(&byte, 1), -1);
    EXPECT_EQ(file.writeExact(&byte, 1), -1);
    file.truncate(0);
    file.flush();

    ASSERT_EQ(file.open(at("f"), BinaryFile::kWrite | BinaryFile::kCreate), 0);
    EXPECT_EQ(file.open(ANSIString("/dev/null"), BinaryFile::kRead), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file.writeExact("abcdef", 6), 6);
    EXPECT_EQ(file.read(&byte, 1), -1);
    EXPECT_THROW(file.writeExact(&byte, 0x80000000), exception::OutOfRange);
    EXPECT_THAT([&] { file.truncate(-1); }, throwsErrno(EINVAL));
    file.truncate(4);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(root.read("f"), "abcd");
    EXPECT_EQ(permissions("f"), 0600U);
}

TEST_F(Files, BlocksReadBackInEitherByteOrder) {
    const std::string large(3'000'000, 'L');
    BinaryFile out(at("f"), BinaryFile::kWrite | BinaryFile::kCreate, false);
    EXPECT_EQ(out.writeBlock(AutoBuffer("abc", 3), /*swap=*/true), 7);
    EXPECT_EQ(out.writeBlock(AutoBuffer(), false), 4);
    EXPECT_EQ(out.writeBlock(AutoBuffer(large.data(), 3'000'000), false), 3'000'004);
    EXPECT_EQ(root.read("f").substr(0, 7), std::string("\0\0\0\3abc", 7));

    BinaryFile in(at("f"), BinaryFile::kRead, false);
    AutoBuffer block;
    EXPECT_EQ(in.readBlock(block, /*swap=*/true), 7);
    EXPECT_EQ(block.compare(AutoBuffer("abc", 3)), 0);
    EXPECT_EQ(in.readBlock(block, false), 4);
    EXPECT_EQ(block.size(), 0U);
    EXPECT_EQ(in.readBlock(block, false), 3'000'004);
    EXPECT_EQ(block.compare(AutoBuffer(large.data(), 3'000'000)), 0);
}

TEST_F(Files, AFailedReadLeavesThePositionWhereItWas) {
    using namespace std::string_literals;
    for (const std::string& content : {"\5\0\0\0ab"s, "\0\0\0\x80zz"s, "\0\0\0\x7Fzz"s, "\1\0"s}) {
        BinaryFile file(wide(root.write("f", content)), BinaryFile::kRead, false);
        AutoBuffer block("kept", 4);
        std::string bytes(10, '\0');
        EXPECT_EQ(file.readBlock(block, false), -1);
        EXPECT_EQ(block.size(), 4U);
        EXPECT_EQ(file.readExact(bytes.data(), 10), -1);
        bytes.resize(file.read(bytes.data(), 10));
        EXPECT_EQ(bytes, content);
    }
}

}  // namespace
}  // namespace ox::zud::osdep
