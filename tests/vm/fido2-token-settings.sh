# shellcheck shell=bash
# Sourced by check-fido2-token, after the commands: a fleet's settings script on a new key
# (fido2-token-settings.json), run twice, each setting held against what fido2-token -I reads from the
# key. Uses BUILD, here, expect and run (fido2-token-commands.sh).

# settings_of_token NODE: the settings as fido2-token -I reads them from the key's getInfo.
settings_of_token() {
  fido2-token -I "$1" 2>/dev/null | awk '
    /^options: / {
      uv = ep = "none"
      n = split(substr($0, 10), option, ", ")
      for (i = 1; i <= n; i++) {
        if (option[i] == "alwaysUv") uv = "true"; else if (option[i] == "noalwaysUv") uv = "false"
        if (option[i] == "ep") ep = "true"; else if (option[i] == "noep") ep = "false"
      }
    }
    /^minpinlen: / { min = $2 }
    /^pin change required: / { force = $4 }
    END { printf "alwaysUv=%s enterpriseAttestation=%s minPinLength=%s forcePinChange=%s\n", uv, ep, min, force }'
}

# settings_of_program: the same from --list-keys --format=json, of its one key.
settings_of_program() {
  timeout 120 "$BUILD/kelvoro-credman" --list-keys --format=json </dev/null | python3 -S -c '
import json, sys
k = json.load(sys.stdin)["keys"][0]
word = lambda v: "none" if v is None else json.dumps(v)
print("alwaysUv=%s enterpriseAttestation=%s minPinLength=%s forcePinChange=%s" % (word(k["alwaysUv"]),
      word(k["enterpriseAttestation"]), k["minPinLength"], word(k["forcePinChange"])))'
}

# shellcheck disable=SC2154  # here is check-fido2-token's folder
if ! plug_keys "$here/fido2-token-settings.json"; then
  expect "the key for the settings is plugged in" ok failed
  return
fi
node=${KEY_NODES[0]}
new_facts="alwaysUv=false enterpriseAttestation=false minPinLength=4 forcePinChange=false"
expect "fido2-token -I reads a new key's settings" "$new_facts" "$(settings_of_token "$node")"
expect "--list-keys --format=json shows them as the key does" "$new_facts" "$(settings_of_program)"

pin=12345678
run "$pin"$'\n'"$pin" --set-pin
expect "the fleet script: --set-pin" 0 "$STATUS"
run "$pin" --set-min-pin-length=8 --min-pin-length-rp=login.example.com
expect "the fleet script: --set-min-pin-length with a site" "0 The minimum PIN length of KelvoroMFA key 123456 is 8 now; the sites that may read it: login.example.com." "$STATUS $OUT"
run "$pin" --always-uv=on
expect "the fleet script: --always-uv=on" "0 Always-UV is now on for KelvoroMFA key 123456: it asks for its PIN at every use." "$STATUS $OUT"
run "$pin" --enable-enterprise-attestation
expect "the fleet script: --enable-enterprise-attestation" "0 Enterprise attestation is now enabled on KelvoroMFA key 123456; only a reset turns it off." "$STATUS $OUT"
run "$pin" --force-pin-change
expect "the fleet script: --force-pin-change" "0 KelvoroMFA key 123456 demands a new PIN before its next use; give it one with: kelvoro-credman --change-pin --key=123456" "$STATUS $OUT"
set_facts="alwaysUv=true enterpriseAttestation=true minPinLength=8 forcePinChange=true"
expect "fido2-token -I reads each setting the script made" "$set_facts" "$(settings_of_token "$node")"
expect "--list-keys --format=json shows each setting" "$set_facts" "$(settings_of_program)"

# Again, the minimum without the site: each is so already, no PIN is asked, nothing is sent.
run "" --set-min-pin-length=8
expect "again: --set-min-pin-length" "0 The minimum PIN length of KelvoroMFA key 123456 is already 8. " "$STATUS $OUT $ERR"
run "" --always-uv=on
expect "again: --always-uv=on" "0 Always-UV is already on for KelvoroMFA key 123456. " "$STATUS $OUT $ERR"
run "" --enable-enterprise-attestation
expect "again: --enable-enterprise-attestation" "0 Enterprise attestation is already enabled on KelvoroMFA key 123456; only a reset turns it off. " "$STATUS $OUT $ERR"
run "" --force-pin-change
expect "again: --force-pin-change" "0 KelvoroMFA key 123456 already demands a new PIN before its next use; give it one with: kelvoro-credman --change-pin --key=123456 " "$STATUS $OUT $ERR"
expect "fido2-token -I reads the settings unchanged" "$set_facts" "$(settings_of_token "$node")"

run "$pin"$'\n87654321\n87654321' --change-pin
expect "--change-pin clears the demanded change" "0 alwaysUv=true enterpriseAttestation=true minPinLength=8 forcePinChange=false" \
  "$STATUS $(settings_of_token "$node")"
unplug_keys || expect "kelvoro-sim-uhid ends cleanly on SIGTERM after the settings" ok failed
