/*
 * Provides a one-factor Black-Karasinski parameter set that wraps a held Markovian HJM parameter
 * set and adds a dated list of levels. Factors, correlation and decay are read through the held
 * set. The state vector packs the held set's parameters first and the levels after them, so
 * getting and setting state parameters both delegate the first part and then pack or unpack the
 * levels. The constructor validates and sizes the state before anything reads it.
 */
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/parameters/parameter_checks.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/parameters/parameter_black_karasinski";
}

using namespace state_parameter_blocks;

parameter_black_karasinski::parameter_black_karasinski(std::shared_ptr<parameter_markovian_hjm> const& parameters,
                                                       std::vector<double> const&                      levels_parameter,
                                                       std::vector<datetime> const& levels_parameter_dates,
                                                       short time_step_in_days, short number_of_roots)
    : parameters_(parameters), levels_parameter_(levels_parameter), levels_parameter_dates_(levels_parameter_dates),
      time_step_in_days_(time_step_in_days), number_of_roots_(number_of_roots)
{
    initialize();
}

// Each accessor fetches the held set through this check, passing its own name for the failure
// report.
parameter_markovian_hjm& parameter_black_karasinski::held(char const* function) const
{
    return parameter_checks::checked_held(parameters_, function, file, 153,
                                          "parameter_black_karasinski holds no parameter_markovian_hjm");
}

void parameter_black_karasinski::validate() const
{
    // Only a held set of exactly one factor is accepted.
    if (held("validate").number_of_factors() != 1)
        details::check_fail("validate", file, 153, "parameter_black_karasinski supports one factor");
    // Levels and their dates pair one to one, so the two lengths must match.
    parameter_checks::check_equal(
        file, 159, "Expected levels_parameter_.size() == levels_parameter_dates_.size() to be true, but got false.  ",
        "bk levels size ", levels_parameter_.size(), " is differents from dates size ", levels_parameter_dates_.size());
    // The level in force at a date is looked up by bisection: dates out of order would pick another level.
    for (size_t i = 1; i < levels_parameter_dates_.size(); ++i)
        if (!(levels_parameter_dates_[i - 1] < levels_parameter_dates_[i]))
            details::check_fail("validate", file, 159,
                                make_check_message("bk level dates must increase strictly, but date ", i, " (",
                                                   levels_parameter_dates_[i].to_string(), ") is not after ",
                                                   levels_parameter_dates_[i - 1].to_string()));
}

void parameter_black_karasinski::initialize()
{
    validate();
    // The held set keeps its own layout, which starts at 0 of this vector too.
    levels_offset_ = state_parameters_size() + parameters_->state_parameters_size();
    set_state_parameters_size(levels_offset_ + levels_parameter_.size());
    set_initialized(true);
}

size_t parameter_black_karasinski::number_of_factors() const
{
    return held("number_of_factors").number_of_factors();
}

matrix<double> const& parameter_black_karasinski::correlation() const
{
    return held("correlation").correlation();
}

double parameter_black_karasinski::decay() const
{
    matrix<double> const& decays = held("decay").decays();
    // An empty decay table fails here instead of reading entry (0, 0).
    if (decays.empty())
        details::check_fail("decay", file, 153, "parameter_black_karasinski has no decays");
    return decays(0, 0);
}

size_t parameter_black_karasinski::levels_parameter_offset(datetime const& date) const
{
    return datetime_helper::date_offset(date, levels_parameter_dates_, true);
}

void parameter_black_karasinski::levels_parameter_aad(double adjoint, size_t index, double* state_adjoints) const
{
    // The offset places the level's adjoint after the held set's slots, matching the packing order
    // in get_state_parameters.
    update_state_parameters(adjoint, levels_offset_, index, state_adjoints);
}

void parameter_black_karasinski::finalize_aad(double*) const {}

size_t parameter_black_karasinski::block_count() const
{
    // The held set's parameters plus one slot per level; the get and set calls compare it with the
    // stored state size before packing.
    return parameters_->state_parameters_size() + levels_parameter_.size();
}

size_t parameter_black_karasinski::get_state_parameters(double* out) const
{
    parameter_markovian_hjm const& hjm = held("get_state_parameters");
    check_count("get_state_parameters", file, 117, state_parameters_size(), block_count());
    // The returned count is the held set's entries plus the levels written after them.
    size_t const count = hjm.get_state_parameters(out);
    return count + pack(levels_parameter_, out + count);
}

size_t parameter_black_karasinski::set_state_parameters(double const* in)
{
    parameter_markovian_hjm& hjm = held("set_state_parameters");
    check_count("set_state_parameters", file, 136, state_parameters_size(), block_count());
    // The levels are read starting at the held set's count, the same split that
    // get_state_parameters writes.
    size_t const count = hjm.set_state_parameters(in);
    return count + unpack(in + count, levels_parameter_);
}
}  // namespace quvira
