#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Instrument/interest_rate_swap.h"
#include "Market/discount_curve.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Util/tenor.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/hjm_swaption_record.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class model_markovian_hjm;
namespace hjm_swaption_details
{
struct boundary_pieces;
class swap_in_state;
}  // namespace hjm_swaption_details

// One target of the HJM calibration: a European payer option on an interest-rate swap, a caplet when the swap
// has one period. Priced in the space of the model's independent Gaussian factors at expiry: a caplet by
// Black's formula on the volatility of its payment bond, a swaption by the half space beyond the exercise
// boundary (exact with one factor). Immutable and const throughout: targets may be priced concurrently on one
// model, each with its own state and gradient vectors (and record).
class ZIVUZEVAD_EXPORT calibration_ir_hjm_swaption
{
public:
    calibration_ir_hjm_swaption(std::shared_ptr<discount_curve const> const& curve, datetime const& start,
                                datetime const& end, tenor const& frequency,
                                std::shared_ptr<day_count_convention const> const& day_count);
    explicit calibration_ir_hjm_swaption(std::shared_ptr<interest_rate_swap const> const& swap);

    double                                     swap_rate() const { return swaption_->swap_rate(); }
    std::shared_ptr<interest_rate_swap const> const& swaption() const { return swaption_; }

    // The price at `strike`, a finite number (else Error, here and in implied_volatility, initial_root and
    // value_aad). x (one entry per factor) is where the boundary search starts and receives the boundary state; g
    // receives the swap value's gradient there. A caplet leaves both untouched. A search that misses the
    // tolerance still prices from where it stopped (and logs " pv: %f:").
    double value(double strike, model_markovian_hjm const& model, vector<double>& x, vector<double>& g,
                 size_t max_iterations, double tolerance) const;
    // The normal volatility of value(): 0 for a price at most the machine epsilon, 10000 for NaN or +inf.
    // x is the search's start and carries the boundary back, as in value().
    double implied_volatility(double strike, model_markovian_hjm const& model, vector<double>& x,
                              size_t max_iterations, double tolerance) const;
    // The same two, keeping in `record` what the reverse pass reads again (see hjm_swaption_record): the
    // record's overloads of value_aad and implied_volatility_aad below then neither decompose nor search again.
    double value(double strike, model_markovian_hjm const& model, vector<double>& x, vector<double>& g,
                 size_t max_iterations, double tolerance, hjm_swaption_record& record) const;
    double implied_volatility(double strike, model_markovian_hjm const& model, vector<double>& x,
                              size_t max_iterations, double tolerance, hjm_swaption_record& record) const;
    // A first boundary state: one curvature-corrected Newton step from the origin, kept unless it moves the
    // swap value away from zero. A caplet leaves x as it is.
    void initial_root(vector<double>& x, double strike, model_markovian_hjm const& model) const;
    // sqrt(sum_k (dS/dx_k)^2 / T): the normal volatility of the swap rate S at the origin state.
    double swaption_price_approximation(model_markovian_hjm const& model) const;

    // Adds Y x the gradient of value() in the model's state parameters into `adjoints` (at the model's offset;
    // fill_aad carries it on to the parameter set). x is the boundary state value() left; the boundary and its
    // normal are held fixed, which is exact with one factor and for caplets.
    void value_aad(double Y, double strike, model_markovian_hjm const& model, vector<double> const& x,
                   double* adjoints) const;
    // The same for implied_volatility() at the volatility it gave: a volatility that is not a positive finite
    // number (or the 10000 of a non-finite price), a non-finite state or a zero vega add nothing.
    void implied_volatility_aad(double vbar, double vol, double strike, model_markovian_hjm const& model,
                                vector<double> const& x, double* adjoints) const;
    // The same two from a record that this target wrote at this strike (else Error) with this model, not refilled
    // nor its tables set since (else the model's Error): the gradient at the record's boundary state, equal to
    // the overloads above.
    void value_aad(double Y, double strike, model_markovian_hjm const& model, hjm_swaption_record const& record,
                   double* adjoints) const;
    void implied_volatility_aad(double vbar, double vol, double strike, model_markovian_hjm const& model,
                                hjm_swaption_record const& record, double* adjoints) const;

private:
    friend struct calibration_ir_hjm_swaption_access;

    using boundary_pieces = hjm_swaption_details::boundary_pieces;
    using swap_in_state   = hjm_swaption_details::swap_in_state;

    double caplet_value(double strike, matrix<double> const& D) const;
    // The price of a swaption (not a caplet) on the loadings D: the search from x, then the flows beyond the
    // boundary, with the pieces the reverse pass reads kept in `pieces`.
    double swaption_value(double strike, model_markovian_hjm const& model, matrix<double> const& D, swap_in_state& swap,
                          vector<double>& x, vector<double>& g, boundary_pieces& pieces, size_t max_iterations,
                          double tolerance) const;
    // +1 or -1 when the search found no zero and the swap kept that sign along the line it then tried, else 0.
    int    exercise_boundary(swap_in_state& swap, vector<double>& x, vector<double>& g, matrix<double>& H,
                             matrix<double> const& D, size_t max_iterations, double tolerance) const;
    // The boundary's unit normal and each date's distance to it.
    void   locate_dates(matrix<double> const& D, vector<double> const& x, vector<double> const& g,
                        boundary_pieces& pieces) const;
    // The price once the search has stopped at x with the swap's gradient g there: from the located dates, or
    // the swap or nothing when the swap does not depend on the state, or (`one_sign`, from exercise_boundary: no
    // zero, and the swap of that sign along the line then tried) the forward swap or nothing.
    double price_at_boundary(double strike, matrix<double> const& D, swap_in_state& swap, vector<double> const& x,
                             vector<double> const& g, boundary_pieces& pieces, int one_sign = 0) const;
    // From located dates on the boundary.
    double value_from_boundary(double strike, matrix<double> const& D, vector<double> const& x,
                               boundary_pieces& pieces) const;
    // Reverse twins: add Y x the derivative in D into Dbar (x and g held).
    void caplet_value_aad(double Y, double strike, matrix<double> const& D, matrix<double>& Dbar) const;
    void value_from_boundary_aad(double Y, double strike, matrix<double> const& D, vector<double> const& x,
                                 vector<double> const& g, matrix<double>& Dbar) const;
    void value_from_boundary_aad(double Y, double strike, matrix<double> const& D, vector<double> const& x,
                                 boundary_pieces const& pieces, matrix<double>& Dbar) const;
    // The adjoint of the price behind implied_volatility_aad's volatility, or false when it carries nothing.
    bool price_adjoint(double vbar, double vol, double strike, vector<double> const& x, double& Y) const;

    // The guards of implied_volatility around the inversion of a price.
    double volatility_of_price(double price, double strike) const;

    void           check_swap() const;
    void           keep_dcfs();
    void           check_record(char const* function, hjm_swaption_record const& record, double strike) const;
    void           check_state(char const* function, model_markovian_hjm const& model, vector<double> const& x,
                               vector<double> const* g) const;
    matrix<double> decomposition(model_markovian_hjm const& model) const;
    void           initial_root(vector<double>& x, double strike, matrix<double> const& D) const;

    std::shared_ptr<interest_rate_swap const> swaption_;
    std::vector<double>                       fixed_dcfs_, float_dcfs_;
};
}  // namespace quvira
