# shellcheck shell=bash
# Sourced by check-fido2-token, after its dialogue checks: the commands outside the dialogue on the keys
# of fido2-token-commands.json, each result held against what fido2-token reads from the same key.
# Uses BUILD, here, expect, hex and token_view from check-fido2-token.

# Each process costs the VM's emulated processor a tenth of a second or more: the helpers fork few.

# run INPUT ARG...: runs the program with the lines of INPUT on standard input; sets OUT, ERR and STATUS.
run() {
  local input=$1
  shift
  OUT=$(timeout 120 "$BUILD/kelvoro-credman" "$@" <<<"$input" 2>/tmp/command.err)
  STATUS=$?
  ERR=$(</tmp/command.err)
}

# The key's name in a credential list's title, which Debian 12's libfido2 does not report for a uhid key.
unnamed() {
  local text=${1/ (KelvoroMFA Key):/:}
  echo "${text/ (KelvoroMFA Key Nano):/:}"
}

# program_facts NODE...: what the program's key list tells of each key, one line per node in this order,
# then any other key it lists. (python3 -S: the JSON parser needs no more than the standard library,
# and site's start-up costs half a second in the VM.)
program_facts() {
  timeout 120 "$BUILD/kelvoro-credman" --list-keys --format=json </dev/null | python3 -S -c '
import json, sys
keys = {k["node"]: k for k in json.load(sys.stdin)["keys"]}
for node in sys.argv[1:] + sorted(set(keys) - set(sys.argv[1:])):
    k = keys.get(node)
    if k is None:
        print(node, "not listed")
        continue
    print(node, "clientPin=" + json.dumps(k["status"] != "pin-not-set"),
          "minPinLength=" + json.dumps(k["minPinLength"]), "forcePinChange=" + json.dumps(k["forcePinChange"]),
          "remaining=" + json.dumps(k["remainingDiscoverableCredentials"]))' "$@"
}

# token_facts NODE...: the same from fido2-token -I, which reads the key's authenticatorGetInfo itself.
token_facts() {
  local n
  for n in "$@"; do
    echo "node: $n"
    fido2-token -I "$n" 2>/dev/null
  done | awk '
    function show() {
      if (node != "")
        printf "%s clientPin=%s minPinLength=%s forcePinChange=%s remaining=%s\n", node, pin, min, force, left
    }
    /^node: / { show(); node = $2; pin = min = force = left = "" }
    /^options: / { pin = ($0 ~ /[ ,]clientPin(,|$)/) ? "true" : "false" }
    /^minpinlen: / { min = $2 }
    /^pin change required: / { force = $4 }
    /^remaining rk\(s\): / { left = $3 }
    END { show() }'
}

# A --list-credentials JSON document of one key on standard input: "stored N, slots left N", then one
# line per credential, "userName credentialId".
credential_json() {
  python3 -S -c '
import json, sys
key = json.load(sys.stdin)["keys"][0]
print("stored %s, slots left %s" % (key["credentialsStored"], key["slotsLeft"]))
for c in key["credentials"]:
    print(c["userName"], c["credentialId"])'
}

# rp_ids NODE PIN RP: the credential IDs fido2-token -L -k lists for one relying party, in hex.
rp_ids() {
  local id
  fido2-token -L -k "$3" "$1" <<<"$2" 2>/dev/null | while read -r _ id _; do
    hex <<<"$id"
    echo
  done
}

# token_user NODE PIN RP ID: the display name and user ID (hex) fido2-token -L -k lists for the credential
# with this ID (hex), as token_view splits its line.
token_user() {
  local id rest
  while read -r _ id rest; do
    [[ $(hex <<<"$id") == "$4" ]] || continue
    awk '{ for (t = NF; t > 0 && $t !~ /^(es256|es384|rs256|eddsa)$/; t--); user = $(t - 1); NF = t - 2
           print $0 "|" user }' <<<"$rest" | { IFS='|' read -r name user; echo "$name $(hex <<<"$user")"; }
  done < <(fido2-token -L -k "$3" "$1" <<<"$2" 2>/dev/null)
}

# shellcheck disable=SC2154  # here is check-fido2-token's folder
if ! plug_keys "$here/fido2-token-commands.json"; then
  expect "the keys for the commands are plugged in" ok failed
  return
fi
n1=${KEY_NODES[0]} n2=${KEY_NODES[1]} n3=${KEY_NODES[2]}

facts="$n1 clientPin=true minPinLength=4 forcePinChange=false remaining=253
$n2 clientPin=false minPinLength=6 forcePinChange=false remaining=255
$n3 clientPin=true minPinLength=4 forcePinChange=true remaining=255"
expect "fido2-token -I reads the keys' PIN facts and room" "$facts" "$(token_facts "${KEY_NODES[@]}")"
expect "--list-keys --format=json tells them as the keys do" "$facts" "$(program_facts "${KEY_NODES[@]}")"

# Key 7654321: list, a deletion refused at its confirmation, a deletion, list again.
pin=2580
alice=00112233445566778899AABBCCDDEEFF
bob=FFEEDDCCBBAA99887766554433221100
alice_gh=A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90
run "$pin" --list-credentials --key=7654321
expect "--list-credentials in text" "0 Key 7654321 on $n1: 3 listed, 3 stored, 253 slots left
    USER NAME  DISPLAY NAME   USER ID  CRED PROTECT  CREDENTIAL ID
  example.com
    alice      Alice          0102     -             $alice
    bob        Bob            0103     -             $bob
  github.com
    alice-gh   Alice Liddell  0A0B     -             $alice_gh" "$STATUS $(unnamed "$OUT")"
expect "--list-credentials asks the PIN on standard error" "Enter PIN of KelvoroMFA key 7654321: " "$ERR"

run "$pin" --list-credentials --key="$n1" --format=json
before=$(credential_json <<<"$OUT")
expect "--list-credentials in JSON" "stored 3, slots left 253
alice $alice
bob $bob
alice-gh $alice_gh" "$before"
expect "the JSON lists the IDs fido2-token lists" "$(token_view "$n1" "$pin" | sed 's/.*Credential ID: //')" \
  "$(sed 1d <<<"$before" | cut -d' ' -f2)"
bob_id=$(awk '$1 == "bob" { print $2 }' <<<"$before")

run "$pin"$'\n'2581 --delete-credential="$bob_id" --key=7654321
expect "a wrong confirmation PIN is refused" "1 kelvoro-credman: Incorrect PIN! 7 attempts left. Nothing was deleted." \
  "$STATUS $OUT${ERR##*$'\n'}"
expect "fido2-token still lists both of example.com after the refused confirmation" "$alice
$bob" "$(rp_ids "$n1" "$pin" example.com)"

run "$pin"$'\n'"$pin" --delete-credential="$bob_id" --key=7654321
expect "--delete-credential with the confirmation PIN deletes" "0 The selected credential was deleted successfully." \
  "$STATUS $OUT"
expect "--delete-credential names the credential before the confirmation" "Enter PIN of KelvoroMFA key 7654321: 
To be deleted from KelvoroMFA key 7654321:
  RP ID:         example.com
  User name:     bob
  Display name:  Bob
  ID:            $bob
Enter device PIN to confirm credential deletion: " "$ERR"
run "$pin" --list-credentials --key=7654321 --format=json
expect "the credential is gone and the key has room for one more" "stored 2, slots left 254
alice $alice
alice-gh $alice_gh" "$(credential_json <<<"$OUT")"
expect "fido2-token -L -k lists its neighbour alone" "$alice" "$(rp_ids "$n1" "$pin" example.com)"

# A rename on the same key: a new display name, its user name and user ID kept, as both clients read it
# back (fido2-token shows the display name and the user ID).
run "$pin" --rename-credential="$alice_gh" --key=7654321 --display-name=Liddell
expect "--rename-credential renames and reads the credential back" "0 Renamed on KelvoroMFA key 7654321, as the key now holds it:
  RP ID:         github.com
  User ID:       0A0B
  User name:     alice-gh
  Display name:  Liddell
  ID:            $alice_gh" "$STATUS $OUT"
run "$pin" --list-credentials --key=7654321 --format=json
expect "--list-credentials shows the new name and the same user ID" "alice-gh Liddell 0A0B $alice_gh" \
  "$(python3 -S -c '
import json, sys
for c in json.load(sys.stdin)["keys"][0]["credentials"]:
    if c["rpId"] == "github.com":
        print(c["userName"], c["displayName"], c["userId"], c["credentialId"])' <<<"$OUT")"
expect "fido2-token -L -k shows the new name and the same user ID" "Liddell 0A0B" \
  "$(token_user "$n1" "$pin" github.com "$alice_gh")"

# Key 7654321's fingerprint sensor: add one sample by sample, list, delete; fido2-token -L -e lists
# the same fingerprints after each (its lines: "NN: <ID, base64> <name>").
bio_view() { fido2-token -L -e "$1" <<<"$2" 2>/dev/null | while read -r _ id name; do echo "$(hex <<<"$id") $name"; done; }
run "$pin" --add-fingerprint --key=7654321 --name=thumb
expect "--add-fingerprint adds one, sample by sample" "0 Fingerprint 0002 (thumb) is added to KelvoroMFA key 7654321.
Sample 1: poor quality; 3 more touches needed
Sample 2: good; 2 more touches needed
Sample 3: good; 1 more touch needed
Sample 4: good; no more touches needed" "$STATUS $OUT
$(grep '^Sample' <<<"$ERR")"
expect "fido2-token -L -e lists the new fingerprint" "0001 left thumb
0002 thumb" "$(bio_view "$n1" "$pin")"
run "$pin" --list-fingerprints --key=7654321
expect "--list-fingerprints lists what fido2-token lists" "0 Key 7654321 on $n1: 2 fingerprints; touch sensor, 3 samples a fingerprint
  ID    NAME
  0001  left thumb
  0002  thumb" "$STATUS $(unnamed "$OUT")"
run "$pin"$'\n'"$pin" --delete-fingerprint=0001 --key=7654321
expect "--delete-fingerprint deletes with the confirmation PIN" \
  "0 Fingerprint 0001 is deleted from KelvoroMFA key 7654321; 1 fingerprint is left." "$STATUS $OUT"
expect "fido2-token -L -e lists the one left" "0002 thumb" "$(bio_view "$n1" "$pin")"

# Key 12345678, without a PIN: its first PIN, then another.
run $'135790\n135790' --set-pin --key=12345678
expect "--set-pin sets the first PIN" "0 The PIN of KelvoroMFA key 12345678 is set. Its credentials are listed by kelvoro-credman, or by: kelvoro-credman --list-credentials --key=12345678" "$STATUS $OUT"
expect "fido2-token -I sees the PIN set" "$n2 clientPin=true minPinLength=6 forcePinChange=false remaining=255" \
  "$(token_facts "$n2")"
run $'135790\n246802\n246802' --change-pin --key=12345678
expect "--change-pin changes it" "0 The PIN of KelvoroMFA key 12345678 is changed." "$STATUS $OUT"
expect "fido2-token refuses the old PIN" "" "$(token_view "$n2" 135790)"
expect "fido2-token lists with the new PIN" "RP ID: example.com; Display Name: Dave; Credential ID: D0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF" \
  "$(token_view "$n2" 246802)"
run 246802 --list-credentials --key=12345678
expect "--list-credentials lists with the new PIN" "0 Key 12345678 on $n2: 1 listed, 1 stored, 255 slots left
    USER NAME  DISPLAY NAME  USER ID  CRED PROTECT  CREDENTIAL ID
  example.com
    dave       Dave          0104     -             D0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF" "$STATUS $(unnamed "$OUT")"

# Key 1000000 demands a new PIN: neither client lists it until --change-pin gives it one.
run 1357 --list-credentials --key=1000000
expect "--list-credentials sends a key that demands a new PIN to --change-pin" \
  "1 Key 1000000 on $n3: not listed: The key demands a new PIN: change it with kelvoro-credman --change-pin --key=1000000." \
  "$STATUS $(unnamed "$OUT")"
expect "fido2-token lists nothing of a key that demands a new PIN" "" "$(token_view "$n3" 1357)"
run $'1357\n8642\n8642' --change-pin --key=1000000
expect "--change-pin gives the demanded PIN" "0 The PIN of KelvoroMFA key 1000000 is changed." "$STATUS $OUT"
carol="RP ID: login.example.org; Display Name: Carol; Credential ID: 0F1E2D3C4B5A69788796A5B4C3D2E1F0"
expect "fido2-token lists with the demanded PIN" "$carol" "$(token_view "$n3" 8642)"

facts="$n1 clientPin=true minPinLength=4 forcePinChange=false remaining=254
$n2 clientPin=true minPinLength=6 forcePinChange=false remaining=255
$n3 clientPin=true minPinLength=4 forcePinChange=false remaining=255"
expect "fido2-token -I reads the keys' facts after the commands" "$facts" "$(token_facts "${KEY_NODES[@]}")"
expect "--list-keys --format=json tells them as the keys do after the commands" "$facts" "$(program_facts "${KEY_NODES[@]}")"

unplug_keys || expect "kelvoro-sim-uhid ends cleanly on SIGTERM after the commands" ok failed

# A key that keeps large blobs, held against fido2-token -L -b, which reads the array itself: the size of
# each entry's contents, one a line, in the array's order. (Which credential opens an entry it tells only
# from libfido2 1.13 on: Debian 12's fido2-token inflates a blob as RFC 1950 data alone, and CTAP 2.1 seals
# raw DEFLATE, which libfido2 itself writes and reads.)
blob_sizes() {
  fido2-token -L -b "$1" <<<"$2" 2>/dev/null | awk '/^[0-9][0-9]: / { print $3 }'
}
if ! plug_keys "$here/large-blobs.json"; then
  expect "the key with large blobs is plugged in" ok failed
  return
fi
node=${KEY_NODES[0]}
expect "fido2-token -L -b sees the five entries: three orphans, a blob of each credential" "11
23
14
10
14" "$(blob_sizes "$node" 2580)"
run 2580 --list-credentials --key=7654321 --format=csv
expect "--list-credentials gives each credential's blob size" \
  "0 alice,23 bob,10" "$STATUS $(awk -F, 'NR > 1 { printf "%s%s,%s", (NR > 2 ? " " : ""), $6, $10 }' <<<"${OUT//$'\r'/}")"
run $'2580\n2580' --delete-credential=00112233445566778899AABBCCDDEEFF --key=7654321
expect "--delete-credential deletes a credential with a blob" "0 The selected credential was deleted successfully." \
  "$STATUS $OUT"
expect "fido2-token -L -b: its blob went with it, the other four stay" "11
14
10
14" "$(blob_sizes "$node" 2580)"
run $'2580\n2580' --clean-large-blobs --key=7654321
expect "--clean-large-blobs removes the three orphans" "0 KelvoroMFA key 7654321: 3 large blobs were removed." \
  "$STATUS $OUT"
expect "fido2-token -L -b: the living credential's blob alone is left" "10" "$(blob_sizes "$node" 2580)"
run 2580 --clean-large-blobs --key=7654321
expect "--clean-large-blobs again writes nothing" \
  "0 KelvoroMFA key 7654321: every large blob belongs to a credential on it; nothing was written." "$STATUS $OUT"
unplug_keys || expect "kelvoro-sim-uhid ends cleanly on SIGTERM after the large blobs" ok failed
