#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_bridge/AppRefFactory.h"
#include "host_bridge/I_ProjRef.h"
#include "host_bridge/I_VAVRef.h"
#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/RefPtr.h"
#include "host_bridge/RuntimeLib.h"
#include "host_bridge/VAVRef.h"
#include "support/EngineTest.h"
#include "support/FailingNew.h"

// This program has the engine built in, besides finding its library. The fixture fails a test that
// leaks a handle, a refnum or a run-time, or uses one after its close.

namespace ws::bridge {
namespace {

using kzengine::callsOf;
using kzengine::Type;
using results::kBadArgument;
using results::kEngineFailure;
using results::kOk;
using testing::ElementsAre;
using testing::Field;

constexpr int32_t kRefusal = 1234;

/// Puts a function in the place of one of an engine's entries for as long as it lives.
template <size_t N, class F>
class Replacement {
public:
    Replacement(const I_KZRef& engineOf, Entry<N, F>, std::type_identity_t<F*> function)
        : word_(const_cast<Word&>(engineOf.GetCIntFuncTable()->words[N])),
          original_(std::exchange(word_, reinterpret_cast<Word>(function))) {}
    Replacement(const Replacement&) = delete;
    ~Replacement() { word_ = original_; }

private:
    Word& word_;
    Word original_;
};

int32_t countOf(I_KZRef& reference) {
    reference.AddRef();
    return reference.Release();
}

template <class Reference>
Refnum refnumOf(const RefPtr<Reference>& reference) {
    Refnum refnum = 0;
    EXPECT_EQ(reference->GetRefnum(&refnum), kOk);
    return refnum;
}

class HostReferences : public test::EngineTest {
protected:
    HostReferences() {
        kzengine::define(
            {.name = "Twice",
             .checksum = 77,
             .terminals = {{"x", 3, Type::of<int32_t>()},
                           {"y", 5, Type::of<int32_t>()},
                           {"text", 6, Type::string()}},
             .body = [](kzengine::Call& call) { call["y"].set(2 * call["x"].get<int32_t>()); }});
    }

    RefPtr<I_AppRef> openApp(const char* context = "one", OpenMode mode = OpenMode::kCreate,
                             uint32_t flags = 24) {
        RefPtr<I_AppRef> app;
        const int32_t result =
            CreateExactRuntimeAppRef("17.0", app.out(), &error_, LoadMode::kByVersion, mode,
                                     context, "/a/path", flags, nullptr, 0, 0, nullptr);
        EXPECT_EQ(result, app ? 0 : 1);
        EXPECT_EQ(error_ == 0, static_cast<bool>(app));
        return app;
    }

    RefPtr<I_VAVRef> openVAV(const RefPtr<I_AppRef>& app, bool prepare = true) {
        RefPtr<I_VAVRef> vav;
        const Result result =
            app->CreateVAVRef("/x/Twice.vav", "a name", 0, prepare, vav.out(), &error_);
        EXPECT_EQ(result == kOk, static_cast<bool>(vav));
        EXPECT_EQ(result == kOk, error_ == 0);
        return vav;
    }

    /// A refnum that is the caller's to close.
    Refnum openRefnum(const RefPtr<I_AppRef>& app) const {
        Refnum vav = 0;
        EXPECT_EQ(KZCIntFunctions(app.get()).OpenVAVRef(refnumOf(app), "/x/Twice.vav", nullptr, 0,
                                                        &vav, nullptr, nullptr, nullptr),
                  0);
        return vav;
    }

    /// A new item under the project or one of its items; null if a step fails.
    RefPtr<I_ProjItemRef> newItem(I_ProjRef& project, I_KZRef& under) {
        Refnum refnum = 0;
        void* arguments[] = {&refnum};
        RefPtr<I_ProjItemRef> item;
        if (under.InvokeMethod(kzengine::kNewItemMethod, 1, arguments, &error_) == kOk &&
            project.CreateProjItemRef(refnum, item.out(), &error_) != kOk) {
            KZCIntFunctions90(&project).CloseProjectItem(&refnum);
        }
        return item;
    }

    /// The engine code of a result that must be an engine failure.
    int32_t codeOf(Result result) const {
        EXPECT_EQ(result, kEngineFailure);
        return error_;
    }

    int32_t error_ = -1;
};

// Applications

TEST_F(HostReferences, AReferenceLivesUntilItsLastCountAndAnswersOnlyToItsIds) {
    const RefPtr<I_AppRef> app = openApp();
    for (const InterfaceId& id : {I_AppRef::kId, kUnknownId, kSwappedUnknownId}) {
        void* out = nullptr;
        EXPECT_EQ(app->QueryInterface(id, &out), kOk);
        EXPECT_EQ(out, app.get());
        EXPECT_EQ(app->Release(), 1);
    }
    for (const InterfaceId& id : {kReservedId, I_VAVRef::kId}) {
        void* out = this;
        EXPECT_EQ(app->QueryInterface(id, &out), results::kNoInterface);
        EXPECT_EQ(out, this);
    }
    const uint32_t unknown[] = {0, 0, 0xC0, 0x46000000};
    EXPECT_EQ(std::memcmp(&kUnknownId, unknown, sizeof unknown), 0);
    EXPECT_EQ(kzengine::liveRefnums(), 1U);
}

TEST_F(HostReferences, EachFactoryTakesItsOwnRoad) {
    RefPtr<I_AppRef> apps[4];
    ASSERT_EQ(CreateDevContextAppRef(apps[0].out(), nullptr, OpenMode::kCreate, "dev", nullptr, 0),
              0);
    ASSERT_EQ(CreateRemoteAppRef("far", 1, 2, apps[1].out(), nullptr), 0);
    EXPECT_EQ(callsOf(entries::kAppEntry60), 0U);
    ASSERT_EQ(CreateAppRefForVersion("17.0", "far", 1, 2, apps[2].out(), nullptr,
                                     LoadMode::kByVersionApart, nullptr, 5, 6, "/a.ini"),
              0);
    EXPECT_EQ(kzengine::configurationPath(), "/a.ini");
    ASSERT_EQ(CreateLatestRuntimeAppRef("16.0", apps[3].out(), nullptr, LoadMode::kByVersion,
                                        OpenMode::kNoContext, "unused", nullptr, 0, nullptr, 5, 0,
                                        nullptr),
              0);
    EXPECT_EQ(callsOf(entries::kAppEntry60), 1U);
    EXPECT_THAT(kzengine::contexts(), ElementsAre(Field(&kzengine::Context::name, "dev")));

    const struct {
        LoadMode mode;
        bool contextFlag;
        const char* version;
    } expected[] = {{LoadMode::kByFile, true, ""},
                    {LoadMode::kByFile, false, ""},
                    {LoadMode::kByVersionApart, false, "17.0"},
                    {LoadMode::kByVersion, true, "16.0"}};
    for (size_t i = 0; i < std::size(apps); ++i) {
        SCOPED_TRACE(i);
        const RefPtr<I_VAVRef> vav = openVAV(apps[i]);
        EXPECT_EQ(vav->GetLoadMode(), expected[i].mode);
        EXPECT_EQ(vav->GetContextFlag(), expected[i].contextFlag);
        EXPECT_STREQ(vav->GetRuntimeLib()->version, expected[i].version);
        EXPECT_EQ(vav->GetRuntimeHandle(), apps[i]->GetRuntimeLib()->dlHandle);
        EXPECT_EQ(KZCIntFunctions(vav.get()).table(), apps[i]->GetCIntFuncTable());
    }
    EXPECT_EQ(apps[0]->GetCIntFuncTable(), apps[1]->GetCIntFuncTable());
    EXPECT_NE(apps[1]->GetCIntFuncTable(), apps[2]->GetCIntFuncTable());
    EXPECT_EQ(kzengine::liveInstances(apps[2]->GetCIntFuncTable()), 2U);
    EXPECT_EQ(callsOf(entries::kStartEngine), 3U);
}

TEST_F(HostReferences, MissingArgumentsAreRefused) {
    const RefPtr<I_AppRef> app = openApp();
    const RefPtr<I_VAVRef> vav = openVAV(app);
    I_AppRef* appOut = nullptr;
    I_VAVRef* vavOut = nullptr;
    I_ProjRef* projectOut = nullptr;
    char buffer[8];
    const size_t callsBefore = callsOf(entries::kGetAppProperty) + callsOf(entries::kOpenAppRef);
    const auto withCode = [&](Result result) {
        return std::exchange(error_, -1) == 1 ? result : kOk;
    };

    EXPECT_EQ(withCode(CreateRemoteAppRef("far", 1, 2, nullptr, &error_)), 1U);
    EXPECT_EQ(withCode(CreateRemoteAppRef(nullptr, 1, 2, &appOut, &error_)), 1U);
    EXPECT_EQ(withCode(CreateAppRefFromRefnum(nullptr, &error_, app.get(), refnumOf(app))), 1U);
    EXPECT_EQ(withCode(CreateAppRefFromRefnum(&appOut, &error_, nullptr, refnumOf(app))), 1U);
    EXPECT_EQ(withCode(app->CreateVAVRef(nullptr, nullptr, 0, true, &vavOut, &error_)),
              kBadArgument);
    EXPECT_EQ(withCode(app->CreateVAVRefByName("Twice", nullptr, 0, true, nullptr, &error_)),
              kBadArgument);
    EXPECT_EQ(withCode(app->CreateVAVRefFromRefnum(0, false, true, &vavOut, &error_, nullptr, 0)),
              kBadArgument);
    EXPECT_EQ(withCode(app->OpenProject(nullptr, &projectOut, &error_)), kBadArgument);
    EXPECT_EQ(withCode(app->GetVersionOfFile("", buffer, 8, &error_)), kBadArgument);
    EXPECT_EQ(withCode(app->GetVersionOfFile("Twice", buffer, 3, &error_)), kBadArgument);
    EXPECT_EQ(withCode(app->GetProperty(kAppProbeAttr, nullptr, &error_)), kEngineFailure);
    EXPECT_EQ(withCode(app->SetProperty_FromKZData(kAppUnattendedAttr, nullptr, &error_)),
              kEngineFailure);
    EXPECT_EQ(withCode(app->GetPropertyType(kAppProbeAttr, nullptr, &error_)), kEngineFailure);
    EXPECT_EQ(withCode(vav->InvokeMethod(kVAVAbortMethod, 0, nullptr, &error_)), kEngineFailure);
    EXPECT_EQ(withCode(vav->GetVAVInputDatePtr(3, nullptr, nullptr, &error_)), kEngineFailure);
    EXPECT_EQ(vav->GetRefnum(nullptr), kBadArgument);
    EXPECT_EQ(callsOf(entries::kGetAppProperty) + callsOf(entries::kOpenAppRef), callsBefore);
}

TEST_F(HostReferences, ContextFlagsAreTranslatedForTheEngine) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {24, 0x240000}, {1, 1}, {9, 0x40001}, {16, 0x200000}};
    for (const auto& [given, received] : cases) {
        const RefPtr<I_AppRef> app = openApp("one", OpenMode::kCreate, given);
        EXPECT_THAT(kzengine::contexts(), ElementsAre(Field(&kzengine::Context::flags, received)));
    }
}

TEST_F(HostReferences, AContextIsAttachedToOrCreatedAsTheModeSays) {
    EXPECT_FALSE(openApp("one", OpenMode::kAttach));
    EXPECT_EQ(error_, kzengine::kNotFound);

    const RefPtr<I_AppRef> created = openApp("one", OpenMode::kAttachOrCreate);
    const RefPtr<I_AppRef> found = openApp("one", OpenMode::kAttachOrCreate);
    const RefPtr<I_AppRef> attached = openApp("one", OpenMode::kAttach);
    EXPECT_TRUE(created && found && attached);
    EXPECT_THAT(kzengine::contexts(), ElementsAre(Field(&kzengine::Context::name, "one")));
    EXPECT_EQ(kzengine::liveRefnums(), 3U);
}

TEST_F(HostReferences, AnAttachThatFailsAtAnyStepIsFollowedByTheContextsCreation) {
    const RefPtr<I_AppRef> first = openApp("first");  // keeps the run-time loaded
    const struct {
        size_t nthCall;  // after the open of the application
        size_t entry;
    } cases[] = {
        {2, entries::kLStrFromPtr.kNumber},
        {3, entries::kInvokeAppMethod.kNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        kzengine::failNthCall(c.nthCall, kRefusal);
        const RefPtr<I_AppRef> created = openApp("one", OpenMode::kAttachOrCreate);
        ASSERT_EQ(kzengine::failedEntry(), c.entry);
        EXPECT_TRUE(created);
        EXPECT_THAT(kzengine::contexts(), ElementsAre(Field(&kzengine::Context::name, "first"),
                                                      Field(&kzengine::Context::name, "one")));
    }
}

TEST_F(HostReferences, AnAdoptedApplicationIsProbedAndNeverClosed) {
    const RefPtr<I_AppRef> app = openApp();
    RefPtr<I_AppRef> adopted;
    ASSERT_EQ(CreateAppRefFromRefnum(adopted.out(), &error_, app.get(), refnumOf(app)), 0);
    EXPECT_EQ(error_, 0);
    EXPECT_EQ(countOf(*adopted), 1);
    EXPECT_EQ(adopted->GetRuntimeLib(), app->GetRuntimeLib());

    EXPECT_EQ(CreateAppRefFromRefnum(adopted.out(), &error_, app.get(), 99), 1);
    EXPECT_EQ(error_, kzengine::kBadRefnum);
    EXPECT_FALSE(adopted);
    { const AppRef inHost(refnumOf(app)); }
    EXPECT_EQ(kzengine::liveRefnums(), 1U);
}

TEST_F(HostReferences, AFailedConstructionIsTheAnswerToEverything) {
    kzengine::fail(entries::kOpenAppRef, kRefusal);
    int32_t status = 0;
    AppRef app(status, "far", 1, 2);
    EXPECT_EQ(status, kRefusal);
    VAVRef vav(app, "Twice", true, nullptr, 0, true, status);
    EXPECT_EQ(status, kRefusal);

    int32_t value = 5;
    EXPECT_FALSE(app.IsValid());
    EXPECT_EQ(app.GetProperty(kAppProbeAttr, &value), kRefusal);
    EXPECT_EQ(vav.Prepare(), kRefusal);
    EXPECT_EQ(vav.CallVAV(0, 0, false), kRefusal);
    EXPECT_EQ(value, 5);
}

TEST_F(HostReferences, PropertiesTravelBothWaysAndARefusedOneReadsAsZero) {
    const RefPtr<I_AppRef> app = openApp();
    const int32_t on = 1;
    EXPECT_EQ(app->SetProperty_FromKZData(kAppUnattendedAttr, &on, &error_), kOk);
    EXPECT_TRUE(kzengine::contexts().at(0).unattended);

    const RefPtr<I_VAVRef> vav = openVAV(app);
    int32_t values[] = {-1, -1};
    EXPECT_EQ(vav->GetProperty(kVAVChecksumAttr, values, nullptr), kOk);
    EXPECT_THAT(values, ElementsAre(77, -1));
    EXPECT_EQ(codeOf(vav->GetProperty(9999, values, &error_)), kzengine::kNotSupported);
    EXPECT_THAT(values, ElementsAre(0, -1));

    TypeDescriptor type = nullptr;
    EXPECT_EQ(vav->GetPropertyType(kVAVPathAttr, &type, nullptr), kOk);
    EXPECT_EQ(type->code, kzengine::kStringCode);
    EXPECT_EQ(app->GetMethodArgType(kAppReleaseObjectsMethod, 1, &type, nullptr), kOk);
    EXPECT_EQ(type->code, kzengine::kArrayCode);
}

TEST_F(HostReferences, TheVersionOfAFileIsCutToItsNumbers) {
    const struct {
        const char* answer;
        const char* expected;
    } cases[] = {{"12.5b", "12.5"}, {"12.5.1", "12.5"}, {"2019", "2019"}, {"12.x", "12."},
                 {"", ""},          {"a1.0", nullptr},  {"12b", nullptr}, {"12.50", nullptr}};
    const RefPtr<I_AppRef> app = openApp();
    for (const int32_t tableVersion : {30, 31}) {
        kzengine::setTableVersion(tableVersion);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.answer);
            kzengine::define({.name = "File", .fileVersion = c.answer});
            char buffer[] = "....";
            EXPECT_EQ(app->GetVersionOfFile("/x/File", buffer, sizeof buffer, &error_),
                      c.expected ? kOk : kBadArgument);
            EXPECT_EQ(error_, c.expected ? 0 : 1);
            EXPECT_STREQ(buffer, c.expected ? c.expected : "....");
        }
    }
    EXPECT_EQ(callsOf(entries::kPathFromCString), std::size(cases));

    char buffer[8];
    EXPECT_EQ(codeOf(app->GetVersionOfFile("None", buffer, sizeof buffer, &error_)),
              kzengine::kNotFound);
}

// VAVs

TEST_F(HostReferences, AVAVKeepsItsApplicationAliveAndRuns) {
    const RefPtr<I_VAVRef> vav = openVAV(openApp());
    EXPECT_EQ(kzengine::liveRefnums(), 2U);
    EXPECT_EQ(vav->SetTerminalFromDouble(3, 21.0, &error_), kOk);
    EXPECT_EQ(vav->CallVAV(&error_, 0, 0, false), kOk);

    void* data = nullptr;
    TypeDescriptor type = nullptr;
    ASSERT_EQ(vav->GetVAVOutputDatePtr(5, &data, &type, &error_), kOk);
    const KZCIntFunctions engine(vav.get());
    EXPECT_EQ(engine.GetNumericKind(type), NumericKind::kI32);
    EXPECT_EQ(*static_cast<int32_t*>(data), 42);

    EXPECT_EQ(vav->GetVAVInputDatePtr(6, nullptr, &type, &error_), kOk);
    TerminalSlot* slots = nullptr;
    ConnTypeHandle expected = nullptr;
    ConnTypeHandle connType = nullptr;
    ASSERT_EQ(engine.PrepareVAV(refnumOf(vav), &slots, &expected, nullptr), 0);
    EXPECT_THAT((std::vector{slots[3].flag, slots[5].flag, slots[6].flag}), ElementsAre(0, 0, 1));
    EXPECT_EQ(vav->GetTypeHandle(&connType), kOk);
    EXPECT_EQ(connType, expected);
}

TEST_F(HostReferences, AVAVThatCannotBeOpenedLeavesItsApplicationAsItWas) {
    const RefPtr<I_AppRef> app = openApp();
    RefPtr<I_VAVRef> vav;
    EXPECT_EQ(codeOf(app->CreateVAVRef("None", nullptr, 0, true, vav.out(), &error_)),
              kzengine::kNotFound);
    kzengine::setTableVersion(19);
    EXPECT_EQ(codeOf(app->CreateVAVRefByName("Twice", nullptr, 0, true, vav.out(), &error_)), 53);
    EXPECT_FALSE(vav);
    EXPECT_EQ(countOf(*app), 1);

    kzengine::setTableVersion(20);
    EXPECT_EQ(
        app->CreateVAVRefByName("Twice", nullptr, kOpenInternalVAV, false, vav.out(), &error_),
        kOk);
    EXPECT_EQ(kzengine::openVAVs().at(0).options, kOpenInternalVAV);
}

TEST_F(HostReferences, RunsAndTerminalsNeedTheVAVPrepared) {
    const RefPtr<I_VAVRef> vav = openVAV(openApp(), false);
    for (size_t round = 1; round <= 2; ++round) {
        void* data = nullptr;
        EXPECT_FALSE(vav->IsPrepared());
        EXPECT_EQ(codeOf(vav->CallVAV(&error_, 0, 0, false)), 1);
        EXPECT_EQ(codeOf(vav->SetTerminalFromDouble(3, 1.0, &error_)), 1);
        EXPECT_EQ(codeOf(vav->GetVAVInputDatePtr(3, &data, nullptr, &error_)), 1);

        EXPECT_EQ(vav->Prepare(nullptr) | vav->Prepare(nullptr), kOk);
        EXPECT_EQ(vav->CallVAV(nullptr, 0, 0, false), kOk);
        EXPECT_EQ(vav->Unprepare(nullptr) | vav->Unprepare(nullptr), kOk);
        EXPECT_EQ(callsOf(entries::kPrepareVAV), round);
        EXPECT_EQ(callsOf(entries::kUnprepareVAV), round);
    }
}

TEST_F(HostReferences, AConnectorThatTheVAVDoesNotHaveIsRefusedWithItsSlotUntouched) {
    const RefPtr<I_VAVRef> vav = openVAV(openApp());
    // The pane of "Twice" has slots 0 to 6, with terminals on 3, 5 and 6 only.
    for (const uint32_t connector : {0U, 4U, 7U, 255U, 256U + 3, UINT32_MAX}) {
        SCOPED_TRACE(connector);
        void* data = nullptr;
        TypeDescriptor type = nullptr;
        EXPECT_EQ(codeOf(vav->GetVAVInputDatePtr(connector, &data, nullptr, &error_)), 1);
        EXPECT_EQ(codeOf(vav->GetVAVOutputDatePtr(connector, &data, &type, &error_)), 1);
        EXPECT_EQ(codeOf(vav->SetTerminalFromDouble(connector, 1.0, &error_)), 1);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(type, nullptr);
    }
    TerminalSlot* slots = nullptr;
    ConnTypeHandle connType = nullptr;
    ASSERT_EQ(KZCIntFunctions(vav.get()).PrepareVAV(refnumOf(vav), &slots, &connType, nullptr), 0);
    EXPECT_THAT((std::vector{slots[0].flag, slots[4].flag}), ElementsAre(1, 1));

    void* data = nullptr;
    EXPECT_EQ(vav->GetVAVInputDatePtr(6, &data, nullptr, &error_), kOk);
    EXPECT_NE(data, nullptr);
}

TEST_F(HostReferences, AnEngineThatGivesNoTerminalsIsLeftWithNothingOpenOrPrepared) {
    const RefPtr<I_AppRef> app = openApp();
    static const CInterfaceFunctionTable* engine = nullptr;
    engine = app->GetCIntFuncTable();
    const Replacement open(*app, entries::kOpenVAVRef,
                           [](Refnum in, const char* path, HostStringHandle, uint32_t, Refnum* vav,
                              TerminalSlot**, ConnTypeHandle*, char*) {
                               return (*engine)[entries::kOldOpenVAVRef](in, path, nullptr, 0, vav,
                                                                         nullptr, nullptr, nullptr);
                           });
    EXPECT_FALSE(openVAV(app));
    EXPECT_EQ(error_, 2);
    EXPECT_TRUE(kzengine::openVAVs().empty());

    const RefPtr<I_VAVRef> vav = openVAV(app, false);
    const Replacement prepare(*app, entries::kPrepareVAV,
                              [](Refnum, TerminalSlot**, ConnTypeHandle*, char*) { return 0; });
    EXPECT_EQ(codeOf(vav->Prepare(&error_)), 2);
    EXPECT_FALSE(vav->IsPrepared());
    EXPECT_EQ(callsOf(entries::kUnprepareVAV), 1U);
}

TEST_F(HostReferences, ARunNeedsARecentEngineAndItsPreCall) {
    RefPtr<I_AppRef> remote;
    ASSERT_EQ(CreateRemoteAppRef("far", 1, 2, remote.out(), nullptr), 0);
    const RefPtr<I_VAVRef> plain = openVAV(remote);
    const RefPtr<I_VAVRef> inContext = openVAV(openApp());
    const struct {
        I_VAVRef* vav;
        decltype(&I_VAVRef::CallVAV) call;
        int32_t version;
        size_t entry;
    } cases[] = {
        {plain.get(), &I_VAVRef::CallVAV, 22, 0},
        {plain.get(), &I_VAVRef::CallVAV, 23, 9},
        {inContext.get(), &I_VAVRef::CallVAV, 22, 9},
        {inContext.get(), &I_VAVRef::CallVAV2017, 45, 0},
        {plain.get(), &I_VAVRef::CallVAV2017, 46, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        kzengine::reset();
        kzengine::setTableVersion(c.version);
        kzengine::fail(entries::kPreCallVAV, kRefusal);
        EXPECT_EQ(codeOf((c.vav->*c.call)(&error_, 0, 0, false)), c.entry != 0 ? kRefusal : 1);
        (c.vav->*c.call)(&error_, 0, 0, true);
        EXPECT_EQ(error_, c.entry != 0 ? 0 : 1);
        EXPECT_EQ(callsOf(c.entry), c.entry != 0 ? 1U : 0U);
        EXPECT_EQ(kzengine::totalCalls(), c.entry != 0 ? 2U : 0U);
    }
}

TEST_F(HostReferences, EachRunIsGatedByTheVersionOfItsOwnEngine) {
    RefPtr<I_AppRef> dev;
    ASSERT_EQ(CreateDevContextAppRef(dev.out(), nullptr, OpenMode::kCreate, "dev", nullptr, 0), 0);
    const RefPtr<I_AppRef> app = openApp();
    ASSERT_NE(dev->GetCIntFuncTable(), app->GetCIntFuncTable());
    const RefPtr<I_VAVRef> devVAV = openVAV(dev);
    const RefPtr<I_VAVRef> appVAV = openVAV(app);
    const std::pair<const RefPtr<I_VAVRef>*, const RefPtr<I_VAVRef>*> cases[] = {
        {&devVAV, &appVAV},
        {&appVAV, &devVAV},
    };
    for (const auto& [older, newer] : cases) {
        kzengine::reset();
        kzengine::setTableVersion((*older)->GetCIntFuncTable(), 45);
        EXPECT_EQ(codeOf((*older)->CallVAV2017(&error_, 0, 0, true)), 1);
        EXPECT_EQ((*newer)->CallVAV2017(&error_, 0, 0, true), kOk);
        EXPECT_EQ(callsOf(entries::kCallVAV2017), 1U);
    }
}

/// Stores each value aligned and not, between guard bytes.
template <class T>
void expectStored(const VAVRef& vav, const std::vector<std::pair<double, T>>& cases) {
    const Type type = Type::of<T>();
    for (const auto& [value, expected] : cases) {
        for (const size_t offset : {8, 9}) {
            alignas(8) char actual[24];
            char wanted[24];
            std::memset(actual, 0x55, sizeof actual);
            std::memset(wanted, 0x55, sizeof wanted);
            std::memcpy(wanted + offset, &expected, sizeof expected);
            EXPECT_EQ(vav.StoreDouble(value, actual + offset, &type), 0);
            EXPECT_THAT(actual, testing::ElementsAreArray(wanted)) << value << " as " << +expected;
        }
    }
}

TEST_F(HostReferences, ADoubleIsStoredInTheTerminalsOwnKind) {
    int32_t status = 0;
    const AppRef app(status, "far", 1, 2);
    VAVRef vav(app, "Twice", true, nullptr, 0, true, status);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    expectStored<int8_t>(vav, {{300, 44}, {-1.9, -1}, {1e10, -1}, {-1e10, 0}, {nan, 0}});
    expectStored<uint8_t>(vav, {{-1, 0}, {257, 1}, {1e10, 255}, {nan, 0}});
    expectStored<int16_t>(vav, {{-2.5, -2}, {65537, 1}, {nan, 0}});
    expectStored<uint16_t>(vav, {{-5, 0}, {65535.9, 65535}, {nan, 0}});
    expectStored<int32_t>(vav, {{3e9, INT32_MAX}, {-inf, INT32_MIN}, {nan, 0}});
    expectStored<uint32_t>(vav, {{3e9, 3'000'000'000}, {5e9, UINT32_MAX}, {-0.5, 0}, {nan, 0}});
    expectStored<int64_t>(
        vav, {{-0x1p62, -(1LL << 62)}, {0x1p63, INT64_MAX}, {-1e19, INT64_MIN}, {nan, 0}});
    expectStored<uint64_t>(vav, {{0x1p63, 1ULL << 63}, {0x1p64, UINT64_MAX}, {-1, 0}, {nan, 0}});
    expectStored<float>(vav, {{0.1, 0.1F}, {1e300, static_cast<float>(inf)}});
    expectStored<double>(vav, {{0.1, 0.1}});
    expectStored<bool>(vav, {{0.5, true}, {nan, true}, {-0.0, false}});

    const Type other = Type::otherNumber();
    Word untouched = 5;
    EXPECT_EQ(vav.StoreDouble(1.0, &untouched, &other), 1);
    EXPECT_EQ(untouched, 5U);
    EXPECT_EQ(vav.SetTerminalFromDouble(6, 1.0), 1);
    kzengine::setTableVersion(18);
    EXPECT_EQ(vav.StoreDouble(1.0, &untouched, nullptr), 1);
}

TEST_F(HostReferences, AVAVFromARefnumHoldsTheApplicationItLivesIn) {
    const RefPtr<I_AppRef> home = openApp("home");
    const RefPtr<I_AppRef> other = openApp("other");
    for (const RefPtr<I_AppRef>* asked : {&home, &other}) {
        const Refnum refnum = openRefnum(home);
        RefPtr<I_VAVRef> vav;
        ASSERT_EQ(
            (*asked)->CreateVAVRefFromRefnum(refnum, false, true, vav.out(), &error_, nullptr, 0),
            kOk);
        EXPECT_EQ(refnumOf(vav), refnum);
        EXPECT_EQ(vav->CallVAV(nullptr, 0, 0, false), kOk);
        EXPECT_EQ(countOf(**asked), asked == &home ? 2 : 1);
        EXPECT_EQ(kzengine::liveRefnums(), asked == &home ? 3U : 4U);
        vav.reset();
        EXPECT_EQ(kzengine::liveRefnums(), 2U);
    }
}

TEST_F(HostReferences, AVAVIsReopenedByItsPathInItsOwnContext) {
    const RefPtr<I_AppRef> home = openApp("home");
    const RefPtr<I_AppRef> other = openApp("other");
    Refnum original = openRefnum(home);
    for (const int32_t version : {19, 20}) {
        kzengine::setTableVersion(version);
        RefPtr<I_VAVRef> vav;
        ASSERT_EQ(
            other->CreateVAVRefFromRefnum(original, true, true, vav.out(), nullptr, "a name", 8),
            kOk);
        EXPECT_THAT(kzengine::openVAVs().at(1),
                    testing::FieldsAre("/x/Twice.vav", "a name", "home", 8, true, false));
    }
    EXPECT_EQ(callsOf(entries::kOldOpenVAVRef), 1U);
    EXPECT_EQ(callsOf(entries::kOpenVAVRefByName), 1U);
    EXPECT_EQ(KZCIntFunctions(home.get()).CloseVAVRef(&original), 0);
}

TEST_F(HostReferences, AVAVFromARefnumThatFailsLeavesTheRefnumToTheCaller) {
    const RefPtr<I_AppRef> home = openApp("home");
    const RefPtr<I_AppRef> other = openApp("other");
    Refnum refnum = openRefnum(home);
    const struct {
        kzengine::Site site;
        bool reopen;
        Result result;
        int32_t code;
    } cases[] = {
        {{entries::kGetVAVProperty, kVAVOwningAppAttr}, false, results::kOutOfMemory, 2},
        {entries::kGetAppProperty, false, results::kOutOfMemory, 2},
        {entries::kPrepareVAV, false, kEngineFailure, kRefusal},
        {{entries::kGetVAVProperty, kVAVPathAttr}, true, kEngineFailure, kRefusal},
        {entries::kOpenVAVRefByName, true, kEngineFailure, kRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site.entry);
        kzengine::fail(c.site, kRefusal);
        RefPtr<I_VAVRef> vav;
        EXPECT_EQ(
            other->CreateVAVRefFromRefnum(refnum, c.reopen, true, vav.out(), &error_, nullptr, 0),
            c.result);
        EXPECT_EQ(error_, c.code);
        EXPECT_FALSE(vav);
        EXPECT_EQ(kzengine::liveRefnums(), 3U);
        kzengine::fail(c.site, 0);
    }
    KZCIntFunctions(home.get()).CloseVAVRef(&refnum);
}

TEST_F(HostReferences, ManyThreadsOpenAndRunVAVsOfOneApplication) {
    const RefPtr<I_AppRef> app = openApp();
    const auto work = [&] {
        for (int i = 0; i < 100; ++i) {
            RefPtr<I_VAVRef> vav;
            ASSERT_EQ(app->CreateVAVRef("Twice", nullptr, 0, true, vav.out(), nullptr), kOk);
            EXPECT_EQ(vav->CallVAV(nullptr, 0, 0, false), kOk);
        }
    };
    std::thread threads[] = {std::thread(work), std::thread(work), std::thread(work)};
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(countOf(*app), 1);
}

TEST_F(HostReferences, ElementsAreFoundWithAndWithoutTheEnginesWalkers) {
    const Type type =
        Type::array(Type::cluster({Type::of<int8_t>(), Type::of<double>(), Type::string()}));
    const kzengine::Variable array(type);
    array.resize({3});
    void* block = *array.raw<DataHandle>();
    const RefPtr<I_AppRef> app = openApp();
    const KZCIntFunctions engine(app.get());
    for (const int32_t version : {18, 19}) {
        kzengine::setTableVersion(version);
        for (int32_t i = 0; i < 3; ++i) {
            TypeDescriptor cluster = nullptr;
            TypeDescriptor field = nullptr;
            void* element = engine.GetArrayElementPtr(&type, block, i, &cluster);
            EXPECT_EQ(element, array[i].data());
            EXPECT_EQ(engine.GetClusterElementPtr(cluster, element, i, &field), array[i][i].data());
            EXPECT_EQ(field, &array[i][i].type());
        }
        EXPECT_EQ(engine.GetArrayElementPtr(&type, block, 1, nullptr), array[1].data());
        EXPECT_EQ(engine.GetArrayElementPtr(&type, block, -1, nullptr), nullptr);
        EXPECT_EQ(callsOf(entries::kGetArrayElementPtr) > 0, version == 19);
        EXPECT_EQ(callsOf(entries::kGetClusterElementPtr) > 0, version == 19);
    }
}

// Projects

TEST_F(HostReferences, AProjectHandsOutItsApplicationAndItems) {
    const RefPtr<I_AppRef> app = openApp();
    RefPtr<I_ProjRef> project;
    ASSERT_EQ(app->OpenProject("/a.proj", project.out(), &error_), kOk);

    RefPtr<I_AppRef> first;
    RefPtr<I_AppRef> second;
    ASSERT_EQ(project->GetAppRef(first.out()) | project->GetAppRef(second.out()), kOk);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->GetRuntimeLib(), app->GetRuntimeLib());
    Refnum projectApp = 0;
    EXPECT_EQ(project->GetAppRefnum(&projectApp), kOk);
    EXPECT_EQ(refnumOf(first), projectApp);
    int32_t probe = 0;
    EXPECT_EQ(first->GetProperty(kAppProbeAttr, &probe, &error_), kOk);

    RefPtr<I_ProjItemRef> item = newItem(*project, *project);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetRuntimeLib(), app->GetRuntimeLib());
    EXPECT_EQ(kzengine::liveRefnums(), 4U);
    item.reset();

    project.reset();
    EXPECT_EQ(countOf(*first), 2);
    EXPECT_EQ(kzengine::liveRefnums(), 1U);

    kzengine::setTableVersion(29);
    EXPECT_EQ(codeOf(app->OpenProject("/a.proj", project.out(), &error_)), 1);
}

TEST_F(HostReferences, AProjectAndEachOfItsItemsAnswerForThemselves) {
    const RefPtr<I_AppRef> app = openApp();
    RefPtr<I_ProjRef> project;
    ASSERT_EQ(app->OpenProject("/a.proj", project.out(), nullptr), kOk);
    const RefPtr<I_ProjItemRef> folder = newItem(*project, *project);
    ASSERT_TRUE(folder);
    const RefPtr<I_ProjItemRef> file = newItem(*project, *folder);
    ASSERT_TRUE(file);

    const std::pair<I_KZRef*, int32_t> cases[] = {
        {project.get(), 1}, {folder.get(), 2}, {file.get(), 3}};
    for (const auto& [reference, label] : cases) {
        EXPECT_EQ(reference->SetProperty_FromKZData(kzengine::kLabelAttr, &label, nullptr), kOk);
    }
    for (const auto& [reference, label] : cases) {
        int32_t value = 0;
        EXPECT_EQ(reference->GetProperty(kzengine::kLabelAttr, &value, nullptr), kOk);
        EXPECT_EQ(value, label);

        TypeDescriptor type = nullptr;
        reference->GetPropertyType(kzengine::kLabelAttr, &type, nullptr);
        EXPECT_EQ(KZCIntFunctions(app.get()).GetNumericKind(type), NumericKind::kI32);
        reference->GetMethodArgType(kzengine::kNewItemMethod, 0, &type, nullptr);
        EXPECT_EQ(KZCIntFunctions(app.get()).GetNumericKind(type), NumericKind::kU32);
    }
}

TEST_F(HostReferences, EachKindOfReferenceCallsItsOwnEntries) {
    const RefPtr<I_AppRef> app = openApp();
    const RefPtr<I_VAVRef> vav = openVAV(app);
    RefPtr<I_ProjRef> project;
    ASSERT_EQ(app->OpenProject("/a.proj", project.out(), nullptr), kOk);
    const RefPtr<I_ProjItemRef> item = newItem(*project, *project);
    ASSERT_TRUE(item);

    const std::pair<I_KZRef*, std::vector<size_t>> cases[] = {
        {app.get(), {18, 20, 22, 14, 16}},
        {vav.get(), {19, 21, 23, 15, 17}},
        {project.get(), {86, 87, 85, 79, 81}},
        {item.get(), {90, 91, 89, 80, 82}},
    };
    for (const int32_t version : {29, 30}) {
        kzengine::reset();
        kzengine::setTableVersion(version);
        for (const auto& [reference, numbers] : cases) {
            void* value = nullptr;
            TypeDescriptor type = nullptr;
            reference->GetProperty(1, &value, nullptr);
            reference->SetProperty_FromKZData(1, &value, nullptr);
            reference->InvokeMethod(1, 1, &value, nullptr);
            reference->GetPropertyType(1, &type, nullptr);
            reference->GetMethodArgType(1, 0, &type, nullptr);
            for (const size_t entry : numbers) {
                EXPECT_EQ(callsOf(entry), entry < 60 || version == 30 ? 1U : 0U) << entry;
            }
        }
    }
}

// Failures

class FailingHostReferences : public HostReferences {
protected:
    /// Goes on as far as the failures let it.
    void useEverything() {
        const RefPtr<I_AppRef> app = openApp("one", OpenMode::kAttachOrCreate);
        const RefPtr<I_AppRef> other = openApp("other");
        if (!app || !other) return;
        char version[8];
        app->GetVersionOfFile("Twice", version, sizeof version, nullptr);
        RefPtr<I_ProjRef> project;
        RefPtr<I_AppRef> projectApp;
        if (app->OpenProject("/a.proj", project.out(), nullptr) == kOk) {
            project->GetAppRef(projectApp.out());
            newItem(*project, *project);
        }
        if (const RefPtr<I_VAVRef> vav = openVAV(app)) {
            RefPtr<I_VAVRef> again;
            other->CreateVAVRefFromRefnum(refnumOf(vav), true, true, again.out(), nullptr, "a name",
                                          0);
        }
    }
};

TEST_F(FailingHostReferences, NothingIsLeftBehindWhicheverEngineCallFails) {
    size_t n = 0;
    do {
        kzengine::failNthCall(++n);
        useEverything();
        ASSERT_EQ(test::engineLeftovers(), "") << "call " << n;
    } while (!kzengine::failurePending());
    EXPECT_GT(n, 40U);
}

TEST_F(FailingHostReferences, NothingIsLeftBehindWhicheverAllocationFails) {
    int n = 0;
    for (bool failed = true; failed;) {
        test::newsUntilFailure = ++n;
        useEverything();
        failed = std::exchange(test::newsUntilFailure, 0) <= 0;
        ASSERT_EQ(test::engineLeftovers(), "") << "allocation " << n;
    }
    EXPECT_GT(n, 10);
}

}  // namespace
}  // namespace ws::bridge
