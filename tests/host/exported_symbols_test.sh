#!/usr/bin/env bash
# exported_symbols_test.sh TAVRI_RUN PROBE_PLUGIN
#
# And a plug-in that refuses to run is named with the warning it logged while
# it loaded.
#
# tavri-run exports only clock_gettime of its own: every other symbol in its
# dynamic symbol table is one that a shared library it links also defines
# (the standard library's template code, copy-relocated data).  And a
# plug-in module with a helper of the same name as one of the runner's
# (symbol_probe_plugin.cpp) calls its own helper inside tavri-run.
set -euo pipefail
run=$1
probe=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# The probe's helper name must be one the runner really has, or the second
# check would pass without testing anything.
symbols=$(nm -C "$run")
grep -q ' T tavri_run::xml_escaped(std::__cxx11::basic_string' <<<"$symbols" ||
  fail "tavri-run has no function tavri_run::xml_escaped any more: give the probe another name"

# Defined dynamic symbols of a file, without version suffixes.
defined() { nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort -u; }
libs=$(ldd "$run" | awk '$3 ~ /^\// {print $3}')
[ -n "$libs" ] || fail "ldd found no shared library of $run"
grep -qx clock_gettime <<<"$(defined "$run")" || fail "tavri-run does not export clock_gettime"
ours=$(comm -23 <(defined "$run") <(for l in $libs; do defined "$l"; done | sort -u))
[ -z "$ours" ] ||
  fail "tavri-run exports symbols of its own: $(echo "$ours" | head -20 | tr '\n' ' ')"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
"$run" --plugin "$probe" --duration 1 --out-dir "$out/run" >"$out/stdout" 2>"$out/stderr" || status=$?
[ "$status" -eq 1 ] || fail "expected status 1 from a plug-in that refuses to run, got $status"
grep -q "symbol probe: probe's own helper for <" "$out/stderr" ||
  fail "the plug-in's helper was replaced by the runner's: $(grep 'symbol probe' "$out/stderr" || true)"
grep -qF "refused to run (TVF_InitializePluginCB returned 0)" "$out/stderr" ||
  fail "no refusal message: $(cat "$out/stderr")"
grep -qxF "  the plug-in logged: warning: symbol probe: refusing to run, as a probe does (symbol_probe_plugin.cpp:31)" \
  "$out/stderr" || fail "the refusal does not give the plug-in's warning: $(cat "$out/stderr")"
echo "tavri-run exports clock_gettime alone; the probe kept its own helper; its refusal gives its warning"
