#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "Instrument/interest_rate_swap.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs_aad.h"

namespace quvira::hjm_swaption_details
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption";

// The swap's value at strike K in a factor state, with its gradient and Hessian there: the instrument that the
// boundary search and the initial root work on. value() keeps the state's discount factors for the other two.
class swap_in_state
{
public:
    swap_in_state(interest_rate_swap const& swap, double K, matrix<double> const& D)
        : swap_(swap), K_(K), D_(D), P_(swap.dfs().size(), 0.0), A_(P_.size(), 0.0)
    {
    }

    double value(vector<double> const& z)
    {
        model_dfs(P_, z, D_, swap_.dfs());
        return swap_.value(K_, P_);
    }
    void gradient(vector<double> const& z, vector<double>& g)
    {
        std::fill(A_.begin(), A_.end(), 0.0);
        swap_.swap_value_aad(1.0, K_, P_, A_);
        model_dfs_aad(g, D_, z, A_);
    }
    void hessian(matrix<double>& H) { swap_.swap_value_aad_second(H, 1.0, D_, K_, P_); }

private:
    interest_rate_swap const& swap_;
    double                    K_;
    matrix<double> const&     D_;
    std::vector<double>       P_, A_;
};

// e = g / |g|; returns |g| (e is left alone when it is 0).
inline double unit_normal(vector<double> const& g, vector<double>& e)
{
    double r = 0.0;
    for (size_t k = 0, f = g.size(); k < f; ++k)
        r += g[k] * g[k];
    r = std::sqrt(r);
    if (r == 0.0)
        return r;
    double const inverse = 1.0 / r;
    for (size_t k = 0, f = g.size(); k < f; ++k)
        e[k] = g[k] * inverse;
    return r;
}

// (row + x).e, row given entry by entry.
template <class Row>
double distance(Row const& row, vector<double> const& x, vector<double> const& e)
{
    double sum = 0.0;
    for (size_t k = 0, f = e.size(); k < f; ++k)
        sum += (row(k) + x[k]) * e[k];
    return sum;
}
}  // namespace quvira::hjm_swaption_details
