#pragma once

#include <cstdint>

#include "host_bridge/EngineTypes.h"
#include "service_model/Foundation.h"
#include "zud/kz/StringHandleArray.h"

namespace ws::shared {
class IKZParameter;
class KZClassParameter;
class TerminalParam;
class VAVInfo;
}  // namespace ws::shared

namespace ws::bridge {

class I_AppRef;
class I_VAVRef;
struct CInterfaceFunctionTable;

/// Moves values between the parameters of a VAV description and the terminals of a prepared VAV,
/// and reaches a service's engine for the request functions.
///
/// A function that takes a status does nothing when that holds an error. References are lent for
/// the call. Besides the codes they set, the marshalling functions can throw std::bad_alloc.
namespace KZUtils {

using ox::zud::kz::StringHandleArray;

/// Writes every input that has a value, after giving "OX_wsHandle" the service handle,
/// "httpRequestID" the request id unless that is 0, and each class input an object from its
/// instantiation VAV. The outputs take the values that their terminals hold before the run.
void PopulateInputTerminals(shared::VAVInfo& vav, I_AppRef* app, I_VAVRef* vavRef,
                            uint32_t serviceHandle, StatusChain& status, uint32_t requestId);

/// Numbers are converted to the terminal's own kind. Timestamps and composites cannot be inputs.
/// A terminal whose engine type is of another kind than the parameter's is refused with
/// kValueRefused and left as it was.
void CopyParamDataToTerminal(shared::IKZParameter* parameter, I_VAVRef* vavRef, uint32_t connector,
                             StatusChain& status);

/// When the engine has no data for the connector, or data of another kind than the parameter's,
/// the parameter and the status stay as they are.
/// An object that a class parameter takes keeps `app` alive.
void CopyParamDataFromTerminal(shared::IKZParameter* parameter, I_AppRef* app, I_VAVRef* vavRef,
                               uint32_t connector, bool skipClass, StatusChain& status);

/// Decodes engine data. Data of another kind than the parameter's, at any depth, sets
/// kBadEngineData. An array takes exactly the engine's shape; an empty one is left unset, with only
/// its prototype.
void _FillParamValueFromKZ(shared::IKZParameter* parameter, I_AppRef* app, I_VAVRef* vavRef,
                           void* data, TypeDescriptor type, bool skipClass, StatusChain& status);

/// Runs the parameter's instantiation VAV, whose first class output fills the parameter. Sets
/// kUnsupportedType for a VAV that needs itself, directly or through others.
void _RunClassInstantiationVAV(uint32_t serviceHandle, uint32_t requestId,
                               shared::KZClassParameter* parameter, StatusChain& status);

void TraceTerminalValue(shared::TerminalParam* terminal, StatusChain& status);

/// Gives an object back to the engine of `app`, an I_AppRef, when a class parameter lets it go.
void ReleaseClassObject(ObjectHandle object, void* app) noexcept;

/// Valid while the service is loaded. Null with kNoApplicationReference or kNoCallInTable.
const CInterfaceFunctionTable* GetCIntFuncTableForService(uint32_t serviceHandle,
                                                          StatusChain& status);

/// Has the service's engine make or resize the handle in `destination` and store the text in it.
void CopyTextToStringHandle(uint32_t serviceHandle, const char* text, int32_t length,
                            HostStringHandle* destination, StatusChain& status);

/// Resizes an existing array and returns its former count. The table's engine disposes of the
/// elements that go; new ones are empty strings. `newSize` must not be negative.
int32_t ResizeHandleArray(const CInterfaceFunctionTable* table, StringHandleArray::Handle* array,
                          int32_t newSize, StatusChain& status);

int32_t ResizeHandleArrayForService(uint32_t serviceHandle, StringHandleArray::Handle* array,
                                    int32_t newSize, StatusChain& status);

}  // namespace KZUtils
}  // namespace ws::bridge
