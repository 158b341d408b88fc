#pragma once
// Axis labels of spectrum and band values in each spectrum unit, built from the input unit.

#include <string>

#include "Indexes.h"

namespace quorvix {

// amplitude, rms: the unit; power: unit^2; psd: unit^2/Hz; rmssd: unit/sqrt(Hz); esd: unit^2*s/Hz. A compound
// unit is set in parentheses before a power ("(m/s^2)^2"); without a unit the plain factors remain.
std::string spectrumUnitLabel(const std::string& inputUnit, SpectrumUnit unit);

} // namespace quorvix
