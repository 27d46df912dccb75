#pragma once

// All that a web server needs. It starts the runtime with InitWSRuntime, makes a WebServiceInfo for
// each service directory and gives it to the ServiceManager. For each request it asks the
// descriptor for a match, runs that with an IRequestAPIHandler of its own, and renders the VAVInfo.

#include "runtime/IRequestAPIHandler.h"
#include "runtime/ServiceManager.h"
#include "runtime/WSRuntime.h"
#include "runtime/descriptor/WebServiceInfo.h"
#include "service_model/StatusCodes.h"
#include "service_model/Unzipper.h"
#include "service_model/VAVInfo.h"
#include "zud/Utf8.h"
