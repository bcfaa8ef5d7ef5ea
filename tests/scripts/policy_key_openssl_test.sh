#!/usr/bin/env bash
# velmo-pack's policy keys and signatures against the openssl command line,
# so that the format is right and not only consistent with itself:
# - a key velmo-pack makes is a P-256 key openssl reads, with the public
#   half it printed, readable by its owner only, never written over a file;
# - a policy signed by openssl, over the signed text rebuilt here from the
#   documented format, passes velmo-pack verify-policy, and fails it once a
#   field is changed;
# - with a program to pack: policies velmo-pack signs with keys openssl made
#   (both PEM forms openssl writes) verify with openssl dgst;
# - the test vector of docs/policy-signature.md verifies with openssl.
#
#   policy_key_openssl_test.sh SOURCE_DIR RUNNER VELMO_PACK [PROGRAM_EXE]
#
# RUNNER is "" for a native velmo-pack, or scripts/wine-run.sh. PROGRAM_EXE,
# a small 64-bit Windows program, stands for the three programs of a packed
# release (under Wine only: natively there is no Windows program to pack).
set -euo pipefail
# shellcheck source=tests/lib/test_lib.sh
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../lib/test_lib.sh"

source_dir=$1 runner=$2 pack=$3 program=${4:-}
make_work_dir

# A path as the program sees it: Wine's drive letter under Wine.
as_arg() {
  if [ -n "$runner" ]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi
}

# velmo-pack ARGS: stdout to $work/out, stderr to $work/err, status to $code.
run_pack() {
  if [ -n "$runner" ]; then
    exit_code_of "$runner" "$pack" "$@" >"$work/out" 2>"$work/err"
  else
    exit_code_of "$pack" "$@" >"$work/out" 2>"$work/err"
  fi
  tr -d '\r' <"$work/err" >"$work/err.lf" && mv "$work/err.lf" "$work/err"
}

json_field() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"
}

# The uncompressed public point of a private key file, in base64.
openssl_public_key() {
  openssl ec -in "$1" -pubout -outform DER 2>/dev/null | tail -c 65 | base64 -w0
}

# policy.py COMMAND ...: the documented signed text and the r‖s/DER forms,
# written independently of the assistant's code.
cat >"$work/policy.py" <<'PY'
import base64, json, sys

def message(policy, serial, expires):
    size = policy.get("installerBytes")
    lines = ["VelmoQen bootstrap policy signature 1",
             "currentVersion=" + policy["currentVersion"],
             "minSupportedVersion=" + policy["minSupportedVersion"],
             "latestVersion=" + policy["latestVersion"],
             "downloadUrl=" + policy["downloadUrl"],
             "updateSha256=" + policy["updateSha256"].upper(),
             "installerBytes=" + ("" if size is None else str(size)),
             "target=" + policy["target"],
             "arch=" + policy["arch"]]
    lines += ["mirror=" + m for m in policy.get("mirrors", [])]
    lines += ["serial=%d" % serial, "expires=%d" % expires]
    return "".join(line + "\n" for line in lines).encode("utf-8")

def der_integer(value):
    value = value.lstrip(b"\0") or b"\0"
    if value[0] & 0x80:
        value = b"\0" + value
    return bytes([2, len(value)]) + value

def read_der_integer(der):
    assert der[0] == 2
    return der[2:2 + der[1]].lstrip(b"\0").rjust(32, b"\0"), der[2 + der[1]:]

command = sys.argv[1]
if command == "message":  # POLICY_JSON OUT: the text the policy's signature covers
    policy = json.load(open(sys.argv[2]))
    open(sys.argv[3], "wb").write(message(policy, policy["serial"], policy["expires"]))
elif command == "unsigned-message":  # POLICY_JSON SERIAL EXPIRES OUT
    policy = json.load(open(sys.argv[2]))
    open(sys.argv[5], "wb").write(message(policy, int(sys.argv[3]), int(sys.argv[4])))
elif command == "signature-der":  # POLICY_JSON OUT: its r‖s as DER
    raw = base64.b64decode(json.load(open(sys.argv[2]))["signature"])
    body = der_integer(raw[:32]) + der_integer(raw[32:])
    open(sys.argv[3], "wb").write(bytes([0x30, len(body)]) + body)
elif command == "add-signature":  # POLICY_JSON KEY_ID SERIAL EXPIRES DER OUT
    policy = json.load(open(sys.argv[2]))
    der = open(sys.argv[6], "rb").read()
    assert der[0] == 0x30 and der[1] == len(der) - 2
    r, rest = read_der_integer(der[2:])
    s, rest = read_der_integer(rest)
    assert not rest
    policy.update(keyId=sys.argv[3], serial=int(sys.argv[4]), expires=int(sys.argv[5]),
                  signature=base64.b64encode(r + s).decode())
    open(sys.argv[7], "w").write(json.dumps(policy, separators=(",", ":")))
PY
policy_py() { python3 "$work/policy.py" "$@"; }

# openssl_verifies KEY POLICY_JSON: openssl's verdict on the policy's
# signature over the text rebuilt here.
openssl_verifies() {
  openssl ec -in "$1" -pubout -out "$work/public.pem" 2>/dev/null
  policy_py message "$2" "$work/message.txt"
  policy_py signature-der "$2" "$work/signature.der"
  openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" \
    "$work/message.txt" 2>&1 || true
}

echo "== keygen"
key="$work/vendor-2026.pem"
run_pack keygen --out "$(as_arg "$key")" --key-id vendor-2026
expect "keygen exits 0" 0 "$code"
cat "$work/err"
expect "openssl reads the key as a valid P-256 key" "EC Key valid." \
  "$(openssl ec -in "$key" -check -noout 2>&1 | grep -o 'EC Key valid.' || true)"
expect "on the curve prime256v1" "ASN1 OID: prime256v1" \
  "$(openssl ec -in "$key" -text -noout 2>/dev/null | grep -o 'ASN1 OID: prime256v1' || true)"
public=$(openssl_public_key "$key")
expect "keygen printed openssl's public key" "$public" "$(json_field "$work/out" publicKey)"
expect "and the entry a build takes" "vendor-2026=$public" "$(json_field "$work/out" policyKey)"
expect "the key is the one block openssl ecparam -genkey -noout writes" \
  "$(openssl ec -in "$key" 2>/dev/null)" "$(cat "$key")"
if [ -z "$runner" ]; then
  expect "only its owner may read it" 600 "$(stat -c %a "$key")"
fi
cp "$key" "$work/before.pem"
run_pack keygen --out "$(as_arg "$key")"
expect "a second keygen to the same file fails" 1 "$code"
expect_same_file "and leaves the key as it was" "$work/before.pem" "$key"

echo "== openssl signs, velmo-pack verifies"
now=$(date +%s)
expires=$((now + 86400 * 7))
# The policy of the documented test vector, without its signature.
python3 - "$source_dir/docs/policy-signature.md" "$work/unsigned.json" <<'PY'
import json, re, sys
text = open(sys.argv[1]).read()
policy = json.loads(re.search(r"### Policy\n\n```\n(.*?)\n```", text, re.S).group(1))
for key in ("keyId", "serial", "expires", "signature"):
    del policy[key]
open(sys.argv[2], "w").write(json.dumps(policy, separators=(",", ":")))
PY
for form in sec1 pkcs8; do
  if [ $form = sec1 ]; then
    openssl ecparam -genkey -name prime256v1 -out "$work/$form.pem"
  else
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/$form.pem"
  fi
  policy_py unsigned-message "$work/unsigned.json" "$now" "$expires" "$work/$form.txt"
  openssl dgst -sha256 -sign "$work/$form.pem" -out "$work/$form.der" "$work/$form.txt"
  policy_py add-signature "$work/unsigned.json" "openssl-$form" "$now" "$expires" \
    "$work/$form.der" "$work/$form.json"
  keys="openssl-$form=$(openssl_public_key "$work/$form.pem")"
  run_pack verify-policy --policy "$(as_arg "$work/$form.json")" --keys "$keys"
  expect "$form: velmo-pack accepts openssl's signature" 0 "$code"
  [ "$code" = 0 ] || cat "$work/err"
  expect "$form: and names its serial" "$now" "$(json_field "$work/out" serial)"
  sed 's/"latestVersion":"1.2.3"/"latestVersion":"1.2.4"/' "$work/$form.json" >"$work/changed.json"
  run_pack verify-policy --policy "$(as_arg "$work/changed.json")" --keys "$keys"
  expect "$form: a field changed after signing is refused" 1 "$code"
  expect "$form: as a bad signature" "正式更新策略的签名无效，已停止当前操作。" "$(cat "$work/err")"
done

if [ -n "$program" ]; then
  echo "== velmo-pack signs, openssl verifies"
  installer="$work/VelmoQen工作台-Setup-v1.2.3.exe"
  run_pack bundle --installer "$(as_arg "$program")" --main-program "$(as_arg "$program")" \
    --startup-helper "$(as_arg "$program")" --version 1.2.3 -o "$(as_arg "$installer")"
  expect "bundle exits 0" 0 "$code"
  for form in sec1 pkcs8; do
    run_pack policy --installer "$(as_arg "$installer")" --version 1.2.3 \
      --base-url https://downloads.velmoqen.example --mirror https://mirror.velmoqen.example \
      --sign "$(as_arg "$work/$form.pem")" --key-id "openssl-$form" --valid-days 30 \
      -o "$(as_arg "$work/signed-$form.json")"
    expect "$form: velmo-pack signs with openssl's key" 0 "$code"
    [ "$code" = 0 ] || cat "$work/err"
    expect "$form: openssl verifies the signature over the documented text" "Verified OK" \
      "$(openssl_verifies "$work/$form.pem" "$work/signed-$form.json")"
  done
  sed 's/"updateSha256":"[0-9A-F]*"/"updateSha256":"'"$(printf 'A%.0s' {1..64})"'"/' \
    "$work/signed-sec1.json" >"$work/changed.json"
  expect "openssl refuses it once the digest is changed" "Verification failure" \
    "$(openssl_verifies "$work/sec1.pem" "$work/changed.json" | head -1)"
fi

echo "== the documented test vector"
python3 - "$source_dir/docs/policy-signature.md" "$work" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def block(title):
    return re.search(r"(?:^|\n)#+ " + title + r"\n(?:.*?\n)??```\n(.*?)```", text, re.S).group(1)
open(sys.argv[2] + "/vector-key.pem", "w").write(re.search(
    r"(-----BEGIN EC PRIVATE KEY-----.*?-----END EC PRIVATE KEY-----\n)", text, re.S).group(1))
open(sys.argv[2] + "/vector.json", "w").write(block("Policy"))
PY
expect "openssl verifies the vector's signature" "Verified OK" \
  "$(openssl_verifies "$work/vector-key.pem" "$work/vector.json")"
expect "over the message the page shows" "$(python3 - "$source_dir/docs/policy-signature.md" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
print(re.search(r"### Signed message\n\n```\n(.*?)```", text, re.S).group(1), end="")
PY
)" "$(cat "$work/message.txt")"

test_finish
