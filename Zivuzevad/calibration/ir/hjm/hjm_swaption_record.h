#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/models/hjm_decomposition_record.h"

namespace quvira
{
class calibration_ir_hjm_swaption;

// What a swaption target's value computed that the reverse pass reads again: the model's decomposition record
// and loadings, the boundary state, the boundary's unit normal and each date's distance to it. With it the gradient needs no second decomposition and no second swap evaluation. A record
// belongs to the target and strike that wrote it, and to the model as long as that model is not refilled nor its
// tables set (both checked); keep one per target to reuse its storage, so that repricing allocates nothing.
class ZIVUZEVAD_EXPORT hjm_swaption_record
{
private:
    friend class calibration_ir_hjm_swaption;

    calibration_ir_hjm_swaption const* target_ = nullptr;
    double                             strike_ = 0.0;
    hjm_decomposition_record           decomposition_;
    matrix<double>                     loadings_;
    std::vector<double>                dfs_, sensitivities_;  // the swap's discount factors in a state, and A
    vector<double>                     x_;
    std::vector<double>                pieces_;  // e, then per date d_j and normalcdf(-d_j)
    bool                               on_boundary_ = false;  // |g| above the machine epsilon
};
}  // namespace quvira
