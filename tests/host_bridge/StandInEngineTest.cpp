// Other tests trust the stand-in engine to notice their faults and to stage their races.

#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_bridge/AppRefFactory.h"
#include "host_bridge/I_VAVRef.h"
#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/RefPtr.h"
#include "support/EngineTest.h"

// The engine of this program.
extern "C" const ws::bridge::CInterfaceFunctionTable* GetCInterfaceFunctionTable();

namespace kzengine {
namespace {

using namespace ws::bridge;
using testing::ElementsAre;
using testing::HasSubstr;

class StandInEngineTest : public test::EngineTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateExactRuntimeAppRef("17.0", app.out(), nullptr, LoadMode::kByVersion,
                                           OpenMode::kCreate, "Private", nullptr, 0, nullptr, 0, 0,
                                           "engine.ini"),
                  0);
    }

    int32_t open(const std::string& path) {
        int32_t err = 0;
        app->CreateVAVRef(path.c_str(), nullptr, 0, true, vav.out(), &err);
        if (vav) vav->GetRefnum(&refnum);
        return err;
    }

    std::future<int32_t> start() {
        return std::async(std::launch::async, [this] {
            int32_t err = 0;
            vav->CallVAV(&err, 0, 0, false);
            return err;
        });
    }

    void abort() { engine().InvokeVAVMethod(refnum, kVAVAbortMethod, 0, nullptr, nullptr); }

    Refnum appRefnum() const {
        Refnum appRefnum = 0;
        EXPECT_EQ(app->GetRefnum(&appRefnum), 0);
        return appRefnum;
    }

    /// The engine that the application was opened in.
    KZCIntFunctions engine() const { return KZCIntFunctions(app.get()); }
    RefPtr<I_AppRef> app;
    RefPtr<I_VAVRef> vav;
    Refnum refnum = 0;
};

TEST_F(StandInEngineTest, NoticesLeaksAndUsesAfterTheEnd) {
    HostStringHandle string = nullptr;
    ASSERT_EQ(engine().LStrFromPtr(&string, 1, "a"), 0);
    const void* block = *string;
    engine().LStrFromPtr(&string, 1, "b");
    EXPECT_NE(*string, block);
    define({.name = "Gap", .terminals = {{"x", 1, Type::of<int32_t>()}}});
    open("Gap");
    EXPECT_EQ(test::engineLeftovers(), "1 live handles\n2 live refnums\n1 live engine instances\n");

    engine().DisposeLStr(string);
    engine().DisposeLStr(string);
    TerminalSlot* slots = nullptr;
    ConnTypeHandle connType = nullptr;
    ASSERT_EQ(engine().PrepareVAV(refnum, &slots, &connType, nullptr), 0);
    slots[0].flag = 0;
    vav.reset();
    EXPECT_EQ(engine().PreCallVAV(refnum), kBadRefnum);
    EXPECT_THAT(test::engineLeftovers(), HasSubstr("1 uses of handles that were not live"));
    EXPECT_THAT(test::engineLeftovers(), HasSubstr("a refnum was used after its close"));
    EXPECT_THAT(test::engineLeftovers(), HasSubstr("a connector without a terminal was written"));
    reset();
    memory::reset();
}

TEST_F(StandInEngineTest, EachEngineHasATableAndRefnumsOfItsOwn) {
    define({.name = "Empty"});
    ASSERT_EQ(open("Empty"), 0);
    const KZCIntFunctions host(GetCInterfaceFunctionTable());
    ASSERT_NE(host.table(), engine().table());
    EXPECT_EQ(liveRefnums(engine().table()), 2U);
    EXPECT_EQ(liveInstances(engine().table()), 1U);
    EXPECT_EQ(liveRefnums(host.table()), 0U);
    EXPECT_EQ(liveRefnums(), 2U);

    EXPECT_EQ(host.PreCallVAV(refnum), kBadRefnum);
    EXPECT_THAT(misuses(), ElementsAre("a refnum of another engine was used"));
    reset();
    EXPECT_EQ(engine().PreCallVAV(refnum), 0);

    setTableVersion(engine().table(), 45);
    EXPECT_EQ(engine().GetTableVersion(), 45);
    EXPECT_EQ(host.GetTableVersion(), kLatestTableVersion);
    EXPECT_EQ((*host.table())[entries::kCallVAV2017](0, 0, 0, nullptr), kBadRefnum);
    EXPECT_TRUE(misuses().empty());
    EXPECT_EQ((*engine().table())[entries::kCallVAV2017](refnum, 0, 0, nullptr), kNotSupported);
    EXPECT_THAT(misuses(), ElementsAre("an entry beyond the table's version was called"));
    reset();
    EXPECT_EQ(engine().GetTableVersion(), kLatestTableVersion);
}

TEST_F(StandInEngineTest, ATableWhoseRunTimeIsGoneAnswersOnlyWithAMisuse) {
    const KZCIntFunctions stale(engine().table());
    app.reset();
    ASSERT_EQ(liveInstances(), 0U);
    SetUp();
    EXPECT_NE(engine().table(), stale.table()) << "the next engine took the place of the last";

    Refnum opened = 0;
    EXPECT_NE(stale.OpenAppRef(nullptr, 0, 0, &opened, nullptr), 0);
    EXPECT_EQ(opened, 0U);
    EXPECT_EQ(stale.GetAppPropertyType(opened, kAppProbeAttr), nullptr);
    EXPECT_EQ(liveRefnums(), 1U);
    EXPECT_THAT(misuses(), ElementsAre("an entry of an unloaded engine's table was called",
                                       "an entry of an unloaded engine's table was called"));
    reset();
}

TEST_F(StandInEngineTest, AnEntryBeyondTheTablesVersionIsAMisuse) {
    const CInterfaceFunctionTable& words = *engine().table();
    const struct {
        int32_t version;
        std::function<bool()> answered;
    } cases[] = {
        {39,
         [&] {
             EngineInstance instance = 0;
             return words[entries::kOpenConfiguredEngine](&instance, 2, 0, "x.ini") == 0;
         }},
        {45, [&] { return words[entries::kCallVAV2017](refnum, 0, 0, nullptr) == 0; }},
        {36, [&] { return words[entries::kAdoptClassInput](nullptr, nullptr) == 0; }},
        {18, [&] { return words[entries::kGetNumericKind](nullptr) != NumericKind::kNotNumeric; }},
    };
    for (const auto& c : cases) {
        setTableVersion(c.version);
        EXPECT_FALSE(c.answered());
        EXPECT_THAT(misuses(), ElementsAre("an entry beyond the table's version was called"));
        reset();
    }
}

TEST_F(StandInEngineTest, RefnumZeroNamesNothingButInTheContextCreationAfterAFailedAttach) {
    define({.name = "Empty"});
    int32_t value = 0;
    HostStringHandle name = nullptr;
    ASSERT_EQ(engine().LStrFromPtr(&name, 7, "nowhere"), 0);
    void* attach[] = {&value, &name};
    Refnum context = 0;
    EnginePath path = nullptr;
    uint32_t flags = 0;
    uint8_t one = 1;
    void* create[] = {&context, &name, &path, &flags, &one};
    Refnum vavRefnum = 0;
    Refnum none = 0;
    const auto createFromZero = [&] {
        return engine().InvokeAppMethod(0, kAppCreateContextMethod, 5, create, nullptr);
    };
    const struct {
        const char* what;
        std::function<int32_t()> call;
    } refused[] = {
        {"property", [&] { return engine().GetAppProperty(0, kAppProbeAttr, &value, nullptr); }},
        {"method",
         [&] { return engine().InvokeAppMethod(0, kAppAttachContextMethod, 2, attach, nullptr); }},
        {"context", createFromZero},
        {"VAV",
         [&] {
             return engine().OpenVAVRef(0, "Empty", nullptr, 0, &vavRefnum, nullptr, nullptr,
                                        nullptr);
         }},
        {"VAV close", [&] { return engine().CloseVAVRef(&vavRefnum); }},
        {"application close", [&] { return engine().CloseAppRef(&none); }},
    };
    for (const auto& c : refused) EXPECT_EQ(c.call(), kBadRefnum) << c.what;

    Refnum appRefnum = 0;
    ASSERT_EQ(app->GetRefnum(&appRefnum), 0);
    const auto attachFails = [&] {
        return engine().InvokeAppMethod(appRefnum, kAppAttachContextMethod, 2, attach, nullptr);
    };
    HostStringHandle unmade = nullptr;
    const struct {
        const char* step;
        std::optional<Site> failing;
        std::function<int32_t()> call;
    } failedAttaches[] = {
        {"no such context", std::nullopt, attachFails},
        {"the attach", Site(entries::kInvokeAppMethod, kAppAttachContextMethod), attachFails},
        {"the name handle", Site(entries::kLStrFromPtr),
         [&] { return engine().LStrFromPtr(&unmade, 7, "nowhere"); }},
    };
    for (const auto& c : failedAttaches) {
        SCOPED_TRACE(c.step);
        if (c.failing) fail(*c.failing);
        EXPECT_NE(c.call(), 0);
        if (c.failing) fail(*c.failing, 0);
        EXPECT_EQ(createFromZero(), 0);
        EXPECT_EQ(engine().CloseAppRef(&context), 0);
    }
    EXPECT_EQ(unmade, nullptr);
    EXPECT_EQ(createFromZero(), kBadRefnum) << "a second creation";
    ASSERT_EQ(attachFails(), kNotFound);
    EXPECT_EQ(engine().InvokeAppMethod(appRefnum, kNewItemMethod, 1, attach, nullptr),
              kNotSupported);
    EXPECT_EQ(createFromZero(), kBadRefnum) << "after another method";
    engine().DisposeLStr(name);
}

TEST_F(StandInEngineTest, APropertyTypeIsGivenOnlyForALiveRefnumOfItsKind) {
    define({.name = "Empty"});
    ASSERT_EQ(open("Empty"), 0);
    const KZCIntFunctions90 engine90(engine().table());
    Refnum project = 0;
    Refnum projectApp = 0;
    ASSERT_EQ(engine90.OpenProject(appRefnum(), "/a.proj", &project, &projectApp, nullptr), 0);
    Refnum item = 0;
    void* newItem[] = {&item};
    ASSERT_EQ(engine90.InvokeProjectMethod(project, kNewItemMethod, 1, newItem, nullptr), 0);
    Refnum closedApp = 0;
    ASSERT_EQ(engine().OpenAppRef(nullptr, 0, 0, &closedApp, nullptr), 0);
    Refnum closing = closedApp;
    ASSERT_EQ(engine().CloseAppRef(&closing), 0);

    const KZCIntFunctions host(GetCInterfaceFunctionTable());
    EngineInstance instance = 0;
    ASSERT_EQ(host.OpenEngine(&instance, 2, 0), 0);
    Refnum hostApp = 0;
    ASSERT_EQ(host.OpenAppRef(nullptr, 0, 0, &hostApp, nullptr), 0);

    using TypeOf = std::function<TypeDescriptor(Refnum)>;
    const struct {
        const char* entry;
        TypeOf typeOf;
        Refnum live;
    } entriesOfKinds[] = {
        {"application", [&](Refnum r) { return engine().GetAppPropertyType(r, kAppProbeAttr); },
         appRefnum()},
        {"VAV", [&](Refnum r) { return engine().GetVAVPropertyType(r, kVAVChecksumAttr); }, refnum},
        {"project", [&](Refnum r) { return engine90.GetProjectPropertyType(r, kLabelAttr); },
         project},
        {"project item",
         [&](Refnum r) { return engine90.GetProjectItemPropertyType(r, kLabelAttr); }, item},
    };
    const struct {
        const char* what;
        std::function<Refnum(Refnum live)> refnum;
        const char* misuse;
    } refnums[] = {
        {"none", [](Refnum) { return Refnum{0}; }, nullptr},
        {"closed", [&](Refnum) { return closedApp; }, "a refnum was used after its close"},
        {"another engine's", [&](Refnum) { return hostApp; },
         "a refnum of another engine was used"},
        {"another kind", [&](Refnum live) { return live == refnum ? project : refnum; },
         "a refnum was used as one of another kind"},
    };
    for (const auto& kind : entriesOfKinds) {
        SCOPED_TRACE(kind.entry);
        EXPECT_NE(kind.typeOf(kind.live), nullptr);
        EXPECT_TRUE(misuses().empty());
        for (const auto& c : refnums) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(kind.typeOf(c.refnum(kind.live)), nullptr);
            EXPECT_EQ(misuses(), c.misuse == nullptr ? std::vector<std::string>()
                                                     : std::vector<std::string>{c.misuse});
            reset();
        }
    }
    host.CloseAppRef(&hostApp);
    host.CloseEngine(instance);
    engine90.CloseProjectItem(&item);
    engine90.CloseProject(&project, &projectApp);
}

TEST_F(StandInEngineTest, TheArgumentsThatTheRuntimeFixesAreChecked) {
    define({.name = "Empty"});
    ASSERT_EQ(open("Empty"), 0);
    Refnum appRefnum = 0;
    ASSERT_EQ(app->GetRefnum(&appRefnum), 0);
    ox::zud::kz::HostString* noBlock = nullptr;
    Refnum opened = 0;
    EngineInstance instance = 0;
    Refnum notZero = 5;
    HostStringHandle noName = nullptr;
    void* attach[] = {&notZero, &noName};
    Refnum created = 0;
    EnginePath noPath = nullptr;
    uint32_t flags = 0;
    uint8_t zero = 0;
    void* create[] = {&created, &noName, &noPath, &flags, &zero};
    const struct {
        std::function<int32_t()> call;
        const char* misuse;
    } cases[] = {
        {[&] { return engine().OpenEngine(&instance, 3, 0); },
         "an engine was opened with a kind other than 2 or with flags"},
        {[&] { return engine().OpenConfiguredEngine(&instance, 2, 1, "x.ini"); },
         "an engine was opened with a kind other than 2 or with flags"},
        {[&] { return engine().CallVAV(refnum, 0, 1, nullptr); },
         "a VAV was called with arguments other than 0"},
        {[&] { return KZCIntFunctions2017(engine().table()).CallVAV2017(refnum, 1, 0, nullptr); },
         "a VAV was called with arguments other than 0"},
        {[&] {
             return engine().OpenVAVRef(appRefnum, "Empty", &noBlock, 0, &opened, nullptr, nullptr,
                                        nullptr);
         },
         "a VAV was opened with a name that is no string"},
        {[&] {
             return engine().InvokeAppMethod(appRefnum, kAppAttachContextMethod, 2, attach,
                                             nullptr);
         },
         "a context was attached to with a new refnum other than 0"},
        {[&] {
             return engine().InvokeAppMethod(appRefnum, kAppCreateContextMethod, 5, create,
                                             nullptr);
         },
         "a context was created with a last argument other than 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), kBadArgument);
        EXPECT_THAT(misuses(), ElementsAre(c.misuse));
        reset();
    }
    EXPECT_EQ(instance, 0U);
    EXPECT_EQ(opened, 0U);
    EXPECT_EQ(notZero, 5U);
    EXPECT_EQ(created, 0U);
}

TEST_F(StandInEngineTest, AFailureFillsTheWholeErrorBufferWithItsText) {
    std::string buffer(kErrorBufferSize, 'x');
    int32_t value = 0;
    EXPECT_EQ(engine().GetAppProperty(0, kAppProbeAttr, &value, buffer.data()), kBadRefnum);
    EXPECT_EQ(buffer, std::string("The refnum is invalid.").append(kErrorBufferSize - 22, '\0'));

    fail(entries::kOpenAppRef, 77);
    Refnum opened = 0;
    EXPECT_EQ(engine().OpenAppRef(nullptr, 0, 0, &opened, buffer.data()), 77);
    EXPECT_STREQ(buffer.c_str(), "Something went wrong.");
}

TEST_F(StandInEngineTest, DataIsPackedSoThatReadingItAsPaddedGoesWrong) {
    constexpr size_t kWord = sizeof(void*);  // the count of an array takes one
    const Type row = Type::cluster({Type::of<int8_t>(), Type::of<double>(), Type::string()});
    const Type rows = Type::array(row);
    const Variable table(rows);
    table.resize({4});
    for (size_t i = 0; i < 4; ++i) table[i][1].set(2.5 * static_cast<double>(i));
    auto* const block = static_cast<char*>(*table.raw<DataHandle>());

    EXPECT_EQ(row.size, 1 + sizeof(double) + kWord);
    const std::pair<void*, size_t> places[] = {
        {table[0].data(), kWord},
        {table[1].data(), kWord + row.size},
        {table[1][1].data(), kWord + row.size + 1},
        {table[1][2].data(), kWord + row.size + 1 + sizeof(double)},
        {engine().GetArrayElementPtr(&rows, block, 1, nullptr), kWord + row.size},
        {engine().GetClusterElementPtr(&row, table[1].data(), 2, nullptr),
         kWord + row.size + 1 + sizeof(double)},
    };
    for (const auto& [place, offset] : places) EXPECT_EQ(static_cast<char*>(place) - block, offset);

    // The rows read as a C compiler lays them out, after a count padded for them.
    struct Padded {
        int8_t flag;
        double value;
        HostStringHandle text;
    };
    double misread = 0;
    std::memcpy(&misread, block + alignof(Padded) + sizeof(Padded) + offsetof(Padded, value),
                sizeof misread);
    EXPECT_NE(misread, table[1][1].get<double>());
    EXPECT_EQ(table[1][1].get<double>(), 2.5);
    EXPECT_THROW(table[1][1].raw<double>(), std::logic_error);
    EXPECT_THAT(misuses(), ElementsAre("packed data was reached as if it were aligned"));
    reset();
}

TEST_F(StandInEngineTest, AVAVHasASlotForEachConnectorOfItsPaneAndATypeOnlyForItsTerminals) {
    define({.name = "Gap", .terminals = {{"x", 1, Type::of<int32_t>()}, {"y", 3, Type::string()}}});
    ASSERT_EQ(open("Gap"), 0);
    TerminalSlot* slots = nullptr;
    ConnTypeHandle connType = nullptr;
    ASSERT_EQ(engine().PrepareVAV(refnum, &slots, &connType, nullptr), 0);
    EXPECT_THAT((std::vector{slots[0].dataPtr, slots[2].dataPtr}), ElementsAre(nullptr, nullptr));
    EXPECT_NE(slots[3].dataPtr, nullptr);
    EXPECT_EQ(engine().GetNumericKind(engine().GetTerminalType(connType, 1)), NumericKind::kI32);
    EXPECT_TRUE(misuses().empty());

    // Asking is how a host checks a connector, so a connector without a terminal is no misuse.
    for (const uint32_t lacking : {0U, 2U, 4U, 255U}) {
        SCOPED_TRACE(lacking);
        EXPECT_EQ(engine().GetTerminalType(connType, lacking), nullptr);
    }
    EXPECT_TRUE(misuses().empty());
}

TEST_F(StandInEngineTest, APathNamesADefinedZELOrOneOfAModule) {
    define({.name = "Throw", .body = [](Call&) { throw std::bad_alloc(); }});
    ASSERT_EQ(open("/any/where/Throw.vav"), 0);
    EXPECT_EQ(start().get(), kMemoryFull);
    ASSERT_EQ(open(MODULE_OF_ZELS "/Fail.vav"), 0);
    EXPECT_EQ(start().get(), 1234);
    EXPECT_EQ(open(MODULE_OF_ZELS "/Other.vav"), kNotFound);
    EXPECT_EQ(open("/any/where/Fail.vav"), kNotFound);
}

TEST_F(StandInEngineTest, ARunEndsOnItsStopInputOrOnAnAbortThatFindsItRunning) {
    std::promise<void> begun[2];
    define({.name = "Loop",
            .terminals = {{"Stop", 0, Type::of<bool>()}, {"runs", 1, Type::of<int32_t>()}},
            .body = [&](Call& call) {
                begun[call["runs"].raw<int32_t>()++].set_value();
                call.waitForStop();
            }});
    ASSERT_EQ(open("Loop"), 0);

    std::future<int32_t> result = start();
    begun[0].get_future().wait();
    abort();
    EXPECT_EQ(result.get(), kAborted);

    Hold hold(entries::kCallVAV);
    result = start();
    EXPECT_TRUE(hold.waitUntilReached());
    abort();
    hold.release();
    begun[1].get_future().wait();
    EXPECT_TRUE(openVAVs().at(0).running);
    vav->SetTerminalFromDouble(0, 1.0, nullptr);
    EXPECT_EQ(result.get(), 0);
}

TEST_F(StandInEngineTest, AFailureCanBeAimedAtOneProperty) {
    const int32_t on = 1;
    fail({entries::kSetAppProperty, kAppUnattendedAttr}, 77);
    int32_t err = 0;
    app->SetProperty_FromKZData(kAppUnattendedAttr, &on, &err);
    EXPECT_EQ(err, 77);
    app->SetProperty_FromKZData(kAppDbgSrvrActiveAttr, &on, &err);
    EXPECT_EQ(err, 0);
    EXPECT_THAT(contexts(), testing::ElementsAre(testing::FieldsAre("Private", 0U, false, true)));
}

}  // namespace
}  // namespace kzengine
