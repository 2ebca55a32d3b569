#pragma once

#include <memory>

#include "Random/random.h"

namespace quvira::random_detail
{
// Sobol points (Joe-Kuo direction numbers, as Boost.Random tabulates them) of dimension
// D·B = number_of_simulation_dates × number_of_brownians, one point per path.
//
// The stream is a sequence of batches of D·B·P values (P = number_of_paths_per_batch): batch k holds
// the points kP .. kP+P-1, and the value of date s, Brownian b and path p lies at s·B·P + b·P + p, taken
// from coordinate s·B + b of the path's point. So a discard count of k·D·B·P skips k whole batches;
// other counts move inside a batch in the same layout. The first point is the sequence's first
// non-zero one.
//
// use_shift: every coordinate is xored with a 64-bit word from SplitMix64 at the seed (a random digital
// shift, which keeps the points a digital net); without it the plain sequence comes out whatever the seed.
//
// With the Brownian bridge, coordinate j·B + b is the j-th normal of Brownian b's bridge over the dates,
// so the first coordinates, the best spread ones, shape the coarsest points. The Gaussians are the
// bridge's increments over unit steps, independent standard normals; the uniforms are their normal CDF.
// The bridge needs a batch whole: a call asking for a whole batch has it built in its own buffer; for a part
// of one the generator builds the batch once and keeps it (D·B·P doubles, from the first such call) while
// draws stay inside it, so a batch drawn in pieces costs what one call does. Either way D·P of scratch.
std::shared_ptr<random> make_sobol_random(random_settings const& settings, bool brownian_bridge);
}  // namespace quvira::random_detail
