#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"

#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr char const* function = "lognormal_equity_with_mhjm_ir";
}  // namespace

lognormal_equity_with_mhjm_ir::lognormal_equity_with_mhjm_ir(
    datetime const& valuation_date, matrix<double> const& correlation,
    std::shared_ptr<parameter_markovian_hjm const> const& parameters)
    : lognormal_model_with_mhjm_ir(
          valuation_date, parameters,
          [&] {
              size_t const n = checked(parameters, "rate", function).number_of_factors();
              return asset_blocks(correlation, n, n, function);
          }())
{
}

lognormal_equity_with_mhjm_ir::~lognormal_equity_with_mhjm_ir() = default;
}  // namespace quvira
