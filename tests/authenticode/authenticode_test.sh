#!/usr/bin/env bash
# authenticode_test.sh OPENSSL OSSLSIGNCODE CMAKE KovaltSign.cmake PROGRAM...
# Signs copies of the programs as the build does with a throwaway certificate, then checks: each
# signature verifies against that certificate; a byte changed after signing fails; an unsigned copy
# has no signature; a wrong password signs nothing and leaves the file as it was.
set -euo pipefail
openssl=$1 osslsigncode=$2 cmake=$3 script=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$openssl" req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj "/CN=Kovalt05 test publisher" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
printf 'heslo-k-certifikatu\n' >"$work/password"
"$openssl" pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
    -passout "file:$work/password"

signed=()
for program in "$@"; do
    name=$(basename "$program")
    cp -- "$program" "$work/$name"
    cp -- "$program" "$work/unsigned-$name"
    signed+=("$work/$name")
done
"$cmake" "-DOSSLSIGNCODE=$osslsigncode" "-DPKCS12=$work/cert.p12" "-DPASSWORD_FILE=$work/password" \
    -P "$script" "${signed[@]}"

for file in "${signed[@]}"; do
    name=$(basename "$file")
    out=$("$osslsigncode" verify -CAfile "$work/cert.pem" -in "$file" 2>&1) ||
        fail "$name does not verify: $out"
    grep -q "Signature verification: ok" <<<"$out" || fail "$name: $out"
    grep -q "Kovalt05 test publisher" <<<"$out" || fail "$name: not signed by the test certificate: $out"
    echo "ok: $name signed and verified"
    if "$osslsigncode" verify -CAfile "$work/cert.pem" -in "$work/unsigned-$name" >/dev/null 2>&1; then
        fail "the unsigned $name verifies"
    fi
    # A byte changed in the program's code after signing.
    cp -- "$file" "$work/changed"
    printf '\x90' | dd of="$work/changed" bs=1 seek=1024 conv=notrunc status=none
    if "$osslsigncode" verify -CAfile "$work/cert.pem" -in "$work/changed" >/dev/null 2>&1; then
        fail "$name verifies after a byte changed"
    fi
done

# A wrong password: nothing signed, the file unchanged.
first=$(basename "$1")
cp -- "$1" "$work/again-$first"
printf 'spatne\n' >"$work/wrong"
if "$cmake" "-DOSSLSIGNCODE=$osslsigncode" "-DPKCS12=$work/cert.p12" "-DPASSWORD_FILE=$work/wrong" \
    -P "$script" "$work/again-$first" >/dev/null 2>&1; then
    fail "a wrong password signed"
fi
cmp -s -- "$1" "$work/again-$first" || fail "a failed signing changed the file"
[[ ! -e "$work/again-$first.signed" ]] || fail "a failed signing left its copy"
echo "ok: a wrong password signs nothing"
