#pragma once

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <vector>

#include "Instrument/interest_rate_swap.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs_aad.h"
#include "Zivuzevad/calibration/ir/hjm/work_array.h"

namespace quvira::hjm_swaption_details
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption";

// The adjoints array of both value_aad overloads must not be null.
void check_adjoints(double const* adjoints);
// A strike must be a finite number: NaN or infinity would price NaN without a word.
void check_strike(char const* function, double strike);

// What value_from_boundary finds that its reverse pass reads again: the boundary's unit normal e and, per date j,
// the distance d_j = (D_j + x).e and normalcdf(-d_j), laid out in that order after `data`.
struct boundary_pieces
{
    static size_t size(size_t dates, size_t factors) { return factors + 2 * dates; }
    boundary_pieces(double* data, size_t dates, size_t factors)
        : e(data, factors), d(data + factors), cdf(data + factors + dates)
    {
    }

    vector<double> e;
    double*        d;
    double*        cdf;
    bool           on_boundary = false;  // |g| at least the machine epsilon: the price reads D through d
};

// The swap's value at strike K in a factor state, with its gradient and Hessian there: the instrument that the
// boundary search and the initial root work on. value() keeps the state's discount factors for the other two, in
// storage of its own or in the caller's (a record's, reused).
class swap_in_state
{
public:
    swap_in_state(interest_rate_swap const& swap, double K, matrix<double> const& D)
        : swap_(swap), K_(K), D_(D), own_P_(swap.dfs().size(), 0.0), own_A_(own_P_.size(), 0.0), P_(own_P_),
          A_(own_A_)
    {
    }
    swap_in_state(interest_rate_swap const& swap, double K, matrix<double> const& D, std::vector<double>& P,
                  std::vector<double>& A)
        : swap_(swap), K_(K), D_(D), P_(P), A_(A)
    {
        P_.resize(swap.dfs().size());
        A_.resize(P_.size());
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
    std::vector<double>       own_P_, own_A_;
    std::vector<double>&      P_;
    std::vector<double>&      A_;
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
