#include <dlfcn.h>

#include <optional>

#include <gmock/gmock.h>

#include "zud/osdep/LoadedInterface.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/SampleLibrary.h"
#include "zud/osdep/SharedLibrary.h"

namespace ox::zud::osdep {
namespace {

using test::ISample;
using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr wchar_t kSample[] = L"" SAMPLE_DIRECTORY "/sample";

bool sampleIsMapped() {
    void* const handle = dlopen(SAMPLE_DIRECTORY "/libsample.so", RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr && dlclose(handle) == 0;
}

TEST(SharedLibrary, DecoratesOnlyAFileNameWithoutADot) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"engine", L"libengine.so"},
        {L"/engine", L"/libengine.so"},
        {L"/a.b/libx", L"/a.b/liblibx.so"},
        {L"/a/engine.so.1", L"/a/engine.so.1"},
        {L"/a/", L"/a/"},
        {L"", L""}};
    for (const auto& [name, path] : cases) EXPECT_EQ(decorateLibraryName(name).view(), path);
}

TEST(SharedLibrary, StaysMappedWhileAnyCopyIsOpen) {
    std::optional<SharedLibrary> original(std::in_place, kSample, true, false);
    SharedLibrary copy;
    copy = *original;
    copy.load();
    original.reset();
    EXPECT_NE(copy.getSymbol("GetSample", false), nullptr);
    EXPECT_NE(dlsym(RTLD_NEXT, "GetSample"), nullptr) << "its symbols are global";

    copy.unload();
    EXPECT_FALSE(SharedLibrary(copy).isLoaded());
}

TEST(SharedLibrary, IsClosedByItsDestructorUnlessToldOtherwise) {
    SharedLibrary(kSample, /*unloadOnDestroy=*/true, false).load();
    EXPECT_FALSE(sampleIsMapped());
    EXPECT_TRUE(SharedLibrary(kSample, /*unloadOnDestroy=*/false, false).isLoaded());
    EXPECT_TRUE(sampleIsMapped());
}

TEST(SharedLibrary, AFailedLookupReportsWhatTheLoaderSaid) {
    const SharedLibrary missing("/nowhere/absent", true, false);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_THAT([&] { missing.getSymbol(L"malloc", false); },
                ThrowsMessage<PosixError>(HasSubstr("/nowhere/libabsent.so")));
    EXPECT_EQ(SharedLibrary().getSymbol("malloc", true), nullptr);
    EXPECT_THROW(SharedLibrary().getSymbol("malloc", false), PosixError);

    const SharedLibrary sample(kSample, true, false);
    EXPECT_THAT([&] { sample.getSymbol("NoSuchEntry", false); },
                ThrowsMessage<PosixError>(HasSubstr("NoSuchEntry")));
}

TEST(SharedLibrary, TakesAPathOnlyOnce) {
    SharedLibrary library;
    library.setPath(kSample);
    EXPECT_THROW(library.setPath(L"other"), exception::InvalidOperation);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(library.path().view().ends_with(L"/libsample.so"));
}

int32_t load(const wchar_t* path, uint32_t id, const wchar_t* entry,
             LoadedInterface<ISample>& out) {
    StatusChain status = StatusChain::cleared();
    const GetInterfaceFunc<ISample> getInterface(id, status, entry);
    EXPECT_EQ(status.code(), StatusChain::kUnset);
    LoadSharedLibrary(path, getInterface, out);
    return status.code();
}

TEST(LoadedInterface, HoldsOneReferenceAndLetsItGoBeforeTheLibrary) {
    LoadedInterface<ISample> loaded;
    ASSERT_EQ(load(kSample, ISample::kId, L"GetSample", loaded), 0);
    EXPECT_EQ(loaded->references(), 1);
    EXPECT_EQ(LoadedInterface<ISample>(loaded)->references(), 2);
    EXPECT_EQ(loaded->references(), 1);

    loaded = {};
    EXPECT_FALSE(loaded.isLoaded());
    EXPECT_FALSE(sampleIsMapped());
}

TEST(LoadedInterface, AFailureKeepsNothingAndLeavesTheOutputAlone) {
    const auto expectFailures = [](LoadedInterface<ISample>& out) {
        const auto notFound = static_cast<int32_t>(0x8ABC7021);
        EXPECT_EQ(load(L"/nowhere/absent", ISample::kId, L"GetSample", out), notFound);
        EXPECT_EQ(load(kSample, ISample::kId, L"NoSuchEntry", out), notFound);
        EXPECT_EQ(load(kSample, ISample::kId + 1, L"GetSample", out), -1);
    };
    LoadedInterface<ISample> loaded;
    expectFailures(loaded);
    EXPECT_FALSE(loaded.isLoaded());
    EXPECT_FALSE(sampleIsMapped());

    load(kSample, ISample::kId, L"GetSample", loaded);
    expectFailures(loaded);
    ASSERT_TRUE(loaded.isLoaded());
    EXPECT_EQ(loaded->references(), 1);
}

}  // namespace
}  // namespace ox::zud::osdep
