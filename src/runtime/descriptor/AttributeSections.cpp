// The sections "ServiceAttribute_<n>" of a descriptor.

#include "runtime/descriptor/DescriptorFile.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "zud/osdep/Path.h"

namespace ws::runtime {

// `status` is only tested here for an earlier error. Faults inside a section go to the chain that
// readNumberedSections hands to the lambda, so a bad attribute is logged and dropped while this
// method still returns without an error.
void WebServiceInfo::parseAttributeList(DescriptorFile& file, uint32_t count, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls,
                                   "WebServiceInfo::parseAttributeList");
    if (status.isError()) return;

    const auto read = [&](const ANSIString& name, StatusChain& sectionStatus) {
        parseAttributeSection(file, name, sectionStatus);
    };
    file.readNumberedSections("ServiceAttribute_", count, read);
}

void WebServiceInfo::parseAttributeSection(DescriptorFile& file, const ANSIString& name,
                                           StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls,
                                   "WebServiceInfo::parseAttributeSection");
    if (status.isError()) return;

    const Section section(file, name);
    ANSIString attribute;
    ANSIString type;
    ANSIString value;
    // The tests stop at the first key that is not found, so one error line covers the section
    // however many keys it lacks. A malformed key counts as missing here too.
    if (!section.found("Name", attribute) || !section.found("Type", type) ||
        !section.found("Value", value)) {
        return section.failMissing("service attribute", trace.where(), status);
    }

    // Must come before the attribute is stored, because a "Path" value is rewritten in place.
    parseAttributeValue(type, value, status);
    if (status.isError()) {
        // This second error line adds the attribute's name, which parseAttributeValue does not
        // know.
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Error parsing WebService.ini. Invalid service attribute type [%s] for [%s].",
                    type.c_str(), attribute.c_str());
        return status.setCode(codes::kBadDescriptor);
    }
    // try_emplace keeps an existing entry. Sections arrive in ascending number, so of two with the
    // same Name the lower number wins.
    attributes_.try_emplace(attribute, value);
}

void WebServiceInfo::parseAttributeValue(const ANSIString& type, ANSIString& value,
                                         StatusChain& status) const {
    const FunctionTraceGuard trace(tags::kWebServiceInfoCalls,
                                   "WebServiceInfo::parseAttributeValue");
    if (status.isError()) return;

    // "Path" joins the value to the service's directory and "String" leaves it as it is. For
    // another type the value stays unchanged and only the status reports it.
    if (type == "Path") {
        value = ox::zud::osdep::joinPath(ANSIString(servicePath_), value);
    } else if (type != "String") {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Error parsing service attribte. Invalid service attribute type [%s].",
                    type.c_str());
        status.setCode(codes::kInvalidArgument);
    }
}

}  // namespace ws::runtime
