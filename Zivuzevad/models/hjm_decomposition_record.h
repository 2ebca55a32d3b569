#pragma once

#include <cstddef>
#include <vector>

#include "Zivuzevad/export.h"

namespace quvira
{
class model_markovian_hjm;

// What model_markovian_hjm::decompose computed that its reverse pass reads again: each date's interval, year
// fraction and exponentials, the same for the decomposition date t (b and the covariance at t step from its
// model date), the Cholesky factor at t and the integral decays less b. With it the reverse pass evaluates no
// exponential and searches no date. A record belongs to the model that wrote it and holds until that model's
// next fill() or set_state_parameters(); reuse one per thread to keep its storage.
class ZIVUZEVAD_EXPORT hjm_decomposition_record
{
public:
    size_t number_of_dates() const { return dates_; }

private:
    friend class model_markovian_hjm;

    model_markovian_hjm const* model_ = nullptr;
    size_t                     fill_  = 0;  // the model's fill count when written
    size_t                     table_set_ = 0;  // and its count of set_state_parameters()
    bool                       from_date_ = false;
    size_t                     dates_     = 0;
    std::vector<size_t>        offsets_;  // laid out as hjm::decomposition_pieces says
    std::vector<double>        values_;
};
}  // namespace quvira
