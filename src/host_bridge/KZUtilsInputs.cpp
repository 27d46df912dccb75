// KZUtils: from parameters to terminals.

#include <cstring>
#include <type_traits>
#include <utility>

#include "host_bridge/I_VAVRef.h"
#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/KZUtils.h"
#include "host_bridge/ServiceUpcalls.h"
#include "service_model/KZClassParameter.h"
#include "service_model/KZScalarParameter.h"
#include "service_model/KZStringParameter.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"
#include "zud/Noncopyable.h"

namespace ws::bridge::KZUtils {
namespace {

using namespace shared;

constexpr char kCopyToTerminal[] = "KZUtils::CopyParamDataToTerminal";

/// What a trace line shows of an address.
unsigned lowBits(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(address));
}

/// Writes one input terminal. The operations return an engine code.
class TerminalWriter {
public:
    TerminalWriter(I_VAVRef& vavRef, uint32_t connector, ParameterType parameterType)
        : vavRef_(vavRef),
          functions_(&vavRef),
          connector_(connector),
          parameterType_(parameterType) {}

    bool supportsClasses() const { return functions_.IsSupported(); }

    int32_t writeText(const String& value) {
        int32_t err = errors::kNone;
        TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal, "Before GetVAVInputDatePtr:err(%d)", err);
        const TypeCode code =
            parameterType_ == ParameterType::Path ? TypeCode::kPath : TypeCode::kString;
        err = locate([&] { return isOfCode(type_, code); });
        TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal,
                      "After GetVAVInputDatePtr:err[%d],connPN[%d], type[%d] pData[%x]", err,
                      connector_, static_cast<int>(parameterType_), lowBits(data_));
        if (err != errors::kNone) return err;

        const ANSIString text(value);
        const auto length = static_cast<int32_t>(text.size());
        if (parameterType_ == ParameterType::Path) {
            return functions_.PathFromPtr(text.c_str(), length, static_cast<EnginePath*>(data_));
        }
        TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal,
                      "Before LStrFromPtr:err(%d), userString(%s),len(%d)", err, text.c_str(),
                      length);
        err = functions_.LStrFromPtr(static_cast<HostStringHandle*>(data_), length, text.c_str());
        TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal, "After LStrFromPtr:err(%d)", err);
        return err;
    }

    template <class T>
    int32_t writeNumber(T value) {
        if constexpr (std::is_integral_v<T> && sizeof(T) == sizeof(int64_t)) {
            // A double has only 53 bits.
            if (locate([&] { return holdsExactly(value); }) == errors::kNone) return store(value);
        }
        const int32_t err = writeDouble(static_cast<double>(value));
        if constexpr (std::is_unsigned_v<T> && sizeof(T) < sizeof(int64_t)) {
            if (err != errors::kNone) return writeRawBits(value);
        }
        return err;
    }

    int32_t writeObject(KZClassParameter& parameter) {
        if (const int32_t err = locate([&] { return isOfCode(type_, TypeCode::kObject); })) {
            return err;
        }
        if (!parameter.IsValueSet()) return errors::kBadArgument;

        Refnum refnum = 0;
        vavRef_.GetRefnum(&refnum);
        ObjectHandle& object = parameter.objectHandle();
        if (const int32_t err = functions_.PrepareClassInput(refnum, &object)) return err;
        functions_.DisposeData(type_, data_);
        store(object);
        return functions_.AdoptClassInput(data_, type_);
    }

private:
    /// Fills type_ and then, when `suits()` accepts that type, data_. Succeeds only with data to
    /// write to. Data of another type is laid out otherwise, and a handle in it would be taken for
    /// the value or freed, so a terminal that does not suit keeps its slot as it was.
    template <class Suits>
    int32_t locate(Suits suits) {
        int32_t err = errors::kNone;
        vavRef_.GetVAVInputDatePtr(connector_, nullptr, &type_, &err);
        if (err != errors::kNone) return err;
        if (type_ == nullptr || !suits()) return errors::kBadArgument;
        vavRef_.GetVAVInputDatePtr(connector_, &data_, nullptr, &err);
        return err == errors::kNone && data_ == nullptr ? errors::kBadArgument : err;
    }

    template <class T>
    int32_t store(T value) {
        std::memcpy(data_, &value, sizeof value);
        return errors::kNone;
    }

    template <class T>
    bool holdsExactly(T value) const {
        const NumericKind kind = functions_.GetNumericKind(type_);
        return (kind == NumericKind::kI64 && std::in_range<int64_t>(value)) ||
               (kind == NumericKind::kU64 && std::in_range<uint64_t>(value));
    }

    int32_t writeDouble(double value) {
        const bool traced = parameterType_ == ParameterType::DBL;
        if (traced) {
            TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal,
                          "[PARAMTEST] Double input term before val=%f", value);
        }
        int32_t err = errors::kNone;
        vavRef_.SetTerminalFromDouble(connector_, value, &err);
        if (traced) {
            TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal,
                          "[PARAMTEST] Double input term after val=%f err=%d", value, err);
        }
        return err;
    }

    /// For a terminal that holds an unsigned number but is of no kind that a double converts to,
    /// such as an enumeration. Only a plain number of T's width takes the bits.
    template <class T>
    int32_t writeRawBits(T value) {
        const int32_t err = locate([&] { return plainNumberWidth(type_->code) == sizeof(T); });
        TRACE_MESSAGE(tags::kKZUtils, kCopyToTerminal,
                      "After GetVAVInputDatePtr:err[%d],connPN[%d],type[%d],pData[%x]", err,
                      connector_, static_cast<int>(parameterType_), lowBits(data_));
        return err == errors::kNone ? store(value) : err;
    }

    I_VAVRef& vavRef_;
    const KZCIntFunctions2010 functions_;
    const uint32_t connector_;
    const ParameterType parameterType_;
    void* data_ = nullptr;
    TypeDescriptor type_ = nullptr;
};

/// Marks an instantiation VAV as running on this thread for as long as it lives. Runs nest on one
/// thread, so the marks form a stack.
class Instantiation : private ox::zud::Noncopyable {
public:
    Instantiation(uint32_t serviceHandle, const String& name)
        : serviceHandle_(serviceHandle), name_(name), outer_(std::exchange(innermost_, this)) {}
    ~Instantiation() { innermost_ = outer_; }

    /// Whether this run was caused by a run of the same VAV.
    bool needsItself() const {
        for (const Instantiation* run = outer_; run != nullptr; run = run->outer_) {
            if (run->serviceHandle_ == serviceHandle_ && run->name_ == name_) return true;
        }
        return false;
    }

private:
    static inline thread_local const Instantiation* innermost_ = nullptr;

    const uint32_t serviceHandle_;
    const String& name_;
    const Instantiation* const outer_;
};

/// Runs the VAV with `parameter` in the place of its first class output.
void runInto(KZClassParameter& parameter, VAVInfo& vav, uint32_t serviceHandle, uint32_t requestId,
             StatusChain& status) {
    for (TerminalParam* terminal : vav.terminals()) {
        if (terminal->isOutput() && terminal->parameter()->type() == ParameterType::Class) {
            const TerminalLoan loan(*terminal, parameter);
            return upcalls::runVAV(serviceHandle, vav, requestId, status);
        }
    }
    upcalls::runVAV(serviceHandle, vav, requestId, status);
}

/// Gives a value to the inputs that get theirs from the runtime and not from the request.
void supplyValue(TerminalParam& input, uint32_t serviceHandle, uint32_t requestId,
                 StatusChain& status) {
    IKZParameter* parameter = input.parameter();
    if (parameter->type() == ParameterType::Class) {
        _RunClassInstantiationVAV(serviceHandle, requestId,
                                  static_cast<KZClassParameter*>(parameter), status);
    } else if (input.name() == L"OX_wsHandle") {
        TerminalParam::FillHandleParamValue(parameter, serviceHandle, status);
    } else if (requestId != 0 && input.name() == L"httpRequestID") {
        TerminalParam::FillHandleParamValue(parameter, requestId, status);
    }
}

}  // namespace

void PopulateInputTerminals(VAVInfo& vav, I_AppRef* app, I_VAVRef* vavRef, uint32_t serviceHandle,
                            StatusChain& status, uint32_t requestId) {
    const FunctionTraceGuard trace(tags::kKZUtilsCalls, "KZUtils::PopulateInputTerminals");
    for (TerminalParam* terminal : vav.terminals()) {
        if (status.isError()) return;
        IKZParameter* parameter = terminal->parameter();
        if (terminal->isOutput()) {
            StatusChain dropped = StatusChain::cleared();
            CopyParamDataFromTerminal(parameter, app, vavRef, terminal->connPaneNum(),
                                      /*skipClass=*/true, dropped);
            continue;
        }
        supplyValue(*terminal, serviceHandle, requestId, status);
        if (parameter->IsValueSet()) {
            CopyParamDataToTerminal(parameter, vavRef, terminal->connPaneNum(), status);
            TraceTerminalValue(terminal, status);
        }
    }
}

void CopyParamDataToTerminal(IKZParameter* parameter, I_VAVRef* vavRef, uint32_t connector,
                             StatusChain& status) {
    const FunctionTraceGuard trace(tags::kKZUtilsCalls, kCopyToTerminal);
    if (status.isError()) return;
    if (vavRef->GetCIntFuncTable() == nullptr) {
        TRACE_MESSAGE(tags::kKZUtils, trace.where(), "funcTable (%x)", lowBits(nullptr));
        return status.setCode(codes::kBadEngineData);
    }

    const ParameterType type = parameter->type();
    TerminalWriter writer(*vavRef, connector, type);
    int32_t err = errors::kNone;
    if (isTextType(type)) {
        err = writer.writeText(static_cast<KZStringParameter*>(parameter)->value());
    } else if (isScalarType(type)) {
        static_cast<KZScalarParameter*>(parameter)->visitValue(
            [&](auto value) { err = writer.writeNumber(value); });
    } else if (type == ParameterType::Class) {
        if (!writer.supportsClasses()) return status.setCode(codes::kUnsupportedType);
        err = writer.writeObject(*static_cast<KZClassParameter*>(parameter));
    } else {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "CopyParamDataToTerminal_ unsupported Rizad datatype; type=[%d] "
                    "connPaneNum=[%d]",
                    static_cast<int>(type), connector);
        return status.setCode(codes::kUnsupportedType);
    }

    if (err == errors::kNone) return;
    TRACE_ERROR(runtimeTraceLogger, trace.where(),
                "CopyParamDataToTerminal_ copy data to terminal failed; type=[%d] connPaneNum=[%d]",
                static_cast<int>(type), connector);
    status.setCode(codes::kValueRefused);
}

void _RunClassInstantiationVAV(uint32_t serviceHandle, uint32_t requestId,
                               KZClassParameter* parameter, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kKZUtilsCalls, "KZUtils::_RunClassInstantiationVAV");
    if (status.isError()) return;

    const String& name = parameter->instantiationVAV();
    const Instantiation instantiation(serviceHandle, name);
    // The outer run of the same VAV writes the error line.
    if (instantiation.needsItself()) return status.setCode(codes::kUnsupportedType);

    const std::unique_ptr<VAVInfo> vav = upcalls::findVAV(serviceHandle, name, status);
    if (status.code() == codes::kUnknownService) return;
    if (status.isError()) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), "Instantiation VAV [%s] not found",
                    ANSIString(name).c_str());
        return;
    }

    runInto(*parameter, *vav, serviceHandle, requestId, status);
    if (status.isError()) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), "Error running instantiation VAV [%s]",
                    ANSIString(vav->GetName()).c_str());
    }
}

}  // namespace ws::bridge::KZUtils
