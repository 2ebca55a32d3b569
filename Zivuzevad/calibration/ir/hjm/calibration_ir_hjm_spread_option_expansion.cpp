#include <cmath>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
using namespace hjm_spread_details;

// With weights a_j P_j / A (a_j the annuity coefficients), g is the mean, -2H the covariance and 6T the third
// central moment of the relative loadings e_j = D_j - D_0: the derivatives of log A in the state, since
// d log P_j / dx = -e_j. Each entry is its own weighted annuity, the annuity being linear in its vector.
double calibration_ir_hjm_spread_option::annuity_approximation(tensor<double>& T, matrix<double>& H,
                                                               vector<double>& g, vector<double> const& x,
                                                               matrix<double> const& D,
                                                               std::shared_ptr<interest_rate_swap const> const& swap) const
{
    if (!swap)
        details::check_fail("annuity_approximation", file, __LINE__, "swap is null!");
    size_t const nf = x.size();
    auto const&  dims = T.dimensions();
    if (D.columns() != nf || g.size() != nf || H.rows() != nf || H.columns() != nf || dims.size() != 3 ||
        dims[0] != nf || dims[1] != nf || dims[2] != nf)
        details::check_fail("annuity_approximation", file, __LINE__,
                            make_check_message("expected a point of one entry per factor of the ", D.columns(),
                                               "-column decomposition, with g, H and T of as many entries per ",
                                               "dimension, got ", nf, ", ", g.size(), ", ", H.rows(), " x ",
                                               H.columns(), " and a tensor of ", dims.size(), " dimensions"));
    size_t const        n = swap->all_dates().size();
    std::vector<double> P(n, 0.0), U(n), W(n);
    model_dfs(P, x, D, swap->dfs());
    double const A        = swap->annuity(P);
    auto const   relative = [&](size_t j, size_t k) { return D(j, k) - D(0, k); };

    for (size_t k = 0; k < nf; ++k)
    {
        model_dfs(P, x, D, swap->dfs());
        for (size_t j = 0; j < n; ++j)
            P[j] *= relative(j, k);
        g[k] = swap->annuity(P) / A;
    }
    double const c2 = 0.5 / A, c3 = 6.0 * A;
    for (size_t k = 0; k < nf; ++k)
    {
        model_dfs(P, x, D, swap->dfs());
        for (size_t j = 0; j < n; ++j)
            P[j] *= relative(j, k) - g[k];
        for (size_t l = 0; l < nf; ++l)
        {
            for (size_t j = 0; j < n; ++j)
                U[j] = (relative(j, l) - g[l]) * P[j];
            H(k, l) = c2 * -swap->annuity(U);
            for (size_t m = 0; m < nf; ++m)
            {
                for (size_t j = 0; j < n; ++j)
                    W[j] = (relative(j, m) - g[m]) * U[j];
                T(k, l, m) = swap->annuity(W) / c3;
            }
        }
    }
    return A * std::exp(dot(g, x, nf));
}

double calibration_ir_hjm_spread_option::spread(model_markovian_hjm const& model, vector<double> const& state) const
{
    check_state("spread", model, state, nullptr);
    auto const&          spread = *calibration_spread_option_;
    matrix<double> const D      = decomposition(model);
    size_t const         nf     = D.columns();
    vector<double>       z(nf);
    for (size_t k = 0; k < nf; ++k)
        z[k] = -D(0, k);
    double const R_long  = swap_rate_expansion(D, state, z, spread.long_swap());
    double const R_short = swap_rate_expansion(D, state, z, spread.short_swap());
    return R_long * spread.long_weight() - spread.short_weight() * R_short;
}

// Each period's cash flow over the annuity, in a state y ~ N(z, I): the annuity's inverse is
// exp(g.y) (1 + r'Hr + T[r, r, r]) / Ahat with r = y - z, and every term is the closed-form Gaussian expectation
// of a lognormal cash flow times that bracket (the cubic part left out for the product P_s P_p / P_e).
double calibration_ir_hjm_spread_option::swap_rate_expansion(matrix<double> const& D, vector<double> const& state,
                                                             vector<double> const& z,
                                                             std::shared_ptr<interest_rate_swap const> const& swap) const
{
    size_t const   nf = state.size();
    vector<double> g(nf);
    matrix<double> H(nf, nf);
    tensor<double> T({nf, nf, nf});
    double const   Ahat = annuity_approximation(T, H, g, z, D, swap);
    double const   c0   = 1.0 + trace(H);
    auto const     t    = partial_traces(T, nf);

    std::vector<double> w(nf), q(nf);
    auto const          K2 = [&] { return c0 + quadratic(w, H, w, nf); };
    auto const          K3 = [&] {
        cubic_slices(T, w, nf, q);
        return K2() - 3.0 * dot(w, t, nf) - dot(w, q, nf);
    };
    // w = row(k) - g + z, and the exponent 0.5 (|row - g|^2 - |row|^2) of the tilt.
    auto const tilt = [&](auto const& row) {
        double e = 0.0;
        for (size_t k = 0; k < nf; ++k)
        {
            double const u = row(k) - g[k];
            w[k]           = u + z[k];
            e += u * u - row(k) * row(k);
        }
        return 0.5 * e;
    };

    auto const& P0   = calibration_spread_option_->dfs();
    auto const& S    = swap->float_start_index();
    auto const& E    = swap->float_end_index();
    auto const& Pay  = swap->float_pay_index();
    double      sum  = 0.0;
    for (size_t i = 0; i < Pay.size(); ++i)
    {
        size_t const s = S[i], e = E[i], p = Pay[i];
        double const tau = swap->float_leg_instrument()->dcf(i);
        double const E_p = tilt([&](size_t k) { return D(p, k); });
        double const F   = K3();
        if (p == e)
        {
            double const E_s = tilt([&](size_t k) { return D(s, k); });
            sum += tau * (K3() * P0[s] * std::exp(E_s) - F * P0[p] * std::exp(E_p));
            continue;
        }
        // The start bond paid at p: the combined row b = D_s + D_p - D_e carries its measure change.
        double E_b = 0.5 * (squared_row(D, e) - squared_row(D, s) - squared_row(D, p));
        for (size_t k = 0; k < nf; ++k)
        {
            double const b = D(s, k) + D(p, k) - D(e, k) - g[k];
            w[k]           = b + z[k];
            E_b += 0.5 * b * b;
        }
        sum += tau * P0[p] * (K2() * (P0[s] / P0[e]) * std::exp(E_b) - F * std::exp(E_p));
    }
    return sum / Ahat;
}
}  // namespace quvira
