#pragma once

#include <exception>
#include <utility>

#include "PythonCore/quviraPythonCore.h"

// Native work that may take long runs without the interpreter lock, so that other Python threads go on
// meanwhile. Such work touches no Python object.
namespace quvira::python
{
// Runs work() with the interpreter lock released; its exception, if any, goes on once the lock is held
// again.
template <class Work>
void without_interpreter_lock(Work&& work)
{
    std::exception_ptr error;
    Py_BEGIN_ALLOW_THREADS
    try
    {
        std::forward<Work>(work)();
    }
    catch (...)
    {
        error = std::current_exception();
    }
    Py_END_ALLOW_THREADS
    if (error)
        std::rethrow_exception(error);
}

// From inside without_interpreter_lock: whether a signal handler raised (Ctrl-C), with the interpreter
// lock taken for the look and released again; the Python exception stays set.
inline bool signal_raised()
{
    PyGILState_STATE const state  = PyGILState_Ensure();
    bool const             raised = PyErr_CheckSignals() != 0;
    PyGILState_Release(state);
    return raised;
}
}  // namespace quvira::python
