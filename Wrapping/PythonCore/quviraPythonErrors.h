#pragma once

#include "PythonCore/quviraPythonCore.h"

namespace quvira::python
{
// Sets the Python exception for the C++ exception being handled: the family's Error becomes ValueError,
// or OSError when file access failed (a file that does not parse is a ValueError); std::bad_alloc MemoryError; JSON conversion errors
// ValueError; system errors OSError; anything else RuntimeError. Call only inside a catch block.
QUVIRA_PYTHON_EXPORT void set_python_error_from_exception();

// Runs the body of a wrapped function so that no C++ exception crosses into the interpreter: returns
// the body's result, or null with the matching Python exception set.
template <class Body>
PyObject* guarded(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        set_python_error_from_exception();
        return nullptr;
    }
}
}  // namespace quvira::python
