# shellcheck shell=bash
# Sourced by the scripts that run inside the VM: plugs a scenario's simulated keys into the kernel with
# kelvoro-sim-uhid and unplugs them again. Needs BUILD, the build folder with the programs.

# plug_keys SCENARIO: starts kelvoro-sim-uhid and waits until every key has its hidraw node.
# Sets KEYS_PID and KEY_NODES (the nodes in scenario order).
plug_keys() {
  local scenario=$1 i
  KEYS_OUT=$(mktemp /tmp/sim-keys.XXXXXX)
  "$BUILD/kelvoro-sim-uhid" "$scenario" >"$KEYS_OUT" 2>"$KEYS_OUT.err" &
  KEYS_PID=$!
  for ((i = 0; i < 1200; i++)); do
    if grep -qx ready "$KEYS_OUT"; then
      mapfile -t KEY_NODES < <(grep -vx ready "$KEYS_OUT")
      return 0
    fi
    if ! kill -0 "$KEYS_PID" 2>/dev/null; then
      echo "kelvoro-sim-uhid ended before its keys were ready:" >&2
      cat "$KEYS_OUT.err" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "kelvoro-sim-uhid: no hidraw nodes after 60 s" >&2
  return 1
}

# unplug_keys: stops kelvoro-sim-uhid with SIGTERM; fails unless it exits with 0 and its nodes are gone.
unplug_keys() {
  local status=0 node i
  kill -TERM "$KEYS_PID"
  wait "$KEYS_PID" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "kelvoro-sim-uhid exited with $status on SIGTERM:" >&2
    cat "$KEYS_OUT.err" >&2
    return 1
  fi
  for node in "${KEY_NODES[@]}"; do
    for ((i = 0; i < 100; i++)); do
      [ -e "$node" ] || break
      sleep 0.05
    done
    if [ -e "$node" ]; then
      echo "$node still exists after kelvoro-sim-uhid ended" >&2
      return 1
    fi
  done
  rm -f "$KEYS_OUT" "$KEYS_OUT.err"
}
