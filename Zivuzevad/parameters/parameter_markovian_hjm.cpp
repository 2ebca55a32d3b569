#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

#include "Zivuzevad/parameters/parameter_checks.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/parameters/parameter_markovian_hjm";
}

using namespace state_parameter_blocks;

parameter_markovian_hjm::parameter_markovian_hjm(matrix<double> const& decays, matrix<double> const& volatilities,
                                                 matrix<double> const&                              correlation,
                                                 std::vector<datetime> const&                       decays_dates,
                                                 std::vector<datetime> const&                       volatilities_dates,
                                                 std::shared_ptr<day_count_convention const> const& day_convention,
                                                 parameter_markovian_hjm_type                       model_type)
    : decays_(decays), volatilities_(volatilities), correlation_(correlation), decays_dates_(decays_dates),
      volatilities_dates_(volatilities_dates), day_convention_(day_convention), model_type_(model_type)
{
    initialize();
}

void parameter_markovian_hjm::validate() const
{
    using parameter_checks::check_equal;
    check_equal(file, 111, "Expected decays_.rows() == decays_dates_.size() to be true, but got false.  ",
                "decays size ", decays_.rows(), " is differents from decays dates size ", decays_dates_.size());
    check_equal(file, 118, "Expected volatilities_.rows() == volatilities_dates_.size() to be true, but got false.  ",
                "volatilities size ", volatilities_.rows(), " is differents from volatilities dates size ",
                volatilities_dates_.size());
    check_equal(file, 125, "Expected correlation_.rows() == correlation_.columns() to be true, but got false.  ",
                "correlation number of rows ", correlation_.rows(),
                " is differents from correlation number of columns ", correlation_.columns());
    check_equal(file, 132, "Expected volatilities_.columns() == decays_.columns() to be true, but got false.  ",
                "volatilities number of factors ", volatilities_.columns(),
                " is differents from decays number of factors ", decays_.columns());
    // Packing and the adjoints address an nf x nf correlation.
    check_equal(file, 139, "Expected correlation_.rows() == decays_.columns() to be true, but got false.  ",
                "correlation number of rows ", correlation_.rows(), " is differents from decays number of factors ",
                decays_.columns());
}

void parameter_markovian_hjm::initialize()
{
    validate();
    decays_offset_       = state_parameters_size();
    volatilities_offset_ = decays_offset_ + decays_.size();
    correlation_offset_  = volatilities_offset_ + volatilities_.size();
    set_state_parameters_size(correlation_offset_ + strict_lower_size(number_of_factors()));
    set_initialized(true);
}

size_t parameter_markovian_hjm::block_count() const
{
    return decays_.size() + volatilities_.size() + strict_lower_size(number_of_factors());
}

void parameter_markovian_hjm::finalize_aad(double*) const {}

size_t parameter_markovian_hjm::get_state_parameters(double* out) const
{
    check_count("get_state_parameters", file, 208, state_parameters_size(), block_count());
    size_t count = pack(decays_, out);
    count += pack(volatilities_, out + count);
    return count + pack_strict_lower(correlation_, number_of_factors(), out + count);
}

size_t parameter_markovian_hjm::set_state_parameters(double const* in)
{
    check_count("set_state_parameters", file, 240, state_parameters_size(), block_count());
    size_t count = unpack(in, decays_);
    count += unpack(in + count, volatilities_);
    return count + unpack_strict_lower(in + count, number_of_factors(), correlation_, true);
}

void parameter_markovian_hjm::rows_aad(double const* gathered, size_t stride, double* state_adjoints) const
{
    add_strided_adjoints(gathered, stride, decays_.size(), get_state_parameters_aad(decays_offset_, 0, state_adjoints));
    add_strided_adjoints(gathered + decays_.size() * stride, stride, volatilities_.size(),
                         get_state_parameters_aad(volatilities_offset_, 0, state_adjoints));
}
}  // namespace quvira
