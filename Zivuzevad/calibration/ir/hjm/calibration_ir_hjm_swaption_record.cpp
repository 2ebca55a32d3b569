#include <algorithm>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

// The target's value and gradient through a record: the forward keeps its decomposition, boundary and distances,
// the reverse reads them.
namespace quvira
{
using hjm_swaption_details::file;

void calibration_ir_hjm_swaption::check_record(char const* function, hjm_swaption_record const& record,
                                               double strike) const
{
    if (record.target_ != this || !(record.strike_ == strike))
        details::check_fail(function, file, __LINE__,
                            make_check_message("the record was not written by this target at the strike ", strike,
                                               "; price into it first"));
}

double calibration_ir_hjm_swaption::value(double strike, model_markovian_hjm const& model, vector<double>& x,
                                         vector<double>& g, size_t max_iterations, double tolerance,
                                         hjm_swaption_record& record) const
{
    hjm_swaption_details::check_strike("value", strike);
    size_t const n = swaption_->all_dates().size(), f = model.number_of_factors();
    record.target_ = nullptr;  // until it holds this price whole
    if (record.loadings_.rows() != n || record.loadings_.columns() != f)
        record.loadings_.resize(n, f);
    matrix<double> const& D = record.loadings_;
    model.decompose(record.loadings_, swaption_->expiry(), swaption_->all_dates(), true, record.decomposition_);
    record.pieces_.resize(boundary_pieces::size(n, f));
    boundary_pieces pieces(record.pieces_.data(), n, f);
    double          price = 0.0;
    if (swaption_->is_caplet())
        price = caplet_value(strike, D);
    else
    {
        swap_in_state swap(*swaption_, strike, D, record.dfs_, record.sensitivities_);
        price = swaption_value(strike, model, D, swap, x, g, pieces, max_iterations, tolerance);
        if (record.x_.size() != f)
            record.x_.resize(f);
        std::copy(x.begin(), x.end(), record.x_.begin());
    }
    record.on_boundary_ = pieces.on_boundary;
    record.target_      = this;
    record.strike_      = strike;
    return price;
}

double calibration_ir_hjm_swaption::implied_volatility(double strike, model_markovian_hjm const& model,
                                                      vector<double>& x, size_t max_iterations, double tolerance,
                                                      hjm_swaption_record& record) const
{
    if (!(swaption_->expiry_double() > 0.0))
        return implied_volatility(strike, model, x, max_iterations, tolerance);  // its refusal
    hjm_swaption_details::check_strike("implied_volatility", strike);
    hjm_kernels::work storage(x.size());
    vector<double>    g = storage.vector_view(0, x.size());
    return volatility_of_price(value(strike, model, x, g, max_iterations, tolerance, record), strike);
}

void calibration_ir_hjm_swaption::value_aad(double Y, double strike, model_markovian_hjm const& model,
                                            hjm_swaption_record const& record, double* adjoints) const
{
    hjm_swaption_details::check_adjoints(adjoints);
    check_record("value_aad", record, strike);
    matrix<double> const& D = record.loadings_;
    size_t const          n = D.rows(), f = D.columns();
    hjm_kernels::work     storage(n * f);
    matrix<double>        Dbar = storage.matrix_view(0, n, f);
    if (swaption_->is_caplet())
        caplet_value_aad(Y, strike, D, Dbar);
    else
    {
        // Only read.
        boundary_pieces pieces(const_cast<double*>(record.pieces_.data()), n, f);
        pieces.on_boundary = record.on_boundary_;
        value_from_boundary_aad(Y, strike, D, record.x_, pieces, Dbar);
    }
    model.decompose_aad(Dbar, record.decomposition_, adjoints);
}

void calibration_ir_hjm_swaption::implied_volatility_aad(double vbar, double vol, double strike,
                                                         model_markovian_hjm const& model,
                                                         hjm_swaption_record const& record, double* adjoints) const
{
    double Y = 0.0;
    if (price_adjoint(vbar, vol, strike, record.x_, Y))
        value_aad(Y, strike, model, record, adjoints);
}
}  // namespace quvira
