/*
 * Passes each request for an engine interface on to interfaceOfTest, which the test program
 * exports.
 */
#include "zud/StatusChain.h"

#pragma GCC visibility push(default)
extern "C" {

void* interfaceOfTest(uint32_t id, ox::zud::StatusChain* status);

void* GetInterface(uint32_t id, ox::zud::StatusChain* status) {
    return interfaceOfTest(id, status);
}
}
#pragma GCC visibility pop
