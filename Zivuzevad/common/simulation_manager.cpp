/*
 * Builds a multi-diffusion Monte Carlo simulation. The constructor validates the diffusions,
 * changes of measure, dates and correlation, turns the correlation into a lower Cholesky factor,
 * and creates the shared state storage, the random manager and one market-data view per diffusion.
 * states_initialize and propagate then advance all diffusions together: each takes its rows of the
 * correlated normals at its factor offset, and every view is then finalised at the step's date.
 * reached_ is cleared at the start of each step and set only when the views are finalised, so a
 * step that throws blocks later steps until states_initialize runs again.
 */
#include "Zivuzevad/common/simulation_manager.h"

#include <cmath>
#include <string>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/warning.h"
#include "Market/market_data.h"
#include "Math/cholesky_decomposition.h"
#include "Random/random_settings.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/quanto_shift_check.h"
#include "Zivuzevad/common/random_manager.h"
#include "Zivuzevad/common/states_variables.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Math/correlation_checks.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Zivuzevad/common/simulation_manager";

void check(bool condition, int line, std::string const& message, char const* function = "simulation_manager")
{
    if (!condition)
        details::check_fail(function, source, line, message);
}

// Largest difference between the correlation's diagonal block at `offset` and the model's own factor
// correlation; infinite when the shapes differ.
double block_difference(matrix<double> const& correlation, size_t offset, matrix<double> const& own)
{
    size_t const f = own.rows();
    // An infinite difference fails the tolerance test in the constructor, so a shape mismatch is
    // reported as a warning.
    if (own.columns() != f || offset + f > correlation.rows())
        return INFINITY;
    double worst = 0.0;
    for (size_t i = 0; i < f; ++i)
        for (size_t j = 0; j < f; ++j)
            worst = std::fmax(worst, std::fabs(correlation(offset + i, offset + j) - own(i, j)));
    return worst;
}
}  // namespace

simulation_manager::simulation_manager(std::vector<std::shared_ptr<diffusion const>>&&         diffusions,
                                       std::vector<std::shared_ptr<change_of_measure const>>&& change_of_measures,
                                       matrix<double> const& correlation, std::shared_ptr<random_config const> const& config,
                                       std::vector<datetime> const& dates)
    : diffusions_(std::move(diffusions)), change_of_measures_(std::move(change_of_measures)), dates_(dates)
{
    size_t const n = diffusions_.size();
    check(n > 0, __LINE__, "no diffusion to simulate");
    check(!dates_.empty(), __LINE__, "no simulation date");
    check(change_of_measures_.size() == n, __LINE__,
          make_check_message(change_of_measures_.size(), " changes of measure for ", n, " diffusions"));
    std::vector<size_t> sizes;
    // Example: diffusions with 2, 1 and 3 factors get offsets 0, 2 and 3, and N = 6.
    size_t              N = 0;
    for (size_t i = 0; i < n; ++i)
    {
        check(diffusions_[i] != nullptr, __LINE__, make_check_message("diffusion ", i, " is null"));
        check(change_of_measures_[i] != nullptr, __LINE__, make_check_message("change of measure ", i, " is null"));
        check(diffusions_[i]->dates() == dates_, __LINE__,
              make_check_message("diffusion ", i, " was built on other dates than the simulation's"));
        factor_offsets_.push_back(N);
        N += diffusions_[i]->number_of_factors();
        sizes.push_back(diffusions_[i]->number_of_states());
    }
    check(correlation.rows() == N && correlation.columns() == N, __LINE__,
          make_check_message("the correlation is ", correlation.rows(), " x ", correlation.columns(), " for ", N,
                             " random factors"));

    check_correlation(correlation, "simulation_manager", source, __LINE__, "the correlation");
    // The factorisation works in place on a copy, so the caller's correlation stays unchanged for
    // the later block comparison and the quanto check.
    cholesky_ = correlation;
    // If no diffusion has any factor, N is 0 and the factorisation is skipped.
    if (N > 0 && !cholesky_decomposition(cholesky_.data(), N, cholesky_decomposition_type::L))
        semidefinite_correlation_factor(correlation, cholesky_, "simulation_manager", source, __LINE__);
    // Zeroing the upper triangle lets the row product skip those terms and makes cholesky() report
    // a strictly lower factor.
    for (size_t r = 0; r < N; ++r)
        for (size_t c = r + 1; c < N; ++c)
            cholesky_(r, c) = 0.0;

    for (size_t i = 0; i < n; ++i)
        if (matrix<double> const* own = diffusions_[i]->factor_correlation())
        {
            double const difference = block_difference(correlation, factor_offsets_[i], *own);
            // The negated test also warns when the difference is NaN.
            if (!(difference <= 1e-12))
                Warning::warn(SourceLocation{"simulation_manager", source, __LINE__},
                              make_check_message("diffusion ", i, ": the correlation of its factors differs from its ",
                                                 "model's by ", difference, "; simulated prices are then no martingales"),
                              false);
        }
    warn_missing_quanto_shifts(diffusions_, change_of_measures_, correlation, factor_offsets_, dates_.size());

    // The random manager's constructor fails on a null configuration or null settings, so the
    // settings can be dereferenced directly after it.
    random_manager_ = std::make_unique<random_manager>(config);
    random_settings const& settings = *config->settings();
    check(settings.number_of_brownians() == N, __LINE__,
          make_check_message("number_of_brownians is ", settings.number_of_brownians(), " for ", N, " random factors"));
    check(settings.number_of_simulation_dates() >= dates_.size(), __LINE__,
          make_check_message("the random settings lay each batch's draws out over ",
                             settings.number_of_simulation_dates(), " dates, fewer than the ", dates_.size(),
                             " simulation dates: batches would share draws"));

    states_ = std::make_shared<states_variables>(sizes, random_manager_->number_of_paths());
    // market_data_ is passed while it is still being filled, so each view sees only the views of
    // the diffusions before it.
    for (size_t i = 0; i < n; ++i)
        market_data_.push_back(diffusions_[i]->create_market_data(diffusions_[i], states_->current_states(i),
                                                                  states_->previous_states(i), market_data_, states_));
}

simulation_manager::~simulation_manager() = default;

size_t simulation_manager::number_of_paths() const
{
    return random_manager_->number_of_paths();
}

void simulation_manager::states_initialize()
{
    // Cleared first, so a throw during initialisation leaves propagate refused.
    reached_ = not_started;
    for (size_t i = 0; i < diffusions_.size(); ++i)
    {
        // A view into the shared storage: the diffusion writes its initial states in place.
        matrix<double> current = states_->current_states(i);
        diffusions_[i]->states_initialize(current);
    }
    finalize_views(0);
}

// The views are made here, non-const; the list holds them as const for the callers.
void simulation_manager::finalize_views(size_t step)
{
    // The views are stored as const but created non-const here, so the const_cast is needed to
    // finalise them.
    for (auto const& view : market_data_)
        const_cast<market_data&>(*view).finalize(dates_[step]);
    reached_ = step;
}

void simulation_manager::propagate(size_t step)
{
    check(step >= 1 && step < dates_.size(), __LINE__,
          make_check_message("step ", step, " does not join two of the ", dates_.size(), " simulation dates"),
          "propagate");
    check(reached_ != not_started, __LINE__,
          make_check_message("step ", step, " before states_initialize (or after a step that failed)"), "propagate");
    check(step == reached_ + 1, __LINE__,
          make_check_message("step ", step, " after step ", reached_, ": the steps run 1, 2, ... in turn from "
                             "states_initialize"),
          "propagate");
    // Cleared before any work, so a throw part-way leaves not_started and later steps fail until
    // states_initialize runs again.
    reached_ = not_started;
    matrix<double> const normals = random_manager_->correlate(step, cholesky_);
    size_t const         P       = normals.columns();
    for (size_t i = 0; i < diffusions_.size(); ++i)
    {
        // Rows start at factor_offsets_[i]. Example: with offsets 0, 2, 3 and P paths, diffusion 1
        // reads one row starting at normals.data() + 2·P.
        matrix<double> const slice(normals.data() + factor_offsets_[i] * P, diffusions_[i]->number_of_factors(), P);
        matrix<double>       current = states_->current_states(i), previous = states_->previous_states(i);
        diffusions_[i]->propagate(current, previous, step, slice, *change_of_measures_[i]);
    }
    finalize_views(step);
}

std::shared_ptr<market_data const> const& simulation_manager::data(size_t i) const
{
    check(i < market_data_.size(), __LINE__,
          make_check_message("diffusion index ", i, " is out of range: the simulation has ", market_data_.size(),
                             " diffusions"),
          "data");
    return market_data_[i];
}
}  // namespace quvira
