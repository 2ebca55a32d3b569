#pragma once

#include <memory>
#include <vector>

#include "Instrument/instrument_ir_swaption.h"
#include "Market/discount_curve.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Util/tenor.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class model_cheyette;

// One target of the Cheyette calibration: a European swaption quoted at one or more strikes, priced in a one-factor
// Cheyette model as a mixture over the quadrature of the model's state ratio r (model_cheyette::density). Given a
// node x = r, each discount factor is P_j exp(L_j(y)), L_j(y) = (G_j - G_0) - y ((G_j + x)^2 - (G_0 + x)^2) / 2, with
// G the first factor's integral decays normalised by the skew (G - lambda) / kappa and y the variance state; y is
// inverse Gaussian given x, so each leg's exercise probability beyond the swap's zero y* is a first-passage
// probability (inverse_gaussian_distribution) of drift G_k + x. Immutable; every valuation works in locals.
class ZIVUZEVAD_EXPORT calibration_ir_cheyette_swaption
{
public:
    // The eight arguments make the held instrument_ir_swaption, unchanged and in order.
    calibration_ir_cheyette_swaption(bool is_call, std::shared_ptr<discount_curve const> const& curve,
                                     datetime const& expiry, datetime const& end, tenor const& frequency,
                                     std::shared_ptr<day_count_convention const> const& day_count,
                                     std::vector<double> const& strikes, bool physical_settlement);

    datetime                                             expiry() const { return swaption_->swap()->expiry(); }
    double                                               swap_rate() const { return swaption_->swap()->swap_rate(); }
    std::shared_ptr<instrument_ir_swaption const> const& swaptions() const { return swaption_; }

    // out = one model normal volatility per strike, in strike order: the mixture price over the density at
    // `variance` (the model's variance at the expiry) turned into a volatility; a price at or below the intrinsic
    // value gives 0. The skew's sign carries through the normalised decays. Where the model's variance at the
    // expiry is so small that the mixture loses its digits (a vanishing skew), the price moves smoothly over to
    // the skew-free (HJM) price, which it is at a zero skew; the law is then not needed.
    void values(std::vector<double>& out, std::shared_ptr<model_cheyette const> const& model, double variance) const;
    // The same over a law computed beforehand, model->density(weights, nodes, variance): targets that share an
    // expiry, or fits whose trial leaves the expiry's variance alone, need not solve for it again.
    void values(std::vector<double>& out, model_cheyette const& model, vector<double> const& weights,
                vector<double> const& nodes) const;

    // The price given the node x: the boundary search from y (which receives the boundary; a NaN start counts as
    // 0), a warning when it does not converge, then the conditional price there. G holds one normalised integral
    // decay per swap date (N x 1).
    double value(double& y, double x, double K, matrix<double> const& G, bool is_call,
                 unsigned long long max_iterations, double tolerance) const;

    // A closed-form alternative to values(), appended to out (not cleared): a displaced-diffusion Black price whose
    // skew b and volatility are averages over `dates` of the model's local skew and volatility of the swap rate, at
    // the state x that reproduces today's forward swap rate at each date. The averaging weights each date's skew by
    // Y, the running sum of the running variance Q times the date's variance (a weight that favours late dates).
    // Dates on or before the valuation date are skipped; a date after the expiry, a state search that does not
    // converge within 100 steps, a skew that is not positive, a flat swap rate or no processed date fail clearly.
    void value_approxitmation(std::vector<double>& out, std::shared_ptr<model_cheyette const> const& model,
                              std::vector<datetime> const& dates) const;

private:
    friend struct calibration_ir_cheyette_swaption_access;

    bool   swap_root_finder(matrix<double> const& G, double K, double x, double& y, unsigned long long max_iterations,
                            double tolerance) const;
    // The same search given the swap's coefficients in its discount factors at strike K (see swap_coefficients).
    bool   swap_root_finder(matrix<double> const& G, std::vector<double> const& coefficients, double x, double& y,
                            unsigned long long max_iterations, double tolerance) const;
    // A bracketed search for the same zero where Newton fails; y receives it when found.
    bool swap_root_bracketed(matrix<double> const& G, std::vector<double> const& coefficients, double x,
                             double& y) const;
    // V = sum_j c_j D_j at strike K: c, read from the value's gradient at unit factors.
    std::vector<double> swap_coefficients(double K) const;
    double price(matrix<double> const& G, double K, double x, double y, bool is_call) const;
    // The same with the exercise side given: beyond the boundary (above) or short of it.
    double price(matrix<double> const& G, double K, double x, double y, bool is_call, bool above) const;
    // The first factor's integral decay at each swap date (N x 1).
    matrix<double> integral_decays(model_cheyette const& model) const;
    // G_j = (first factor's integral decay at swap date j - lambda) / kappa, kappa the skew at the expiry with its
    // sign.
    matrix<double> normalised_decays(model_cheyette const& model) const;
    // The quadrature mixture of the conditional prices at strike K over nodes z with weights w.
    double mixture_price(double K, matrix<double> const& G, vector<double> const& w, vector<double> const& z) const;
    // The price at strike K without skew, the HJM (Gaussian) model's: G the integral decays, v the skew-free
    // variance to the expiry.
    double gaussian_price(double K, matrix<double> const& G, double v) const;

    std::shared_ptr<instrument_ir_swaption const> swaption_;
};
}  // namespace quvira
