#pragma once

#include "service_model/IKZParameter.h"
#include "service_model/OwningList.h"

namespace ws::shared {

/// An array, which owns its elements.
///
/// The elements of an array of n > 1 dimensions are arrays of n - 1, down to the base array, whose
/// elements are the values. Until the array is filled each level has one element, and that of the
/// base array is the prototype from which values are cloned. An array that is not set renders no
/// element; one that is renders those that are set.
class WSRUNTIME_API KZArrayParameter final : public IKZParameter {
public:
    /// Builds every level, and leaves the base array empty for its prototype.
    explicit KZArrayParameter(uint32_t numDims = 0);
    ~KZArrayParameter() override;

    uint32_t numDims() const noexcept { return numDims_; }
    /// Leaves the levels as they are.
    void SetNumDims(uint32_t numDims) noexcept { numDims_ = numDims; }

    int32_t elementCount() const noexcept { return elementCount_; }
    std::span<IKZParameter* const> elements() noexcept { return elements_.items(); }
    std::span<const IKZParameter* const> elements() const noexcept { return elements_.items(); }

    void addElementToEndOfList(std::unique_ptr<IKZParameter> element);
    /// Null when there is no element.
    std::unique_ptr<IKZParameter> removeTailElement() noexcept;

    // One walk at a time, which ends with null. Unlike elements(), it changes the object.
    IKZParameter* getFirstElement() noexcept;
    IKZParameter* getNextElement() noexcept;

    /// The innermost level, reached through the first elements. Null if a level is missing.
    KZArrayParameter* GetBaseArray() noexcept;

    /// Marks every level, but no value.
    void ValueSet(bool isSet) noexcept;

    /// Back to an array that was never filled, and so for every array inside the prototype.
    WSRUNTIME_LOCAL void resetToPrototype();

    /// Drops all values and grows to these sizes, the outermost first, with clones of the
    /// prototype; the array is left unset. There must be a prototype, and a positive size for each
    /// dimension.
    WSRUNTIME_LOCAL void reshape(std::span<const int32_t> sizes);

    /// Appends the XML, with names, of all values in row-major order.
    void GetFlattenedXMLValue(String& out, StatusChain& status) const;

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return isSet_; }
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

private:
    /// The first element of an array of several dimensions, otherwise null.
    WSRUNTIME_LOCAL const KZArrayParameter* nextLevel() const noexcept;
    WSRUNTIME_LOCAL KZArrayParameter* nextLevel() noexcept;

    WSRUNTIME_LOCAL void growTo(std::span<const int32_t> sizes);
    WSRUNTIME_LOCAL void appendDimSizes(String& out) const;
    WSRUNTIME_LOCAL void appendElements(TerminalOutputType outputType, bool withName, String& out,
                                        StatusChain& status) const;

    uint32_t numDims_;
    int32_t elementCount_ = 0;
    OwningList<IKZParameter> elements_;
    bool isSet_ = false;
};

}  // namespace ws::shared
