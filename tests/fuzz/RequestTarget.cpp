// The input is the path of a request to a service that echoes its inputs in each output type.

#include <sstream>
#include <vector>

#include "fuzz/Serving.h"
#include "fuzz/Target.h"
#include "service_model/VAVInfo.h"

namespace {

using namespace ws::runtime;
using namespace ws::shared;
using ox::zud::String;

// Each name is both the first element of the URL and the TerminalOutputType of the VAV. Four
// output types with four methods give 16 method routes.
constexpr const char* kOutputTypes[] = {"PlainText", "XML", "HTML", "JSON"};

/// Answers at "/<output type>/<name><pattern>". Each input is named after its type, and has an
/// output of that name with "Out" appended.
const struct Method {
    const char* name;
    const char* pattern;
    std::vector<const char*> types;
    // One more line for the routing section. Between them the methods cover a default value, an
    // API key, local access and groups.
    const char* moreKeys;
} kMethods[] = {
    {"text", "/:String/*Path", {"String", "Path"}, "DefaultString=:Path=\"none\""},
    {"signed", "/:I8/:I16/:I32/:I64", {"I8", "I16", "I32", "I64"}, "RequireAPIKey=true"},
    {"unsigned", "/:U8/:U16/:U32/:U64", {"U8", "U16", "U32", "U64"}, "LocalAccessOnly=true"},
    {"other", "/:DBL/:SGL/:Bool/:Timestamp", {"DBL", "SGL", "Bool", "Timestamp"}, "Groups=staff"},
};

void describeMethod(std::ostream& out, int number, const char* outputType, const Method& method) {
    // The number ties the sections together. Number 2 gives RoutingTemplate_2, VAVDefinition_2 and
    // a section for each terminal, such as VAVDefinition_2_I8 and VAVDefinition_2_I8Out.
    const std::string vav = "VAVDefinition_" + std::to_string(number);
    out << "[RoutingTemplate_" << number << "]\nType=Method\nHttpMethod=GET\nVavName=" << vav
        << "\nTemplate=/" << outputType << '/' << method.name << method.pattern << '\n'
        << method.moreKeys << '\n';

    // Gathered while the terminal sections are written, because the VAV's own section comes after
    // them and lists their names. The method "text" gives "String:StringOut:Path:PathOut:".
    std::string terminals;
    for (const std::string type : method.types) {
        for (const std::string& name : {type, type + "Out"}) {
            out << '[' << vav << '_' << name << "]\nName=" << name << "\nKZTypeString=" << type
                << "\nConnPaneNum=0\nIoStatus=" << (name == type ? "input\n" : "output\n");
            terminals += name + ':';
        }
    }
    out << '[' << vav << "]\nName=" << vav << "\nTerminalOutputType=" << outputType
        << "\nTerminalList=" << terminals << '\n';
}

std::string describeService() {
    std::ostringstream out;
    int count = 0;
    for (const char* outputType : kOutputTypes) {
        for (const Method& method : kMethods) describeMethod(out, ++count, outputType, method);
    }
    // After the loops `count` is 16, so the static route is number 17. It has no VAV, hence 16
    // definitions but 17 templates.
    out << "[RoutingTemplate_" << count + 1 << "]\nType=Static\nHttpMethod=GET\nTemplate=/files\n"
        << "[Service]\nServiceName=Echo\nServiceType=C_REST\nServiceDllPath=libecho.so\n"
        << "NumVAVDefinitions=" << count << "\nNumRoutingTemplates=" << count + 1 << '\n';
    return out.str();
}

/// A faulty section would only be dropped, and leave nothing to fuzz.
std::unique_ptr<WebServiceInfo> loadEchoService() {
    auto service = fuzz::loadService(describeService());
    FUZZ_REQUIRE(service != nullptr);
    for (const std::string outputType : kOutputTypes) {
        for (const Method& method : kMethods) {
            // The URL stops before the arguments, as in "/XML/signed". It must match all the same,
            // with its inputs left without values.
            const std::string url = "/" + outputType + "/" + method.name;
            const auto vav = fuzz::checkMatching(*service, url, HTTPMethod::GET);
            // Each type makes an input and an output, so "signed" must have 8 terminals. A dropped
            // section shows as a smaller number.
            FUZZ_REQUIRE(vav != nullptr && vav->terminals().size() == 2 * method.types.size());
        }
    }
    return service;
}

/// What the Run entry of the service's library would do.
void echo(VAVInfo& vav) {
    for (const TerminalParam* terminal : vav.terminals()) {
        // An input that the URL left out has no value to copy, so its output stays unset too.
        if (!terminal->isInput() || !terminal->parameter()->IsValueSet()) continue;
        String text;
        uint64_t number = 0;
        // The getter and the setter take an untyped pointer, so the memory behind it must suit the
        // terminal: a String object for text, a number for the rest. The output was described with
        // the same type, so the same memory serves both calls.
        void* value =
            isTextType(terminal->parameter()->type()) ? static_cast<void*>(&text) : &number;
        vav.GetInputValue(terminal->name(), value);
        vav.SetOutputValue(terminal->name() + L"Out", value);
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Loaded at the first input and then shared by all later ones, in both locales.
    static const auto service = loadEchoService();

    const std::string url(fuzz::asText(data, size));
    fuzz::inEachLocale([&] {
        // Every route in the description is for GET, so a POST must never yield a VAV to run.
        FUZZ_REQUIRE(fuzz::checkMatching(*service, url, HTTPMethod::POST) == nullptr);
        if (const auto vav = fuzz::checkMatching(*service, url, HTTPMethod::GET)) {
            echo(*vav);
            fuzz::checkDocument(*vav);
        }
    });
    return 0;
}
