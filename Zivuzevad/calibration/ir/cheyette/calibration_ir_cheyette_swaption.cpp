#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/warning.h"
#include "Math/inverse_gaussian_distribution.h"
#include "Math/root_finding_algorithms.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption_internal.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
using cheyette_swaption_details::conditional_factors;
using cheyette_swaption_details::file;

namespace
{
constexpr double eps = std::numeric_limits<double>::epsilon();

void warn_not_converged()
{
    Warning::warn(SourceLocation{"value", file, 483}, "swap root finder did not converge!", false);
}

// V = sum_j c_j D_j.
double swap_value(std::vector<double> const& c, std::vector<double> const& factors)
{
    double v = 0.0;
    for (size_t j = 0; j < factors.size(); ++j)
        v += c[j] * factors[j];
    return v;
}
}  // namespace

calibration_ir_cheyette_swaption::calibration_ir_cheyette_swaption(
    bool is_call, std::shared_ptr<discount_curve const> const& curve, datetime const& expiry, datetime const& end,
    tenor const& frequency, std::shared_ptr<day_count_convention const> const& day_count,
    std::vector<double> const& strikes, bool physical_settlement)
    : swaption_(std::make_shared<instrument_ir_swaption const>(is_call, curve, expiry, end, frequency, day_count,
                                                               strikes, physical_settlement))
{
}

void calibration_ir_cheyette_swaption::values(std::vector<double>& out, std::shared_ptr<model_cheyette const> const& model,
                                              double variance) const
{
    size_t const   nodes = 2 * model->root_size() - 1;
    vector<double> w(nodes), z(nodes);
    if (cheyette_swaption_details::mixture_share(model->variance(expiry())) > 0.0)
        model->density(w, z, variance);
    values(out, *model, w, z);
}

void calibration_ir_cheyette_swaption::values(std::vector<double>& out, model_cheyette const& model,
                                              vector<double> const& w, vector<double> const& z) const
{
    double const share = cheyette_swaption_details::mixture_share(model.variance(expiry()));
    // The law comes from the caller here: a short node list would be read past, an empty one divide 0 by 0.
    if (share > 0.0 && (w.size() != z.size() || w.size() == 0))
        details::check_fail("values", file, 55,
                            make_check_message("the law needs as many nodes as weights, at least one: got ",
                                               w.size(), " weights and ", z.size(), " nodes"));
    auto const&          swap = *swaption_->swap();
    matrix<double> const G    = share > 0.0 ? normalised_decays(model) : matrix<double>();
    matrix<double> const I    = share < 1.0 ? integral_decays(model) : matrix<double>();
    double const         v    = share < 1.0 ? model.hjm_variance(expiry()) : 0.0;

    out.clear();
    out.reserve(swaption_->strikes().size());
    double const side = swaption_->is_call() ? 1.0 : -1.0;
    for (double const K : swaption_->strikes())
    {
        double p = 0.0;
        if (share == 1.0)
            p = mixture_price(K, G, w, z);
        else
        {
            double const gaussian = gaussian_price(K, I, v);
            p = share == 0.0 ? gaussian : gaussian + share * (mixture_price(K, G, w, z) - gaussian);
        }
        // At or below the intrinsic value no volatility prices the option: its volatility is 0.
        double const intrinsic = swap.annuity() * std::max(side * (swap.swap_rate() - K), 0.0);
        out.push_back(p > intrinsic ? swap.implied_volatility(p, K, side) : 0.0);
    }
}

matrix<double> calibration_ir_cheyette_swaption::integral_decays(model_cheyette const& model) const
{
    auto const&    dates = swaption_->swap()->all_dates();
    matrix<double> G(dates.size(), 1);
    for (size_t j = 0; j < dates.size(); ++j)
    {
        vector<double> view(&G(j, 0), 1);
        model.hjm_model()->integral_decay(dates[j], view);
    }
    return G;
}

matrix<double> calibration_ir_cheyette_swaption::normalised_decays(model_cheyette const& model) const
{
    matrix<double> G      = integral_decays(model);
    double const   lambda = model.parameter().long_term_skew_level();
    double const   kappa  = model.signed_average_skew(expiry());
    for (size_t j = 0; j < G.rows(); ++j)
        G(j, 0) = (G(j, 0) - lambda) / kappa;
    return G;
}

// Each strike's search starts at 0 and carries its root from node to node; nodes of negligible weight are skipped
// but their weight still counts.
double calibration_ir_cheyette_swaption::mixture_price(double K, matrix<double> const& G, vector<double> const& w,
                                                       vector<double> const& z) const
{
    bool const                call = swaption_->is_call();
    std::vector<double> const c    = swap_coefficients(K);
    // A negative skew mirrors the state: the normalised decays fall along the swap, the discount factors rise with
    // the variance state, and a call is exercised below the boundary.
    bool const                above = call == !(G(G.rows() - 1, 0) < G(0, 0));
    double                    W = 0.0, y = 0.0, acc = 0.0;
    for (size_t i = 0; i < w.size(); ++i)
    {
        W += w[i];
        if (eps > std::abs(w[i]))
            continue;
        if (!swap_root_finder(G, c, z[i], y, 30, 1e-10) && !swap_root_bracketed(G, c, z[i], y))
            warn_not_converged();
        acc += price(G, K, z[i], y, call, above) * w[i];
    }
    return acc / W;
}

double calibration_ir_cheyette_swaption::value(double& y, double x, double K, matrix<double> const& G, bool is_call,
                                               unsigned long long max_iterations, double tolerance) const
{
    if (!swap_root_finder(G, K, x, y, max_iterations, tolerance))
        warn_not_converged();
    return price(G, K, x, y, is_call);
}

// The swap's value is linear in its discount factors, V = sum_j c_j D_j: its coefficients serve every evaluation
// and slope of a search, and every node of a mixture.
std::vector<double> calibration_ir_cheyette_swaption::swap_coefficients(double K) const
{
    auto const&         swap = *swaption_->swap();
    size_t const        N    = swap.dfs().size();
    std::vector<double> c(N, 0.0);
    swap.swap_value_aad(1.0, K, std::vector<double>(N, 1.0), c);
    return c;
}

bool calibration_ir_cheyette_swaption::swap_root_finder(matrix<double> const& G, double K, double x, double& y,
                                                        unsigned long long max_iterations, double tolerance) const
{
    return swap_root_finder(G, swap_coefficients(K), x, y, max_iterations, tolerance);
}

// Newton on V(y) from the better of the start and the root of V's quadratic expansion at h.
bool calibration_ir_cheyette_swaption::swap_root_finder(matrix<double> const& G, std::vector<double> const& c,
                                                        double x, double& y, unsigned long long max_iterations,
                                                        double tolerance) const
{
    auto const&         swap = *swaption_->swap();
    auto const&         P    = swap.dfs();
    size_t const        N    = P.size();
    conditional_factors D(G, P, x);
    auto const value = [&](std::vector<double> const& factors) { return swap_value(c, factors); };
    if (std::isnan(y))
        y = 0.0;
    double const V0 = value(D.at(y));

    // A = V''(h) / 2, B = V'(h), C = V(h).
    double const inverse = 1.0 / x;
    double const h       = inverse < 5.0 ? inverse : 5.0;
    double       A = 0.0, B = 0.0;
    auto const&  at_h = D.at(h);
    for (size_t j = 0; j < N; ++j)
    {
        A += c[j] * (0.5 * (0.5 * D.delta(j)) * (0.5 * D.delta(j)) * at_h[j]);
        B += c[j] * (-0.5 * D.delta(j) * at_h[j]);
    }
    double const C  = value(at_h);
    double const y1 = h - 0.5 * (B / A + std::sqrt((B / A) * (B / A) - 4.0 * C / A));
    double const V1 = value(D.at(y1));
    double       V  = V0;
    if (std::abs(V0) > std::abs(V1))
    {
        y = y1;
        V = V1;
    }

    double const annuity = swap.annuity();
    for (unsigned long long k = 0; k < max_iterations; ++k)
    {
        if (std::abs(V / annuity) < tolerance)
            return true;
        double slope = 0.0;
        for (size_t j = 0; j < N; ++j)
            slope -= 0.5 * D.delta(j) * c[j] * D.factors()[j];
        double const step = V / slope;
        if (std::abs(step / y) < tolerance)
            return true;
        y -= step;
        V = value(D.at(y));
    }
    return false;
}

// Newton can overshoot into the far side's exponentials (under a negative skew the discount factors grow with y): a
// bracket widened from the node's mean variance state 1/x around 0, then Brent's method.
bool calibration_ir_cheyette_swaption::swap_root_bracketed(matrix<double> const& G, std::vector<double> const& c,
                                                           double x, double& y) const
{
    auto const&         swap = *swaption_->swap();
    conditional_factors D(G, swap.dfs(), x);
    auto const          value = [&](double at) { return swap_value(c, D.at(at)); };
    double width = 1.0 / x;
    for (int k = 0; k < 200 && std::isfinite(width); ++k, width *= 2.0)
    {
        double const low = value(-width), high = value(width);
        if (std::isnan(low) || std::isnan(high))
            return false;
        if (low * high < 0.0)
        {
            double root = 0.0;
            if (!root_finding_algorithms::brent(value, -width, width, root, 0.0, 1e-10 * swap.annuity(), 1e-15, 200))
                return false;
            y = root;
            return true;
        }
    }
    return false;
}

double calibration_ir_cheyette_swaption::price(matrix<double> const& G, double K, double x, double y,
                                               bool is_call) const
{
    return price(G, K, x, y, is_call, is_call);
}

double calibration_ir_cheyette_swaption::price(matrix<double> const& G, double K, double x, double y, bool is_call,
                                               bool above) const
{
    auto const&  swap  = *swaption_->swap();
    double const sign  = is_call ? 1.0 : -1.0;
    if (!std::isfinite(y))
        return swap.annuity() * std::max(sign * (swap.swap_rate() - K), 0.0);

    // The probability, under date k's measure, that the variance state passes the boundary on the exercise side.
    // Under a negative drift m the law has the mass e^{2m} only (the weight of the date's bond given the node).
    auto const exercise = [&](double m) {
        double const passed = inverse_gaussian_distribution::first_passage_cdf(y, m);
        if (!above)
            return passed;
        return (m < 0.0 ? inverse_gaussian_distribution::first_passage_cdf(INFINITY, m) : 1.0) - passed;
    };
    auto const  m  = [&](size_t k) { return G(k, 0) + x; };
    auto const& P  = swap.dfs();
    // A date ends one period and starts the next, and pays both legs: its probability is computed once.
    std::vector<double> known(P.size(), std::numeric_limits<double>::quiet_NaN());
    auto const          exercise_at = [&](size_t k) {
        if (std::isnan(known[k]))
            known[k] = exercise(m(k));
        return known[k];
    };

    double fixed = 0.0;
    auto const& fixed_pay = swap.fixed_pay_index();
    for (size_t i = 0; i < fixed_pay.size(); ++i)
        fixed += swap.fixed_leg_instrument()->dcf(i) * P[fixed_pay[i]] * exercise_at(fixed_pay[i]);

    double      floating = 0.0;
    auto const& S = swap.float_start_index();
    auto const& E = swap.float_end_index();
    auto const& Pay = swap.float_pay_index();
    for (size_t i = 0; i < Pay.size(); ++i)
    {
        size_t const s = S[i], e = E[i], p = Pay[i];
        double const tau = swap.float_leg_instrument()->dcf(i);
        if (p == e)
        {
            floating += tau * (exercise_at(s) * P[s] - exercise_at(p) * P[e]);
            continue;
        }
        double const r = std::sqrt(m(s) * m(s) + m(p) * m(p) - m(e) * m(e));
        double const g = std::exp(m(s) + m(p) - m(e) - r);
        floating += tau * P[p] * ((P[s] / P[e]) * g * exercise(r) - exercise_at(p));
    }
    double const output = is_call ? floating - K * fixed : K * fixed - floating;
    if (std::isnan(output))
        details::check_fail("price", file, 582,
                            make_check_message("Expected !std::isnan(output) to be true, but got false.  ",
                                               " swaption price is negatif ", output));
    return output > eps ? output : 0.0;
}
}  // namespace quvira
