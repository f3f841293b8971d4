#!/bin/sh
# Makes a throwaway code-signing CA for tests and the demo in folder $1
# (keys: EC P-256, or RSA 2048 when $2 is "rsa": Wine's certificate checks
# verify RSA signatures only):
#   ca.pem / ca.key            the test root (trusted by tests through a PEM bundle)
#   signer.pem / signer.key    a leaf with the code-signing usage, issued by the root
#   server.pem / server.key    a leaf with only the server usage (must be refused)
#   rogue-ca.pem, rogue.pem / rogue.key   a leaf of another, untrusted root
#   selfsigned.pem / selfsigned.key       a code-signing leaf that signed itself
# Nothing here is ever shipped; keys are made fresh on every call.
set -eu
dir=${1:?usage: make-test-ca.sh FOLDER [rsa]}
if [ "${2:-}" = rsa ]; then
  newkey="-newkey rsa:2048"
else
  newkey="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
fi
mkdir -p "$dir"
cd "$dir"
umask 077
subj() { printf '/CN=%s/O=Corvanta Test' "$1"; }

root() { # name
  openssl req -x509 $newkey -nodes \
    -keyout "$1.key" -out "$1.pem" -days 30 -subj "$(subj "$1")" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
leaf() { # name ca eku
  openssl req $newkey -nodes \
    -keyout "$1.key" -out "$1.csr" -subj "$(subj "$1")" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
    -out "$1.pem" -days 30 -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

root ca
leaf signer ca codeSigning
leaf server ca serverAuth
root rogue-ca
leaf rogue rogue-ca codeSigning
# A code-signing leaf that signed itself: no root vouches for it.
openssl req -x509 $newkey -nodes \
  -keyout selfsigned.key -out selfsigned.pem -days 30 -subj "$(subj selfsigned)" \
  -addext basicConstraints=critical,CA:FALSE -addext keyUsage=critical,digitalSignature \
  -addext extendedKeyUsage=codeSigning 2>/dev/null
