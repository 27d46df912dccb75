#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Control.h"
#include "host_bridge/KZCIntFunctions.h"

namespace ws::bridge {
namespace {

using F = KZCIntFunctions;

constexpr const CInterfaceFunctionTable* kNoTable = nullptr;
constexpr int32_t kEngineAnswer = 777;
constexpr TypeHeader kNumberType{{}, TypeCode::kI32};

size_t calledEntry = 0;
std::vector<uint32_t> receivedArguments;

// Every argument of every entry travels as one word, so this one signature can receive them all.
template <size_t N>
Word spy(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g,
         uint32_t h) {
    calledEntry = N;
    receivedArguments = {a, b, c, d, e, f, g, h};
    return kEngineAnswer;
}

template <size_t... N>
CInterfaceFunctionTable spyTable(int32_t version, std::index_sequence<N...>) {
    CInterfaceFunctionTable table{{reinterpret_cast<Word>(&spy<N>)...}};
    table.words[0] = version;
    return table;
}

CInterfaceFunctionTable spyTable(int32_t version) {
    return spyTable(version, std::make_index_sequence<CInterfaceFunctionTable::kWordCount>());
}

template <class To, class From>
To convert(From value) {
    if constexpr (std::is_pointer_v<To> || std::is_pointer_v<From>) {
        return reinterpret_cast<To>(value);
    } else {
        return static_cast<To>(value);
    }
}

struct Outcome {
    size_t entry;  // 0 when the engine was not called
    bool hasResult;
    Word result;
};

/// Calls a member with the arguments 1, 2, 3... and checks that an entry receives just those.
template <class R, class... Arguments, size_t... I>
Outcome invokeWith(const F& functions, R (F::*member)(Arguments...) const,
                   std::index_sequence<I...>) {
    calledEntry = 0;
    Word result = 0;
    if constexpr (std::is_void_v<R>) {
        (functions.*member)(convert<Arguments>(I + 1)...);
    } else {
        result = convert<Word>((functions.*member)(convert<Arguments>(I + 1)...));
    }
    receivedArguments.resize(sizeof...(I));
    if (calledEntry != 0) {
        EXPECT_EQ(receivedArguments, (std::vector<uint32_t>{I + 1 ...}));
    }
    return {calledEntry, !std::is_void_v<R>, result};
}

template <class R, class... Arguments>
constexpr auto positionsOf(R (F::*)(Arguments...) const) {
    return std::index_sequence_for<Arguments...>();
}

template <auto Member>
Outcome invoke(const F& functions) {
    return invokeWith(functions, Member, positionsOf(Member));
}

constexpr Word kNotGated = 9999;

const struct {
    Outcome (*invoke)(const F&);
    size_t entry;
    Word withoutTable;
    Word whenTooOld;
} kMembers[] = {
    {invoke<&F::OpenEngine>, 1, 1, kNotGated},
    {invoke<&F::CloseEngine>, 2, 1, kNotGated},
    {invoke<&F::StartEngine>, 3, 1, kNotGated},
    {invoke<&F::OpenAppRef>, 4, 1, kNotGated},
    {invoke<&F::PreCallVAV>, 6, 1, kNotGated},
    {invoke<&F::PrepareVAV>, 7, 1, kNotGated},
    {invoke<&F::UnprepareVAV>, 8, 1, kNotGated},
    {invoke<&F::CallVAV>, 9, 1, kNotGated},
    {invoke<&F::CloseAppRef>, 10, 1, kNotGated},
    {invoke<&F::CloseVAVRef>, 11, 1, kNotGated},
    {invoke<&F::Entry12>, 12, 0, kNotGated},
    {invoke<&F::Entry13>, 13, 0, kNotGated},
    {invoke<&F::GetAppPropertyType>, 14, 0, kNotGated},
    {invoke<&F::GetVAVPropertyType>, 15, 0, kNotGated},
    {invoke<&F::GetAppMethodArgType>, 16, 0, kNotGated},
    {invoke<&F::GetVAVMethodArgType>, 17, 0, kNotGated},
    {invoke<&F::GetAppProperty>, 18, 1, kNotGated},
    {invoke<&F::GetVAVProperty>, 19, 1, kNotGated},
    {invoke<&F::SetAppProperty>, 20, 1, kNotGated},
    {invoke<&F::SetVAVProperty>, 21, 1, kNotGated},
    {invoke<&F::InvokeAppMethod>, 22, 1, kNotGated},
    {invoke<&F::InvokeVAVMethod>, 23, 1, kNotGated},
    {invoke<&F::GetTerminalType>, 24, 0, kNotGated},
    {invoke<&F::AllocateData>, 27, 1, kNotGated},
    {invoke<&F::LStrFromPtr>, 34, 1, kNotGated},
    {invoke<&F::PathFromPtr>, 35, 1, kNotGated},
    {invoke<&F::PathToLStr>, 37, 1, kNotGated},
    {invoke<&F::ResizeLStr>, 42, 1, kNotGated},
    {invoke<&F::DisposeLStr>, 43, 1, kNotGated},
    {invoke<&F::DisposePath>, 44, 0, kNotGated},
    {invoke<&F::CopyBytes>, 45, 0, kNotGated},
    {invoke<&F::DisposeData>, 46, 0, kNotGated},
    {invoke<&F::Entry59>, 59, 1, kNotGated},
    {invoke<&F::AppEntry60>, 60, 1, 53},
    {invoke<&F::OpenVAVRefByName>, 64, 1, 53},
    {invoke<&F::OpenVAVRef82>, 65, 1, 53},
    {invoke<&F::Entry68>, 68, 0, 53},
    {invoke<&F::Entry72>, 72, 1, 53},
    {invoke<&F::PathFromCString>, 77, 1, 53},
    {invoke<&F::Entry78>, 78, 1, 1},
    {invoke<&F::GetProjectPropertyType>, 79, 0, 0},
    {invoke<&F::GetProjectItemPropertyType>, 80, 0, 0},
    {invoke<&F::GetProjectMethodArgType>, 81, 0, 0},
    {invoke<&F::GetProjectItemMethodArgType>, 82, 0, 0},
    {invoke<&F::OpenProject>, 83, 1, 1},
    {invoke<&F::CloseProject>, 84, 1, 1},
    {invoke<&F::InvokeProjectMethod>, 85, 1, 1},
    {invoke<&F::GetProjectProperty>, 86, 1, 1},
    {invoke<&F::SetProjectProperty>, 87, 1, 1},
    {invoke<&F::CloseProjectItem>, 88, 1, 1},
    {invoke<&F::InvokeProjectItemMethod>, 89, 1, 1},
    {invoke<&F::GetProjectItemProperty>, 90, 1, 1},
    {invoke<&F::SetProjectItemProperty>, 91, 1, 1},
    {invoke<&F::GetUnderlyingType>, 92, 0, 0},
    {invoke<&F::IsWrappedType>, 93, 0, 0},
    {invoke<&F::Entry97>, 97, 0, 0},
    {invoke<&F::GetClassObjectRef>, 103, 1, 1},
    {invoke<&F::PrepareClassInput>, 104, 1, 1},
    {invoke<&F::AdoptClassInput>, 105, 1, 1},
    {invoke<&F::OpenConfiguredEngine>, 109, 1, 1},
    {invoke<&F::CallVAV2017>, 118, 1, 1},
};

TEST(KZCIntFunctions, MembersPassArgumentsAndResultsThroughTheirOwnEntry) {
    const CInterfaceFunctionTable table = spyTable(46);
    for (const auto& member : kMembers) {
        SCOPED_TRACE(member.entry);
        const Outcome outcome = member.invoke(KZCIntFunctions2017(&table));
        EXPECT_EQ(outcome.entry, member.entry);
        EXPECT_EQ(outcome.result, outcome.hasResult ? kEngineAnswer : 0);
    }
}

TEST(KZCIntFunctions, MembersAnswerThemselvesWithoutATable) {
    const F functions(static_cast<const I_KZRef*>(nullptr));
    for (const auto& member : kMembers) {
        EXPECT_EQ(member.invoke(functions).result, member.withoutTable) << member.entry;
    }
    EXPECT_EQ(invoke<&F::OpenVAVRef>(functions).result, 1U);
    EXPECT_EQ(invoke<&F::GetNumericKind>(functions).result, 15U);
    EXPECT_EQ(invoke<&F::GetArrayElementPtr>(functions).result, 0U);
    EXPECT_EQ(invoke<&F::GetClusterElementPtr>(functions).result, 0U);
}

TEST(KZCIntFunctions, OnlyLaterEntriesAreWithheldFromAnOldEngine) {
    const CInterfaceFunctionTable table = spyTable(45);
    for (const auto& member : kMembers) {
        SCOPED_TRACE(member.entry);
        const Outcome outcome = member.invoke(KZCIntFunctions2017(&table));
        if (member.whenTooOld == kNotGated) {
            EXPECT_EQ(outcome.entry, member.entry);
        } else {
            EXPECT_EQ(outcome.entry, 0U);
            EXPECT_EQ(outcome.result, member.whenTooOld);
        }
    }
}

template <class Functions>
void expectFirstSupportedVersion(int32_t version) {
    const CInterfaceFunctionTable before = spyTable(version - 1);
    const CInterfaceFunctionTable first = spyTable(version);
    EXPECT_FALSE(Functions(kNoTable).IsSupported()) << version;
    EXPECT_FALSE(Functions(&before).IsSupported()) << version;
    EXPECT_TRUE(Functions(&first).IsSupported()) << version;
}

TEST(KZCIntFunctions, EachReleaseHasItsThreshold) {
    expectFirstSupportedVersion<KZCIntFunctions>(1);
    expectFirstSupportedVersion<KZCIntFunctions80>(18);
    expectFirstSupportedVersion<KZCIntFunctions82>(20);
    expectFirstSupportedVersion<KZCIntFunctions86>(23);
    expectFirstSupportedVersion<KZCIntFunctions861>(26);
    expectFirstSupportedVersion<KZCIntFunctions90>(30);
    expectFirstSupportedVersion<KZCIntFunctions901>(35);
    expectFirstSupportedVersion<KZCIntFunctions2010>(37);
    expectFirstSupportedVersion<KZCIntFunctions2011>(38);
    expectFirstSupportedVersion<KZCIntFunctions2012>(39);
    expectFirstSupportedVersion<KZCIntFunctions2013>(40);
    expectFirstSupportedVersion<KZCIntFunctions2014>(42);
    expectFirstSupportedVersion<KZCIntFunctions2017>(46);
}

template <class Functions, auto Member>
Outcome through(const CInterfaceFunctionTable& table) {
    return invoke<Member>(Functions(&table));
}

/// Asks for element 0 of a real type, which an old table answers step by step.
template <auto Member>
Outcome firstElement(const CInterfaceFunctionTable& table) {
    calledEntry = 0;
    (F(&table).*Member)(&kNumberType, nullptr, 0, nullptr);
    return {calledEntry, true, 0};
}

Outcome numericKind(const CInterfaceFunctionTable& table) {
    calledEntry = 0;
    F(&table).GetNumericKind(&kNumberType);
    return {calledEntry, true, 0};
}

// The engine's releases are the stand-in's to know: each gate must open where its entry begins.
TEST(KZCIntFunctions, EachGateOpensAtTheFirstVersionThatHasItsEntry) {
    const struct {
        Outcome (*invoke)(const CInterfaceFunctionTable&);
        size_t entry;
    } cases[] = {
        {through<KZCIntFunctions80, &F::AppEntry60>, 60},
        {firstElement<&F::GetArrayElementPtr>, 61},
        {firstElement<&F::GetClusterElementPtr>, 62},
        {numericKind, 63},
        {through<KZCIntFunctions82, &F::OpenVAVRefByName>, 64},
        {through<KZCIntFunctions82, &F::OpenVAVRef82>, 65},
        {through<F, &F::OpenVAVRef>, 65},
        {through<KZCIntFunctions90, &F::PathFromCString>, 77},
        {through<KZCIntFunctions90, &F::GetProjectPropertyType>, 79},
        {through<KZCIntFunctions90, &F::GetProjectItemPropertyType>, 80},
        {through<KZCIntFunctions90, &F::GetProjectMethodArgType>, 81},
        {through<KZCIntFunctions90, &F::GetProjectItemMethodArgType>, 82},
        {through<KZCIntFunctions90, &F::OpenProject>, 83},
        {through<KZCIntFunctions90, &F::CloseProject>, 84},
        {through<KZCIntFunctions90, &F::InvokeProjectMethod>, 85},
        {through<KZCIntFunctions90, &F::GetProjectProperty>, 86},
        {through<KZCIntFunctions90, &F::SetProjectProperty>, 87},
        {through<KZCIntFunctions90, &F::CloseProjectItem>, 88},
        {through<KZCIntFunctions90, &F::InvokeProjectItemMethod>, 89},
        {through<KZCIntFunctions90, &F::GetProjectItemProperty>, 90},
        {through<KZCIntFunctions90, &F::SetProjectItemProperty>, 91},
        {through<KZCIntFunctions90, &F::GetUnderlyingType>, 92},
        {through<KZCIntFunctions90, &F::IsWrappedType>, 93},
        {through<KZCIntFunctions2010, &F::GetClassObjectRef>, 103},
        {through<KZCIntFunctions2010, &F::PrepareClassInput>, 104},
        {through<KZCIntFunctions2010, &F::AdoptClassInput>, 105},
        {through<KZCIntFunctions2017, &F::CallVAV2017>, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const int32_t first = kzengine::firstTableVersion(c.entry);
        ASSERT_GT(first, 1);
        EXPECT_NE(c.invoke(spyTable(first - 1)).entry, c.entry);
        EXPECT_EQ(c.invoke(spyTable(first)).entry, c.entry);
    }
    // The loader opens an engine with a configuration file only where the table has entry 109.
    EXPECT_EQ(versions::kConfiguredEngine, kzengine::firstTableVersion(109));
}

TEST(KZCIntFunctions, TheTableVersionChoosesAmongEntries) {
    const struct {
        Outcome (*invoke)(const F&);
        int32_t version;
        size_t entry;
    } cases[] = {
        {invoke<&F::OpenVAVRef>, 19, 5},          {invoke<&F::OpenVAVRef>, 20, 65},
        {invoke<&F::PathFromCString>, 30, 0},     {invoke<&F::PathFromCString>, 31, 77},
        {invoke<&F::GetArrayElementPtr>, 19, 61}, {invoke<&F::GetClusterElementPtr>, 19, 62},
        {invoke<&F::GetNumericKind>, 19, 63},
    };
    for (const auto& c : cases) {
        const CInterfaceFunctionTable table = spyTable(c.version);
        const Outcome outcome = c.invoke(KZCIntFunctions90(&table));
        EXPECT_EQ(outcome.entry, c.entry) << c.version;
        EXPECT_EQ(outcome.result, c.entry != 0 ? kEngineAnswer : 53) << c.version;
    }
}

TEST(KZCIntFunctions, AnOldEngineReachesElementsStepByStep) {
    const CInterfaceFunctionTable table = spyTable(18);
    const struct {
        decltype(&F::GetArrayElementPtr) member;
        int32_t index;
        size_t lastEntry;
    } cases[] = {{&F::GetArrayElementPtr, 0, 28},
                 {&F::GetArrayElementPtr, 1, 29},
                 {&F::GetClusterElementPtr, 0, 32},
                 {&F::GetClusterElementPtr, 1, 33}};
    for (const auto& c : cases) {
        (F(&table).*c.member)(nullptr, nullptr, c.index, nullptr);
        EXPECT_EQ(calledEntry, c.lastEntry);
    }
}

TEST(KZCIntFunctions, AnOldEngineGivesTheNumericKindByTypeCode) {
    const CInterfaceFunctionTable table = spyTable(18);
    const int kinds[] = {15, 0, 2, 4, 6, 1, 3, 5, 7, 10, 9, 8, 11, 12, 13};
    for (size_t code = 0; code <= UINT8_MAX; ++code) {
        const int expected = code < std::size(kinds) ? kinds[code] : code == 33 ? 14 : 15;
        const TypeHeader type{{}, static_cast<TypeCode>(code)};
        EXPECT_EQ(static_cast<int>(F(&table).GetNumericKind(&type)), expected) << code;
    }
}

}  // namespace
}  // namespace ws::bridge
