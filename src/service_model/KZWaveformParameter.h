#pragma once

#include "service_model/KZClusterParameter.h"

namespace ws::shared {

/// A cluster of the start time "t0", the interval "dt", the samples "Y" and "error".
class WSRUNTIME_API KZWaveformParameter : public KZClusterParameter {
public:
    ~KZWaveformParameter() override;

    IKZParameter* cloneYourself() const override = 0;

protected:
    /// Adds "t0" and "dt".
    explicit KZWaveformParameter(ParameterType type);

    /// Clones the elements, and takes neither the name nor the set flag.
    KZWaveformParameter(const KZWaveformParameter& source);

    /// Adds "error", a cluster of "status", "code" and "source".
    void addErrorCluster();
};

/// A waveform whose "Y" is a one-dimensional array of scalars.
class WSRUNTIME_API KZAnalogWaveformParameter final : public KZWaveformParameter {
public:
    explicit KZAnalogWaveformParameter(ParameterType elementType);
    KZAnalogWaveformParameter(const KZAnalogWaveformParameter& source) = default;
    ~KZAnalogWaveformParameter() override;

    ParameterType elementType() const noexcept { return elementType_; }

    IKZParameter* cloneYourself() const override;

private:
    ParameterType elementType_;
};

/// A waveform whose "Y" is a cluster of "transitions" (U32, one dimension) and "data" (U8, two).
class WSRUNTIME_API KZDigitalWaveformParameter final : public KZWaveformParameter {
public:
    KZDigitalWaveformParameter();
    KZDigitalWaveformParameter(const KZDigitalWaveformParameter& source) = default;
    ~KZDigitalWaveformParameter() override;

    IKZParameter* cloneYourself() const override;
};

}  // namespace ws::shared
