#!/usr/bin/env bash
# Runs each fuzz target of the sanitizer build for a while (seconds, default 60), each on
# its own corpus under the build folder, seeded from the fixtures. Configure first with
# VESK_SANITIZE=1 scripts/test.sh (or the "asan" preset); the targets are built here, with
# VESK_JOBS jobs at once (default one a core). An input that takes longer than the timeout
# counts as a finding, like a crash.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VESK_BUILD_DIR:-$root/build-asan}"
seconds="${1:-60}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
targets=(fuzz_td_objects fuzz_markdown fuzz_links fuzz_session_string fuzz_link_rules fuzz_bubble_text
  fuzz_composer_text fuzz_keyword_blocker fuzz_notification_text fuzz_appcast fuzz_td_content fuzz_tgs fuzz_webm
  fuzz_scaled_png fuzz_geocoder fuzz_call_video_frame fuzz_miniapp_bridge fuzz_web_answers fuzz_summary_cache)
cmake --build "$build_dir" --parallel "${VESK_JOBS:-$(nproc)}" --target "${targets[@]}"
status=0
for target in "${targets[@]}"; do
  program="$build_dir/bin/$target"
  [[ -x "$program" ]] || { echo "fuzz: $program is not built" >&2; exit 1; }
  corpus="$build_dir/fuzz/corpus/$target"
  findings="$build_dir/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  # A target whose input is a text format has the format's words in tests/fuzz/dicts.
  options=()
  dict="$root/tests/fuzz/dicts/${target#fuzz_}.dict"
  [[ -f "$dict" ]] && options+=(-dict="$dict")
  echo "fuzz: $target for ${seconds}s"
  if ! "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/" \
      "${options[@]}" "$corpus" "$build_dir/fuzz/seeds/$target" >"$build_dir/fuzz/$target.log" 2>&1; then
    echo "fuzz: $target found a fault; see $build_dir/fuzz/$target.log and $findings" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build_dir/fuzz/$target.log" | tail -2 || true
done
exit $status
