#include "Zivuzevad/parameters/parameter_cheyette.h"

#include "Zivuzevad/parameters/parameter_checks.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/parameters/parameter_cheyette";
}

using namespace state_parameter_blocks;

parameter_cheyette::parameter_cheyette(std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                       matrix<double> const&                                 skew_parameter,
                                       std::vector<datetime> const& skew_parameter_dates, double long_term_skew_level)
    : parameters_(parameters), skew_parameter_(skew_parameter), skew_parameter_dates_(skew_parameter_dates),
      long_term_skew_level_(long_term_skew_level)
{
    initialize();
}

parameter_markovian_hjm const& parameter_cheyette::held(char const* function) const
{
    return parameter_checks::checked_held(parameters_, function, file, 149,
                                          "parameter_cheyette holds no parameter_markovian_hjm");
}

void parameter_cheyette::validate() const
{
    parameter_checks::check_equal(
        file, 149, "Expected skew_parameter_.rows() == skew_parameter_dates_.size() to be true, but got false.  ",
        "skew size ", skew_parameter_.rows(), " is differents from skew dates size ", skew_parameter_dates_.size());
    // The skew adjoints address one column per factor of the held set.
    parameter_checks::check_factor_columns(
        file, 156,
        "Expected skew_parameter_.columns() == parameters_->number_of_factors() to be true, but got false.  ",
        "skew number of factors ", skew_parameter_, " is differents from decays number of factors ",
        held("validate").number_of_factors());
}

void parameter_cheyette::initialize()
{
    validate();
    auto own    = std::make_shared<parameter_markovian_hjm>(*parameters_);
    own_        = own.get();
    parameters_ = std::move(own);
    skew_offset_                 = state_parameters_size() + parameters_->state_parameters_size();
    long_term_skew_level_offset_ = skew_offset_ + skew_parameter_.size();
    set_state_parameters_size(long_term_skew_level_offset_ + 1);
    set_initialized(true);
}

size_t parameter_cheyette::number_of_factors() const
{
    return held("number_of_factors").number_of_factors();
}

matrix<double> const& parameter_cheyette::correlation() const
{
    return held("correlation").correlation();
}

void parameter_cheyette::skew_parameter_aad(vector<double> const& adjoints, size_t row, double* state_adjoints) const
{
    add_row_adjoints(adjoints, row, number_of_factors(), get_state_parameters_aad(skew_offset_, 0, state_adjoints));
}

void parameter_cheyette::long_term_skew_level_aad(double adjoint, double* state_adjoints) const
{
    update_state_parameters(adjoint, long_term_skew_level_offset_, 0, state_adjoints);
}

void parameter_cheyette::finalize_aad(double*) const {}

size_t parameter_cheyette::block_count() const
{
    return parameters_->state_parameters_size() + skew_parameter_.size() + 1;
}

size_t parameter_cheyette::get_state_parameters(double* out) const
{
    parameter_markovian_hjm const& hjm = held("get_state_parameters");
    check_count("get_state_parameters", file, 105, state_parameters_size(), block_count());
    size_t count = hjm.get_state_parameters(out);
    count += pack(skew_parameter_, out + count);
    out[count] = long_term_skew_level_;
    return count + 1;
}

size_t parameter_cheyette::set_state_parameters(double const* in)
{
    held("set_state_parameters");
    check_count("set_state_parameters", file, 127, state_parameters_size(), block_count());
    size_t count = own_->set_state_parameters(in);
    count += unpack(in + count, skew_parameter_);
    long_term_skew_level_ = in[count];
    return count + 1;
}
}  // namespace quvira
