#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// Parameters of the Cheyette rate model with skew: an HJM set for decays, volatilities and correlation,
// a skew per factor on its own dates and one long-term skew level.
//
// State parameters: the held set's own vector, the skew row-major, then the long-term level.
// The caller's HJM set is taken read-only and copied once: the set holds that copy for its whole life,
// so parameters() always names the same object, and set_state_parameters writes the HJM block into it
// without ever changing the caller's set. A model built on parameters() follows those writes.
class ZIVUZEVAD_EXPORT parameter_cheyette : public aad_state_parameters_manager
{
public:
    parameter_cheyette(std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                       matrix<double> const& skew_parameter, std::vector<datetime> const& skew_parameter_dates,
                       double long_term_skew_level);
    parameter_cheyette(parameter_cheyette const&)            = delete;
    parameter_cheyette& operator=(parameter_cheyette const&) = delete;

    std::shared_ptr<parameter_markovian_hjm const> const& parameters() const { return parameters_; }
    size_t                                                number_of_factors() const;
    matrix<double> const&                                 correlation() const;

    matrix<double> const&        skew_parameter() const { return skew_parameter_; }
    std::vector<datetime> const& skew_parameter_dates() const { return skew_parameter_dates_; }
    double                       long_term_skew_level() const { return long_term_skew_level_; }

    void skew_parameter_aad(vector<double> const& adjoints, size_t row, double* state_adjoints) const;
    void long_term_skew_level_aad(double adjoint, double* state_adjoints) const;

    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    size_t set_state_parameters(double const* in) override;

    // write_to_json, read_from_json, write_to_binary, read_from_binary, json_to_string.
    QUVIRA_PERSISTENCE_STATICS(parameter_cheyette);

private:
    // For the readers, which fill the fields and then run initialize.
    parameter_cheyette() = default;

    void   initialize();
    void   validate() const;
    size_t block_count() const;
    // The held set; a default object (from a stored null record) has none and fails clearly.
    parameter_markovian_hjm const& held(char const* function) const;

    std::shared_ptr<parameter_markovian_hjm const> parameters_;
    matrix<double>                                 skew_parameter_;
    std::vector<datetime>                          skew_parameter_dates_;
    double                                         long_term_skew_level_        = 0.0;
    size_t                                         skew_offset_                 = 0;
    size_t                                         long_term_skew_level_offset_ = 0;
    // The copy that parameters_ points to, writable by set_state_parameters.
    parameter_markovian_hjm* own_ = nullptr;
};
}  // namespace quvira
