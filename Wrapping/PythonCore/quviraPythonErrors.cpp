#include "PythonCore/quviraPythonErrors.h"

#include <exception>
#include <new>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Core/error.h"

namespace quvira::python
{
namespace
{
// Where the family's file access raises its errors; of those, a file that opens but does not parse is bad
// content rather than failed access.
constexpr char const*      file_access_source = "Serialization/access";
constexpr std::string_view parse_failure      = "cannot parse ";

bool is_access_failure(Error const& e)
{
    return e.file() == file_access_source && e.message().rfind(parse_failure, 0) != 0;
}
}  // namespace

void set_python_error_from_exception()
{
    try
    {
        throw;
    }
    catch (Error const& e)
    {
        PyErr_SetString(is_access_failure(e) ? PyExc_OSError : PyExc_ValueError, e.what());
    }
    catch (std::bad_alloc const&)
    {
        PyErr_NoMemory();
    }
    catch (nlohmann::json::exception const& e)
    {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
    catch (std::system_error const& e)
    {
        PyErr_SetString(PyExc_OSError, e.what());
    }
    catch (std::exception const& e)
    {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    catch (...)
    {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
}
}  // namespace quvira::python
