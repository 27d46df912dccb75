#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <random>
#include <utility>

#include "ini/IniConfigFile.h"
#include "ini/IniTestSupport.h"
#include "ini/ReleaseAssert.h"
#include "support/FailingNew.h"
#include "support/FullDisk.h"
#include "support/NotAFile.h"
#include "support/TempDirectory.h"
#include "zud/ScopeExit.h"

namespace {

bool failNextSync = false;
bool failCloseAfterSync = false;
bool failNextClose = false;
mode_t syncedMode = 0;

}  // namespace

// The linker sends this program's calls here.
extern "C" {
int __real_fsync(int fd);
int __real_fclose(FILE* stream);

int __wrap_fsync(int fd) {
    struct stat status {};
    if (fstat(fd, &status) == 0) syncedMode = status.st_mode & ALLPERMS;
    failNextClose = std::exchange(failCloseAfterSync, false);
    errno = EIO;
    return std::exchange(failNextSync, false) ? -1 : __real_fsync(fd);
}

int __wrap_fclose(FILE* stream) {
    const int result = __real_fclose(stream);
    return std::exchange(failNextClose, false) ? EOF : result;
}
}

namespace ox::ini {
namespace {

namespace fs = std::filesystem;

/// The text, or the failure as a number.
std::string written(const IniFilePtr& ini) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    const int32_t result = IniFile_WriteToStream(ini.get(), stream);
    std::fclose(stream);
    const std::string text(buffer, size);
    std::free(buffer);
    return result == 0 ? text : std::to_string(result);
}

TEST(IniWriting, SettersFormatTheirValues) {
    const IniFilePtr ini = parse("[s]\nOld=\"1\"");
    IniFile_PutUInt(ini.get(), "S", "old", UINT32_MAX);
    IniFile_PutBoolean(ini.get(), " t ", " b ", true);
    IniFile_PutDouble(ini.get(), "t", "d", -0.5);
    IniFile_PutQuotedRawString(ini.get(), "t", "r", " a\\b ");
    IniFile_PutRawString(ini.get(), "t", "s", "x", '\'');
    IniFile_PutString(ini.get(), "t", "n", nullptr, false, true);
    EXPECT_EQ(IniFile_PutQuotedString(ini.get(), "t", "e", "\t\"\\\n\r\x7F\xE9"), 1);
    EXPECT_EQ(IniFile_PutUInt(ini.get(), "", "k", 1), -6);
    EXPECT_EQ(IniFile_PutUInt(ini.get(), "u", " ", 1), -6);

    EXPECT_EQ(written(ini),
              "[s]\nOld = 4294967295\n\n[t]\nb = True\nd = -5.00000000000000e-01\n"
              "r = \"a\\b\"\ns = 'x'\nn = \"\"\ne = \"\\t\\\"\\\\\\n\\x0d\\x7f\xE9\"\n\n");
    EXPECT_EQ(decoded(parse(written(ini)), "t", "e"), "\t\"\\\n\r\x7F\xE9");
}

TEST(IniWriting, EveryDoubleReadsBackToThePrecisionOfItsText) {
    const double cases[] = {DBL_MAX,      -DBL_MAX,      DBL_MIN, std::nextafter(DBL_MIN, 0.0),
                            DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e-310,  -2.5e-320,
                            0.1,          -0.0,          1.5e300, std::nextafter(DBL_MAX, 0.0)};
    for (const double value : cases) {
        const IniFilePtr ini = create();
        IniFile_PutDouble(ini.get(), "s", "d", value);
        double read = 0;
        ASSERT_EQ(IniFile_GetDouble(parse(written(ini)).get(), "s", "d", &read), 1) << value;
        EXPECT_LE(std::fabs(read - value), std::max(std::fabs(value) * 1e-14, DBL_TRUE_MIN))
            << value;
    }
}

TEST(IniWriting, FlagsShapeTheLayout) {
    const IniFilePtr ini = parse("top=1\n[a]\nk=2\n[b]", kRelaxedSyntax);
    IniFile_PutUInt(ini.get(), "c", "k", 3);
    EXPECT_EQ(IniFile_SetWriteOptions(ini.get(), 80, 128, 0), -5021);
    EXPECT_EQ(written(ini), "top = 1\n\n[a]\nk = 2\n\n[b]\n\n[c]\nk = 3\n\n");
    IniFile_SetWriteOptions(ini.get(), 80, 0, kWriteByteOrderMark | kBlankLineMode);
    EXPECT_EQ(written(ini), "\xEF\xBB\xBFtop=1\n[a]\nk=2\n[b]\n\n[c]\nk=3\n\n");

    const IniFilePtr late = parse("[a]\nk=1");
    IniFile_PutUInt(late.get(), kNullSection, "k", 2);
    IniFile_PutUInt(late.get(), "c", "k", 3);
    IniFile_SetWriteOptions(late.get(), 80, 0, kBlankLineMode);
    EXPECT_EQ(written(late), "[a]\nk=1\n\n[(null)]\nk=2\n[c]\nk=3\n\n");
}

TEST(IniWriting, ALateNullSectionDoesNotJoinTheOneBeforeIt) {
    const IniFilePtr ini = parse("[a]\nk=1");
    IniFile_PutUInt(ini.get(), kNullSection, "k", 2);
    EXPECT_EQ(describe(parse(written(ini))), "[a]k=<1>[(null)]k=<2>");
}

TEST(IniWriting, ANullSectionReadsBackUnderTheHandlesOwnFlags) {
    const struct {
        uint32_t readFlags;
        bool empty;
        const char* text;
    } cases[] = {
        {kDefaultReadFlags, false, "[(null)]\nk = v\n\n[S]\nk = 1\n\n"},
        {kRelaxedSyntax, false, "k = v\n\n[S]\nk = 1\n\n"},
        {kRelaxedSyntax, true, "[(null)]\n\n[S]\nk = 1\n\n"},
    };
    for (const auto& c : cases) {
        const IniFilePtr ini = create();
        IniFile_SetReadFlags(ini.get(), c.readFlags);
        IniFile_PutRawString(ini.get(), kNullSection, "k", "v", 0);
        if (c.empty) IniFile_RemoveItem(ini.get(), kNullSection, "k");
        IniFile_PutRawString(ini.get(), "S", "k", "1", 0);
        EXPECT_EQ(written(ini), c.text);
        EXPECT_EQ(describe(parse(c.text, c.readFlags)), describe(ini));
    }
}

TEST(IniWriting, AValueReadsBackUnderTheHandlesOwnFlagsOrIsRefused) {
    constexpr uint32_t kBothQuotes = kStripDoubleQuotes | kStripSingleQuotes;
    // A value is put without surrounding blanks, so only the pieces of a long one can have them.
    const std::string pieces = "012345678 0123456789";  // the first piece ends in a blank
    const struct {
        uint32_t readFlags;
        std::string value;
        std::string lines;
        int32_t width = kDefaultLineWidth;
    } cases[] = {
        {0, "", "-2"},
        {0, "\"x\"", "k = \"x\"\n"},
        {0, "'x'", "k = 'x'\n"},
        {0, pieces, "k = " + pieces + "\n", 23},
        {0, "0123456789 123456789", "k = 0123456789 123456789\n", 23},
        {kAcceptEmptyValues, "", "k = \n"},
        {kAcceptEmptyValues | kRelaxedSyntax, ":=v", "k = :=v\n"},
        {kRelaxedSyntax, "", "-2"},
        {kStripDoubleQuotes, "", "k = \"\"\n"},
        {kStripDoubleQuotes, "'x'", "k = 'x'\n"},
        {kStripDoubleQuotes, pieces, "k Line0001 = \"012345678 \"\nk Line0002 = 0123456789\n", 23},
        {kStripSingleQuotes, "", "k = ''\n"},
        {kStripSingleQuotes, "\"x\"", "k = \"x\"\n"},
        {kStripSingleQuotes, "'x'", "k = ''x''\n"},
        {kStripSingleQuotes, pieces, "k Line0001 = '012345678 '\nk Line0002 = 0123456789\n", 23},
        {kBothQuotes, "'x'", "k = \"'x'\"\n"},
        {kBothQuotes, "\"x'", "k = \"x'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << c.readFlags << ", value <" << c.value << ">");
        const IniFilePtr ini = create();
        IniFile_SetReadFlags(ini.get(), c.readFlags);
        IniFile_SetWriteOptions(ini.get(), c.width, 0, kDefaultWriteFlags);
        IniFile_PutRawString(ini.get(), "s", "k", c.value.c_str(), 0);
        const std::string text = written(ini);
        if (c.lines == "-2") {
            EXPECT_EQ(text, c.lines);
            continue;
        }
        EXPECT_EQ(text, "[s]\n" + c.lines + "\n");
        EXPECT_EQ(describe(parse(text, c.readFlags)), describe(ini));
    }
}

TEST(IniWriting, SplitsLongValuesSoThatTheyReadBack) {
    const struct {
        std::string value;
        std::string lines;
        char breakCharacter = 0;
        char quote = 0;
        int32_t width = 23;  // room for 10 characters
    } cases[] = {
        {"0123456789012345678", "k = 0123456789012345678\n"},
        {"01234567890123456789", "k Line0001 = 0123456789\nk Line0002 = 0123456789\n"},
        {"01234567890123456789", "k = 01234567890123456789\n", 0, 0, kNoLineLimit},
        {"012345678901234567",
         "k Line0001 = \"01234567\"\nk Line0002 = \"89012345\"\nk Line0003 = \"67\"\n", 0, '"'},
        {"012345678  123456789", "k Line0001 = \"012345678 \"\nk Line0002 = \" 123456789\"\n"},
        {"\"12345678\"0123456789", "k Line0001 = \"\"12345678\"\"\nk Line0002 = 0123456789\n"},
        {"a b c 0123456789ab c d",
         "k Line0001 = \"a b c \"\nk Line0002 = 0123456789\nk Line0003 = ab c d\n", ' '},
        {"abc\x7Fghijklmnopqrstuv",
         "k Line0001 = abc\x7F\nk Line0002 = ghijklmnop\nk Line0003 = qrstuv\n", '\x7F'},
        {"\"v\"", "k = \"\"v\"\"\n"},
    };
    for (const auto& c : cases) {
        const IniFilePtr ini = create();
        ASSERT_EQ(IniFile_SetWriteOptions(ini.get(), c.width, c.breakCharacter, kDefaultWriteFlags),
                  1);
        IniFile_PutRawString(ini.get(), "s", "k", c.value.c_str(), c.quote);
        EXPECT_EQ(written(ini), "[s]\n" + c.lines + "\n");
        EXPECT_EQ(describe(parse(written(ini))), describe(ini));
    }
}

TEST(IniWriting, KeepsALongValueWholeWhereItsPiecesWouldNotJoin) {
    const std::string value(100, 'v');
    for (const std::string& items :
         {"Command Line=" + value, "k=" + value + "\nx Line7=1", "k line0002=1\nk=" + value}) {
        const IniFilePtr ini = parse("[s]\n" + items);
        EXPECT_EQ(describe(parse(written(ini))), describe(ini));
    }
}

TEST(IniWriting, RefusesWhatCouldNotReadBack) {
    const struct {
        std::string section, key, value;
    } cases[] = {
        {"s", std::string(68, 'k'), "0123456789"},
        {"s", "k", "v\n[injected]"},
        {"s", "k\rl", "v"},
        {"s]", "k", "v"},
        {"s", "k=l", "v"},
        {"s", ";k", "v"},
        {"s", "[k", "v"},
        {"s", "k Line1", "v"},
    };
    for (const auto& c : cases) {
        const IniFilePtr ini = create();
        IniFile_PutRawString(ini.get(), c.section.c_str(), c.key.c_str(), c.value.c_str(), 0);
        EXPECT_EQ(written(ini), "-2") << c.section << c.key;
    }
}

TEST(IniWriting, WritesARepeatedNameOnlyWhereDuplicatesAreKept) {
    const IniFilePtr joined = parse("[s]\nk=1\nK Line1=2");
    const IniFilePtr renamed = parse("[s]\nk=1\n[t]\nk=2");
    IniFile_RenameSection(renamed.get(), "t", "S");
    EXPECT_EQ(written(joined), "-2");
    EXPECT_EQ(written(renamed), "-2");

    IniFile_SetOverwriteDuplicates(joined.get(), false);
    EXPECT_EQ(written(joined), "[s]\nk = 1\nK = 2\n\n");
}

std::string randomText(std::mt19937& random, size_t maxTokens) {
    static constexpr const char* kTokens[] = {"a", "B", " ",  "\"",   "'",     "\\", "=",    ";",
                                              "[", "]", "\t", "\xE9", " Line", "1",  "0002", ":"};
    std::string text;
    for (size_t count = random() % (maxTokens + 1); count > 0; --count) {
        text += kTokens[random() % std::size(kTokens)];
    }
    return text;
}

TEST(IniWriting, WhateverIsAcceptedReadsBackTheSame) {
    std::mt19937 random(1);
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        const IniFilePtr ini = create();
        const std::string section = "s" + randomText(random, 1);
        for (int item = 0; item < 3; ++item) {
            const std::string key = "k" + randomText(random, 3);
            const std::string value = randomText(random, item == 1 ? 150 : 3);
            IniFile_PutString(ini.get(), section.c_str(), key.c_str(), value.c_str(),
                              random() % 2 != 0, random() % 2 != 0);
        }
        const std::string text = written(ini);
        if (text == "-2") continue;
        ++accepted;
        ASSERT_EQ(describe(parse(text)), describe(ini)) << text;
    }
    EXPECT_GT(accepted, 1000);
}

class IniSaving : public testing::Test {
protected:
    static constexpr char kOld[] = "[old]\n";
    static constexpr char kNew[] = "[s]\nk = 1\n\n";

    int32_t saveTo(const fs::path& path, uint32_t flags = kDefaultWriteFlags) {
        IniFile_SetWriteOptions(ini.get(), kDefaultLineWidth, 0, flags | kSpacedSeparator);
        return IniFile_Write(ini.get(), path.c_str());
    }

    auto fileCount() const { return std::distance(fs::directory_iterator(directory.path()), {}); }

    void expectUntouched() const {
        EXPECT_EQ(directory.read("f.ini"), kOld);
        EXPECT_EQ(fileCount(), 1);
    }

    test::TempDirectory directory;
    fs::path target = directory.write("f.ini", kOld);
    IniFilePtr ini = parse("[s]\nk=1");
};

TEST_F(IniSaving, ReplacesTheFileAndKeepsItsModeAndOwner) {
    const uid_t owner = geteuid() == 0 && chown(target.c_str(), 1, 1) == 0 ? 1 : geteuid();
    fs::permissions(target, fs::perms{0640});
    fs::create_hard_link(target, directory / "reader");
    ASSERT_EQ(saveTo(target), 0);
    EXPECT_EQ(directory.read("f.ini"), kNew);
    EXPECT_EQ(directory.read("reader"), kOld);
    EXPECT_EQ(fileCount(), 2);

    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & ALLPERMS, 0640u);
    EXPECT_EQ(syncedMode, 0640u) << "the content is never open to more users than before";
    EXPECT_EQ(status.st_uid, owner);

    EXPECT_EQ(IniFile_HasFileChanged(ini.get()), 0);
    last_write_time(target, last_write_time(target) - std::chrono::hours(1));
    EXPECT_EQ(IniFile_HasFileChanged(ini.get()), 1);

    ASSERT_EQ(saveTo(directory / "new"), 0);
    EXPECT_EQ(fs::status(directory / "new").permissions(), fs::perms{0644});
}

TEST_F(IniSaving, DerivesTheTemporaryNameFromTheTarget) {
    const struct {
        const char* name;
        const char* temporary;
        bool inWorkingDirectory;
    } cases[] = {{"a.ini", "a.TMP", false},     {"b", "b.TMP", false},
                 {"c.TMP", "c.TMP.TMP", false}, {"d.d/e", "d.d/e.TMP", false},
                 {"g.ini", "g.ini.TMP", true},  {"h", "h.TMP", true},
                 {"i.TMP", "i.TMP.TMP", true},  {"j.k/l.ini", "j.k/l.TMP", true}};
    const fs::path home = fs::current_path();
    const zud::ScopeExit goHome([&] { fs::current_path(home); });
    fs::current_path(directory.path());
    for (const auto& [name, temporary, inWorkingDirectory] : cases) {
        const fs::path path = inWorkingDirectory ? fs::path(name) : directory / name;
        fs::create_directories(directory / temporary);  // in the way
        EXPECT_EQ(saveTo(path, kSafeSave), -5004) << name;
        EXPECT_TRUE(fs::remove(directory / temporary));
        EXPECT_EQ(saveTo(path, kSafeSave), 0) << name;
        EXPECT_EQ(directory.read(name), kNew);
    }
}

TEST_F(IniSaving, AFailedSyncOrCloseLeavesTheTarget) {
    for (bool* fault : {&failNextSync, &failCloseAfterSync}) {
        *fault = true;
        EXPECT_EQ(saveTo(target), -28);
        expectUntouched();
    }
}

TEST_F(IniSaving, AFullDiskLeavesTheTargetOfASafeSaveAndRemovesAnyOther) {
    const auto saveOnFullDisk = [&](const fs::path& path, uint32_t flags) {
        const auto diskFull = test::limitFileSize(4);
        return saveTo(path, flags);
    };
    EXPECT_EQ(saveOnFullDisk(target, kDefaultWriteFlags), -28);
    EXPECT_EQ(saveOnFullDisk(directory / "other", 0), -28);
    expectUntouched();
}

TEST_F(IniSaving, AFailedWriteSparesADevice) {
    fs::create_symlink("/dev/full", directory / "device");
    EXPECT_EQ(saveTo(directory / "device", 0), -28);
    EXPECT_TRUE(fs::exists(directory / "device"));
}

TEST_F(IniSaving, ReportsWhatStandsInTheWay) {
    EXPECT_EQ(saveTo(""), -22);
    EXPECT_EQ(saveTo(directory / "none/f"), -13);
    EXPECT_EQ(saveTo(directory / "none/f", 0), -5004);

    const uid_t user = geteuid();
    if (user == 0 && (seteuid(1) != 0 || seteuid(user) != 0)) {
        GTEST_SKIP() << "needs a user whom permissions bind";
    }
    fs::permissions(directory.path(), fs::perms{0555});
    const auto withMode = [&](int mode, auto operation) {
        fs::permissions(target, static_cast<fs::perms>(mode));
        const bool dropped = user == 0 && seteuid(1) == 0;
        const int32_t result = operation();
        EXPECT_TRUE(!dropped || seteuid(user) == 0);
        return result;
    };
    EXPECT_EQ(withMode(0, [&] { return IniFile_Read(ini.get(), target.c_str()); }), -5001);
    EXPECT_EQ(withMode(0444, [&] { return saveTo(target); }), -13);
    EXPECT_EQ(withMode(0666, [&] { return saveTo(target); }), -5003);
    fs::permissions(directory.path(), fs::perms::owner_all);
    expectUntouched();
}

TEST_F(IniSaving, WritesIntoAnOpenStream) {
    FILE* stream = std::fopen(target.c_str(), "r+");
    EXPECT_EQ(IniFile_WriteStream(ini.get(), nullptr, false), -22);
    EXPECT_EQ(IniFile_WriteStream(ini.get(), stream, false), -5);
    IniFile_SetWriteOptions(ini.get(), kDefaultLineWidth, 0, kSpacedSeparator);
    std::fputs("text that is still in the stream's buffer", stream);
    EXPECT_EQ(IniFile_WriteStream(ini.get(), stream, /*keep=*/false), 0);
    EXPECT_EQ(IniFile_WriteStream(ini.get(), stream, /*keep=*/true), 0);
    std::fclose(stream);
    EXPECT_EQ(directory.read("f.ini"), std::string(kNew) + kNew);
}

TEST(IniConfigFile, AnswersOnlyWithValidValues) {
    const test::TempDirectory directory;
    const auto path = directory.write("c", "[Dudavu Labs]\nDefault=7\n[s]\nz=a\\tb\nd=2.5");
    const IniConfigFile config(path.c_str(), "s");
    EXPECT_TRUE(config.loaded());

    uint32_t number = 0;
    EXPECT_TRUE(config.getUInt("", "", number));
    EXPECT_FALSE(config.getUInt("s", "z", number));
    EXPECT_EQ(number, 7u);

    zud::ANSIString text;
    EXPECT_TRUE(config.getString("s", "z", text));
    EXPECT_FALSE(config.getString("s", "none", text));
    EXPECT_EQ(text.view(), "a\tb");
    EXPECT_TRUE(config.getRawString("s", "z", text));
    EXPECT_EQ(text.view(), "a\\tb");

    zud::Vector<zud::ANSIString> keys;
    config.getKeyNames("", keys);
    config.getKeyNames("s", keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ((keys[0] + keys[1]).view(), "zd");
}

TEST(IniConfigFile, WhatIsNoRegularFileLeavesEveryAnswerToTheDefaults) {
    const test::TempDirectory directory;
    for (const test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::nameOf(kind));
        test::place(kind, directory / "c");
        const IniConfigFile config((directory / "c").c_str(), "s");
        EXPECT_FALSE(config.loaded());
        bool flag = false;
        EXPECT_FALSE(config.getBool("s", "k", flag));
    }
}

TEST(IniConfigFile, ChangesLastOnlyOnceSaved) {
    const test::TempDirectory directory;
    IniConfigFile config((directory / "sub/c").c_str(), "s");
    EXPECT_TRUE(config.setDouble("s", "d", 2.5));
    EXPECT_FALSE(config.save());
    EXPECT_FALSE(config.loaded());
    fs::create_directory(directory / "sub");
    EXPECT_TRUE(config.save());
    EXPECT_TRUE(config.loaded());

    EXPECT_TRUE(config.setUInt("s", "u", 1));
    EXPECT_TRUE(config.removeKey("s", "d"));
    config.reload();
    EXPECT_FALSE(config.removeKey("s", "u"));
    double value = 0;
    EXPECT_TRUE(config.getDouble("s", "d", value));
    EXPECT_EQ(value, 2.5);
}

TEST(IniConfigFile, ASavedNullSectionIsThereForTheNextReader) {
    const test::TempDirectory directory;
    const std::string path = directory / "c";
    IniConfigFile first(path.c_str(), kNullSection);
    EXPECT_TRUE(first.setUInt(first.defaultSection(), "Count", 5));
    EXPECT_TRUE(first.save());

    for (int reader = 1; reader <= 2; ++reader) {
        IniConfigFile next(path.c_str(), kNullSection);
        uint32_t count = 0;
        EXPECT_TRUE(next.getUInt(next.defaultSection(), "Count", count)) << reader;
        EXPECT_EQ(count, 5u) << reader;
        EXPECT_TRUE(next.save());
    }
}

TEST(IniConfigFile, HalfAFileNeitherAnswersNorIsSaved) {
    const test::TempDirectory directory;
    IniConfigFile config(directory.write("c", "[s]\nk=1\n[t]\nk=2").c_str(), "s");
    for (int n = 1;; ++n) {
        test::newsUntilFailure = n;
        config.reload();
        if (std::exchange(test::newsUntilFailure, 0) > 0) break;
        uint32_t value = 0;
        EXPECT_FALSE(config.getUInt("s", "k", value)) << n;
        EXPECT_FALSE(config.save()) << n;
    }
    EXPECT_TRUE(config.loaded());
}

TEST(IniConfigFile, AFileThatIsThereButUnreadIsNeverSavedOver) {
    using namespace std::string_view_literals;
    const test::TempDirectory directory;
    int pipeEnds[2] = {};
    ASSERT_EQ(pipe(pipeEnds), 0);
    const zud::ScopeExit closePipe([&] {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    });
    // A read that took the pipe for a file would take all that is in it, so each has a text of
    // its own.
    const auto feedPipe = [&] {
        constexpr std::string_view kText = "[s]\nk=1\n";
        ASSERT_EQ(::write(pipeEnds[1], kText.data(), kText.size()), std::ssize(kText));
    };

    const struct {
        const char* kind;
        fs::path path;
        int32_t failure;
    } cases[] = {{"UTF-16", directory.write("16", "\xFF\xFE[\0s\0]\0"sv), kUnsupportedEncoding},
                 {"UTF-32", directory.write("32", "\0\0\xFE\xFF\0\0\0["sv), kUnsupportedEncoding},
                 {"a pipe", "/proc/self/fd/" + std::to_string(pipeEnds[0]), kCannotOpenForReading}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const IniFilePtr ini = create();
        feedPipe();
        ASSERT_EQ(IniFile_Read(ini.get(), c.path.c_str()), c.failure);

        const auto contents = [&] {
            return fs::is_regular_file(c.path) ? directory.read(c.path) : std::string();
        };
        const std::string before = contents();
        feedPipe();
        IniConfigFile config(c.path.c_str(), "s");
        EXPECT_FALSE(config.loaded());
        EXPECT_FALSE(config.setUInt("s", "new", 1));
        EXPECT_FALSE(config.save());
        EXPECT_EQ(contents(), before);
    }
}

TEST(ReleaseAssert, IsPrintedOnlyWhenSwitchedOn) {
    const test::TempDirectory directory;
    const auto output = [](const fs::path& config) {
        const ReleaseAssertReporter reporter(config.c_str());
        testing::internal::CaptureStderr();
        reporter.report("a < b", "", "f.cpp", 7);
        reporter.report("a < b", "too big", "f.cpp", 8);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(output(directory / "none"), "");
    EXPECT_EQ(output(directory.write("c", "[ZID]\nShowReleaseAsserts=yes")), "");
    EXPECT_EQ(output(directory.write("c", "[ZID]\nShowReleaseAsserts=tRUE")),
              "f.cpp(7): Release Assertion failed: a < b\a\n"
              "f.cpp(8): Release Assertion failed: too big\a\n");
}

}  // namespace
}  // namespace ox::ini
