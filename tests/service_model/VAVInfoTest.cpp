/*
 * Checks how parameters print, clone, reset and release their values, how request text becomes a
 * typed value, and how a `VAVInfo` finds, copies and exchanges its terminals. The tests build
 * parameters with small helpers and mostly compare them through `textOf` or `render`. A
 * parameter's shape is separate from whether its value is set, so a clone or a reset array can
 * have elements and still print as empty. Lists and `VAVInfo` also carry a walk position, which
 * cloning, rendering and searching must leave alone.
 */
#include <array>
#include <cfloat>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "service_model/Parameters.h"
#include "service_model/WSShared.h"
#include "support/Text.h"
#include "support/TraceCapture.h"

namespace ws::shared {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr auto kInput = TerminalDirection::Input;

/// A release callback whose context is a vector of the handles released.
void recordRelease(uint32_t handle, void* released) {
    // `released` must point to a vector of exactly this type that outlives every holder of the
    // handle. A handle released twice would appear twice.
    static_cast<std::vector<uint32_t>*>(released)->push_back(handle);
}

TEST(Parameter, TypeNamesIgnoreCase) {
    int32_t code = 0;
    // The order matters, since each name must give the enumerator one above the last, starting at
    // 1. "Dbl" is 14 and "Double" is 20, so the two are different types.
    for (const wchar_t* name : {L"String",
                                L"path",
                                L"TIMESTAMP",
                                L"Bool",
                                L"I8",
                                L"U8",
                                L"i16",
                                L"U16",
                                L"I32",
                                L"U32",
                                L"I64",
                                L"U64",
                                L"SGL",
                                L"Dbl",
                                L"Cluster",
                                L"Array",
                                L"AnalogWaveform",
                                L"DigitalWaveform",
                                L"Class",
                                L"Double"}) {
        EXPECT_EQ(IKZParameter::FromStringToType(name), static_cast<Type>(++code));
    }
}

TEST(Parameter, ScalarsAreWrittenInTheirOwnWidthAndPrecision) {
    // SGL is written with up to 7 significant digits and DBL with up to 16, in exponent form once
    // the exponent reaches that number. So 1e10F becomes "1e+10", while 1e15 as a DBL is still
    // written out. An unset value gives empty text.
    const std::pair<Parameter, const wchar_t*> cases[] = {
        {unset(Type::I32), L""},
        {scalar(Type::I8, int8_t{-5}), L"-5"},
        {scalar(Type::U8, uint8_t{255}), L"255"},
        {scalar(Type::I64, INT64_MIN), L"-9223372036854775808"},
        {scalar(Type::U64, UINT64_MAX), L"18446744073709551615"},
        {scalar(Type::SGL, 0.1F), L"0.1"},
        {scalar(Type::SGL, 1e10F), L"1e+10"},
        {scalar(Type::SGL, 1.23456789e8F), L"1.234568e+08"},
        {scalar(Type::DBL, 1.0 / 3), L"0.3333333333333333"},
        {scalar(Type::DBL, 1e15), L"1000000000000000"},
        {scalar(Type::DBL, 1e-5), L"1e-05"},
        {scalar(Type::DBL, -0.0), L"-0"},
        {scalar(Type::DBL, -DBL_MIN), L"-2.225073858507201e-308"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(textOf(*value), expected);
}

TEST(Parameter, ClonesKeepNamesAndShapesButOnlyTheValuesOfTimestamps) {
    const auto source =
        named(L"all", cluster(named(L"n", scalar(Type::I32, 1)), named(L"s", text(L"x")),
                              named(L"t", timestamp()), named(L"never", unset(Type::Timestamp)),
                              named(L"a", filledArray(1, text(L"p"), text(L"q")))));
    const auto copy = source->clone();
    EXPECT_FALSE(copy->IsValueSet());
    // Only "t" keeps its value. A timestamp that was never set prints as the start of 1904, and
    // the array prints as [] because it is unset, although it still has its two elements.
    EXPECT_EQ(render(*copy, Output::JSON, true),
              LR"("all":{"n":null,"s":"","t":"2024-01-02T03:04:05.250Z",)"
              LR"("never":"1904-01-01T00:00:00.000Z","a":[]})");
    const auto* array = static_cast<KZClusterParameter&>(*copy).elements().back();
    EXPECT_EQ(static_cast<const KZArrayParameter*>(array)->elementCount(), 2);
}

TEST(Parameter, WaveformsCloneAsWaveforms) {
    const auto analog =
        named(L"a", std::make_unique<KZAnalogWaveformParameter>(Type::SGL))->clone();
    // A cast to a reference throws if the clone is of another class, which fails the test. The
    // static casts elsewhere have no such check and rely on the structure built just above them.
    EXPECT_EQ(dynamic_cast<KZAnalogWaveformParameter&>(*analog).elementType(), Type::SGL);
    EXPECT_EQ(analog->name().view(), L"a");

    const auto digital = named(L"d", std::make_unique<KZDigitalWaveformParameter>())->clone();
    EXPECT_EQ(dynamic_cast<KZDigitalWaveformParameter&>(*digital).type(), Type::DigitalWaveform);
    EXPECT_EQ(render(*digital, Output::JSON, true),
              LR"("d":{"t0":"1904-01-01T00:00:00.000Z","dt":null,"Y":{"transitions":[],"data":[]},)"
              LR"("error":{"status":false,"code":null,"source":""}})");
}

TEST(Parameter, AWaveformSampleNeverClaimsToBeOfAnotherClass) {
    for (const Type type : {Type::String, Type::Cluster, Type::Array, Type::Class, Type::U16}) {
        KZAnalogWaveformParameter waveform(type);
        // The samples come third in a waveform, after the start time and the interval. The first
        // element of that array shows which type a sample has.
        const auto* samples = static_cast<const KZArrayParameter*>(waveform.elements()[2]);
        // Code that casts by `type()` would treat a sample calling itself a String or Cluster as
        // an object of that class. Such types therefore become Unsupported, while a plain number
        // such as U16 is kept.
        EXPECT_EQ(samples->elements()[0]->type(), type == Type::U16 ? type : Type::Unsupported);
    }
}

// A template, because arrays and clusters offer the same list operations and must behave alike.
template <class Composite>
void checkListOperations() {
    Composite list;
    EXPECT_EQ(list.getFirstElement(), nullptr);
    EXPECT_EQ(list.removeTailElement(), nullptr);
    list.addElementToEndOfList(text(L"1"));
    list.addElementToEndOfList(text(L"2"));

    EXPECT_EQ(textOf(*list.getFirstElement()), L"1");
    // Both calls visit the elements in the middle of a walk. If either used the list's own
    // position, the next step would not return "2".
    render(*list.clone(), Output::JSON);
    render(list, Output::JSON);
    EXPECT_EQ(textOf(*list.getNextElement()), L"2");
    EXPECT_EQ(list.getNextElement(), nullptr);
    // Asked again on purpose: a finished walk must stay at its end and not start over.
    EXPECT_EQ(list.getNextElement(), nullptr);

    EXPECT_EQ(textOf(*list.removeTailElement()), L"2");
    EXPECT_EQ(list.elementCount(), 1);
}

TEST(Parameter, AWalkSurvivesCloningAndStopsAtTheEnd) {
    checkListOperations<KZArrayParameter>();
    checkListOperations<KZClusterParameter>();
}

TEST(Parameter, ReshapingAnArrayKeepsNothingOfItsEarlierValue) {
    const auto array = filledArray(2, filledArray(1, text(L"a"), text(L"b"), text(L"c")));
    // Extents are given from the outside in: one row of three becomes three rows of two.
    array->reshape(std::array{3, 2});
    EXPECT_FALSE(array->IsValueSet());
    // Marks only the outer array as set, so that it prints its rows. They are still unset and
    // appear as [], with none of the old "a", "b" or "c".
    array->ValueSet(true);
    EXPECT_EQ(render(*array, Output::JSON), L"[[],[],[]]");
    for (const IKZParameter* row : array->elements()) {
        EXPECT_EQ(static_cast<const KZArrayParameter*>(row)->elementCount(), 2);
    }
}

TEST(Parameter, ResettingAnArrayReachesTheArraysInItsPrototype) {
    const auto array = filledArray(1, cluster(filledArray(1, text(L"a"), text(L"b"))), cluster());
    array->resetToPrototype();
    EXPECT_FALSE(array->IsValueSet());
    // Of the two clusters only the first stays, as the prototype. The array inside it shrinks in
    // the same way, from two elements to one, and every level ends up unset.
    ASSERT_EQ(array->elementCount(), 1);
    const auto* prototype = static_cast<const KZClusterParameter*>(array->elements()[0]);
    const auto* inner = static_cast<const KZArrayParameter*>(prototype->elements()[0]);
    ASSERT_EQ(inner->elementCount(), 1);
    EXPECT_FALSE(prototype->IsValueSet() || inner->IsValueSet() ||
                 inner->elements()[0]->IsValueSet());
}

TEST(Parameter, AnEngineObjectIsReleasedOnceByItsLastHolder) {
    // Declared first so that it is destroyed last, since the parameters below write to it when
    // they release the handle.
    std::vector<uint32_t> released;
    auto source = std::make_unique<KZClassParameter>(L"Make");
    source->SetValue(7, recordRelease, &released);
    const auto vav = description();
    // Unlike a scalar, an object keeps its value when cloned: both parameters now hold handle 7.
    addTerminal(*vav, L"object", source->clone());
    const auto& copy = static_cast<const KZClassParameter&>(*vav->terminals()[0]->parameter());
    EXPECT_EQ(copy.instantiationVAV().view(), L"Make");
    EXPECT_EQ(copy.objectHandle(), 7U);

    source.reset();
    EXPECT_THAT(released, IsEmpty());
    // Clears the value in the terminal. Together with the removal below, it must add up to one
    // release and not two.
    vav->releaseTerminalValues();
    EXPECT_FALSE(copy.IsValueSet());
    // `copy` refers to a parameter inside this terminal and must not be used after this line.
    vav->removeTailTerminal();
    EXPECT_THAT(released, ElementsAre(7));
}

TEST(Parameter, SettingAnObjectDoesNotReleaseTheOneBefore) {
    std::vector<uint32_t> released;
    {
        KZClassParameter object(L"");
        object.SetValue(1, nullptr, nullptr);
        // Without a release callback this has no effect, and the value stays set.
        object.ReleaseValue();
        EXPECT_TRUE(object.IsValueSet());
        object.SetValue(2, recordRelease, &released);
        // Handle 2 is replaced without its callback being called, so code that sets a new object
        // cannot count on the old one being released.
        object.SetValue(3, recordRelease, &released);
    }
    // The block above has ended, so the object's destructor has run and released the handle it
    // held last.
    EXPECT_THAT(released, ElementsAre(3));
}

TEST(TerminalParam, ConvertsRequestText) {
    constexpr int32_t kFailed = codes::kConversionFailed;
    // The longest number read from the stack, and one character more.
    const std::wstring longestShort = L"0." + std::wstring(60, L'0') + L"25";
    const std::wstring shortestLong = L"0." + std::wstring(61, L'0') + L"25";
    const struct {
        Type type;
        const wchar_t *given, *stored;
        int32_t code = 0;
    } cases[] = {
        {Type::Path, L" a/b", L" a/b"},
        {Type::Bool, L"1", L"1"},
        {Type::Bool, L"true", L"0"},
        {Type::I8, L"-128", L"-128"},
        {Type::I8, L"128", L"", kFailed},
        {Type::U8, L"-1", L"255"},
        {Type::I16, L" -300", L"-300"},
        {Type::U16, L"12abc", L"12"},
        {Type::I32, L"abc", L"0"},
        {Type::U32, L"4294967296", L"", kFailed},
        {Type::I64, L"9007199254740993", L"9007199254740993"},
        {Type::U64, L"-1", L"18446744073709551615"},
        {Type::SGL, L"-INF", L"-Inf"},
        {Type::SGL, L"1e39", L"3.402823e+38", kFailed},
        {Type::DBL, L" 2.5", L"2.5"},
        {Type::DBL, L"2.5x", L"2.5", kFailed},
        {Type::DBL, L"2.5 ", L"2.5", kFailed},
        {Type::DBL, L"2.5\u00e9", L"2.5", kFailed},
        {Type::DBL, L"0.00000000000000000000000000000000000000000000000000000000000000000025",
         L"2.5e-67"},
        {Type::DBL, longestShort.c_str(), L"2.5e-61"},
        {Type::DBL, shortestLong.c_str(), L"2.5e-62"},
        {Type::DBL, L"", L"0", kFailed},
        {Type::DBL, L"inf", L"Inf"},
        {Type::DBL, L"nan", L"NaN"},
        {Type::DBL, L"Infinity", L"0", kFailed},
        {Type::Timestamp, L"1", L"", kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        const auto parameter = unset(c.type);
        auto status = StatusChain::cleared();
        TerminalParam::FillParamValue(parameter.get(), c.given, status);
        EXPECT_EQ(status.code(), c.code);
        // Checked after failures as well, because a failed conversion may leave a value: "2.5x"
        // reports an error and stores 2.5.
        EXPECT_EQ(textOf(*parameter), c.stored);
    }
}

TEST(TerminalParam, StoresAHandleOnlyInAU32) {
    const auto right = unset(Type::U32);
    const auto wrong = unset(Type::I32);
    auto status = StatusChain::cleared();
    TerminalParam::FillHandleParamValue(right.get(), UINT32_MAX, status);
    EXPECT_EQ(status.code(), 0);
    TerminalParam::FillHandleParamValue(wrong.get(), 1, status);
    EXPECT_EQ(status.code(), codes::kConversionFailed);
    EXPECT_FALSE(wrong->IsValueSet());

    // `status` still carries the error from the I32, so neither of these calls may change the
    // value stored first.
    TerminalParam::FillHandleParamValue(right.get(), 2, status);
    TerminalParam::FillParamValue(right.get(), L"3", status);
    EXPECT_EQ(textOf(*right), L"4294967295");
}

TEST(TerminalParam, ExplainsItsFailuresInTheTrace) {
    test::TraceCapture trace;
    trace.enable("dovivu", {4});
    auto started = StatusChain::cleared();
    InitWSShared(started);

    // One status for each call, because a call given a failed status does nothing and would leave
    // no message.
    std::vector status(5, StatusChain::cleared());
    String out;
    TerminalParam::FillParamValue(unset(Type::Timestamp).get(), L"1", status[0]);
    TerminalParam::FillParamValue(unset(Type::U8).get(), L"256", status[1]);
    TerminalParam::FillParamValue(unset(Type::DBL).get(), L"not logged", status[2]);
    TerminalParam::FillHandleParamValue(unset(Type::I32).get(), 1, status[3]);
    unset(Type::Class)->GetStringValue(out, status[4]);
    // Five calls fail but only four messages appear: the DBL failure is reported through its
    // status alone.
    EXPECT_THAT(
        trace.errors(),
        ElementsAre("TerminalParam::FillParamValue | Unsupported Rizad datatype",
                    "TerminalParam::FillParamValue | Exception is not explicitly handled",
                    "TerminalParam::FillHandleParamValue | Unsupported Rizad handle data type",
                    "KZClassParameter::GetStringValue | Function should never be called"));
    EXPECT_TRUE(trace.contains("TerminalParam::FillHandleParamValue | In"));
    ReleaseWSShared();
}

TEST(TerminalParam, GetsItsOwnParameterBackAfterALoan) {
    TerminalParam terminal("t", 0, kInput, text(L"own"));
    const auto guest = text(L"guest");
    {
        // The loan needs a name. An unnamed temporary would end at once and give the terminal its
        // own parameter back before the check. `guest` must outlive the loan.
        const TerminalLoan loan(terminal, *guest);
        EXPECT_EQ(terminal.parameter(), guest.get());
    }
    EXPECT_EQ(textOf(*terminal.parameter()), L"own");
}

TEST(VAVInfo, FindsTheFirstTerminalOfANameWithoutDisturbingAWalk) {
    const auto vav = description();
    // Terminals are numbered in the order they are added, so "result" is 1 and "Result" is 2. A
    // search ignores case and returns the lower one, and it needs the whole name, so "resul" finds
    // nothing.
    for (const wchar_t* name : {L"x", L"result", L"Result"}) addTerminal(*vav, name, nullptr);
    EXPECT_EQ(vav->getFirstTerminal()->connPaneNum(), 0);
    EXPECT_EQ(vav->findTerminal(L"RESULT")->connPaneNum(), 1);
    EXPECT_EQ(vav->findTerminal(L"resul"), nullptr);
    // The walk goes on from terminal 0, although two searches came in between.
    EXPECT_EQ(vav->getNextTerminal()->connPaneNum(), 1);
    EXPECT_EQ(vav->removeTailTerminal()->connPaneNum(), 2);
    EXPECT_EQ(vav->terminalCount(), 2);
    EXPECT_EQ(vav->getNextTerminal(), nullptr);
}

TEST(VAVInfo, ACopyHasTheSettingsButNotTheState) {
    const auto source = description(Output::HTML);
    source->setRegistered(true);
    addTerminal(*source, L"unfinished", nullptr);
    addTerminal(*source, L"in", text(L"value"), kInput);

    VAVInfo* made = nullptr;
    VAVInfo::clone(*source, &made);
    // `clone` hands over a raw pointer, and the caller has to delete the object.
    const std::unique_ptr<VAVInfo> copy(made);
    EXPECT_EQ(copy->GetName().view(), L"Add");
    EXPECT_EQ(copy->path().view(), L"/services/Add.vav");
    EXPECT_EQ(copy->serviceName().view(), L"Calculator");
    EXPECT_EQ(copy->checksum(), 77);
    EXPECT_EQ(copy->outputType(), Output::HTML);
    EXPECT_TRUE(copy->autoLoad() && copy->terminalMode() && copy->headers());
    // The source was marked as registered above, so the copy must have dropped that state. The
    // extra text and the terminal values are dropped as well.
    EXPECT_FALSE(copy->keepInMemory() || copy->buffered() || copy->registered());
    EXPECT_EQ(source->GetExtraText().view(), L"extra");
    EXPECT_EQ(copy->GetExtraText().view(), L"");

    // A terminal without a parameter is copied too, so "in" keeps its number 1.
    ASSERT_EQ(copy->terminalCount(), 2);
    const TerminalParam& input = *copy->findTerminal(L"in");
    EXPECT_TRUE(input.isInput());
    EXPECT_EQ(input.connPaneNum(), 1);
    EXPECT_FALSE(input.parameter()->IsValueSet());
}

TEST(VAVInfo, ManyThreadsCopyOneDescriptionAtOnce) {
    const auto source = description();
    addTerminal(*source, L"wave", std::make_unique<KZDigitalWaveformParameter>());
    addTerminal(*source, L"rows", unfilledArray(3, cluster(unset(Type::I8), unset(Type::Path))));
    const std::wstring expected = render(VAVInfo(*source));

    // Declared after `source` and `expected`, so the threads are joined before the data they read
    // is destroyed.
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
        thread = std::jthread([&] {
            // Copying must not change the source in any way. Even moving its walk position would
            // let the threads disturb each other.
            for (int i = 0; i < 100; ++i) EXPECT_EQ(render(VAVInfo(*source)), expected);
        });
    }
}

TEST(VAVInfo, AServiceMovesExactlyTheBytesOfEachType) {
    const std::pair<Type, size_t> widths[] = {
        {Type::Bool, 1}, {Type::I8, 1},  {Type::U8, 1},  {Type::I16, 2},
        {Type::U16, 2},  {Type::I32, 4}, {Type::U32, 4}, {Type::SGL, 4},
        {Type::I64, 8},  {Type::U64, 8}, {Type::DBL, 8}, {Type::Timestamp, 0},
    };
    for (const auto& [type, width] : widths) {
        const auto vav = description();
        addTerminal(*vav, L"out", unset(type));
        addTerminal(*vav, L"in", nullptr, kInput);
        IKZParameter& shared = *vav->findTerminal(L"out")->parameter();
        // Both terminals now share one parameter, so what the service writes to "out" can be read
        // back through "in".
        const TerminalLoan loan(*vav->findTerminal(L"in"), shared);

        IZELInfo& service = *vav;
        const std::string given = "0123456789";
        std::string read(given.size(), '.');
        // Starting at index 1 leaves a byte in front that would reveal a write too early.
        service.SetOutputValue(L"OUT", &given[1]);
        service.GetInputValue(L"IN", &read[1]);
        // With a width of 2, "12" arrives and `read` is ".12.......": the dots show that nothing
        // else was touched. A Bool byte arrives unchanged as the character "1". A timestamp moves
        // no bytes and stays unset.
        EXPECT_EQ(read, '.' + given.substr(1, width) + std::string(9 - width, '.'));
        EXPECT_EQ(shared.IsValueSet(), width != 0);
    }
}

TEST(VAVInfo, AServiceReadsOnlyInputsAndWritesOnlyOutputs) {
    const auto vav = description();
    addTerminal(*vav, L"in", text(L"question"), kInput);
    addTerminal(*vav, L"absent", unset(Type::I32), kInput);
    addTerminal(*vav, L"out", unset(Type::Path));
    IZELInfo& service = *vav;

    String value = L"answer";
    // Reading an output or an unknown name must leave `value` as it is, since "answer" is written
    // from it next.
    for (const wchar_t* name : {L"out", L"unknown"}) service.GetInputValue(name, &value);
    for (const wchar_t* name : {L"out", L"in", L"unknown"}) service.SetOutputValue(name, &value);
    // Only the output is rendered. That the write to "in" was ignored shows below, where it still
    // holds "question".
    EXPECT_EQ(render(*vav), LR"({"out":"answer"})");
    service.GetInputValue(L"in", &value);
    EXPECT_EQ(value.view(), L"question");

    int32_t number = -1;
    service.GetInputValue(L"absent", &number);
    // An input without a value is read as zero, so the earlier -1 is overwritten and not left in
    // place.
    EXPECT_EQ(number, 0);
}

}  // namespace
}  // namespace ws::shared
