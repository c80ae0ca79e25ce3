# Sourced by the benchmark scripts: sets `engine` to KESTRIX_ENGINE, or
# builds the engine in KESTRIX_BUILD_DIR (default build-bench) and uses that.
engine=${KESTRIX_ENGINE:-}
if [ -z "$engine" ]; then
  build_dir=${KESTRIX_BUILD_DIR:-build-bench}
  scripts/ensure-deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target kestrix >/dev/null
  engine="$build_dir/kestrix"
fi
