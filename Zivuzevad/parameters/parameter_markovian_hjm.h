#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm_type.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
// Parameters of the multi-factor Markovian HJM rate model: per-factor decays and volatilities on their
// own date grids, a factor correlation, a day count and the model type.
//
// State parameters: the decays row-major, then the volatilities row-major, then the strictly lower
// correlation triangle by rows. After construction only set_state_parameters changes the values, so
// every holder of a shared set sees one consistent parameter vector.
class ZIVUZEVAD_EXPORT parameter_markovian_hjm : public aad_state_parameters_manager
{
public:
    parameter_markovian_hjm(matrix<double> const& decays, matrix<double> const& volatilities,
                            matrix<double> const& correlation, std::vector<datetime> const& decays_dates,
                            std::vector<datetime> const&                       volatilities_dates,
                            std::shared_ptr<day_count_convention const> const& day_convention,
                            parameter_markovian_hjm_type                       model_type);

    size_t number_of_factors() const { return decays_.columns(); }

    matrix<double> const&                              decays() const { return decays_; }
    matrix<double> const&                              volatilities() const { return volatilities_; }
    matrix<double> const&                              correlation() const { return correlation_; }
    std::vector<datetime> const&                       decays_dates() const { return decays_dates_; }
    std::vector<datetime> const&                       volatilities_dates() const { return volatilities_dates_; }
    std::shared_ptr<day_count_convention const> const& day_convention() const { return day_convention_; }
    parameter_markovian_hjm_type                       model_type() const { return model_type_; }

    // Add the adjoints of one decays row, one volatilities row or the whole correlation into the
    // state-parameter adjoints. The correlation's diagonal has no parameter and gets nothing. Inline: the
    // model's reverse passes call them for a row or two each.
    void decays_aad(vector<double> const& adjoints, size_t row, double* state_adjoints) const
    {
        state_parameter_blocks::add_row_adjoints(adjoints, row, number_of_factors(),
                                                 get_state_parameters_aad(decays_offset_, 0, state_adjoints));
    }
    void volatility_aad(vector<double> const& adjoints, size_t row, double* state_adjoints) const
    {
        state_parameter_blocks::add_row_adjoints(adjoints, row, number_of_factors(),
                                                 get_state_parameters_aad(volatilities_offset_, 0, state_adjoints));
    }
    void correlation_aad(matrix<double> const& adjoints, double* state_adjoints) const
    {
        state_parameter_blocks::add_strict_lower_adjoints(adjoints, number_of_factors(),
                                                          get_state_parameters_aad(correlation_offset_, 0,
                                                                                   state_adjoints));
    }
    // The adjoints of every decays row, then of every volatilities row, entry e of the two blocks (in storage
    // order, one after the other) at gathered[e * stride]: rows gathered side by side for many arrays reach
    // one array in one call.
    void rows_aad(double const* gathered, size_t stride, double* state_adjoints) const;

    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    // Reads the correlation back symmetric (lower triangle wins) with a unit diagonal.
    size_t set_state_parameters(double const* in) override;

    // write_to_json, read_from_json, write_to_binary, read_from_binary, json_to_string.
    QUVIRA_PERSISTENCE_STATICS(parameter_markovian_hjm);

private:
    // For the readers, which fill the fields and then run initialize.
    parameter_markovian_hjm() = default;

    void   initialize();
    void   validate() const;
    size_t block_count() const;

    matrix<double>                              decays_;
    matrix<double>                              volatilities_;
    matrix<double>                              correlation_;
    std::vector<datetime>                       decays_dates_;
    std::vector<datetime>                       volatilities_dates_;
    std::shared_ptr<day_count_convention const> day_convention_;
    parameter_markovian_hjm_type                model_type_          = MEAN_REVERSION_SPEED;
    size_t                                      decays_offset_       = 0;
    size_t                                      volatilities_offset_ = 0;
    size_t                                      correlation_offset_  = 0;
};
}  // namespace quvira
