/*
 * Tests how engine run times are found, shared and released, by copying small libraries into an
 * empty directory and looking at which of them gets loaded. The fixture points the search at that
 * directory, and a test installs files under the names that the loader tries before it acquires
 * anything. Acquired ties an acquisition to a scope, whose end releases it. The kzengine helpers
 * count calls and instances or make an entry fail, while isLoaded and fileOf ask the dynamic
 * linker itself. The last tests call the library search and the manager utilities directly.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_bridge/AppRefFactory.h"
#include "host_bridge/I_ProjRef.h"
#include "host_bridge/LibrarySearch.h"
#include "host_bridge/RefPtr.h"
#include "host_bridge/RuntimeManager.h"
#include "host_bridge/RuntimeRegistry.h"
#include "support/EngineTest.h"
#include "support/TempDirectory.h"

// This program has no engine of its own.

namespace ws::bridge {
namespace {

namespace fs = std::filesystem;
using kzengine::callsOf;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kFallback[] = "libkzrt.so.17.0";
constexpr char kManager[] = "libOXKZRuntimeManager.so";

fs::path standIn(const char* name) {
    return fs::path(test::engineDirectory()) / name;
}

// One complete message, so that several can be joined in the order in which they are printed.
std::string notFound(const std::string& name) {
    return "Can't find library " + name +
           "\nMake sure this library is installed in your LD_LIBRARY_PATH\nsearch path, or in "
           "/usr/lib\n";
}

bool isLoaded(const fs::path& library) {
    // RTLD_NOLOAD returns a handle only for a library that is already loaded. That handle adds a
    // reference, so without the dlclose this question would itself keep the library loaded.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

/// The file behind the handle of an engine library.
fs::path fileOf(void* handle) {
    Dl_info info{};
    // dladdr leads from the address of the getter back to the file that holds it. A null handle is
    // kept from dlsym, because glibc would take it as a search through all loaded libraries.
    return handle != nullptr && dladdr(dlsym(handle, kTableGetterName), &info) != 0 ? info.dli_fname
                                                                                    : "";
}

/// One acquisition, with what it printed.
struct Acquired {
    explicit Acquired(const char* version, LoadMode mode = LoadMode::kByVersion,
                      const char* file = nullptr, const char* configPath = nullptr,
                      bool latest = false) {
        // The capture surrounds the acquisition alone, so `printed` holds nothing from a release.
        testing::internal::CaptureStderr();
        functions = GetCIntFunctions(version, mode, file, configPath, &handle, latest);
        printed = testing::internal::GetCapturedStderr();
    }
    // A copy would release the same functions a second time.
    Acquired(const Acquired&) = delete;
    ~Acquired() { ReleaseCIntFunctions(functions); }

    const KZCIntFunctions* functions;
    // Starts as an address that is not null, so a null seen after a failure must have been written
    // by the loader.
    void* handle = this;
    std::string printed;
};

/// KZRT_PATH and the working directory are an empty directory, to install libraries in.
class EngineLoader : public test::EngineTest {
protected:
    EngineLoader() {
        // The environment and the working directory belong to the whole process, so they are set
        // again for every test.
        setenv("KZRT_PATH", directory_.path().c_str(), 1);
        unsetenv("LD_LIBRARY_PATH");
        fs::current_path(directory_.path());
    }

    // The path returned keeps the spelling of `name`. copy_file throws if the target exists, so a
    // name can be installed again only after it is removed.
    fs::path install(const fs::path& name, const fs::path& library = standIn(kFallback)) {
        fs::path path = directory_ / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(library, path);
        return path;
    }

    test::TempDirectory directory_;
};

TEST_F(EngineLoader, ARunTimeIsSharedAndTheLastReleaseUnloadsIt) {
    const fs::path library = install(kFallback);
    // The second round shows that an unloaded run time can be started afresh. The counts go on
    // across the unload, so each equals the round.
    for (size_t round = 1; round <= 2; ++round) {
        {
            const Acquired first("17.0");
            ASSERT_NE(first.functions, nullptr);
            EXPECT_EQ(kzengine::liveInstances(first.functions->table()), 1U);
            {
                const Acquired second("17.0");
                // The second acquisition shares the run time, and its release at the end of the
                // inner scope must leave the instance alive for `first`.
                EXPECT_EQ(second.functions, first.functions);
                EXPECT_EQ(second.handle, first.handle);
            }
            EXPECT_EQ(kzengine::liveInstances(), 1U);
            EXPECT_EQ(fileOf(first.handle), library);
        }
        // Two acquisitions in a round still make one opening, one start and one closing.
        EXPECT_EQ(callsOf(entries::kOpenEngine), round);
        EXPECT_EQ(callsOf(entries::kStartEngine), round);
        EXPECT_EQ(callsOf(entries::kCloseEngine), round);
        EXPECT_FALSE(isLoaded(library));
    }
}

TEST_F(EngineLoader, ModeAndExactVersionSetRunTimesApartExceptByFile) {
    const fs::path library = install(kFallback);
    // All version requests end at the same fallback file, yet make separate run times: "17.0f1"
    // and "17.0F1" differ by case, and the third by its mode.
    const Acquired lower("17.0f1");
    const Acquired upper("17.0F1");
    const Acquired apart("17.0f1", LoadMode::kByVersionApart);
    const Acquired byFile("1.0", LoadMode::kByFile, library.c_str());
    // By file there is a single run time, whatever the version or path. This path does not exist,
    // so success shows that the loaded one was handed out. That makes 4 instances for 5
    // acquisitions.
    const Acquired byOtherFile("2.0", LoadMode::kByFile, "/no/such/file");
    EXPECT_EQ(kzengine::liveInstances(), 4U);
    EXPECT_EQ(byOtherFile.functions, byFile.functions);
    EXPECT_STREQ(FindRuntimeLib(byFile.functions)->version, "");

    // Has the table of a real run time but was not handed out by the loader. The lookup must go by
    // the object, not by its table, and releasing it must change nothing.
    const KZCIntFunctions stranger(byFile.functions->table());
    EXPECT_EQ(FindRuntimeLib(&stranger), nullptr);
    ReleaseCIntFunctions(&stranger);
    EXPECT_EQ(kzengine::liveInstances(), 4U);
}

TEST_F(EngineLoader, TheLoserOfARaceDiscardsItsRunTime) {
    install(kFallback);
    const auto acquire = [] {
        return GetCIntFunctions("17.0", LoadMode::kByVersion, nullptr, nullptr, nullptr, false);
    };
    // Stops the first thread inside the start of its engine. The acquisition by the main thread
    // then has to run through meanwhile, so the loader must not hold a lock there that the other
    // needs.
    kzengine::Hold hold(entries::kStartEngine);
    const KZCIntFunctions* slow = nullptr;
    std::thread loser([&] { slow = acquire(); });
    EXPECT_TRUE(hold.waitUntilReached());
    const KZCIntFunctions* quick = acquire();
    // On waking, the slow thread finds a run time already registered, closes its own and takes the
    // other. Hence one closing and equal pointers.
    hold.release();
    loser.join();

    EXPECT_EQ(slow, quick);
    EXPECT_EQ(callsOf(entries::kCloseEngine), 1U);
    // Two acquisitions are outstanding, so the first release leaves the instance alive.
    ReleaseCIntFunctions(slow);
    EXPECT_EQ(kzengine::liveInstances(), 1U);
    ReleaseCIntFunctions(quick);
}

TEST_F(EngineLoader, WhatIsStillLoadedIsClosedAtExit) {
    install(kFallback);
    const auto leaveLoaded = [] {
        // The registry goes after every atexit handler, so only the engine can report its close.
        const KZCIntFunctions* functions =
            GetCIntFunctions("17.0", LoadMode::kByVersion, nullptr, nullptr, nullptr, false);
        auto& table = const_cast<CInterfaceFunctionTable&>(*functions->table());
        // Replaces the close entry by one that ends the process with code 7, which tells a closing
        // at exit apart from the plain exit(0). The plus sign turns the lambda into a function
        // pointer, which the cast needs. All this happens in the child process of EXPECT_EXIT, so
        // other tests keep an unchanged table.
        table.words[entries::kCloseEngine.kNumber] =
            reinterpret_cast<Word>(+[](EngineInstance) -> int32_t { _exit(7); });
        std::exit(0);
    };
    EXPECT_EXIT(leaveLoaded(), testing::ExitedWithCode(7), "");
}

TEST_F(EngineLoader, AVersionThatFailsIsTriedOnceMoreInShort) {
    // Each row has the version asked for, the ending of the only installed file, and the version
    // that the run time is registered under, or null if nothing loads. The short form is not just
    // the first two numbers: "16.0b3.1" falls back to "16.0", but "16.10f2.1" to "16.10f2". The
    // row with "123456789012" twice fails even though a file of exactly that name exists.
    const struct {
        const char* version;
        const char* installed;
        const char* loadedAs;
    } cases[] = {
        {"16.0.1", "16.0.1", "16.0.1"},
        {"16.0.1", "16.0", "16.0"},
        {"16.0f2", "16.0", "16.0"},
        {"16.0b3.1", "16.0", "16.0"},
        {"16.10f2.1", "16.10f2", "16.10f2"},
        {"16.0.1234567890", "16.0", "16.0"},
        {"123456789.0.1", "123456789.0", "123456789.0"},
        {"16.0x2", "16.0", nullptr},
        {"16.0f", "16.0", nullptr},
        {"9.0", "9", nullptr},
        {"1234567890.1f1", "1234567890.", nullptr},
        {"123456789012", "123456789012", nullptr},
        {"123456789012", "12345678901", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const fs::path library = install(std::string("libkzrt.so.") + c.installed);
        const Acquired acquired(c.version);
        const RuntimeLib* runtime = FindRuntimeLib(acquired.functions);
        // EXPECT_STREQ takes two null pointers as equal, which covers the rows where nothing
        // loads.
        EXPECT_STREQ(runtime != nullptr ? runtime->version : nullptr, c.loadedAs);
        // Removed so that the next row cannot find it.
        fs::remove(library);
    }
}

TEST_F(EngineLoader, TheManagerComesFirstThenTheVersionsFileThenTheFallback) {
    const fs::path managed = install("managed/libkzrt.so.15.0");
    const fs::path latest = install(fs::path("managed") / kFallback);
    install(fs::path("managed") / kManager, standIn(kManager));
    // Competes with the managed file of the same version, and must lose to it.
    install("libkzrt.so.15.0");
    const fs::path versioned = install("libkzrt.so.16.0");
    const fs::path fallback = install(kFallback);
    // The manager is in the second directory only, so it has to be found there although the first
    // is searched before it.
    setenv("KZRT_PATH", (directory_.path().string() + ":managed").c_str(), 1);

    // The temporary releases its run time only at the end of the statement, so the library is
    // still loaded while fileOf looks. Afterwards it is gone, and each line makes a new search.
    EXPECT_EQ(fileOf(Acquired("15.0").handle), managed);
    EXPECT_EQ(fileOf(Acquired("15.0", LoadMode::kByVersion, nullptr, nullptr, true).handle),
              latest);
    EXPECT_EQ(fileOf(Acquired("16.0").handle), versioned);
    // No file exists for 14.0, so the fallback in the first directory serves, and nothing is
    // printed about it.
    EXPECT_EQ(fileOf(Acquired("14.0").handle), fallback);
    EXPECT_EQ(Acquired("14.0").printed, "");
    EXPECT_FALSE(isLoaded(directory_ / "managed" / kManager));
}

TEST_F(EngineLoader, AMissingEngineIsReportedOnStandardError) {
    const struct {
        const char* version;
        LoadMode mode;
        std::string printed;
    } cases[] = {
        {"16.0", LoadMode::kByVersion, notFound(kManager) + notFound(kFallback)},
        {nullptr, LoadMode::kByVersion, ""},
        {"16.0", LoadMode::kByFile, ""},
        {"16.0", LoadMode{3}, ""},
    };
    for (const auto& c : cases) {
        const Acquired acquired(c.version, c.mode, "/no/such/file");
        EXPECT_EQ(acquired.functions, nullptr);
        EXPECT_EQ(acquired.handle, nullptr);
        EXPECT_EQ(acquired.printed, c.printed);
    }
}

TEST_F(EngineLoader, ALibraryWithoutAGetterIsUnloadedAgain) {
    // The manager's library under the engine's name opens without error but has neither getter, so
    // both complaints must appear before it is unloaded.
    const fs::path library = install(kFallback, standIn(kManager));
    const Acquired acquired("17.0");
    EXPECT_EQ(acquired.functions, nullptr);
    EXPECT_THAT(acquired.printed,
                HasSubstr("Can't find symbol GetCInterfaceFunctionTable in library\ndlsym: "));
    EXPECT_THAT(acquired.printed,
                HasSubstr("Can't find symbol GetCIntVAVServerFuncs in library\ndlsym: "));
    EXPECT_FALSE(isLoaded(library));
}

TEST_F(EngineLoader, TheOlderGetterServesAfterAComplaint) {
    // By file, a null version is no obstacle, whereas by version it makes the acquisition fail.
    const Acquired acquired(nullptr, LoadMode::kByFile, OLD_ENGINE);
    EXPECT_NE(acquired.functions, nullptr);
    EXPECT_THAT(acquired.printed, StartsWith("Can't find symbol GetCInterfaceFunctionTable"));
}

TEST_F(EngineLoader, AnEngineThatIsTooOldOrRefusesIsUnloadedAgain) {
    const fs::path library = install(kFallback);
    const auto loads = [&](const char* configPath) {
        // The temporary is released at the end of this statement, so the library must be unloaded
        // after a success as well as after a refusal.
        const bool loaded =
            Acquired("17.0", LoadMode::kByVersion, nullptr, configPath).functions != nullptr;
        EXPECT_FALSE(isLoaded(library));
        return loaded;
    };
    // A configuration path needs table version 40. With 39 it is refused before any engine entry
    // is called, but without a path the same engine serves.
    kzengine::setTableVersion(39);
    EXPECT_FALSE(loads("/a.ini"));
    EXPECT_EQ(kzengine::totalCalls(), 0U);
    EXPECT_TRUE(loads(nullptr));

    kzengine::setTableVersion(40);
    EXPECT_TRUE(loads("/a.ini"));
    EXPECT_EQ(kzengine::configurationPath(), "/a.ini");

    // A failed start is tolerated, while a failed opening, with or without a configuration path,
    // is not.
    kzengine::fail(entries::kStartEngine);
    EXPECT_TRUE(loads(nullptr));
    kzengine::fail(entries::kOpenEngine);
    kzengine::fail(entries::kOpenConfiguredEngine);
    EXPECT_FALSE(loads(nullptr));
    EXPECT_FALSE(loads("/a.ini"));
}

TEST_F(EngineLoader, WithoutAnEngineNoReferenceIsHandedOut) {
    RefPtr<I_AppRef> app;
    int32_t error = 0;
    const auto create = [&] {
        return CreateExactRuntimeAppRef("17.0", app.out(), &error, LoadMode::kByVersion,
                                        OpenMode::kNoContext, nullptr, nullptr, 0, nullptr, 0, 0,
                                        nullptr);
    };
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(app);

    // A project's application lives in the project's engine, not in the host process, which here
    // refuses to open an engine.
    install(kFallback);
    // The same call now succeeds, so the earlier failure was not remembered.
    ASSERT_EQ(create(), 0);
    RefPtr<I_ProjRef> project;
    ASSERT_EQ(app->OpenProject("/a.proj", project.out(), nullptr), results::kOk);
    kzengine::fail(entries::kOpenEngine);
    RefPtr<I_AppRef> projectApp;
    ASSERT_EQ(project->GetAppRef(projectApp.out()), results::kOk);
    EXPECT_EQ(projectApp->GetRuntimeLib(), app->GetRuntimeLib());
    EXPECT_EQ(projectApp->GetStatus(), 0);
}

TEST_F(EngineLoader, TheSearchTakesItsPlacesInOrder) {
    // Listed in the order of the search: KZRT_PATH, AppLibs beside the program, the program's
    // directory, LD_LIBRARY_PATH, the working directory. The last keeps its "./" because the
    // loader's path is compared element by element.
    const fs::path inOrder[] = {install("own/lib.so"), install("bin/AppLibs/lib.so"),
                                install("bin/lib.so"), install("loader/lib.so"),
                                install("./lib.so")};
    fs::permissions(directory_.write("bin/program", ""), fs::perms::owner_all);
    // "data" comes first in PATH, but its program is not made executable, so the program counts as
    // being in "bin" and data/lib.so must never be chosen.
    directory_.write("data/program", "");
    install("data/lib.so");
    setenv("KZRT_PATH", "/nowhere:own", 1);
    setenv("PATH", "data:bin", 1);
    setenv("LD_LIBRARY_PATH", (directory_ / "loader").c_str(), 1);

    char path[kLongPathSize];
    void* handle = nullptr;
    for (const fs::path& expected : inOrder) {
        ASSERT_TRUE(
            FindAndLoadLibrary(&handle, path, "lib.so", enginePlaces(nullptr), "program", true));
        EXPECT_EQ(path, expected);
        // Closing and removing each find lets the next place in the order come up.
        dlclose(handle);
        fs::remove(expected);
    }
    // Only data/lib.so is left, which lies in none of the places searched. The handle must be null
    // again and not the one from the last success.
    EXPECT_FALSE(FindAndLoadLibrary(&handle, path, "lib.so", enginePlaces("x"), "program", true));
    EXPECT_EQ(handle, nullptr);

    const fs::path product = install("product/lib.so");
    // The product directory is taken relative to /usr/local, so "../.." first climbs to the root:
    // for /tmp/t/product the result is /usr/local/../../tmp/t/product/lib.so. The loader must
    // return it in this form, not shortened.
    const std::string fromUsrLocal = "../.." + product.parent_path().string();
    ASSERT_TRUE(FindAndLoadLibrary(&handle, path, "lib.so", enginePlaces(fromUsrLocal.c_str()),
                                   nullptr, true));
    EXPECT_EQ(path, "/usr/local/" + fromUsrLocal + "/lib.so");
    dlclose(handle);
}

TEST_F(EngineLoader, AFileThatFailsToOpenEndsTheSearch) {
    const fs::path broken = directory_.write(kFallback, "not a library");
    // A good library waits further along the search, so the failure shows that the broken file
    // ended it. The path occurs twice in the output: once in the loader's message, then at the
    // start of the linker's.
    setenv("LD_LIBRARY_PATH", install(fs::path("loader") / kFallback).parent_path().c_str(), 1);
    const Acquired acquired("16.0");
    EXPECT_EQ(acquired.functions, nullptr);
    EXPECT_THAT(acquired.printed, StartsWith(notFound(kManager) + "Can't load library " +
                                             broken.string() + "\n" + broken.string()));
}

TEST_F(EngineLoader, ACandidateThatDoesNotFitIsPassedOver) {
    directory_.write("longer/file", "");
    const std::string expected = directory_.write("short/file", "");
    // Room for the expected path and its terminator. "longer" has one letter more than "short", so
    // the first candidate is one byte too long although the file exists.
    std::vector<char> path(expected.size() + 1);
    EXPECT_TRUE(SearchPathList("longer:short", path, "file", R_OK));
    EXPECT_EQ(path.data(), expected);

    EXPECT_FALSE(SearchPathList("longer", path, "file", R_OK));
    // After a failure the buffer is an empty string, with no part of a candidate left in it.
    EXPECT_STREQ(path.data(), "");
}

TEST_F(EngineLoader, ManagerUtilitiesReachTheManagersEntries) {
    setenv("KZRT_PATH", test::engineDirectory().c_str(), 1);
    for (const bool setting : {true, false}) {
        // Starts as the opposite of the setting, so a getter that wrote nothing would be noticed.
        bool enabled = !setting;
        EXPECT_EQ(SetBackwardCompatibleLoadEnabled(setting), 0);
        EXPECT_EQ(IsBackwardCompatibleLoadEnabled(&enabled), 0);
        EXPECT_EQ(enabled, setting);
    }
    EXPECT_EQ(IsBackwardCompatibleLoadEnabled(nullptr), -1);
    EXPECT_EQ(GetKZVersion(0, nullptr, 5), -1);

    char version[] = "....";
    // "17.0" needs 5 bytes with its terminator. With 4 the buffer must stay as it was, and with 5
    // it fits exactly.
    EXPECT_EQ(GetKZVersion(0, version, 4), -2);
    EXPECT_STREQ(version, "....");
    EXPECT_EQ(GetKZVersionThunk(0, version, 5), 0);
    EXPECT_STREQ(version, "17.0");

    EXPECT_EQ(LoadRTEThunk("16.0"), nullptr);
    void* engine = LoadRTEThunk("16.0", true, nullptr, true);
    ASSERT_EQ(fileOf(engine), standIn(kFallback));
    // The caller owns this handle and must close it, as no run time is registered for it.
    dlclose(engine);
    EXPECT_FALSE(isLoaded(standIn(kManager)));
}

TEST_F(EngineLoader, ManagerUtilitiesWriteNothingWithoutTheManagerOrItsEntries) {
    // The first pass has no manager and expects -1. The second has a library under the manager's
    // name that lacks its entries, and expects 0. Neither may touch the output arguments, so 0
    // alone does not show that a value was written.
    for (const int32_t expected : {-1, 0}) {
        bool enabled = true;
        char version[] = "....";
        EXPECT_EQ(SetBackwardCompatibleLoadEnabled(0), expected);
        EXPECT_EQ(IsBackwardCompatibleLoadEnabled(&enabled), expected);
        EXPECT_EQ(GetKZVersion(0, version, sizeof version), expected);
        EXPECT_EQ(LoadRTEThunk("17.0"), nullptr);
        EXPECT_TRUE(enabled);
        EXPECT_STREQ(version, "....");
        // Prepares the second pass, and runs only once because the file would then already exist.
        if (expected != 0) install(kManager, OLD_ENGINE);
    }
}

}  // namespace
}  // namespace ws::bridge
