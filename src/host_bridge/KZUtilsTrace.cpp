// KZUtils: the trace line of a terminal's value.

#include <cinttypes>

#include "host_bridge/KZUtils.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TerminalParam.h"

namespace ws::bridge::KZUtils {
namespace {

using namespace shared;

/// Takes the connector, the name and the value of a text or scalar, and only the name of anything
/// else. Null for a type that has no line.
const char* formatOf(ParameterType type) {
    // Each format must agree with the branch of TraceTerminalValue() that uses it: connector, name
    // and value for text and scalars, the name alone for the rest. A changed format with other
    // arguments would make the logger misread them.
    switch (type) {
        case ParameterType::String: return "(%d:%s) String pParam->value=[%s]";
        case ParameterType::Path: return "(%d:%s) Path pParam->value=[%s]";
        case ParameterType::Bool: return "(%d:%s) Bool pParam->value=[%d]";
        case ParameterType::I8: return "(%d:%s) Int8 pParam->value=[%d]";
        case ParameterType::U8: return "(%d:%s) UInt8 pParam->value=[%d]";
        case ParameterType::I16: return "(%d:%s) Int16 pParam->value=[%d]";
        case ParameterType::U16: return "(%d:%s) UInt16\tpParam->value=[%d]";
        case ParameterType::I32: return "(%d:%s) Int32 pParam->value=[%d]";
        case ParameterType::U32: return "(%d:%s) UInt32 pParam->value=[%d]";
        // The 64-bit types need their own length specifier, while narrower integers are promoted
        // to int when passed as variable arguments.
        case ParameterType::I64: return "(%d:%s) Int64 pParam->value=[%" PRId64 "]";
        case ParameterType::U64: return "(%d:%s) UInt64\tpParam->value=[%" PRIu64 "]";
        // A float is promoted to double in the same way, so both widths share %f.
        case ParameterType::SGL: return "(%d:%s) Float32 pParam->value=[%f]";
        case ParameterType::DBL: return "(%d:%s) Float64 pParam->value=[%f]";
        case ParameterType::Timestamp: return "Timestamp [%s]";
        case ParameterType::Cluster: return "Cluster [%s]";
        case ParameterType::Array: return "Array [%s]";
        case ParameterType::AnalogWaveform:
        case ParameterType::DigitalWaveform: return "Waveform [%s]";
        case ParameterType::Class: return "Class [%s]";
        default: return nullptr;
    }
}

}  // namespace

void TraceTerminalValue(TerminalParam* terminal, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kKZUtilsCalls, "KZUtils::TraceTerminalValue");
    if (status.isError()) return;

    const IKZParameter& parameter = *terminal->parameter();
    const int connector = terminal->connPaneNum();
    const char* format = formatOf(parameter.type());
    if (format == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "TraceTerminalValue unsupported Rizad datatype; type=[%d] connPaneNum=[%d]",
                    static_cast<int>(parameter.type()), connector);
        // The type is logged and also put into the status, so a later step that checks the status
        // stops.
        status.setCode(codes::kUnsupportedType);
    } else if (isTextType(parameter.type())) {
        // The temporary ANSIString objects last until the end of the full expression, which keeps
        // their c_str() pointers valid during the call.
        TRACE_MESSAGE(tags::kKZUtils, trace.where(), format, connector,
                      ANSIString(terminal->name()).c_str(),
                      ANSIString(static_cast<const KZStringParameter&>(parameter).value()).c_str());
    } else if (isScalarType(parameter.type())) {
        // The visitor passes the value in its own C++ type, which has to suit the specifier that
        // formatOf() chose for the same parameter type.
        static_cast<const KZScalarParameter&>(parameter).visitValue([&](auto value) {
            TRACE_MESSAGE(tags::kKZUtils, trace.where(), format, connector,
                          ANSIString(terminal->name()).c_str(), value);
        });
    } else {
        // The connector is left out on purpose: these formats begin with %s, which would take the
        // number for a pointer.
        TRACE_MESSAGE(tags::kKZUtils, trace.where(), format, ANSIString(terminal->name()).c_str());
    }
}

}  // namespace ws::bridge::KZUtils
