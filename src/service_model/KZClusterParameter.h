#pragma once

#include "service_model/IKZParameter.h"
#include "service_model/OwningList.h"

namespace ws::shared {

/// Named elements in a fixed order, which the cluster owns. It renders all of them, set or not.
class WSRUNTIME_API KZClusterParameter : public IKZParameter {
public:
    explicit KZClusterParameter(ParameterType type = ParameterType::Cluster);
    ~KZClusterParameter() override;

    int32_t elementCount() const noexcept { return elementCount_; }
    std::span<IKZParameter* const> elements() noexcept { return elements_.items(); }
    std::span<const IKZParameter* const> elements() const noexcept { return elements_.items(); }

    void addElementToEndOfList(std::unique_ptr<IKZParameter> element);
    /// Null when there is no element.
    std::unique_ptr<IKZParameter> removeTailElement() noexcept;

    // One walk at a time, which ends with null. Unlike elements(), it changes the object.
    IKZParameter* getFirstElement() noexcept;
    IKZParameter* getNextElement() noexcept;

    /// Marks the cluster, but no element.
    void ValueSet(bool isSet) noexcept { isSet_ = isSet; }

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return isSet_; }
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

protected:
    WSRUNTIME_LOCAL void addClonesOf(const KZClusterParameter& source);

private:
    int32_t elementCount_ = 0;
    OwningList<IKZParameter> elements_;
    bool isSet_ = false;
};

}  // namespace ws::shared
