/*
 * Checks which routing template answers a URL and a method, and what comes with the match: a VAV
 * with its inputs filled in, the template and its type. start() loads a service with one VAV and
 * sets it to STARTED, without which match() finds nothing; match(), belongs() and needsKey() then
 * ask the questions. The larger tables put each request to both forms of matchRequest, which have
 * to agree. The last test matches on several threads while another changes the service's state and
 * configurations.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/descriptor/DescriptorFixture.h"

namespace ws::runtime {
namespace {

using shared::VAVInfo;
using enum HTTPMethod;

constexpr auto kStatic = RoutingTemplateType::StaticResource;
constexpr auto kWebMethod = RoutingTemplateType::WebMethod;

// VavName stands before `more`, so a case can replace it. ORDER finds the VAV that start() calls
// "order", since names are compared without regard to case.
std::string method(uint32_t number, const std::string& pattern, const std::string& more = "") {
    return route(number, pattern, "VavName=ORDER\n" + more, "Method");
}

/// The inputs that have a value, as "name=value ".
std::string inputsOf(const VAVInfo& vav) {
    std::string result;
    for (const shared::TerminalParam* terminal : vav.terminals()) {
        // A terminal without a value is skipped entirely, which tells it from one set to an empty
        // text, shown as "name= ".
        if (!terminal->parameter()->IsValueSet()) continue;
        String value;
        auto status = StatusChain::cleared();
        terminal->parameter()->GetStringValue(value, status);
        result += text(terminal->name()) + "=" + text(value) + " ";
    }
    return result;
}

class RequestMatching : public DescriptorFixture {
protected:
    struct Match {
        bool found = false;
        int32_t code = 0;
        std::unique_ptr<VAVInfo> vav;
        // Borrowed, unlike `vav`: it must be used before another load() replaces the service.
        RoutingTemplate* route = nullptr;
        RoutingTemplateType type{};
    };

    /// Starts a service whose one VAV has the inputs id, name and rest and the output total.
    void start(uint32_t routeCount, const std::string& routes, const std::string& keys = "") {
        // A failed ASSERT leaves only this function, not the test that called it. `keys` lands in
        // the section "Service", which kCService leaves open.
        ASSERT_EQ(
            load(kCService + keys +
                 "\nVavList=V\nNumRoutingTemplates=" + std::to_string(routeCount) + "\n" + routes +
                 "[V]\nName=order\nTerminalList=id:name:rest:total\nTerminalOutputType=JSON\n" +
                 terminal("V", "id", "I32") + terminal("V", "name", "String") +
                 terminal("V", "rest", "Path") + terminal("V", "total", "I32", "IoStatus=output")),
            0);
        // A template that is rejected leaves an error line, so this helper suits only routes that
        // are all accepted.
        ASSERT_THAT(trace.errors(), testing::IsEmpty());
        service->setServiceState(ServiceState::STARTED);
    }

    Match match(const char* url, HTTPMethod verb = GET) {
        Match result;
        VAVInfo* vav = nullptr;
        auto chain = StatusChain::cleared();
        // Uses its own chain and not the fixture's `status`, which also lets several threads call
        // match() at once.
        result.found = service->matchRequest(url, verb, &vav, &result.route, result.type, chain);
        result.code = chain.code();
        result.vav.reset(vav);
        return result;
    }

    bool belongs(const char* url, const char* server = "main", Config config = Config{1}) {
        status.clear();
        return service->matchRequest(url, server, config, GET, nullptr, status);
    }

    // The URL is taken by value, which gives DoesURLNeedApiKey a writable buffer of its own.
    bool needsKey(std::string url, HTTPMethod verb = GET) {
        status.clear();
        return service->DoesURLNeedApiKey(url.data(), verb, status);
    }
};

TEST_F(RequestMatching, TheFirstTemplateThatFitsAnswers) {
    // Order decides, not precision: /a/:id comes first and also fits /a/7, so the second template
    // never answers. Template 7 is a static one declared for POST, and it answers neither POST nor
    // GET.
    start(8, method(1, "/a/:id") + method(2, "/a/7") + method(3, "/a/:name", "HttpMethod=POST") +
                 method(4, "/f/*rest") + route(5, "/files") + method(6, "/:name/end") +
                 route(7, "/upload", "HttpMethod=POST") + method(8, "/"));
    // Letter case and doubled or trailing slashes do not count, and a final variable or wildcard
    // may be absent, so //A/7/, /a and /f all match. A static template covers what lies below it,
    // whatever the method. A ".." segment keeps a path from being a file, but "..x" and "..." are
    // ordinary names, and /f/../x still goes to the wildcard of a method. Without a template,
    // /index.html is a file for GET alone, while WebService.vorizad is one for PUT as well.
    const struct {
        const char* url;
        HTTPMethod verb;
        const char* answer;  // a pattern, "file", or empty for no match
    } cases[] = {
        {"/a/7", GET, "/a/:id"},
        {"//A/7/", GET, "/a/:id"},
        {"/a", GET, "/a/:id"},
        {"/a/7", POST, "/a/:name"},
        {"/a/7", PUT, ""},
        {"/a/7/8", GET, ""},
        {"/b/7", GET, ""},
        {"/f", GET, "/f/*rest"},
        {"/f/x/y/z", GET, "/f/*rest"},
        {"/files/x/y", DELETE, "/files"},
        {"/x/end", GET, "/:name/end"},
        {"/upload", POST, ""},
        {"/upload", GET, ""},
        {"", GET, "/"},
        {nullptr, GET, "/"},
        {"/", POST, ""},
        {"/index.html", GET, "file"},
        {"/index.html", POST, ""},
        {"/a\\b", GET, ""},
        {"/webservice.VORIZAD", PUT, "file"},
        {"/..", GET, ""},
        {"/.", GET, ""},
        {"/./", GET, ""},
        {"//.//", GET, ""},
        {"/files/../../x", GET, ""},
        {"/files/x/..", GET, ""},
        {"/files/..x/...", GET, "/files"},
        {"/f/../x", GET, "/f/*rest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::pair(c.url, static_cast<int>(c.verb))));
        const Match m = match(c.url, c.verb);
        EXPECT_EQ(m.code, 0);
        EXPECT_EQ(!m.found ? "" : m.route != nullptr ? text(m.route->text()) : "file", c.answer);
        // Only a Method template brings a VAV with it; static templates and plain files leave the
        // pointer null.
        const bool runs = m.found && m.route != nullptr && m.route->type() == kWebMethod;
        EXPECT_EQ(m.vav != nullptr, runs);
        EXPECT_TRUE(!m.found || m.type == (runs ? kWebMethod : kStatic));
        // The other form of the question must give the same result and the same type, on a miss
        // too.
        RoutingTemplateType belongsAs{};
        EXPECT_EQ(service->matchRequest(c.url, "", Config{1}, c.verb, &belongsAs, status), m.found);
        EXPECT_EQ(belongsAs, m.type);
    }
}

TEST_F(RequestMatching, APathThatDoesNotParseIsAnError) {
    // This wildcard takes every GET path that parses, so a miss below can only come from the
    // parsing.
    start(1, method(1, "/*rest"));
    // The first path lacks its leading slash. The second holds a valid UTF-8 letter and is refused
    // all the same. C0 AF is an overlong encoding of "/", which a lenient decoder would turn into
    // a separator.
    const std::pair<const char*, const char*> cases[] = {
        {test::kUtf8Locale, "a"},
        {test::kUtf8Locale, "/caf\xC3\xA9"},
        // Bytes that are no text in the locale, whose '?' must not pass for one of the path's own.
        {test::kUtf8Locale, "/a\xFF-"},
        {test::kUtf8Locale, "/\xC0\xAF"},
        {"C", "/J\xC3\xBCrgen"},
        {"C", "/WebService.vorizad\x80"},
    };
    for (const auto& [locale, url] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::pair(locale, url)));
        const test::ScopedLocale scoped(locale);
        const Match m = match(url);
        EXPECT_FALSE(m.found);
        EXPECT_EQ(m.code, -67501);
        // The false alone does not say that the URL needs no key; the caller has to look at the
        // code as well.
        EXPECT_FALSE(needsKey(url));
        EXPECT_EQ(status.code(), -67501);
    }
}

TEST_F(RequestMatching, TheTemplatePointerIsClearedOnlyWhenNothingAnswers) {
    start(1, route(1, "/files"));
    RoutingTemplate* const files = match("/files").route;
    const std::pair<const char*, RoutingTemplate*> cases[] = {{"/WebService.vorizad", files},
                                                              {"/index.html", files},
                                                              {"/a/b", nullptr},
                                                              {"/files/..", nullptr}};
    for (const auto& [url, expected] : cases) {
        // Goes in already holding a template, so that a pointer left alone can be told from one
        // cleared. A match on a plain file leaves it as it was, so a caller must start from null,
        // as match() does, to learn anything from it.
        RoutingTemplate* found = files;
        RoutingTemplateType type{};
        service->matchRequest(url, GET, nullptr, &found, type, status);
        EXPECT_EQ(found, expected) << url;
    }
}

TEST_F(RequestMatching, InputsComeFromDefaultsThenVariablesThenTheWildcard) {
    start(3, method(1, "/a/:ID/:total/:unknown/*rest",
                    R"(DefaultString=:id="5", :name="", :rest="none", :total="1", :other="2")") +
                 method(2, "/b/:id/:name") +
                 method(3, "/c/:name", R"(DefaultString=:id="99999999999", :rest="x")"));
    // /a/7/8/9 gives 8 to :total and 9 to :unknown, and neither shows up: the one is an output,
    // the other no terminal at all. The empty default for name sets nothing. The wildcard takes
    // the rest of the path and drops empty segments, so x//Y/ becomes x/Y. "abc" turns into 0 for
    // the I32 without an error and %20 stays undecoded, but 99999999999 exceeds 2147483647 and
    // gives -67502, after which no further input is set.
    const struct {
        const char* url;
        int32_t code;
        const char* inputs;
    } cases[] = {
        {"/a", 0, "id=5 rest=none "},
        {"/a/7/8/9", 0, "id=7 rest=none "},
        {"/a/7/8/9/x", 0, "id=7 rest=x "},
        {"/a/7/8/9/x//Y/z/1/2/3/", 0, "id=7 rest=x/Y/z/1/2/3 "},
        {"/b", 0, ""},
        {"/b/abc/Bob%20", 0, "id=0 name=Bob%20 "},
        {"/b/99999999999/Bob", -67502, ""},
        {"/c/Bob", -67502, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Match m = match(c.url);
        // A value that does not fit still leaves a match with a VAV, so the code has to be checked
        // before the VAV is run.
        ASSERT_TRUE(m.found && m.vav != nullptr);
        EXPECT_EQ(m.code, c.code);
        EXPECT_EQ(inputsOf(*m.vav), c.inputs);
    }
    // Two cases fail, but /c/Bob fails on a default and not on a value from the URL, so this line
    // appears once.
    EXPECT_THAT(trace.errors(), testing::Contains(testing::HasSubstr("applying URL")).Times(1));
    EXPECT_TRUE(trace.contains(
        "Error applying URL values for VAV [order] terminal [id] value [99999999999]"));
}

TEST_F(RequestMatching, TheCopyOutlivesTheDescriptorAndRendersTheResponse) {
    start(1, method(1, "/a"));
    const Match m = match("/a");
    // Everything after this may use only the VAV; m.route belonged to the descriptor.
    service.reset();
    const int32_t total = 42;
    m.vav->SetOutputValue(L"total", &total);
    String response;
    m.vav->GetTerminalModeOutput(response, status);
    EXPECT_EQ(text(response), R"({"total":42})");
}

TEST_F(RequestMatching, OnlyAStartedOrCrashedServiceAnswers) {
    start(1, method(1, "/a"));
    // Indexed by the number of the state, so the order matters. 0 and 11 lie just outside the
    // known states and show how an unknown one is written.
    const char* const names[] = {"UNKNOWN-0",    "STARTING",    "STARTED",  "INSTALLED",
                                 "UNINSTALLING", "UNINSTALLED", "STOPPING", "STOPPED",
                                 "ABORTING",     "CRASHED",     "INVALID",  "UNKNOWN-11"};
    for (int32_t value = 0; value <= 11; ++value) {
        const std::string name = names[value];
        SCOPED_TRACE(name);
        service->setServiceState(ServiceState{value});
        EXPECT_EQ(match("/a").found, name == "STARTED");
        // A crashed service still claims its URLs, with -67043 to say why there is no answer,
        // whereas match() finds nothing there.
        EXPECT_EQ(belongs("/a"), name == "STARTED" || name == "CRASHED");
        // Must be read before the next belongs(), which clears `status`.
        EXPECT_EQ(status.code(), name == "CRASHED" ? -67043 : 0);
        EXPECT_FALSE(belongs("/no/route"));
        // The old text shows that the name replaces what the string held and is not appended to
        // it.
        String shown(L"replaced");
        service->GetStatusString(shown, status);
        EXPECT_EQ(text(shown), name);
    }
}

TEST_F(RequestMatching, TheServerAndItsConfigurationMustFit) {
    start(0, "", "EnabledOnSpecificServers=Main");
    const char* url = "/WebService.vorizad";
    // The service was loaded with configuration 1. It fits a request if the two share a bit: 3 & 1
    // is not zero, 2 & 1 is. The server's name is compared without regard to case.
    EXPECT_TRUE(belongs(url, "MAIN", Config{3}));
    EXPECT_FALSE(belongs(url, "other"));
    EXPECT_FALSE(belongs(url, nullptr));
    EXPECT_FALSE(belongs(url, "main", Config{2}));
    // Adding sets bits and removing clears them: 1 | 6 is 7, and 7 without the bits of 9 is 6. So
    // the service now fits 2 and no longer 1.
    service->AddWebServiceConfig(Config{6});
    service->RemoveWebServiceConfig(Config{9});
    EXPECT_EQ(service->getWebServiceConfigurationType(), Config{6});
    EXPECT_TRUE(belongs(url, "main", Config{2}));
    EXPECT_FALSE(belongs(url, "main", Config{1}));
}

TEST_F(RequestMatching, AccessRulesAreThoseOfTheMatchingTemplateInAnyState) {
    start(2, method(1, "/a", "RequireAPIKey=True\nPermissions=write,read") +
                 route(2, "/files", "LocalAccessOnly=true\nGroups=staff\nStaticAlias=//www"));
    // Fetched while the service is started, because match() finds nothing once it has stopped.
    const RoutingTemplate& files = *match("/files/x").route;
    EXPECT_EQ(text(files.staticAlias()), "/www");
    EXPECT_EQ(files.serviceHandle(), kHandle);

    service->setServiceState(ServiceState::STOPPED);
    const auto rules = [&](const char* url, HTTPMethod verb) {
        return std::tuple(needsKey(url, verb), service->AllowLocalAccessOnly(url, verb, status),
                          joined(service->getURLPermissions(url, verb, status)),
                          joined(service->getURLGroups(url, verb, status)));
    };
    // The descriptor lists "write,read"; the permissions come back sorted.
    EXPECT_EQ(rules("/A/", GET), std::tuple(true, false, "read write", ""));
    EXPECT_EQ(rules("/files/x", PUT), std::tuple(false, true, "", "staff"));
    // No template takes PUT on /a, so there are no rules to report, not even those that apply to
    // GET.
    EXPECT_EQ(rules("/a", PUT), std::tuple(false, false, "", ""));
    EXPECT_EQ(rules("/index.html", GET), std::tuple(false, false, "", ""));
}

TEST_F(RequestMatching, ADotSegmentDoesNotLeadAFilePastItsRules) {
    start(2, route(1, "/docs/private", "LocalAccessOnly=True") + route(2, "/"));
    // Without its "." segments, each of the first two paths lies under /docs/private, but as
    // written only "/" fits it. Such a URL is refused and not served under the looser rules of
    // "/". The other two lead to the same template with or without the dots.
    const std::pair<const char*, const char*> cases[] = {
        {"/./docs/private/x", ""},
        {"/docs/././PRIVATE", ""},
        {"/docs/private/./x", "/docs/private"},
        {"/./docs/./public", "/"},
    };
    for (const auto& [url, pattern] : cases) {
        const Match m = match(url);
        EXPECT_EQ(m.found ? text(m.route->text()) : "", pattern) << url;
    }
}

TEST_F(RequestMatching, ARejectedTemplateWithAccessRulesRefusesItsPaths) {
    // These values pick the row of `answers`, so both must keep the same order.
    enum Outcome { kDropsOut, kRefusesAsStatic, kRefusesItsMethod };
    // A rejected template that asks for a key, a group, a permission or local access goes on
    // refusing its paths; if it vanished, a later "/" would serve them without the rule. One that
    // asks for none of these, or sets them to False, simply drops out.
    const std::pair<const char*, Outcome> cases[] = {
        {"LocalAccessOnly=1\nRequireAPIKey=True", kRefusesAsStatic},
        {"RequireAPIKey=yes", kRefusesAsStatic},
        {"Permissions=read,", kRefusesAsStatic},
        {"Groups=strangers", kRefusesAsStatic},
        {"RequireAPIKey=True\nDefaultString=:a=1", kRefusesAsStatic},
        {"Type=Other\nLocalAccessOnly=True", kRefusesAsStatic},
        {"HttpMethod=PATCH\nPermissions=p", kRefusesAsStatic},
        {"Type=Method\nVavName=none\nRequireAPIKey=True", kRefusesItsMethod},
        {"Type=Method\nVavName=none", kDropsOut},
        {"Type=Other\nRequireAPIKey=False\nLocalAccessOnly=false", kDropsOut},
    };
    // Each request is a column of `answers`. A template that refuses as static holds back
    // everything under /private, the POST included. A refusing method holds back only its own path
    // and verb, so /private/x and the POST go on to "/".
    const std::pair<const char*, HTTPMethod> requests[] = {{"/private", GET},
                                                           {"/private/x", GET},
                                                           {"/private", POST},
                                                           {"/./private", GET},
                                                           {"/other", GET}};
    // What each request gets, for each outcome: after a later template "/", and with none after.
    // A refused request is not even a file that takes only GET.
    const std::vector<std::string> answers[][2] = {
        {{"/", "/", "/", "/", "/"}, {"file", "", "GET file", "", "file"}},
        {{"", "", "", "", "/"}, {"", "", "", "", "file"}},
        {{"", "/", "/", "", "/"}, {"", "", "GET file", "", "file"}},
    };
    for (const auto& [keys, outcome] : cases) {
        for (const bool later : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(std::pair(keys, later)));
            // start() would fail here because a rejected template leaves an error line, so the
            // load and the state are done by hand.
            ASSERT_EQ(load(kCService + "NumRoutingTemplates=2\n" + route(1, "/private", keys) +
                           (later ? route(2, "/") : "")),
                      0);
            service->setServiceState(ServiceState::STARTED);
            std::vector<std::string> got;
            for (const auto& [url, verb] : requests) {
                const Match m = match(url, verb);
                if (m.found) {
                    got.push_back(m.route != nullptr ? text(m.route->text()) : "file");
                } else {
                    EXPECT_EQ(m.route, nullptr);
                    // A miss that still reports the static type is a file asked for with something
                    // other than GET. A refused path does not report even that.
                    got.push_back(m.type == kStatic ? "GET file" : "");
                }
                RoutingTemplateType belongsAs{};
                EXPECT_EQ(service->matchRequest(url, "", Config{1}, verb, &belongsAs, status),
                          m.found);
                EXPECT_EQ(belongsAs, m.type) << url;
            }
            EXPECT_EQ(got, answers[outcome][later ? 0 : 1]);
        }
    }
}

TEST_F(RequestMatching, AnEmptyURLNeedsAKeyIfTheRootOrTheDefaultVAVDoes) {
    const auto key = [](bool needed) { return needed ? "RequireAPIKey=True" : ""; };
    for (const bool root : {false, true}) {
        for (const bool home : {false, true}) {
            start(2, method(1, "/", key(root)) + method(2, "/home", key(home)), "DefaultVAV=home");
            // An empty URL can lead to the root or to the default VAV, so a key on either is
            // enough. With the key on /home alone, "" needs one and "/" does not.
            EXPECT_EQ(needsKey(""), root || home);
            EXPECT_EQ(service->DoesURLNeedApiKey(nullptr, GET, status), root || home);
            EXPECT_EQ(needsKey("/"), root);
        }
    }
}

TEST_F(RequestMatching, FindRoutingTemplateComparesTheLeadingFixedSegments) {
    // The URL's first segment is the service, so /svc/a/b is compared as a, b. The pattern counts
    // up to its first variable or wildcard and must then match in full: /a/:x/c is just "a", which
    // fits /svc/a but not /svc/a/b. A URL of "/" has no service segment and finds nothing.
    const std::tuple<const char*, const wchar_t*, bool> cases[] = {
        {"/a/b/:x", L"/svc/A/b", true},
        {"/a/b", L"/svc/a/b", true},
        {"/a/:x/c", L"/svc/a", true},
        {"/*x", L"/svc", true},
        {"/a", L"/svc/a/b", false},
        {"/a/b/c", L"/svc/a/b", false},
        {"/a/:x", L"/svc/a/b", false},
        {"/a/c", L"/svc/a/b", false},
        {"/", L"/", false},
    };
    for (const auto& [pattern, url, expected] : cases) {
        start(1, method(1, pattern));
        String path(url);
        EXPECT_EQ(service->FindRoutingTemplate(path, status), expected) << pattern;
    }
}

TEST_F(RequestMatching, TheRoutingTableIsAppendedAsEscapedXML) {
    start(2, method(1, "/a/:id",
                    "HttpMethod=OPTIONS\nRequireAPIKey=True\nPermissions=b,a\nGroups=g\n"
                    R"(DefaultString=:name="<'&'>")") +
                 route(2, "/files", "VavName=R&D"));
    String xml(L"<!-- -->");
    // The text already in `xml` has to survive in front. The permissions "b,a" come out sorted and
    // the group not at all; <, > and & are escaped, while quotes stay as they are.
    service->GetRoutingTemplateData(xml, status);
    EXPECT_EQ(text(xml),
              "<!-- --><RoutingTemplates><RoutingTemplate><TemplateString>/a/:id</TemplateString>"
              "<Type>Web Method</Type><HTTPMethod>OPTIONS</HTTPMethod><VAVName>ORDER</VAVName>"
              "<Permissions><Permission>a</Permission><Permission>b</Permission></Permissions>"
              "<Authentication>True</Authentication>"
              "<DefaultString>:name=\"&lt;'&amp;'&gt;\"</DefaultString></RoutingTemplate>"
              "<RoutingTemplate><TemplateString>/files</TemplateString><Type>Static Resource</Type>"
              "<HTTPMethod>GET</HTTPMethod><VAVName>R&amp;D</VAVName><Permissions></Permissions>"
              "<Authentication>False</Authentication><DefaultString></DefaultString>"
              "</RoutingTemplate></RoutingTemplates>");
}

TEST_F(RequestMatching, RequestsNeverSeeAStateThatIsChangedUnderItsLock) {
    start(1, method(1, "/a/:id", "RequireAPIKey=True"), "EnabledOnSpecificServers=main");
    std::atomic<bool> done = false;
    std::thread changer([&] {
        for (bool on = true; !done; on = !on) {
            // The lock spans both changes, so a request sees STARTED before and after. If STOPPED
            // could be seen in between, the ASSERTs in the clients would fail.
            service->lockServiceState();
            service->setServiceState(ServiceState::STOPPED);
            service->setServiceState(ServiceState::STARTED);
            service->unlockServiceState();
            service->setProtectedService(on);
            // Only configuration 2 comes and goes. The clients ask with 1, which the service keeps
            // throughout, so they must match every time.
            on ? service->AddWebServiceConfig(Config{2})
               : service->RemoveWebServiceConfig(Config{2});
            std::this_thread::yield();
        }
    });

    std::vector<std::thread> clients;
    for (const std::string id : {"1", "2", "3", "4"}) {
        // `id` is copied, since the loop variable is gone before the thread ends.
        clients.emplace_back([this, id] {
            std::string url = "/a/" + id;
            // Each thread needs its own chain; belongs() and needsKey() write to the shared
            // `status` and cannot be used here.
            auto chain = StatusChain::cleared();
            String state;
            for (int round = 0; round < 300; ++round) {
                ASSERT_TRUE(
                    service->matchRequest(url.c_str(), "main", Config{1}, GET, nullptr, chain));
                ASSERT_TRUE(service->DoesURLNeedApiKey(url.data(), GET, chain));
                const Match m = match(url.c_str());
                ASSERT_TRUE(m.found);
                // Seeing its own id shows that a client gets a VAV of its own, without values from
                // another thread's request.
                ASSERT_EQ(inputsOf(*m.vav), "id=" + id + " ");
                service->GetStatusString(state, chain);
                service->isProtectedService();
            }
        });
    }
    // The clients are joined before `done` is set, so the changes last as long as the requests do.
    // The changer must be joined too, as destroying a joinable std::thread ends the program.
    for (std::thread& client : clients) client.join();
    done = true;
    changer.join();
}

}  // namespace
}  // namespace ws::runtime
