#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_bridge/AppRefFactory.h"
#include "host_bridge/CZELRef.h"
#include "host_bridge/KZUtils.h"
#include "host_bridge/RefPtr.h"
#include "host_bridge/ServiceUpcalls.h"
#include "service_model/Loggers.h"
#include "service_model/Parameters.h"
#include "service_model/TryCreate.h"
#include "support/EngineTest.h"
#include "support/FailingNew.h"
#include "support/Text.h"
#include "support/TraceCapture.h"
#include "trace/MyTraceLogger.h"

namespace ws::bridge {
namespace {

using namespace shared;
using namespace KZUtils;
using namespace std::string_literals;
using kzengine::Call;
using kzengine::Value;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using EngineType = kzengine::Type;

constexpr uint32_t kService = 5;
constexpr uint32_t kRequest = 900;
constexpr auto kInput = TerminalDirection::Input;

template <class T>
EngineType of() {
    return EngineType::of<T>();
}

/// The values in a parameter: arrays in [], clusters in {}, and "-" for what is not set.
std::string show(const IKZParameter& parameter) {
    const auto list = [](auto elements, const char* brackets) {
        std::string text;
        for (const IKZParameter* element : elements) text += ' ' + show(*element);
        return brackets[0] + text.substr(1) + brackets[1];
    };
    if (!parameter.IsValueSet()) return "-";
    if (parameter.type() == Type::Array) {
        return list(static_cast<const KZArrayParameter&>(parameter).elements(), "[]");
    }
    if (isClusterType(parameter.type())) {
        return list(static_cast<const KZClusterParameter&>(parameter).elements(), "{}");
    }
    const std::wstring wide = textOf(parameter);
    return std::string(ANSIString(std::wstring_view(wide)).view());
}

/// Gives the array these sizes, and the elements 1, 2, 3 and so on.
template <class T = int32_t>
void countUp(Value array, std::initializer_list<int32_t> sizes) {
    array.resize(sizes);
    for (size_t i = 0; i < array.count(); ++i) array[i].set(static_cast<T>(i + 1));
}

Parameter classInput(const String& instantiationVAV) {
    return std::make_unique<KZClassParameter>(instantiationVAV);
}

/// Also plays the service manager, with one service whose VAVs are those in `vavs`.
class KZUtilsTest : public test::EngineTest {
public:
    KZUtilsTest() {
        current = this;
        trace.enable("ridor", {tags::kKZUtils.id});
        runtimeTraceLogger.reset(tryCreate<ox::traceengine::MyTraceLogger>("ridor", false));
        CreateDevContextAppRef(app.out(), nullptr, OpenMode::kNoContext, nullptr, nullptr, 0);
    }
    ~KZUtilsTest() override { runtimeTraceLogger.reset(nullptr); }

    RefPtr<I_VAVRef> open(const char* name) {
        RefPtr<I_VAVRef> opened;
        app->CreateVAVRef(name, nullptr, 0, true, opened.out(), nullptr);
        return opened;
    }

    /// Opens a VAV with one terminal, on connector 0, and gives the terminal's value.
    Value terminalOf(const EngineType& type) {
        kzengine::define({.name = "One", .terminals = {{"it", 0, type}}});
        vavRef = open("One");
        void* data = nullptr;
        TypeDescriptor descriptor = nullptr;
        vavRef->GetVAVInputDatePtr(0, &data, &descriptor, nullptr);
        return {*static_cast<const EngineType*>(descriptor), data};
    }

    TerminalSlot& firstSlot() const {
        Refnum refnum = 0;
        TerminalSlot* slots = nullptr;
        ConnTypeHandle connType = nullptr;
        vavRef->GetRefnum(&refnum);
        (*vavRef->GetCIntFuncTable())[entries::kPrepareVAV](refnum, &slots, &connType, nullptr);
        return *slots;
    }

    int32_t write(const Parameter& parameter, uint32_t connector = 0) {
        auto status = StatusChain::cleared();
        CopyParamDataToTerminal(parameter.get(), vavRef.get(), connector, status);
        return status.code();
    }

    int32_t read(IKZParameter& parameter, uint32_t connector = 0) {
        auto status = StatusChain::cleared();
        CopyParamDataFromTerminal(&parameter, app.get(), vavRef.get(), connector, false, status);
        return status.code();
    }

    std::string decoded(IKZParameter& parameter) {
        EXPECT_EQ(read(parameter), 0);
        return show(parameter);
    }

    /// Adds a VAV to the service. Its terminals take the connectors in order.
    VAVInfo& addVAV(const char* name) {
        return *(vavs[name] =
                     std::make_unique<VAVInfo>(name, name, VAVMode::WS, L"Service", "", 0, false,
                                               false, true, Output::JSON, false, false));
    }

    /// A VAV with a class input, unless `needs` is null, whose class output is that plus its name.
    void addMaker(const char* name, const wchar_t* needs) {
        VAVInfo& vav = addVAV(name);
        addTerminal(vav, L"out", unset(Type::Class));
        if (needs != nullptr) addTerminal(vav, L"in", classInput(needs), kInput);
        kzengine::define(
            {.name = name,
             .terminals = {{"out", 0, EngineType::object()}, {"in", 1, EngineType::object()}},
             .body = [name](Call& call) { call["out"].set(call["in"].text() + name); }});
    }

    /// A VAV that joins the states of two class inputs into its text output.
    VAVInfo& addUser(const wchar_t* first, const wchar_t* second) {
        VAVInfo& vav = addVAV("User");
        addTerminal(vav, L"text", unset(Type::String));
        addTerminal(vav, L"a", classInput(first), kInput);
        addTerminal(vav, L"b", classInput(second), kInput);
        kzengine::define(
            {.name = "User",
             .terminals = {{"text", 0, EngineType::string()},
                           {"a", 1, EngineType::object(), [](Value a) { a.set("default"); }},
                           {"b", 2, EngineType::object()}},
             .body = [](Call& call) {
                 call["text"].set(call["a"].text() + '+' + call["b"].text());
             }});
        return vav;
    }

    void run(VAVInfo& vav, uint32_t requestId, StatusChain& status) {
        const RefPtr<I_VAVRef> ref = open(ANSIString(vav.GetName()).c_str());
        if (!ref) return status.setCode(codes::kCannotOpenVAV);
        PopulateInputTerminals(vav, app.get(), ref.get(), kService, status, requestId);
        if (status.isError()) return;
        if (ref->CallVAV(nullptr, 0, 0, false) != 0) return status.setCode(codes::kVAVCallFailed);
        for (TerminalParam* terminal : vav.terminals()) {
            if (terminal->isInput()) continue;
            CopyParamDataFromTerminal(terminal->parameter(), app.get(), ref.get(),
                                      terminal->connPaneNum(), false, status);
        }
    }

    /// Runs a copy of the VAV. Gives its first terminal's value, or else the code.
    std::string request(const VAVInfo& vav, uint32_t requestId = kRequest) {
        VAVInfo copy(vav);
        auto status = StatusChain::cleared();
        run(copy, requestId, status);
        if (status.code() != 0) return std::to_string(status.code());
        return show(*copy.terminals().front()->parameter());
    }

    static inline KZUtilsTest* current = nullptr;
    test::TraceCapture trace;
    RefPtr<I_AppRef> app;
    RefPtr<I_VAVRef> vavRef;
    std::map<std::string, std::unique_ptr<VAVInfo>> vavs;
};

}  // namespace

I_AppRef* upcalls::acquireAppRef(uint32_t serviceHandle, StatusChain& status) {
    if (serviceHandle != kService) {
        status.setCode(codes::kUnknownService);
        return nullptr;
    }
    KZUtilsTest::current->app->AddRef();
    return KZUtilsTest::current->app.get();
}

std::unique_ptr<VAVInfo> upcalls::findVAV(uint32_t serviceHandle, const String& name,
                                          StatusChain& status) {
    for (const auto& [key, vav] : KZUtilsTest::current->vavs) {
        if (serviceHandle != kService) break;
        if (vav->GetName() == name) return std::make_unique<VAVInfo>(*vav);
    }
    status.setCode(serviceHandle == kService ? codes::kInvalidArgument : codes::kUnknownService);
    return nullptr;
}

void upcalls::runVAV(uint32_t, VAVInfo& vav, uint32_t requestId, StatusChain& status) {
    KZUtilsTest::current->run(vav, requestId, status);
}

namespace {

// Inputs

class KZUtilsNumberTest : public KZUtilsTest {
protected:
    /// What a terminal of type T holds after the parameter was written to it.
    template <class T, class V>
    T arrival(Type type, V value) {
        const Value terminal = terminalOf(of<T>());
        EXPECT_EQ(write(scalar(type, value)), 0);
        return terminal.get<T>();
    }

    template <class T>
    void expectLimitsSurviveBothWays(Type type) {
        for (const T value : {std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()}) {
            EXPECT_EQ(arrival<T>(type, value), value);
            KZScalarParameter output(type);
            EXPECT_EQ(read(output), 0);
            EXPECT_EQ(output.value<T>(), value);
        }
    }
};

TEST_F(KZUtilsNumberTest, EveryWidthKeepsItsLimits) {
    expectLimitsSurviveBothWays<int8_t>(Type::I8);
    expectLimitsSurviveBothWays<uint8_t>(Type::U8);
    expectLimitsSurviveBothWays<int16_t>(Type::I16);
    expectLimitsSurviveBothWays<uint16_t>(Type::U16);
    expectLimitsSurviveBothWays<int32_t>(Type::I32);
    expectLimitsSurviveBothWays<uint32_t>(Type::U32);
    expectLimitsSurviveBothWays<int64_t>(Type::I64);
    expectLimitsSurviveBothWays<uint64_t>(Type::U64);
    expectLimitsSurviveBothWays<float>(Type::SGL);
    expectLimitsSurviveBothWays<double>(Type::DBL);
}

TEST_F(KZUtilsNumberTest, SixtyFourBitsArriveExactlyWhereTheyFit) {
    constexpr int64_t kOdd = (int64_t{1} << 53) + 1;
    EXPECT_EQ(arrival<int64_t>(Type::I64, -kOdd), -kOdd);
    EXPECT_EQ(arrival<uint64_t>(Type::I64, kOdd), uint64_t{kOdd});
    EXPECT_EQ(arrival<int64_t>(Type::U64, uint64_t{kOdd}), kOdd);
    EXPECT_EQ(arrival<uint64_t>(Type::U64, UINT64_MAX - 1), UINT64_MAX - 1);

    EXPECT_EQ(arrival<uint64_t>(Type::I64, int64_t{-1}), 0U);
    EXPECT_EQ(arrival<int64_t>(Type::U64, UINT64_MAX), INT64_MAX);
    EXPECT_EQ(arrival<int32_t>(Type::I64, kOdd), INT32_MAX);
    EXPECT_EQ(arrival<double>(Type::I64, kOdd), 0x1p53);
}

TEST_F(KZUtilsNumberTest, ANumberTakesTheTerminalsOwnKind) {
    EXPECT_EQ(arrival<int16_t>(Type::DBL, -7.9), -7);
    EXPECT_EQ(arrival<double>(Type::U8, uint8_t{200}), 200.0);
    EXPECT_EQ(arrival<int32_t>(Type::Bool, int8_t{-3}), -3);
    EXPECT_TRUE(arrival<bool>(Type::Bool, int8_t{2}));
}

TEST_F(KZUtilsTest, OnlyAPlainNumberOfTheirWidthTakesTheRawBitsOfSmallUnsignedInputs) {
    const struct {
        EngineType type;
        Parameter parameter;
        int32_t code;
        uint64_t bits;  // of the terminal's first bytes, all ones before the write
    } cases[] = {
        {EngineType::enumeration<uint8_t>(), scalar(Type::U8, uint8_t{0x12}), 0, 0x12},
        {EngineType::enumeration<uint16_t>(), scalar(Type::U16, uint16_t{0x1234}), 0, 0x1234},
        {EngineType::enumeration<uint32_t>(), scalar(Type::U32, 0x12345678U), 0, 0x12345678},
        {EngineType::enumeration<uint16_t>(), scalar(Type::U8, uint8_t{1}), codes::kValueRefused,
         0xFFFF},
        {EngineType::enumeration<uint8_t>(), scalar(Type::U32, 1U), codes::kValueRefused, 0xFF},
        {EngineType::enumeration<uint16_t>(), scalar(Type::I16, int16_t{1}), codes::kValueRefused,
         0xFFFF},
        {EngineType::enumeration<uint32_t>(), scalar(Type::U64, uint64_t{1}), codes::kValueRefused,
         0xFFFFFFFF},
        {EngineType::otherNumber(), scalar(Type::U16, uint16_t{1}), codes::kValueRefused,
         UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(*c.parameter) + " into a type of code " +
                     std::to_string(static_cast<int>(c.type.code)));
        const Value terminal = terminalOf(c.type);
        const size_t width = std::min<size_t>(c.type.size, sizeof(uint64_t));
        std::memset(terminal.data(), 0xFF, c.type.size);
        EXPECT_EQ(write(c.parameter), c.code);
        uint64_t bits = 0;
        std::memcpy(&bits, terminal.data(), width);
        EXPECT_EQ(bits, c.bits);
    }
    EXPECT_THAT(trace.errors(),
                Each(HasSubstr("CopyParamDataToTerminal_ copy data to terminal failed")));
    EXPECT_EQ(trace.errors().size(), 5U);
}

/// What a terminal holds: the bytes of its value, and the text behind a handle.
std::string contentOf(const Value& terminal) {
    std::string content(static_cast<const char*>(terminal.data()), terminal.type().size);
    const kzengine::TypeCode code = terminal.type().code;
    if (code == kzengine::kStringCode || code == kzengine::kPathCode) content += terminal.text();
    return content;
}

// Data of another type is laid out otherwise: a text written into a double, or the bits of a
// number into a handle, would break what the engine frees and reads later.
TEST_F(KZUtilsTest, AnInputOfAnotherKindThanItsTerminalLeavesTheSlotAsItWas) {
    terminalOf(EngineType::object()).set("state");
    const Parameter object = unset(Type::Class);
    ASSERT_EQ(read(*object), 0);
    ASSERT_TRUE(object->IsValueSet());

    const auto path = [] {
        Parameter parameter = unset(Type::Path);
        static_cast<KZStringParameter&>(*parameter).SetValue(L"/x");
        return parameter;
    };
    const auto textIn = [](Value v) { v.set("old"); };
    const auto number = [](Value v) { v.set(2.5); };
    const struct {
        EngineType type;
        std::function<void(Value)> fill;
        Parameter parameter;
    } cases[] = {
        {of<double>(), number, text(L"2")},
        {of<double>(), number, path()},
        {EngineType::string(), textIn, path()},
        {EngineType::path(), textIn, text(L"x")},
        {EngineType::object(), [](Value v) { v.set("other"); }, text(L"x")},
        {EngineType::array(of<uint8_t>()), [](Value v) { v.setElements<uint8_t>({1}); },
         text(L"x")},
        {EngineType::string(), textIn, scalar(Type::U8, uint8_t{7})},
        {EngineType::string(), textIn, scalar(Type::U16, uint16_t{7})},
        {EngineType::string(), textIn, scalar(Type::U32, 7U)},
        {EngineType::string(), textIn, scalar(Type::I64, int64_t{7})},
        {EngineType::string(), textIn, scalar(Type::DBL, 7.0)},
        {EngineType::cluster({of<uint32_t>()}), [](Value v) { v[0].set(5U); },
         scalar(Type::U32, 7U)},
        {EngineType::array(of<uint32_t>()), [](Value v) { v.setElements<uint32_t>({5}); },
         scalar(Type::U32, 7U)},
        {EngineType::string(), textIn, nullptr},  // the object
        {of<double>(), number, nullptr},
    };
    for (const auto& c : cases) {
        const Parameter& parameter = c.parameter != nullptr ? c.parameter : object;
        SCOPED_TRACE(std::to_string(static_cast<int>(parameter->type())) + " into a type of code " +
                     std::to_string(static_cast<int>(c.type.code)));
        const Value terminal = terminalOf(c.type);
        c.fill(terminal);
        const std::string before = contentOf(terminal);
        firstSlot().flag = 1;
        EXPECT_EQ(write(parameter), codes::kValueRefused);
        EXPECT_EQ(contentOf(terminal), before);
        EXPECT_EQ(firstSlot().flag, 1U);
    }
    EXPECT_EQ(kzengine::callsOf(entries::kPrepareClassInput), 0U);
}

TEST_F(KZUtilsTest, AnInputWithoutTerminalDataIsRefused) {
    terminalOf(of<int64_t>());
    void* const data = std::exchange(firstSlot().dataPtr, nullptr);
    for (const Type type : {Type::U16, Type::I64, Type::String, Type::Path, Type::Class}) {
        EXPECT_EQ(write(unset(type), 256 + 9), codes::kValueRefused);  // past every pane
        EXPECT_EQ(write(unset(type), 0), codes::kValueRefused);
    }
    EXPECT_EQ(read(*unset(Type::I64)), 0);
    firstSlot().dataPtr = data;
    EXPECT_EQ(trace.errors().at(0),
              "KZUtils::CopyParamDataToTerminal | CopyParamDataToTerminal_ copy data to terminal "
              "failed; type=[8] connPaneNum=[265]");

    vavRef->Unprepare(nullptr);
    EXPECT_EQ(write(unset(Type::U16)), codes::kValueRefused);
}

TEST_F(KZUtilsTest, AConnectorThatTheVAVLacksIsRefusedWithoutTouchingASlot) {
    // Slot 0 has no terminal, and the pane ends after slot 1.
    kzengine::define({.name = "Gap", .terminals = {{"it", 1, of<double>()}}});
    vavRef = open("Gap");
    for (const uint32_t connector : {0U, 2U, 5U, 255U}) {
        SCOPED_TRACE(connector);
        for (const Type type : {Type::DBL, Type::U16, Type::I64, Type::String, Type::Class}) {
            EXPECT_EQ(write(unset(type), connector), codes::kValueRefused);
        }
        KZScalarParameter output(Type::DBL);
        EXPECT_EQ(read(output, connector), 0);
        EXPECT_FALSE(output.IsValueSet());
    }
    EXPECT_EQ(firstSlot().flag, 1U);
    EXPECT_THAT(trace.errors(),
                Contains("KZUtils::CopyParamDataToTerminal | CopyParamDataToTerminal_ copy data to "
                         "terminal failed; type=[14] connPaneNum=[5]"));
}

TEST_F(KZUtilsTest, TextsReplaceWhatTheTerminalHeldAndComeBackWhole) {
    const test::ScopedLocale locale(test::kUtf8Locale);
    const String wide(L"gr\u00FC\0n", 5);
    for (const Type type : {Type::String, Type::Path}) {
        const Value terminal =
            terminalOf(type == Type::Path ? EngineType::path() : EngineType::string());
        terminal.set("an earlier and longer value");
        const Parameter input = unset(type);
        static_cast<KZStringParameter&>(*input).SetValue(wide);
        EXPECT_EQ(write(input), 0);
        EXPECT_EQ(terminal.text(), "gr\xC3\xBC\0n"s);

        KZStringParameter output(type);
        EXPECT_EQ(read(output), 0);
        EXPECT_EQ(output.value().view(), wide.view());

        kzengine::failNthCall(3);  // the first two ask for the terminal's type
        EXPECT_EQ(write(input), codes::kValueRefused);
    }
}

TEST_F(KZUtilsTest, TimestampsAndCompositesCannotBeInputs) {
    const Value terminal = terminalOf(of<kzengine::Timestamp>());
    EXPECT_EQ(write(timestamp()), codes::kUnsupportedType);
    EXPECT_EQ(terminal.get<kzengine::Timestamp>().seconds, 0);
    EXPECT_THAT(trace.errors(), ElementsAre(HasSubstr("CopyParamDataToTerminal_ unsupported Rizad "
                                                      "datatype; type=[3] connPaneNum=[0]")));
    EXPECT_EQ(write(cluster(text(L"a"))), codes::kUnsupportedType);
    EXPECT_EQ(write(filledArray(1, text(L"a"))), codes::kUnsupportedType);
}

TEST_F(KZUtilsTest, TheSpecialInputsGetTheirNumbersAndUnsetOnesKeepTheirDefaults) {
    const auto seven = [](Value value) { value.set(uint32_t{7}); };
    kzengine::define({.name = "Echo",
                      .terminals = {{"out", 0, EngineType::array(of<uint32_t>())},
                                    {"handle", 1, of<uint32_t>()},
                                    {"id", 2, of<uint32_t>(), seven},
                                    {"other", 3, of<uint32_t>(), seven}},
                      .body = [](Call& call) {
                          call["out"].setElements<uint32_t>({call["handle"].get<uint32_t>(),
                                                             call["id"].get<uint32_t>(),
                                                             call["other"].get<uint32_t>()});
                      }});
    VAVInfo& vav = addVAV("Echo");
    addTerminal(vav, L"out", unfilledArray(1, unset(Type::U32)));
    addTerminal(vav, L"ox_WSHANDLE", unset(Type::U32), kInput);
    addTerminal(vav, L"HTTPrequestid", unset(Type::U32), kInput);
    addTerminal(vav, L"other", unset(Type::U32), kInput);

    EXPECT_EQ(request(vav), "[5 900 7]");
    EXPECT_TRUE(trace.contains("(2:HTTPrequestid) UInt32 pParam->value=[900]"));
    EXPECT_EQ(request(vav, 0), "[5 7 7]");
}

TEST_F(KZUtilsTest, FillingStopsAtTheFirstBadInputButNotAtABadOutput) {
    kzengine::define({.name = "Mixed",
                      .terminals = {{"bad", 0, of<int32_t>()},
                                    {"early", 1, of<int32_t>(), [](Value v) { v.set(3); }},
                                    {"handle", 2, of<int32_t>()},
                                    {"late", 3, of<int32_t>(), [](Value v) { v.set(4); }}}});
    VAVInfo& vav = addVAV("Mixed");
    addTerminal(vav, L"bad", unset(Type::Unsupported));
    addTerminal(vav, L"early", unset(Type::I32));
    addTerminal(vav, L"OX_wsHandle", unset(Type::I32), kInput);
    addTerminal(vav, L"late", unset(Type::I32));

    auto status = StatusChain::cleared();
    run(vav, kRequest, status);
    EXPECT_EQ(status.code(), codes::kConversionFailed);
    EXPECT_EQ(show(*vav.terminals()[1]->parameter()), "3");
    EXPECT_EQ(show(*vav.terminals()[3]->parameter()), "-");
}

// Outputs

constexpr kzengine::Timestamp kNewYear{uint64_t{1} << 62, 3'787'009'445};

TEST_F(KZUtilsTest, EveryKindOfOutputIsDecoded) {
    const struct {
        EngineType type;
        std::function<void(Value)> fill;
        Parameter parameter;
        const char* expected;
    } cases[] = {
        {EngineType::string(), [](Value) {}, text(L"earlier"), ""},
        {of<bool>(), [](Value v) { v.raw<uint8_t>() = 0x80; }, unset(Type::Bool), "1"},
        {of<kzengine::Timestamp>(), [](Value v) { v.set(kNewYear); }, unset(Type::Timestamp),
         "2024-01-02T03:04:05.250Z"},
        {EngineType::cluster({of<uint8_t>(), of<kzengine::Timestamp>()}),
         [](Value v) {
             v[0].set(uint8_t{7});
             v[1].set(kNewYear);
         },
         cluster(unset(Type::U8), unset(Type::Timestamp)), "{7 2024-01-02T03:04:05.250Z}"},
        {EngineType::array(EngineType::cluster({of<uint8_t>(), of<kzengine::Timestamp>()})),
         [](Value v) {
             v.resize({2});
             for (uint8_t i = 0; i < 2; ++i) {
                 v[i][0].set(i);
                 v[i][1].set(kzengine::Timestamp{kNewYear.fraction, kNewYear.seconds + i});
             }
         },
         unfilledArray(1, cluster(unset(Type::U8), unset(Type::Timestamp))),
         "[{0 2024-01-02T03:04:05.250Z} {1 2024-01-02T03:04:06.250Z}]"},
        {EngineType::array(of<double>(), 3),
         [](Value v) {
             countUp<double>(v, {2, 1, 3});
         },
         unfilledArray(3, unset(Type::DBL)), "[[[1 2 3]] [[4 5 6]]]"},
        {EngineType::array(EngineType::path()),
         [](Value v) {
             v.setElements<std::string>({"/a", "/b"});
         },
         unfilledArray(1, unset(Type::Path)), "[/a /b]"},
        {EngineType::analogWaveform(of<int16_t>()),
         [](Value v) {
             v[0].set(kNewYear);
             v[1].set(0.5);
             countUp<int16_t>(v[2], {3});
             v[3][0].set(true);
             v[3][1].set(-12);
             v[3][2].set("probe");
         },
         std::make_unique<KZAnalogWaveformParameter>(Type::I16),
         "{2024-01-02T03:04:05.250Z 0.5 [1 2 3] {1 -12 probe}}"},
        {EngineType::digitalWaveform(),
         [](Value v) {
             countUp<uint32_t>(v[2][0], {2});
             countUp<uint8_t>(v[2][1], {2, 2});
         },
         std::make_unique<KZDigitalWaveformParameter>(),
         "{1904-01-01T00:00:00.000Z 0 {[1 2] [[1 2] [3 4]]} {0 0 }}"},
    };
    for (const auto& each : cases) {
        each.fill(terminalOf(each.type));
        EXPECT_EQ(decoded(*each.parameter), each.expected);
    }
}

// The shape of the data is the engine's: a scalar is read bit for bit, so it needs a plain number
// of its own width, and a text or a composite needs the engine's own kind of it.
TEST_F(KZUtilsTest, AnOutputOfAnotherKindThanItsTerminalStaysAsItWas) {
    const auto number = [](Value v) { v.set(2.5); };
    const auto textIn = [](Value v) { v.set("abc"); };
    const struct {
        EngineType type;
        std::function<void(Value)> fill;
        Parameter parameter;
        const char* expected;
        bool taken = false;
    } cases[] = {
        {of<double>(), number, text(L"earlier"), "earlier"},
        {of<double>(), number, unset(Type::Path), "-"},
        {of<double>(), number, unset(Type::Class), "-"},
        {of<double>(), number, unset(Type::Bool), "-"},
        {EngineType::string(), textIn, scalar(Type::DBL, 1.5), "1.5"},
        {EngineType::string(), textIn, unset(Type::Timestamp), "-"},
        {EngineType::string(), textIn, unfilledArray(1, unset(Type::U8)), "-"},
        {EngineType::string(), textIn, cluster(unset(Type::U8)), "{-}"},
        {EngineType::path(), textIn, text(L"earlier"), "earlier"},
        {EngineType::object(), [](Value v) { v.set("state"); }, unset(Type::String), "-"},
        {of<uint8_t>(), [](Value v) { v.set(uint8_t{9}); }, unset(Type::DBL), "-"},
        {of<int16_t>(), [](Value v) { v.set(int16_t{-9}); }, unset(Type::I32), "-"},
        // Of the same width, but the bits of a float are no integer's, nor the other way round
        {of<double>(), number, unset(Type::I64), "-"},
        {of<double>(), number, unset(Type::U64), "-"},
        {of<int64_t>(), [](Value v) { v.set(int64_t{6}); }, unset(Type::DBL), "-"},
        {of<float>(), [](Value v) { v.set(2.5F); }, unset(Type::I32), "-"},
        {of<uint32_t>(), [](Value v) { v.set(uint32_t{6}); }, unset(Type::SGL), "-"},
        {EngineType::otherNumber(), [](Value) {}, unset(Type::U8), "-"},
        {EngineType::array(of<double>()), [](Value v) { v.setElements<double>({1}); },
         unset(Type::String), "-"},
        {EngineType::cluster({of<double>()}), [](Value v) { v[0].set(1.0); },
         std::make_unique<KZAnalogWaveformParameter>(Type::DBL), "-"},
        {EngineType::analogWaveform(of<double>()), [](Value) {},
         cluster(unset(Type::U8), unset(Type::DBL), unset(Type::U8), unset(Type::U8)), "{- - - -}"},
        // Of the same kind and width
        {EngineType::enumeration<uint16_t>(), [](Value v) { v.raw<uint16_t>() = 300; },
         unset(Type::U16), "300", true},
        {of<uint32_t>(), [](Value v) { v.set(UINT32_MAX); }, unset(Type::I32), "-1", true},
        {of<uint8_t>(), [](Value v) { v.set(uint8_t{2}); }, unset(Type::Bool), "1", true},
        {of<float>(), [](Value v) { v.set(2.5F); }, unset(Type::SGL), "2.5", true},
        {of<int64_t>(), [](Value v) { v.set(int64_t{-6}); }, unset(Type::U64),
         "18446744073709551610", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.parameter->type())) +
                     " from a type of code " + std::to_string(static_cast<int>(c.type.code)));
        c.fill(terminalOf(c.type));
        firstSlot().flag = 1;
        EXPECT_EQ(decoded(*c.parameter), c.expected);
        EXPECT_EQ(firstSlot().flag, c.taken ? 0U : 1U);
    }
}

TEST_F(KZUtilsTest, NestedDataIsDecodedOnOldAndNewTables) {
    const Value rows = terminalOf(EngineType::array(EngineType::cluster(
        {of<uint8_t>(), of<int64_t>(), EngineType::array(of<int32_t>()), EngineType::string()})));
    rows.resize({3});
    for (int32_t i = 0; i < 3; ++i) {
        rows[i][0].set(static_cast<uint8_t>(i));
        rows[i][1].set(int64_t{-i});
        countUp(rows[i][2], {2 - i});
        rows[i][3].set(std::string(i + 1, 'x'));
    }
    for (const int32_t version : {18, 19, kzengine::kLatestTableVersion}) {
        kzengine::setTableVersion(version);
        const auto array =
            unfilledArray(1, cluster(unset(Type::U8), unset(Type::I64),
                                     unfilledArray(1, unset(Type::I32)), unset(Type::String)));
        EXPECT_EQ(decoded(*array), "[{0 0 [1 2] x} {1 -1 [1] xx} {2 -2 - xxx}]") << version;
    }
}

TEST_F(KZUtilsTest, AnArrayKeepsNothingOfItsEarlierValue) {
    const Value terminal = terminalOf(EngineType::array(of<int32_t>(), 2));
    const auto array = unfilledArray(2, unset(Type::I32));
    const auto after = [&](std::initializer_list<int32_t> sizes) {
        countUp(terminal, sizes);
        return decoded(*array);
    };
    const auto expectOnlyThePrototype = [&] {
        EXPECT_EQ(array->elementCount(), 1);
        ASSERT_EQ(array->GetBaseArray()->elementCount(), 1);
        EXPECT_EQ(show(*array->GetBaseArray()), "-");
        EXPECT_EQ(show(*array->GetBaseArray()->elements().front()), "-");
    };
    EXPECT_EQ(after({3, 2}), "[[1 2] [3 4] [5 6]]");
    EXPECT_EQ(after({2, 3}), "[[1 2 3] [4 5 6]]");
    EXPECT_EQ(after({1, 1}), "[[1]]");
    EXPECT_EQ(after({4, 0}), "-");
    expectOnlyThePrototype();

    EXPECT_EQ(after({2, 2}), "[[1 2] [3 4]]");
    terminal.dispose();
    EXPECT_EQ(decoded(*array), "-");
    expectOnlyThePrototype();
}

TEST_F(KZUtilsTest, ADefaultLongerThanTheResultDoesNotReachTheClient) {
    kzengine::define({.name = "Shrink",
                      .terminals = {{"out", 0, EngineType::array(of<int32_t>()),
                                     [](Value out) { countUp(out, {5}); }}},
                      .body = [](Call& call) { call["out"].setElements<int32_t>({9}); }});
    VAVInfo& vav = addVAV("Shrink");
    addTerminal(vav, L"out", unfilledArray(1, unset(Type::I32)));
    EXPECT_EQ(request(vav), "[9]");
}

TEST_F(KZUtilsTest, ImpossibleArraySizesAreRefused) {
    const Value terminal = terminalOf(EngineType::array(of<int32_t>(), 3));
    struct {
        int32_t sizes[3];
        int32_t code;
    } cases[] = {
        {{1, -1, 1}, codes::kBadEngineData},
        {{-2, -2, 1}, codes::kBadEngineData},
        {{0, -1, 1}, codes::kBadEngineData},
        {{65536, 32768, 1}, codes::kBadEngineData},
        {{1 << 30, 1 << 30, 16}, codes::kBadEngineData},  // 0 in 64 bits
        {{INT32_MAX, INT32_MAX, 0}, 0},
    };
    for (auto& each : cases) {
        const auto array = unfilledArray(3, unset(Type::I32));
        void* block = each.sizes;
        void* handle = &block;
        auto status = StatusChain::cleared();
        _FillParamValueFromKZ(array.get(), app.get(), vavRef.get(), &handle, &terminal.type(),
                              false, status);
        EXPECT_EQ(status.code(), each.code) << each.sizes[0];
        EXPECT_FALSE(array->IsValueSet());
    }
}

// The engine's array has one size for each of its own dimensions, and then its elements: a
// parameter of more dimensions would take elements for sizes, and walk past the block.
TEST_F(KZUtilsTest, AnArrayOfMoreDimensionsThanTheEnginesIsRefused) {
    for (const int32_t version : {18, kzengine::kLatestTableVersion}) {
        SCOPED_TRACE(version);
        const Value square = terminalOf(EngineType::array(of<int32_t>(), 2));
        kzengine::setTableVersion(version);
        countUp(square, {2, 2});
        square[0].set(3);  // a third size of 3 would make twelve elements of the four
        const auto tooDeep = unfilledArray(3, unset(Type::I32));
        EXPECT_EQ(read(*tooDeep), codes::kBadEngineData);
        EXPECT_FALSE(tooDeep->IsValueSet());
        EXPECT_EQ(decoded(*unfilledArray(2, unset(Type::I32))), "[[3 2] [3 4]]");
    }
}

TEST_F(KZUtilsTest, ALargeArrayTakesOneEngineCallForEachElement) {
    constexpr int32_t kCount = 100'000;
    countUp(terminalOf(EngineType::array(of<int32_t>())), {kCount});
    for (const int32_t version : {18, kzengine::kLatestTableVersion}) {
        kzengine::setTableVersion(version);
        const auto array = unfilledArray(1, unset(Type::I32));
        const size_t callsBefore = kzengine::totalCalls();
        ASSERT_EQ(read(*array), 0);
        // Two more find the terminal: its type, and then its data.
        EXPECT_LE(kzengine::totalCalls() - callsBefore, size_t{kCount} + 2);
        ASSERT_EQ(array->elementCount(), kCount);
        EXPECT_EQ(show(*array->elements().back()), "100000");
    }
}

TEST_F(KZUtilsTest, WhatTheEngineCannotGiveLeavesTheParameterAndTheStatusAlone) {
    terminalOf(EngineType::path()).set("/new");
    KZStringParameter path(Type::Path);
    path.SetValue(L"/old");
    void* const data = std::exchange(firstSlot().dataPtr, nullptr);
    EXPECT_EQ(decoded(path), "/old");
    firstSlot().dataPtr = data;
    kzengine::fail(entries::kPathToLStr);
    EXPECT_EQ(decoded(path), "/old");
    vavRef->Unprepare(nullptr);
    EXPECT_EQ(decoded(path), "/old");

    terminalOf(EngineType::digitalWaveform());
    kzengine::setTableVersion(29);
    KZDigitalWaveformParameter waveform;
    EXPECT_EQ(decoded(waveform), "-");
}

TEST_F(KZUtilsTest, AParameterThatDoesNotFitTheDataIsAnError) {
    terminalOf(EngineType::cluster({of<int32_t>()}));
    EXPECT_EQ(read(*cluster(unset(Type::I32), unset(Type::I32))), codes::kBadEngineData);
    EXPECT_EQ(read(*cluster(unset(Type::String))), codes::kBadEngineData);
    EXPECT_EQ(read(*cluster(unset(Type::I64))), codes::kBadEngineData);
    EXPECT_EQ(read(*cluster(unset(Type::Unsupported))), codes::kUnsupportedType);
}

// Classes

TEST_F(KZUtilsTest, AClassOutputHoldsOneObjectUntilItIsReleased) {
    terminalOf(EngineType::object()).set("state");
    KZClassParameter parameter(L"");
    auto status = StatusChain::cleared();
    CopyParamDataFromTerminal(&parameter, app.get(), vavRef.get(), 0, /*skipClass=*/true, status);
    EXPECT_FALSE(parameter.IsValueSet());

    EXPECT_EQ(read(parameter), 0);
    EXPECT_EQ(read(parameter), 0);
    vavRef.reset();
    EXPECT_EQ(kzengine::liveObjects(), 1U);
    parameter.ReleaseValue();
    EXPECT_EQ(kzengine::liveObjects(), 0U);
}

TEST_F(KZUtilsTest, ClassesNeedAnEngineThatHasThemAndTakesEachObject) {
    terminalOf(EngineType::object()).set("state");
    const Parameter parameter = unset(Type::Class);
    kzengine::setTableVersion(36);
    EXPECT_EQ(read(*parameter), codes::kUnsupportedType);
    EXPECT_EQ(write(parameter), codes::kUnsupportedType);

    kzengine::setTableVersion(37);
    EXPECT_EQ(read(*parameter), 0);
    EXPECT_EQ(write(parameter), 0);
    const size_t adoptions = kzengine::callsOf(entries::kAdoptClassInput);
    kzengine::fail(entries::kPrepareClassInput, -78);
    EXPECT_EQ(write(parameter), codes::kValueRefused);
    EXPECT_EQ(kzengine::callsOf(entries::kAdoptClassInput), adoptions);
    kzengine::fail(entries::kGetClassObjectRef, -77);
    EXPECT_EQ(read(*parameter), -77);
}

TEST_F(KZUtilsTest, InstantiationVAVsMayNestAndBeShared) {
    addMaker("Base", nullptr);
    addMaker("Derived", L"Base");
    EXPECT_EQ(request(addUser(L"Derived", L"Base")), "BaseDerived+Base");
    EXPECT_THAT(trace.errors(), IsEmpty());
}

TEST_F(KZUtilsTest, AnInstantiationVAVThatNeedsItselfFailsTheRun) {
    addMaker("Base", nullptr);
    addMaker("Self", L"SELF");
    addMaker("Hen", L"Egg");
    addMaker("Egg", L"Hen");
    EXPECT_EQ(request(addUser(L"Base", L"Self")), "-67010");
    EXPECT_EQ(request(addUser(L"Hen", L"Base")), "-67010");
    EXPECT_THAT(trace.errors(), ElementsAre(HasSubstr("Error running instantiation VAV [Self]"),
                                            HasSubstr("Error running instantiation VAV [Egg]"),
                                            HasSubstr("Error running instantiation VAV [Hen]")));
    EXPECT_EQ(request(addUser(L"Base", L"Base")), "Base+Base");
}

TEST_F(KZUtilsTest, AMissingInstantiationVAVOrServiceKeepsTheLookupsCode) {
    EXPECT_EQ(request(addUser(L"Nobody", L"Nobody")), "-67041");

    KZClassParameter parameter(L"User");
    auto status = StatusChain::cleared();
    _RunClassInstantiationVAV(kService + 1, kRequest, &parameter, status);
    EXPECT_EQ(status.code(), codes::kUnknownService);
    EXPECT_THAT(trace.errors(), ElementsAre(HasSubstr("Instantiation VAV [Nobody] not found")));
}

TEST_F(KZUtilsTest, NoFailedEngineCallLeavesAHandleOrARefnumBehind) {
    addMaker("Base", nullptr);
    addMaker("Derived", L"Base");
    const VAVInfo& user = addUser(L"Derived", L"Base");
    const std::string idle = test::engineLeftovers();
    for (size_t n = 1; !kzengine::failurePending(); ++n) {
        kzengine::failNthCall(n);
        request(user);
        kzengine::dropLentObjects();  // giving one back takes calls that can fail too
        ASSERT_EQ(test::engineLeftovers(), idle) << n;
    }
    kzengine::failNthCall(0);
}

TEST_F(KZUtilsTest, ExhaustedMemoryLeavesNothingBehind) {
    addMaker("Base", nullptr);
    addMaker("Derived", L"Base");
    const VAVInfo& user = addUser(L"Derived", L"Base");
    ASSERT_EQ(request(user), "BaseDerived+Base");
    const std::string idle = test::engineLeftovers();
    bool failed = true;
    for (int n = 1; failed; ++n) {
        test::newsUntilFailure = n;
        try {
            request(user);
        } catch (const std::bad_alloc&) {
        }
        failed = std::exchange(test::newsUntilFailure, 0) <= 0;
        ASSERT_EQ(test::engineLeftovers(), idle) << n;
    }
    EXPECT_EQ(request(user), "BaseDerived+Base");
}

TEST_F(KZUtilsTest, ReferencesWithoutACallInTableAreReported) {
    // No factory hands out a reference whose engine did not load.
    constexpr LoadMode kLoadsNothing{3};
    auto* unloaded = new CAppRef(std::in_place, Refnum{1}, "17.0", kLoadsNothing, nullptr);
    app = RefPtr<I_AppRef>::retain(unloaded);
    int32_t openStatus = 0;
    vavRef =
        RefPtr<I_VAVRef>::retain(new CZELRef(*unloaded, "One", true, nullptr, 0, true, openStatus));

    EXPECT_EQ(write(text(L"a")), -67000);
    EXPECT_TRUE(trace.contains("funcTable (0)"));

    auto status = StatusChain::cleared();
    HostStringHandle handle = nullptr;
    CopyTextToStringHandle(kService, "a", 1, &handle, status);
    EXPECT_EQ(status.code(), -67160);
}

// Trace lines

TEST_F(KZUtilsTest, EachTypeHasItsTraceLine) {
    struct {
        Parameter parameter;
        const char* line;
    } cases[] = {
        {text(L"100%s"), "(4:x) String pParam->value=[100%s]"},
        {scalar(Type::I8, int8_t{-5}), "(4:x) Int8 pParam->value=[-5]"},
        {scalar(Type::U16, uint16_t{65535}), "(4:x) UInt16\tpParam->value=[65535]"},
        {scalar(Type::I64, INT64_MIN), "(4:x) Int64 pParam->value=[-9223372036854775808]"},
        {scalar(Type::U64, UINT64_MAX), "(4:x) UInt64\tpParam->value=[18446744073709551615]"},
        {scalar(Type::SGL, 1.5F), "(4:x) Float32 pParam->value=[1.500000]"},
        {std::make_unique<KZDigitalWaveformParameter>(), "Waveform [x]"},
        {unset(Type::Unsupported),
         "TraceTerminalValue unsupported Rizad datatype; type=[20] connPaneNum=[4]"},
    };
    for (auto& each : cases) {
        const bool supported = each.parameter->type() != Type::Unsupported;
        TerminalParam terminal(L"x", 4, kInput, std::move(each.parameter));
        auto status = StatusChain::cleared();
        TraceTerminalValue(&terminal, status);
        EXPECT_THAT(trace.text(), HasSubstr(each.line));
        EXPECT_EQ(status.code(), supported ? 0 : codes::kUnsupportedType);
    }
}

// Handles for the request functions

TEST_F(KZUtilsTest, TextReachesAHandleThroughTheServicesEngine) {
    const Value string = terminalOf(EngineType::string());
    const auto copy = [](uint32_t service, const char* text, HostStringHandle* destination) {
        auto status = StatusChain::cleared();
        CopyTextToStringHandle(service, text, 3, destination, status);
        return status.code();
    };
    auto* handle = &string.raw<HostStringHandle>();
    EXPECT_EQ(copy(kService, "abcdef", handle), 0);
    EXPECT_EQ(copy(kService, nullptr, handle), codes::kArgumentWarning);
    EXPECT_EQ(copy(kService, "xyz", nullptr), codes::kArgumentWarning);
    EXPECT_EQ(copy(kService + 1, "xyz", handle), codes::kNoApplicationReference);
    kzengine::fail(entries::kLStrFromPtr);
    EXPECT_EQ(copy(kService, "xyz", handle), codes::kTextCopyRefused);
    EXPECT_EQ(string.text(), "abc");
}

TEST_F(KZUtilsTest, ResizingAnArrayGivesItsFormerCountAndLosesNoHandle) {
    const Value strings = terminalOf(EngineType::array(EngineType::string()));
    auto status = StatusChain::cleared();
    const auto resize = [&](int32_t size, uint32_t service = kService) {
        status.clear();
        return ResizeHandleArrayForService(service, &strings.raw<StringHandleArray::Handle>(), size,
                                           status);
    };
    EXPECT_EQ(resize(2), 0);
    EXPECT_EQ(status.code(), codes::kArgumentWarning);

    strings.setElements<std::string>({"a", "b", "c", "d", "e"});
    EXPECT_EQ(resize(2, kService + 1), 0);
    EXPECT_EQ(status.code(), codes::kNoApplicationReference);
    EXPECT_EQ(resize(2), 5);
    EXPECT_EQ(kzengine::callsOf(entries::kDisposeLStr), 3U);
    EXPECT_EQ(resize(3), 2);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(strings[1].text(), "b");

    kzengine::memory::failNthAllocation(3);  // the block and one element still come
    EXPECT_EQ(resize(9), 3);
    EXPECT_EQ(status.code(), kzengine::kMemoryFull);
    EXPECT_EQ(kzengine::memory::liveHandles(), 1 + strings.count());
}

}  // namespace
}  // namespace ws::bridge
