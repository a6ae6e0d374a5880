#!/usr/bin/env bash
# Runs the JVM test of the JNI glue: the Java driver in several set-ups (the full platform class,
# one without its receiving method, none at all) plus the texts whose one stderr line is checked
# here, since a JVM cannot read its own native stderr. -Xcheck:jni makes the VM report misuse of
# JNI (a call with an exception pending, leaked local references); any such report fails the run.
#
# In the sanitizer build JNI_TEST_PRELOAD names the sanitizer runtime, which must be loaded into
# java before anything else. LeakSanitizer cannot scan a JVM (it faults on the VM's memory), so
# leak checking is off for java there; every other check stays on.
set -u
java=$1 lib=$2 probe=$3 driver=$4 helper=$5 without_receiver=$6
vm_env=()
if [[ -n ${JNI_TEST_PRELOAD:-} ]]; then
  vm_env=(LD_PRELOAD="$JNI_TEST_PRELOAD"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

ok() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

# run NAME CLASSPATH MODE [TEXT]: runs the driver, folds its tally into ours and leaves its
# standard error in $err.
run() {
  local name=$1 classpath=$2 out rc last
  shift 2
  out=$(env "${vm_env[@]}" "$java" -Xcheck:jni -XX:ErrorFile="$scratch/hs_err_%p.log" \
    -cp "$classpath" -Datelier.jni="$lib" -Datelier.probe="$probe" -Datelier.stores="$scratch" \
    com.Quillmere.seamora.BridgeTest "$@" 2>"$scratch/stderr")
  rc=$?
  err=$(<"$scratch/stderr")
  last=$(tail -n 1 <<<"$out")
  while IFS= read -r l; do
    [[ $l =~ ^(ok   |FAIL )(.*)$ ]] && l="${BASH_REMATCH[1]}$name: ${BASH_REMATCH[2]}"
    echo "$l"
  done < <(sed '$d' <<<"$out")
  if [[ $last =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[2]))
  else
    fail "$name: the driver did not finish (exit $rc), its stderr ends:"
    tail -n 20 <<<"$err"
  fi
  if [[ $rc -ne 0 && $last == *" 0 failed" ]]; then fail "$name: exit $rc"; fi
  if grep -q "WARNING" <<<"$out$err"; then
    fail "$name: the VM reported JNI misuse:"
    grep "WARNING" <<<"$out$err" | head -5
  fi
}

run cases "$driver:$helper" cases
if [[ $(grep -c '^jni: ' <<<"$err") -eq 1 ]]; then
  ok "cases: the throwing receiver is logged in one line"
else
  fail "cases: want one 'jni: ' line on stderr, got:"
  grep '^jni: ' <<<"$err" | head -5
fi

# Malformed texts (name, line of the error, text): exactly one stderr line naming that line,
# and no answer.
nl=$'\n'
malformed=(
  "cut short" 1 '{"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90"}'
  "trailing comma" 1 '{"calling_method_name":"returnFromBanner",}'
  "empty text" 1 ''
  "error on line 3" 3 "{${nl}\"calling_method_name\":\"returnFromBanner\",${nl}\"calling_method_params\":{,}${nl}}"
)
for ((i = 0; i < ${#malformed[@]}; i += 3)); do
  name="malformed, ${malformed[i]}" line=${malformed[i + 1]} text=${malformed[i + 2]}
  run "$name" "$driver:$helper" deliver "$text"
  if [[ $err =~ ^error:\ on\ line\ $line:\ [^$nl]+$ ]]; then
    ok "$name: one stderr line, on line $line"
  else
    fail "$name: want one line 'error: on line $line: ...' on stderr, got:"
    head -5 <<<"$err"
  fi
done
run "null text" "$driver:$helper" null
if [[ $err =~ ^error:\ on\ line\ 1:\ [^$nl]+$ ]]; then
  ok "null text: parsed as the empty text"
else
  fail "null text: want one line 'error: on line 1: ...' on stderr, got:"
  head -5 <<<"$err"
fi

run "without receiver" "$driver:$without_receiver" without-receiver
run "without class" "$driver" without-class

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
