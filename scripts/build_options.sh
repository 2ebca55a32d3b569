# Sourced by the scripts: the options every configure shares. ccache (installed by setup.sh) keeps
# rebuilds short; a machine without it builds without.
ziv_configure_options=(-G Ninja)
if command -v ccache >/dev/null 2>&1; then
  ziv_configure_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
ziv_jobs=$(nproc)

# The Python package is built for Python 3.12: $ZIV_PYTHON if set, else a python3.12 on PATH that runs,
# else one that pyenv installed. Without any, CMake looks for itself and says what to install.
ziv_python=${ZIV_PYTHON:-}
if [ -z "$ziv_python" ]; then
  for candidate in python3.12 "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.12*/bin/python3.12; do
    if "$candidate" -c 'import sys; print(sys.executable)' >/dev/null 2>&1; then
      ziv_python=$("$candidate" -c 'import sys; print(sys.executable)')
      break
    fi
  done
fi
if [ -n "$ziv_python" ]; then
  ziv_configure_options+=(-DPython_EXECUTABLE="$ziv_python")
fi
