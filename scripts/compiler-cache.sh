# Sourced by the build scripts: where ccache is installed (the test set
# installs it), the project's own sources are compiled through it. The test run builds the same sources five ways
# (tests, sanitizers, fuzzing, the Debian package, Windows) in a fresh clone
# every time; with the cache warm, only what a change touched is compiled
# again. Paths under the checkout are hashed relative to it, and the folder a
# build ran in is left out of the hash, so clones in different folders share
# the cache. QORV_NO_CCACHE=1 turns it off.
compiler_cache=()
if [ -z "${QORV_NO_CCACHE:-}" ] && command -v ccache >/dev/null 2>&1; then
  CCACHE_BASEDIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  export CCACHE_BASEDIR CCACHE_NOHASHDIR=1
  compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
