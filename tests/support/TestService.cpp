/*
 * Defines exported C functions that tell TestServiceCalled which entry of which service was
 * called, with the arguments received. The macros build on one another, so the one chosen for a
 * service decides how far its set of entries reaches.
 */
#include "support/TestService.h"

#define ENTRY extern "C" __attribute__((visibility("default"))) void

// For Alpha and Init this defines AlphaInit() and passes the literals "Alpha" and "Init", so the
// views in ServiceCall stay valid after the call.
#define STATE_ENTRY(service, entry)            \
    ENTRY service##entry() {                   \
        TestServiceCalled({#service, #entry}); \
    }

#define UP_TO_RUN(service)                                              \
    ENTRY service##Run(ws::shared::IZELInfo* vav, uint32_t requestId) { \
        TestServiceCalled({#service, "Run", vav, requestId});           \
    }
#define UP_TO_INIT(service) UP_TO_RUN(service) STATE_ENTRY(service, Init)
#define UP_TO_PAUSE(service) UP_TO_INIT(service) STATE_ENTRY(service, Pause)
#define UP_TO_RESUME(service) UP_TO_PAUSE(service) STATE_ENTRY(service, Resume)
#define UP_TO_FINALIZE(service) UP_TO_RESUME(service) STATE_ENTRY(service, Finalize)
#define ALL_ENTRIES(service)                                                      \
    UP_TO_FINALIZE(service)                                                       \
    ENTRY service##SetSysAdminManager(ws::oxws::SysAdminManager* manager) {       \
        TestServiceCalled({#service, "SetSysAdminManager", nullptr, 0, manager}); \
    }

// NoInit gets NoInitRun and nothing more.
UP_TO_RUN(NoInit)
UP_TO_INIT(NoPause)
UP_TO_PAUSE(NoResume)
UP_TO_RESUME(NoFinalize)
UP_TO_FINALIZE(Plain)
ALL_ENTRIES(Alpha)
ALL_ENTRIES(Beta)
ALL_ENTRIES(ROZUSysAdmin)
