# Sourced by the scripts: the options every configure shares. ccache (installed by setup.sh) keeps
# rebuilds short; a machine without it builds without.
ziv_configure_options=(-G Ninja)
if command -v ccache >/dev/null 2>&1; then
  ziv_configure_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
ziv_jobs=$(nproc)
