// The input is a WebService.ini. If it loads, each of its VAVs is rendered, and each comment that
// begins with "; /" is a URL to request.

#include <vector>

#include "fuzz/Serving.h"
#include "fuzz/Target.h"
#include "service_model/KZArrayParameter.h"
#include "service_model/KZClusterParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/VAVInfo.h"

namespace {

using namespace ws::runtime;
using namespace ws::shared;

// Declared ahead because fillArray and fill call each other: an array element can itself be a
// cluster or an array.
void fill(IKZParameter& parameter, int32_t arrayLength);

/// Arrays within arrays get one element, or the values would double with each level.
void fillArray(KZArrayParameter& array, int32_t length) {
    // One size for each dimension, and at least one entry, so that front() is valid even if the
    // array reports no dimensions. Length 2 with three dimensions gives the sizes 2, 1, 1.
    std::vector<int32_t> sizes(std::max(array.numDims(), 1U), 1);
    sizes.front() = length;
    array.reshape(sizes);
    for (IKZParameter* element : array.elements()) fill(*element, 1);
    array.ValueSet(true);
}

/// Gives values to all in the tree, as a run would.
void fill(IKZParameter& parameter, int32_t arrayLength) {
    if (isTextType(parameter.type())) {
        // Holds characters that markup or JSON must escape, so a renderer that copies one
        // unescaped fails in checkDocument.
        static_cast<KZStringParameter&>(parameter).SetValue(L"<\"&\\\n");
    } else if (isScalarType(parameter.type())) {
        constexpr uint64_t kOne = 1;
        static_cast<KZScalarParameter&>(parameter).setFromBytes(&kOne);
    } else if (isClusterType(parameter.type())) {
        auto& cluster = static_cast<KZClusterParameter&>(parameter);
        // A cluster passes the length on, so an array inside it still gets two elements, unless
        // another array lies further out.
        for (IKZParameter* element : cluster.elements()) fill(*element, arrayLength);
        cluster.ValueSet(true);
    } else if (parameter.type() == ParameterType::Array) {
        fillArray(static_cast<KZArrayParameter&>(parameter), arrayLength);
    }
}

void checkVAVs(const WebServiceInfo::VAVMap& vavs) {
    for (const auto& entry : vavs) {
        // Filling works on a copy, as the service still has to answer checkRequests afterwards.
        VAVInfo copy(*entry.second);
        // Rendered twice: first with the values that the descriptor gave, then with every terminal
        // filled.
        fuzz::checkDocument(copy);
        for (TerminalParam* terminal : copy.terminals()) fill(*terminal->parameter(), 2);
        fuzz::checkDocument(copy);
    }
}

void checkRequests(WebServiceInfo& service, std::string_view descriptor) {
    constexpr std::string_view kMark = "; /";
    // In "; /a/b\n" the mark is at 0, start is 2 and the newline at 6, so the URL is the four
    // characters "/a/b". Without a final newline `at` becomes npos: substr then stops at the end
    // of the text, and the next find ends the loop.
    for (size_t at = 0; (at = descriptor.find(kMark, at)) != std::string_view::npos;) {
        const size_t start = at + kMark.size() - 1;
        at = descriptor.find('\n', start);
        const std::string url(descriptor.substr(start, at - start));
        fuzz::checkMatching(service, url, HTTPMethod::GET);
        fuzz::checkMatching(service, url, HTTPMethod::POST);
    }
}

void checkDescriptor(std::string_view descriptor) {
    const auto service = fuzz::loadService(descriptor);
    if (service == nullptr) return;

    ox::zud::String routes;
    auto status = ox::zud::StatusChain::cleared();
    service->GetRoutingTemplateData(routes, status);
    fuzz::checkXML(routes);

    checkVAVs(service->webMethodVAVs());
    checkVAVs(service->auxiliaryVAVs());
    checkRequests(*service, descriptor);
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::inEachLocale([&] { checkDescriptor(fuzz::asText(data, size)); });
    return 0;
}
