/*
 * Exercises the descriptor parser by writing small INI texts to disk, constructing a service from
 * them and comparing what it reports with what the text said. Most tests go through the fixture's
 * load, which returns the status code and leaves the service in `service`, the last status in
 * `status` and the logged errors in `trace`. Table-driven tests reuse these members from case to
 * case, so assertions must follow the load they belong to. The helpers at the top turn routing
 * templates, attributes and parameter trees into strings, and build descriptors with nested
 * sections. Later tests add a recording permission manager, thread cancellation, failing
 * allocations and randomly damaged text.
 */
#include <random>
#include <utility>

#include "runtime/descriptor/DescriptorFixture.h"
#include "service_model/KZArrayParameter.h"
#include "service_model/KZClassParameter.h"
#include "service_model/KZClusterParameter.h"
#include "service_model/Loggers.h"
#include "support/FailingNew.h"

namespace ws::runtime {
namespace {

using namespace shared;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

class DescriptorReading : public DescriptorFixture {
protected:
    /// The patterns of the templates that were accepted, in order.
    std::string patterns() {
        // The matches are joined without a separator, which stays readable because the templates
        // begin with a slash: "/a" and "/c" give "/a/c". Rejected templates do not show up, so
        // comparing this string checks both order and acceptance.
        String xml;
        service->GetRoutingTemplateData(xml, status);
        const std::string all = text(xml);
        const std::string open = "<TemplateString>";
        std::string result;
        // Moving `at` past the tag before the next search keeps the loop from finding the same tag
        // again. The text runs up to the next '<', so it is compared as it stands in the XML.
        for (size_t at = all.find(open); at != std::string::npos; at = all.find(open, at)) {
            at += open.size();
            result += all.substr(at, all.find('<', at) - at);
        }
        return result;
    }

    // "(none)" is what remains when the lookup stores no value, which tells a missing attribute
    // from one with an empty value. The status is cleared first so that a code read afterwards
    // comes from this lookup and not from an earlier one.
    std::string attribute(const char* name) {
        ANSIString value("(none)");
        status.clear();
        service->getServiceAttribute(name, value, status);
        return value.c_str();
    }

    /// Loads a service with one VAV, "v", that has one terminal, "t".
    int32_t loadTerminal(const std::string& type, const std::string& more) {
        // The section names follow the path to the parameter: VAV section V and terminal t make
        // V_t. `more` goes into that section and may open further ones, such as [V_t_e] for an
        // element e.
        return load(kCService + "VavList=V\n[V]\nName=v\nTerminalList=t\n" +
                    terminal("V", "t", type, more));
    }
};

/// The name and type number of a parameter, and those of its elements in brackets.
std::string shape(const IKZParameter& parameter) {
    // The walk is recursive. An unnamed array holding an I32 called n gives "16[n9]", and a
    // terminal t with two dimensions around it gives "t16[16[n9]]", since the second dimension
    // appears as an array inside the first.
    std::string result =
        text(parameter.name()) + std::to_string(static_cast<int>(parameter.type()));
    // Stays empty for a parameter that is neither an array nor a cluster, which ends the
    // recursion.
    std::span<const IKZParameter* const> elements;
    if (parameter.type() == ParameterType::Array) {
        elements = static_cast<const KZArrayParameter&>(parameter).elements();
    } else if (parameter.type() == ParameterType::Cluster) {
        elements = static_cast<const KZClusterParameter&>(parameter).elements();
    }
    for (const IKZParameter* element : elements) result += "[" + shape(*element) + "]";
    return result;
}

/// Keys for the terminal section V_t that nest `levels` parameters of one type around a Bool.
std::string nested(int levels, const std::string& type, const std::string& keys) {
    // The enclosing type of V_t itself is written by the caller, so `levels` counts the sections
    // below it. With levels 2 and type Cluster the result is V_t's keys, then [V_t_e] as a Cluster
    // and [V_t_e_e] as the Bool. The Bool section receives `keys` too, which the reader has to
    // tolerate.
    std::string section = "V_t";
    std::string result = keys;
    for (int level = 1; level <= levels; ++level) {
        section += "_e";
        result += "\n[" + section + "]\nKZTypeString=" + (level < levels ? type : "Bool") + "\n";
        result += keys;
    }
    return result;
}

TEST_F(DescriptorReading, TheServiceSectionGivesTheProperties) {
    // kVAVService already names the service "Shop", so "Later" shows that the last of two equal
    // keys wins.
    ASSERT_EQ(load(kVAVService +
                   "ServiceName=Later\nTargetPlatform=linux\nServiceAliases=a::B:\nDebug=true\n"
                   "PublishStatistics=False\nDefaultDocument=index.html\nDefaultVAV=home\n"
                   "EnabledOnSpecificServers=main:spare\nServiceDllPath=unread\n"),
              0);
    IWebServiceInfo& identity = *service;
    EXPECT_EQ(text(identity.getServiceName()), "Later");
    EXPECT_EQ(identity.getServiceType(), ServiceType::Y_REST);
    EXPECT_STREQ(identity.getKzVersionString(), "17.0");
    EXPECT_EQ(service->getServiceHandle(), kHandle);
    EXPECT_EQ(text(service->getServicePath()), "/srv/shop");
    // ServiceDllPath was given but is not read for a Y_REST service; the next test reads it for a
    // C_REST one.
    EXPECT_EQ(text(service->getServiceDllPath()), "");
    EXPECT_EQ(text(service->getDefaultStaticDocumentName()), "index.html");
    EXPECT_EQ(text(service->getDefaultVavName()), "home");
    EXPECT_EQ(service->GetServiceBitness(), Bitness::Bits32);
    EXPECT_EQ(service->getServiceState(), ServiceState::INVALID);
    EXPECT_TRUE(service->getDebugOn());
    EXPECT_TRUE(service->isStandaloneService());
    EXPECT_FALSE(service->getPublishStatistics());
    // "a::B:" holds two aliases because the empty parts between and after the colons are dropped.
    // That is also why the empty alias below matches nothing, while "b" finds "B" regardless of
    // case.
    EXPECT_EQ(service->getServiceAliases().size(), 2U);
    EXPECT_TRUE(service->MatchServiceAlias(L"b", status));
    EXPECT_FALSE(service->MatchServiceAlias(L"", status));
    EXPECT_TRUE(service->MatchSpecificServer("SPARE", status));
    EXPECT_FALSE(service->MatchSpecificServer("other", status));
    EXPECT_THAT(trace.errors(), IsEmpty());
}

TEST_F(DescriptorReading, EachKindOfServiceReadsItsOwnKeys) {
    // The INI text holds two backslashes, an escape for one, which then becomes a forward slash in
    // the path. Debug=True is present but has no effect on a C service, and statistics are
    // published when the key is absent.
    ASSERT_EQ(load(kCService + "ServiceType=c_rest\nServiceDllPath=lib\\\\a.so\nDebug=True\n"), 0);
    EXPECT_EQ(text(service->getServiceDllPath()), "lib/a.so");
    EXPECT_EQ(service->getKzVersionString(), nullptr);
    EXPECT_FALSE(service->getDebugOn());
    EXPECT_TRUE(service->getPublishStatistics());

    ASSERT_EQ(load(kVAVService + "RizadVersion=\"\"\nDebug=True\n", Config{3}), 0);
    EXPECT_STREQ(service->getKzVersionString(), "9.0");
    EXPECT_FALSE(service->getDebugOn());

    // The type is written without underscores in the descriptor but reported with them, so the
    // text read and the text returned are not interchangeable.
    ASSERT_EQ(load(kVAVService + "ServiceType=SOAPDOCLIT\nTargetPlatform=VxWorks\n"), 0);
    EXPECT_EQ(service->getKzVersionString(), nullptr);
    EXPECT_STREQ(service->getServiceTypeString(), L"SOAP_DOC_LIT");
    // A number that matches no known type yields a fallback text rather than null, so callers can
    // print the result directly.
    EXPECT_STREQ(WebServiceInfo::getServiceTypeString(ServiceType{7}), L"UKNOWN_SERVICE_TYPE");
}

TEST_F(DescriptorReading, AFaultInTheServiceSectionFailsTheLoadWithOneErrorLine) {
    const std::string named = "[Service]\nServiceName=Shop\n";
    const std::string missing = "Error [1] parsing WebService.ini. Missing required value in ";
    const std::string linux32 = "ServiceType=Y_REST\nRizadVersion=17.0\nTargetPlatform=Linux\n";
    // The codes separate three kinds of fault: -67012 for text that cannot be parsed or lacks a
    // value, -67032 for an unknown service type and -67031 for a target that does not fit. A plain
    // Linux target counts as 32 bit, so asking for 64 bit, or giving no bitness in the `linux32`
    // case, is a mismatch.
    const struct {
        std::string descriptor;
        int32_t code;
        std::string line;
    } cases[] = {
        {"", -67012, missing + "service section?"},
        {named, -67012, missing + "service section?"},
        {"\xFF\xFE[Service]", -67012, "Error [-3] parsing WebService.ini"},
        {named + "ServiceType=INVALID", -67032, "Invalid ServiceType value [INVALID] in INI file"},
        {named + "ServiceType=C_REST", -67012, missing + "C service section?"},
        {named + "ServiceType=Y_REST\nTargetPlatform=Linux", -67012,
         missing + "Y service section?"},
        {named + "ServiceType=Y_REST\nRizadVersion=1", -67012, missing + "Y service section?"},
        {named + linux32, -67031, "bitness mismatch, target=32, service configured for 64 bit"},
        {kVAVService + "Bitness=64", -67031, "target=32, service configured for 64 bit"},
        {kVAVService + "TargetPlatform=linux X64", -67031, "service configured for [Linux x64]"},
        {kVAVService + "TargetPlatform=Other", -67031, "service configured for [Windows 95/NT]"},
        {kCService + "VavList=A:B", -67012, missing + "VAV section [A]?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        EXPECT_EQ(load(c.descriptor), c.code);
        // ElementsAre with a single matcher demands exactly one line, so a fault must not be
        // reported again further up. With VavList=A:B only the missing section A is named, because
        // reading stops there.
        EXPECT_THAT(trace.errors(), ElementsAre(EndsWith(c.line)));
    }
    // An absent file returns the same code as a malformed one; only the number in brackets in the
    // error line tells them apart.
    EXPECT_EQ(loadFile((directory / "absent.ini").c_str()), -67012);
    EXPECT_THAT(trace.errors(), ElementsAre(EndsWith("Error [-22] parsing WebService.ini")));
}

TEST_F(DescriptorReading, AnEarlierErrorLeavesTheDescriptorUnread) {
    // A fresh chain is neither successful nor failed, and the constructor treats that like an
    // error: it returns without reading and leaves the code alone. The file itself is sound, so
    // the name "Invalid" and Config::None can only be initial values, even though Config{1} was
    // passed in.
    StatusChain unset;
    WebServiceInfo unread("/srv/shop", directory.write("WebService.ini", kCService).c_str(), 1,
                          L"42", Config{1}, true, nullptr, unset, false);
    EXPECT_EQ(unset.code(), StatusChain::kUnset);
    EXPECT_EQ(text(unread.getServiceName()), "Invalid");
    EXPECT_EQ(unread.getWebServiceConfigurationType(), Config::None);
    EXPECT_TRUE(unread.isSystemService());
    EXPECT_FALSE(unread.isStandaloneService());
}

TEST_F(DescriptorReading, BadAttributeSectionsAreSkipped) {
    // The count of 5 hides the sixth section. Names ignore case, so "A" in the second section
    // duplicates "a"; the first value stays and no error is logged. A Path value is joined to the
    // service directory.
    ASSERT_EQ(load(kCService + "NumServiceAttributes=5\n"
                               "[ServiceAttribute_1]\nName=a\nType=string\nValue=first\n"
                               "[ServiceAttribute_2]\nName=A\nType=String\nValue=second\n"
                               "[ServiceAttribute_3]\nName=b\nType=Number\nValue=1\n"
                               "[ServiceAttribute_4]\nName=c\nType=String\n"
                               "[ServiceAttribute_5]\nName=d\nType=path\nValue=data/x.txt\n"
                               "[ServiceAttribute_6]\nName=e\nType=String\nValue=uncounted\n"),
              0);
    EXPECT_EQ(attribute("A"), "first");
    EXPECT_EQ(attribute("d"), "/srv/shop/data/x.txt");
    for (const char* name : {"b", "c", "e"}) {
        EXPECT_EQ(attribute(name), "(none)");
        EXPECT_EQ(status.code(), -67303);
    }
    // The three lines come from two sections: the unknown type in section 3 is logged twice, the
    // second time with the attribute's name, and section 4 lacks its value. The load still returns
    // 0, as a bad attribute costs only itself.
    EXPECT_THAT(trace.errors(),
                ElementsAre(EndsWith("service attribte. Invalid service attribute type [Number]."),
                            EndsWith("Invalid service attribute type [Number] for [b]."),
                            EndsWith("in service attribute section [ServiceAttribute_4]?")));
}

TEST_F(DescriptorReading, AHugeCountReadsTheSectionsThatExistInOrder) {
    // The count is the largest 32-bit unsigned number, so probing the numbers one at a time would
    // practically never finish. The routes are written from high to low and must come back in
    // numeric order: text order would put 1000 before 2. Section 0 is ignored since numbering
    // starts at 1.
    ASSERT_EQ(load(kCService +
                   "NumVAVDefinitions=4294967295\nNumRoutingTemplates=4294967295\n"
                   "NumServiceAttributes=4294967295\n[vavdefinition_4000000000]\nName=far\n"
                   "[ServiceAttribute_70000]\nName=a\nType=String\nValue=b\n" +
                   route(4294967295, "/d") + route(1000, "/c") + route(999, "/b") + route(2, "/a") +
                   route(0, "/zero")),
              0);
    EXPECT_EQ(patterns(), "/a/b/c/d");
    EXPECT_NE(findVAV(L"far"), nullptr);
    EXPECT_EQ(attribute("a"), "b");
    // A gap in the numbering is still reported, here the absent first template, but it does not
    // fail the load.
    EXPECT_THAT(trace.errors(), Contains(EndsWith("section [RoutingTemplate_1]?")));
}

TEST_F(DescriptorReading, VAVSectionsAreCountedOrElseListed) {
    const std::string sections = "VavList=:Listed:\n[Listed]\nName=l\n[VAVDefinition_2]\nName=n\n";
    // A valid count decides alone, even when it is 0 and therefore reads nothing. VavList is
    // consulted only when the count is not a number. With the count 2, [VAVDefinition_1] is absent
    // and the load still succeeds, whereas an absent section named in VavList fails it.
    const struct {
        const char* count;
        bool numbered;
        bool listed;
    } cases[] = {{"2", true, false}, {"0", false, false}, {"abc", false, true}, {"", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_EQ(load(kCService + "NumVAVDefinitions=" + c.count + "\n" + sections), 0);
        EXPECT_EQ(findVAV(L"n") != nullptr, c.numbered);
        EXPECT_EQ(findVAV(L"l") != nullptr, c.listed);
    }
}

TEST_F(DescriptorReading, AVAVSectionGivesItsDescription) {
    // The six sections cover a full description, a duplicate that differs in case, unusable
    // values, an auxiliary VAV, a missing Mode and a missing KeepInMemory.
    const std::string sections =
        "NumVAVDefinitions=6\n"
        "[VAVDefinition_1]\nName=Get\nPath=sub\\\\get.vav\nMode=content\nChecksum=-5\n"
        "AutoLoad=True\nKeepInMemory=True\n"
        "[VAVDefinition_2]\nName=GET\nMode=WS\nKeepInMemory=False\n"
        "[VAVDefinition_3]\nName=Odd\nMode=XYZ\nKeepInMemory=perhaps\nChecksum=x\n"
        "[VAVDefinition_4]\nName=Loop\nMode=aux\nKeepInMemory=False\n"
        "[VAVDefinition_5]\nName=NoMode\nKeepInMemory=False\n"
        "[VAVDefinition_6]\nName=NoKeep\nMode=WS\n";
    const auto facts = [](const VAVInfo& vav) {
        return std::tuple(text(vav.path()), vav.mode(), vav.checksum(), vav.autoLoad(),
                          vav.keepInMemory(), text(vav.serviceName()));
    };
    ASSERT_EQ(load(kVAVService + sections), 0);
    // Two of six remain: "GET" loses to the earlier "Get", "Loop" goes to the auxiliary VAVs, and
    // the last two are dropped with an error each. Unusable values in "Odd" do not drop it; they
    // fall back to WS, 0 and false.
    ASSERT_EQ(service->webMethodVAVs().size(), 2U);
    EXPECT_EQ(facts(*findVAV(L"get")),
              std::tuple("/srv/shop/sub/get.vav", VAVMode::Content, -5, true, true, "Shop"));
    EXPECT_EQ(facts(*findVAV(L"odd")), std::tuple("", VAVMode::WS, 0, false, false, "Shop"));
    EXPECT_TRUE(service->auxiliaryVAVs().contains(L"Loop"));
    EXPECT_EQ(findVAV(L"Loop"), nullptr);
    // This is the code left by the lookup of "Loop" just above, so nothing that touches `status`
    // may come between them.
    EXPECT_EQ(status.code(), -67041);
    EXPECT_THAT(trace.errors(), ElementsAre(EndsWith("in VAV section [VAVDefinition_5]?"),
                                            EndsWith("in Y VAV section [VAVDefinition_6]?")));

    // A C service reads neither Path nor Mode. Nothing is then missing from sections 5 and 6 and
    // "Loop" is an ordinary web method, which leaves five VAVs, the duplicate "GET" being the only
    // one lost.
    ASSERT_EQ(load(kCService + sections), 0);
    ASSERT_EQ(service->webMethodVAVs().size(), 5U);
    EXPECT_EQ(facts(*findVAV(L"get")), std::tuple("", VAVMode::WS, -5, true, true, "Shop"));
}

TEST_F(DescriptorReading, OutputIsRenderedFromTerminalsOrStreamed) {
    using Type = TerminalOutputType;
    // The tuple holds terminal mode, output type, buffered and headers. TerminalOutputType counts
    // only when output comes from terminals, while BufferMode and HeaderMode count only when it is
    // streamed; a key of the other mode is ignored without an error.
    const std::pair<const char*, std::tuple<bool, Type, bool, bool>> cases[] = {
        {"", {true, Type::None, true, true}},
        {"TerminalOutputType=plaintext", {true, Type::PlainText, true, true}},
        {"TerminalOutputType=XML", {true, Type::XML, true, true}},
        {"TerminalOutputType=HTML", {true, Type::HTML, true, true}},
        {"TerminalOutputType=JSON\nBufferMode=Unbuffered", {true, Type::JSON, true, true}},
        {"OutputMode=stream\nTerminalOutputType=XML", {false, Type::None, true, true}},
        {"OutputMode=Stream\nHeaderMode=headerless", {false, Type::None, true, false}},
        {"OutputMode=Stream\nBufferMode=unbuffered", {false, Type::None, false, false}},
    };
    for (const auto& [keys, expected] : cases) {
        SCOPED_TRACE(keys);
        ASSERT_EQ(load(kCService + "VavList=V\n[V]\nName=v\n" + keys), 0);
        const auto vav = findVAV(L"v");
        EXPECT_EQ(
            std::tuple(vav->terminalMode(), vav->outputType(), vav->buffered(), vav->headers()),
            expected);
    }
}

TEST_F(DescriptorReading, TerminalsKeepTheirOrderPlacesAndDirections) {
    // TerminalList sets the order, not the position of the sections, and its empty middle entry is
    // skipped. 255 is the highest connector pane number accepted.
    ASSERT_EQ(load(kCService + "VavList=V\n[V]\nName=v\nTerminalList=b::a\n" +
                   terminal("V", "a", "Class", "IoStatus=OUTPUT\nInstantiationVAV=unread") +
                   terminal("V", "b", "Class", "ConnPaneNum=255\nInstantiationVAV=make")),
              0);
    const auto vav = findVAV(L"v");
    std::vector<std::tuple<std::string, int, bool, std::string>> terminals;
    for (const TerminalParam* t : vav->terminals()) {
        // The cast relies on both terminals being declared as Class. InstantiationVAV is kept for
        // the input "b" but not for the output "a", although both sections contain the key.
        terminals.emplace_back(
            text(t->name()), t->connPaneNum(), t->isInput(),
            text(static_cast<const KZClassParameter*>(t->parameter())->instantiationVAV()));
    }
    EXPECT_THAT(terminals,
                ElementsAre(std::tuple("b", 255, true, "make"), std::tuple("a", 1, false, "")));
}

TEST_F(DescriptorReading, ParameterSectionsGiveTheirTrees) {
    // Unlike the lists above, an ElementList keeps empty and repeated names. "b:a:b:" gives four
    // elements, the last read from [V_t_], so the tree is t15[b5][15[4]][b5][6]. An array without
    // an ElementList reads [V_t_] as well.
    const struct {
        const char* type;
        const char* more;
        const char* shape;
    } cases[] = {
        {"path", "", "t2"},
        {"Timestamp", "", "t3"},
        {"Bool", "", "t4"},
        {"DBL", "", "t14"},
        {"AnalogWaveform", "YArrayTypeString=SGL", "t17"},
        {"DigitalWaveform", "", "t18"},
        {"Array", "NumDims=2\nElementList=e\n[V_t_e]\nKZTypeString=I32\nName=n", "t16[16[n9]]"},
        {"Array", "NumDims=1\n[V_t_]\nKZTypeString=String", "t16[1]"},
        {"Cluster",
         "ElementList=b:a:b:\n[V_t_]\nKZTypeString=U8\n[V_t_b]\nKZTypeString=I8\nName=b\n"
         "[V_t_a]\nKZTypeString=Cluster\nElementList=x\n[V_t_a_x]\nKZTypeString=Bool",
         "t15[b5][15[4]][b5][6]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        ASSERT_EQ(loadTerminal(c.type, c.more), 0);
        EXPECT_EQ(shape(*service->webMethodVAVs().at(L"v")->terminals()[0]->parameter()), c.shape);
    }
    // These are the largest sizes accepted: 64 dimensions, and 256 clusters one inside the other,
    // V_t and 255 below it, around a Bool. The next test goes one further with 65 and 257 and is
    // refused.
    EXPECT_EQ(loadTerminal("Array", nested(1, "Array", "NumDims=64\nElementList=e")), 0);
    EXPECT_EQ(loadTerminal("Cluster", nested(256, "Cluster", "ElementList=e")), 0);
    EXPECT_NE(findVAV(L"v"), nullptr);
}

TEST_F(DescriptorReading, ABadTerminalFailsItsVAVSection) {
    // The last cases keep a short text from growing into a huge tree. 500 arrays of 64 dimensions
    // would nest 32,000 deep. 40 clusters that each list "e:e" would hold 2 to the power of 40
    // Bools, though the text has only 41 sections, so depth alone is not a sufficient limit.
    const struct {
        const char* type;
        std::string more;
        const char* line;
    } cases[] = {
        {"I32", "IoStatus=both", "Missing required value in terminal section [V_t]?"},
        {"I32", "ConnPaneNum=-1", "Missing required value in terminal section [V_t]?"},
        {"I32", "ConnPaneNum=256", "Invalid ConnPaneNum value in terminal section [V_t]"},
        {"", "", "Missing required value in parameter section [V_t]?"},
        {"Variant", "", "Invalid parameter [V_t] type"},
        {"Cluster", "", "in cluster parameter section [V_t]?"},
        {"Cluster", "ElementList=a:\n[V_t_a]\nKZTypeString=I8", "in parameter section [V_t_]?"},
        {"Array", "", "in array parameter section [V_t]?"},
        {"Array", "NumDims=65\n[V_t_]\nKZTypeString=I8", "Invalid NumDims value"},
        {"Array", "NumDims=4294967295\n[V_t_]\nKZTypeString=I8", "Invalid NumDims value"},
        {"AnalogWaveform", "", "in analog waveform parameter section [V_t]?"},
        {"Class", "", "in class parameter section [V_t]?"},
        {"Cluster", "ElementList=a\n[V_t_a]\nKZTypeString=Class\nInstantiationVAV=make",
         "Inner class terminals are not allowed. Error parsing class parameter section [V_t_a]"},
        {"Cluster", nested(257, "Cluster", "ElementList=e"), "nested too deeply"},
        {"Array", nested(500, "Array", "NumDims=64\nElementList=e"), "nested too deeply"},
        {"Cluster", nested(40, "Cluster", "ElementList=e:e"), "Too many repeated parameters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The VAV is named in VavList, so one bad terminal removes it and fails the whole load.
        EXPECT_EQ(loadTerminal(c.type, c.more), -67012);
        EXPECT_THAT(trace.errors(), ElementsAre(HasSubstr(c.line)));
        EXPECT_EQ(findVAV(L"v"), nullptr);
    }
}

TEST_F(DescriptorReading, ABadRoutingTemplateIsDroppedAlone) {
    // Templates 1 and 3 are sound and written in reverse; each case puts its own template 2
    // between them. The result must therefore be "/a/c" in every round, with a load code of 0.
    const std::string start = kVAVService +
                              "NumRoutingTemplates=3\nVavList=Aux\n"
                              "[Aux]\nName=loop\nMode=AUX\nKeepInMemory=True\n" +
                              route(3, "/c", "Type=static\nHttpMethod=get") +
                              route(1, "/a", "RequireAPIKey=\" \"");
    // A null line marks templates that are dropped without an error: one names an auxiliary VAV as
    // its method, the other a group the permission manager does not accept.
    const struct {
        const char* keys;
        const char* line;  // null for none
    } cases[] = {
        {"Type=Other", "Invalid routing template [RoutingTemplate_2] type or method"},
        {"HttpMethod=PATCH", "Invalid routing template [RoutingTemplate_2] type or method"},
        {"Type=Method\nVavName=loop", nullptr},
        {"Groups=strangers", nullptr},
        {"Template=/b c", "Error [-67501]"},
        {"DefaultString=:a=1", "Error [-67501]"},
        {"RequireAPIKey=yes", "Invalid RequireAPIKey value"},
        {"LocalAccessOnly=1", "Invalid LocalAccessOnly value"},
        {"Permissions=read,", "Invalid Permissions value"},
        {"Permissions=1abc", "Invalid Permissions value"},
        {"Groups=a b", "Invalid Groups value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(load(start + route(2, "/b", c.keys)), 0);
        EXPECT_EQ(patterns(), "/a/c");
        if (c.line != nullptr) {
            EXPECT_THAT(trace.errors(), ElementsAre(HasSubstr(c.line)));
        } else {
            EXPECT_THAT(trace.errors(), IsEmpty());
        }
    }
}

TEST_F(DescriptorReading, TheTraceFollowsTheVAVSectionsAndNamesAnUnknownVAV) {
    trace.enable("ridor", {tags::kWebServiceInfoCalls.id});
    // The runtime is released and started again after the token is enabled, so that it starts with
    // tracing already switched on.
    ReleaseWSRuntime();
    InitWSRuntime(status);
    // In the first case terminal u has no type, so v is lost and both routes refer to a VAV that
    // does not exist; the load still returns 0 because the sections are numbered. In the second, A
    // has no name, and the reader for B leaves at once on the bad status it is handed.
    const struct {
        std::string descriptor;
        int32_t code;
        std::vector<std::string> lines;  // in this order
    } cases[] = {
        {kCService + "NumVAVDefinitions=1\nNumRoutingTemplates=2\n" +
             "[VAVDefinition_1]\nName=v\nTerminalList=t:u\n" +
             terminal("VAVDefinition_1", "t", "I8") + "[VAVDefinition_1_u]\nName=u\n" +
             route(1, "/run/:t", "VavName=v", "Method") +
             route(2, "/run", "VavName=none", "Method"),
         0,
         {"After output terminal mode processing, status=0", "After VAVInfo::ctor, status=0",
          "Before terminal tokenizer loop, status=0",
          "About to parseTerminalSection[VAVDefinition_1_t], status=0",
          "After parseTerminalSection[VAVDefinition_1_t], status=0",
          "About to parseTerminalSection[VAVDefinition_1_u], status=0",
          "After parseTerminalSection[VAVDefinition_1_u], status=-67012",
          "Bad routing template /run/:t in INI file", "Bad routing template /run in INI file"}},
        {kCService + "VavList=A:B\n[A]\n[B]\nName=b\n",
         -67012,
         {"Entered function with bad status, returning at top"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        EXPECT_EQ(load(c.descriptor), c.code);
        const std::string lines = trace.text();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            // Each search begins where the previous line was found, which enforces the order while
            // allowing other output in between.
            at = lines.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
    }
}

TEST_F(DescriptorReading, ThePermissionManagerGetsSortedNamesTemplateByTemplate) {
    // Names may be separated by commas or colons. Within one template they are trimmed, sorted and
    // reduced to one per name regardless of case, so "users ,\tAdmins: USERS" is checked as
    // "Admins users".
    const std::string descriptor =
        kCService +
        "NumRoutingTemplates=4\nPermissions_InstallAsAdminsOnly=x\nInitPermissions=y\n" +
        route(1, "/a", "Permissions=b:a$_-.9,B\nGroups=users ,\\tAdmins: USERS") +
        route(2, "/b", "Permissions=dropped\nGroups=strangers") + route(3, "/c", "Permissions=b") +
        route(4, "/d", "Permissions=,");
    ASSERT_EQ(load(descriptor), 0);
    // Names are not merged across templates: b appears twice, once from template 1 and once from
    // template 3. Template 2 fails its group check, so its permission never reaches the prepare
    // call, and the lone comma in template 4 adds nothing.
    EXPECT_THAT(permissions.calls, ElementsAre("check Admins users", "check strangers",
                                               "prepare a$_-.9 b b|x|y", "apply a$_-.9 b b"));
    EXPECT_EQ(permissions.appliedPath, directory / "WebService.ini");

    // Without a manager no group can be checked, so "/b" is now kept, and the permissions of "/a"
    // come back empty.
    manager = nullptr;
    ASSERT_EQ(load(descriptor), 0);
    EXPECT_EQ(patterns(), "/a/b/c/d");
    EXPECT_EQ(joined(service->getURLPermissions("/a", HTTPMethod::GET, status)), "");
}

TEST_F(DescriptorReading, PermissionsAreAppliedOnlyAfterASoundRead) {
    const std::string routes = "NumRoutingTemplates=1\n" + route(1, "/a", "Permissions=p");
    // Copying `behaviour` over the recorder also empties its call list, because `behaviour` itself
    // never takes part in a load. The count returned thus covers one load only.
    const auto outcome = [&](const std::string& keys, const RecordingPermissionManager& behaviour) {
        permissions = behaviour;
        const int32_t code = load(kCService + keys);
        return std::pair(code, permissions.calls.size());
    };
    RecordingPermissionManager behaviour;
    EXPECT_EQ(outcome("InitPermissions=y", behaviour), std::pair(0, size_t{0}));
    EXPECT_EQ(outcome("NumRoutingTemplates=1\n" + route(1, "/a"), behaviour),
              std::pair(0, size_t{1}));
    // Prepare comes before apply, so a single call means that apply was not reached. Here the
    // missing VAV section fails the read after one call.
    EXPECT_EQ(outcome("VavList=Absent\n" + routes, behaviour), std::pair(-67012, size_t{1}));
    behaviour.applyCode = -2;
    EXPECT_EQ(outcome(routes, behaviour), std::pair(-2, size_t{2}));
    // The settings add up from here on: applyCode is still -2, but the failure of prepare ends the
    // load first and its code is the one returned. An exception replaces both with -67300.
    behaviour.prepareCode = -1;
    EXPECT_EQ(outcome(routes, behaviour), std::pair(-1, size_t{1}));
    behaviour.prepareThrows = true;
    EXPECT_EQ(outcome(routes, behaviour), std::pair(-67300, size_t{1}));
    EXPECT_THAT(trace.errors(),
                ElementsAre(EndsWith("Exception thrown while parsing WebService.ini")));
}

TEST_F(DescriptorReading, ALoadWhoseThreadIsCancelledEndsOnlyThatThread) {
    // On Linux with glibc, cancellation unwinds the stack like an exception, and a handler that
    // catches everything without rethrowing ends the process. The load turns exceptions from this
    // same call into -67300, so it has to let this one through.
    permissions.prepareIsCancelled = true;
    directory.write("WebService.ini", kCService + "NumRoutingTemplates=1\n" + route(1, "/a"));
    using Self = std::remove_pointer_t<decltype(this)>;
    // pthread_create needs a plain function pointer, so the lambda captures nothing and receives
    // the fixture as its argument. Going through Self, the generated test class, keeps the
    // protected members accessible.
    const auto body = [](void* fixture) -> void* {
        Self& self = *static_cast<Self*>(fixture);
        self.loadFile((self.directory / "WebService.ini").c_str());
        ADD_FAILURE() << "not cancelled";
        return nullptr;
    };
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, body, this), 0);
    void* result = nullptr;
    pthread_join(thread, &result);
    // This value is what a join yields for a cancelled thread; a normal return would have given
    // null.
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_THAT(trace.errors(), IsEmpty());
}

TEST_F(DescriptorReading, ALoadWithoutMemoryFailsRatherThanLoseASection) {
    // The file is written before the loop so that its own allocations are not among those made to
    // fail.
    const std::string path = directory.write(
        "WebService.ini",
        kCService + "NumVAVDefinitions=1\nNumRoutingTemplates=4\n" +
            "[VAVDefinition_1]\nName=v\nTerminalList=t\n" + terminal("VAVDefinition_1", "t", "I8") +
            route(1, "/run/:t", "VavName=v\nRequireAPIKey=True", "Method") +
            route(2, "/private", "LocalAccessOnly=True") +
            route(3, "/secret", "RequireAPIKey=True\nHttpMethod=PATCH") + route(4, "/"));
    int failedLoads = 0;
    // Round n lets the nth allocation fail. A remainder of 0 means the failure was used up;
    // anything else means the load finished before reaching it, so all its allocations have been
    // tried and the loop ends.
    for (int n = 1, unused = 0; unused == 0; ++n) {
        status.clear();
        test::newsUntilFailure = n;
        try {
            service = std::make_unique<WebServiceInfo>("/srv/shop", path.c_str(), kHandle, L"",
                                                       Config{1}, false, nullptr, status, false);
        } catch (const std::bad_alloc&) {
            status.setCode(codes::kOutOfMemory);
        }
        // The counter is disarmed before the checks below, which allocate memory themselves.
        unused = std::exchange(test::newsUntilFailure, 0);

        // Either outcome is allowed for a failed allocation, an error or a full recovery, but not
        // a load that succeeds with a template missing.
        if (status.isError()) {
            ++failedLoads;
        } else {
            EXPECT_EQ(patterns(), "/run/:t/private/") << n;
            // The rejected third section still refuses its path to the static "/".
            service->setServiceState(ServiceState::STARTED);
            EXPECT_FALSE(
                service->matchRequest("/secret", "", Config{1}, HTTPMethod::GET, nullptr, status))
                << n;
        }
    }
    EXPECT_EQ(status.code(), 0);
    // Guards against the test passing without having made any load fail.
    EXPECT_GT(failedLoads, 0);
}

TEST_F(DescriptorReading, ADamagedFileLoadsOrSaysWhyNot) {
    const std::string sound =
        kVAVService + "VavList=V\nNumRoutingTemplates=1\nNumServiceAttributes=1\n" +
        "[V]\nName=v\nMode=WS\nKeepInMemory=True\nTerminalList=t\n" +
        terminal("V", "t", "Array", nested(2, "Cluster", "NumDims=2\nElementList=e")) +
        route(1, "/a/:t/*r", "VavName=v\nDefaultString=:t=\"1\"\nGroups=a,b", "Method") +
        "[ServiceAttribute_1]\nName=a\nType=Path\nValue=b\n";
    // The undamaged text must load without errors, otherwise a failure in the rounds below could
    // not be put down to the damage.
    ASSERT_EQ(load(sound), 0);
    ASSERT_THAT(trace.errors(), IsEmpty());

    // The fixed seed, with a generator whose sequence the C++ standard defines, repeats the same
    // 300 texts in each run, so a failure can be reproduced.
    std::minstd_rand random(1);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = sound;
        // Up to three bytes change per round, fewer if positions coincide, and any byte value can
        // appear, including zero and line breaks.
        for (int i = 0; i < 3; ++i) damaged[random() % sound.size()] = static_cast<char>(random());
        SCOPED_TRACE(damaged);
        const int32_t code = load(damaged);
        // The list leaves out -67300 on purpose of the check: damaged text has to end in an
        // ordinary parse result, not in an exception caught at the top. A failing code must also
        // come with at least one error line.
        EXPECT_THAT(code, testing::AnyOf(0, -67012, -67031, -67032));
        EXPECT_TRUE(code == 0 || !trace.errors().empty());
    }
}

}  // namespace
}  // namespace ws::runtime
