#include "zud/osdep/SampleLibrary.h"

#include "zud/StatusChain.h"

namespace {

class Sample final : public test::ISample {
public:
    void addRef() override { ++references_; }
    void release() override { --references_; }
    int references() const override { return references_; }

private:
    int references_ = 0;
} sample;

}  // namespace

/// Returns the object even for a wrong id, so that only the status tells.
extern "C" [[gnu::visibility("default")]] void* GetSample(uint32_t id,
                                                          ox::zud::StatusChain* status) {
    status->setCode(id == test::ISample::kId ? 0 : -1);
    return static_cast<test::ISample*>(&sample);
}
