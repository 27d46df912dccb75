/*
 * Loads services from descriptor text and checks their answers and documents, mostly by reaching
 * the same fact in two ways. loadService goes through the shared Runtime, which starts on first
 * use, and builds the service from a file in its directory. checkMatching compares the two forms
 * of matchRequest and the access queries with each other, then hands the filled VAV to the caller.
 * checkDocument renders a VAV and parses the result according to its output type, as JSON or as
 * XML. Both sides of a text comparison are first folded to ASCII, so the encoding cannot cause a
 * difference.
 */
#include "fuzz/Serving.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <expat.h>
#include <nlohmann/json.hpp>

#include "fuzz/Runtime.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

namespace fuzz {
namespace {

using namespace ws::runtime;
using namespace ws::shared;
using ox::zud::ANSIString;
using ox::zud::StatusChain;
using ox::zud::String;
using Names = ox::zud::Vector<ANSIString>;
using Outputs = std::vector<const TerminalParam*>;

constexpr auto kConfig = WebServicesConfigurationType::Debuggable;

/// Without a manager the lists of permissions and groups would not be read.
struct PermissiveManager : IPermissionManager {
    bool CheckGroups(const Names&) override { return true; }
    void PreparePermissions(Names& permissions, const Names& names, const ANSIString&,
                            const ANSIString&, StatusChain&) override {
        // The names pass through unchanged, as no permission is resolved here.
        permissions = names;
    }
    void ApplyPermissions(const char*, const Names&, StatusChain&) override {}
};

/// What lies beyond ASCII or below `least` becomes "?". The web server chooses the encoding.
std::string ascii(const String& text, uint32_t least = 0) {
    std::string result;
    // One character gives exactly one, so equal texts stay equal after folding.
    for (const uint32_t c : text) result += c >= least && c < 0x80 ? static_cast<char>(c) : '?';
    return result;
}

std::string printable(const String& text) {
    // Control characters go too, since XML cannot carry them: a tab becomes "?" here, while
    // ascii() alone keeps it for JSON, which can escape it.
    return ascii(text, ' ');
}

/// Null unless the terminal is a string or a path.
const String* textOf(const TerminalParam& terminal) {
    // The type is tested first because the static_cast below checks nothing.
    if (!isTextType(terminal.parameter()->type())) return nullptr;
    return &static_cast<const KZStringParameter*>(terminal.parameter())->value();
}

/// NaN and the infinities are written bare, which JSON does not allow. The largest doubles are
/// rounded up beyond what the parser can hold.
bool fitsJSON(const TerminalParam* terminal) {
    bool fits = true;
    if (isScalarType(terminal->parameter()->type())) {
        static_cast<const KZScalarParameter*>(terminal->parameter())->visitValue([&](auto number) {
            // NaN compares false with everything, so this one comparison also turns it away along
            // with the infinities.
            fits = std::fabs(static_cast<double>(number)) < 1.797693134862315e308;
        });
    }
    return fits;
}

void checkJSON(const String& document, const Outputs& outputs) {
    // One number that does not fit makes the parser refuse the whole document, so the whole check
    // is skipped.
    if (!std::all_of(outputs.begin(), outputs.end(), fitsJSON)) return;
    // Malformed text makes parse throw, and the exception ends the run as a finding.
    const auto object = nlohmann::json::parse(ascii(document));
    FUZZ_REQUIRE(object.is_object() && object.size() <= outputs.size());

    // An object keeps one value for each key: outputs a, b, b give size 2 from 3. Which b is left
    // is not known here, so texts are then not compared, but at() still throws if a name is
    // absent. Names can also become equal by folding.
    const bool namesRepeat = object.size() < outputs.size();
    for (const TerminalParam* output : outputs) {
        const auto& value = object.at(ascii(output->name()));
        const String* text = textOf(*output);
        if (text != nullptr && !namesRepeat) FUZZ_REQUIRE(value == ascii(*text));
    }
}

/// All character data, run together.
std::string parseXML(const std::string& document) {
    std::string content;
    // The encoding given here overrides one that the document declares, since the text was already
    // folded to ASCII.
    XML_Parser parser = XML_ParserCreate("US-ASCII");
    XML_SetUserData(parser, &content);
    XML_SetCharacterDataHandler(parser, [](void* data, const char* piece, int length) {
        // Expat may deliver one text in several pieces, so they are appended. The handler is a
        // plain function pointer and captures nothing, which is why the string arrives as user
        // data.
        static_cast<std::string*>(data)->append(piece, length);
    });
    // XML_TRUE marks this as the last piece, so an element left open is an error.
    FUZZ_REQUIRE(XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) ==
                 XML_STATUS_OK);
    XML_ParserFree(parser);
    return content;
}

void checkMarkup(const std::string& document, const Outputs& outputs) {
    const std::string content = parseXML(document);
    for (const TerminalParam* output : outputs) {
        const String* text = textOf(*output);
        // With the tags gone, the name and its text must be adjacent: <td>a</td><td>x</td> gives
        // "ax". For an output that is not text only the name is looked for.
        const std::string row = printable(output->name()) + (text ? printable(*text) : "");
        FUZZ_REQUIRE(content.find(row) != std::string::npos);
    }
}

/// The HTML document lacks only a root and the quotes of one attribute.
std::string htmlAsXML(std::string document) {
    constexpr std::string_view kAttribute = "border=1.0";
    // Only the first occurrence is removed. If there is none, erase throws, so the attribute must
    // be present in every HTML document.
    return "<html>" + document.erase(document.find(kAttribute), kAttribute.size()) + "</html>";
}

void checkAccessRules(WebServiceInfo& service, std::string& url, HTTPMethod method,
                      const RoutingTemplate& route) {
    auto status = StatusChain::cleared();
    // This holds in one direction only: the service may ask for a key where the route does not,
    // but never the reverse.
    FUZZ_REQUIRE(service.DoesURLNeedApiKey(url.data(), method, status) || !route.requiresApiKey());
    FUZZ_REQUIRE(service.AllowLocalAccessOnly(url.c_str(), method, status) ==
                 route.localAccessOnly());
    // Addresses are compared, so the answer must be the list of this very route and not an equal
    // one from another.
    FUZZ_REQUIRE(&service.getURLGroups(url.c_str(), method, status) == &route.groups());
    FUZZ_REQUIRE(&service.getURLPermissions(url.c_str(), method, status) == &route.permissions());
    FUZZ_REQUIRE(status.isNotError());
}

}  // namespace

std::unique_ptr<WebServiceInfo> loadService(std::string_view descriptor) {
    const auto path = Runtime::instance().directory().write("WebService.ini", descriptor);
    PermissiveManager manager;
    auto status = StatusChain::cleared();
    auto service = std::make_unique<WebServiceInfo>("/srv/service", path.c_str(), 1, L"", kConfig,
                                                    false, &manager, status, false);
    if (status.isError()) return nullptr;
    service->setServiceState(ServiceState::STARTED);
    return service;
}

std::unique_ptr<VAVInfo> checkMatching(WebServiceInfo& service, std::string url,
                                       HTTPMethod method) {
    // The service gets a C string and stops at the first zero byte. Cutting the string there makes
    // the search for "/../" below look at the same text.
    url.erase(std::find(url.begin(), url.end(), '\0'), url.end());

    VAVInfo* filled = nullptr;
    RoutingTemplate* route = nullptr;
    RoutingTemplateType type{};
    auto status = StatusChain::cleared();
    const bool matches = service.matchRequest(url.c_str(), method, &filled, &route, type, status);
    // Takes ownership at once, so the VAV is freed on every way out.
    std::unique_ptr<VAVInfo> vav(filled);

    // A status of its own, so that an error in the second matching does not affect the result
    // returned at the end.
    auto other = StatusChain::cleared();
    if (service.MatchSpecificServer("server", other)) {
        FUZZ_REQUIRE(service.matchRequest(url.c_str(), "server", kConfig, method, nullptr, other) ==
                     matches);
    }
    FUZZ_REQUIRE((vav != nullptr) == (matches && type == RoutingTemplateType::WebMethod));
    if (type == RoutingTemplateType::StaticResource) {
        // The added slashes make a ".." at either end a whole element: "/files/.." becomes
        // "//files/../" and is caught, while "/files/..a" is not.
        FUZZ_REQUIRE(("/" + url + "/").find("/../") == std::string::npos);
    }
    if (matches && route != nullptr) checkAccessRules(service, url, method, *route);
    return status.isError() ? nullptr : std::move(vav);
}

void checkDocument(const VAVInfo& vav) {
    String document;
    auto status = StatusChain::cleared();
    vav.GetTerminalModeOutput(document, status);
    // A class without a text form is the one error that a rendering may report.
    if (status.code() == ws::codes::kClassHasNoText) return;
    FUZZ_REQUIRE(status.isNotError());

    Outputs outputs(vav.terminals().begin(), vav.terminals().end());
    // Inputs are removed, as the checks look for outputs alone.
    std::erase_if(outputs, [](const TerminalParam* terminal) { return !terminal->isOutput(); });
    switch (vav.outputType()) {
        // JSON gets the document itself and folds it with ascii(), which keeps line breaks. The
        // markup forms need control characters replaced first.
        case TerminalOutputType::JSON: return checkJSON(document, outputs);
        case TerminalOutputType::XML: return checkMarkup(printable(document), outputs);
        case TerminalOutputType::HTML: return checkMarkup(htmlAsXML(printable(document)), outputs);
        default: return;
    }
}

void checkXML(const String& text) {
    parseXML(printable(text));
}

}  // namespace fuzz
