#pragma once

// All that a C service needs. The library of a service called Name defines these entries:
//
//     WSRUNTIME_ENTRY void NameRun(ws::shared::IZELInfo* method, uint32_t requestId);
//     WSRUNTIME_ENTRY void NameInit();
//     WSRUNTIME_ENTRY void NamePause();
//     WSRUNTIME_ENTRY void NameResume();
//     WSRUNTIME_ENTRY void NameFinalize();
//
// Run is called on many threads at once, and also while one of the others is running.

#include "request_api/RequestAPI.h"
#include "service_model/IZELInfo.h"

/// Lets the runtime find a function of the service by its plain name.
#define WSRUNTIME_ENTRY extern "C" __attribute__((visibility("default")))
