#pragma once
// Geometry of the base-ten fractional-octave bands at the positions of the band-label lists: exact mid-band
// frequencies, band edges and the range of bands a sample rate can carry.

#include "Indexes.h"

namespace quorvix {

// Inclusive band indexes; empty when last < first.
struct BandRange {
    int first = 0;
    int last = -1;
    int count() const { return last < first ? 0 : last - first + 1; }
};

int bandsPerOctave(BandMode mode);
int bandLabelCount(BandMode mode);
double bandMidFrequency(BandMode mode, int index);
double bandLowerEdge(BandMode mode, int index);
double bandUpperEdge(BandMode mode, int index);

// Negative first means the lowest band, negative last the highest; last drops every band whose upper edge does
// not lie below the Nyquist frequency (20k at 48 kHz, 16k at 44.1 kHz).
BandRange clampBandRange(BandMode mode, double rate, int first, int last);

} // namespace quorvix
