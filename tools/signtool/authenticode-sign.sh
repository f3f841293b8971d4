#!/bin/sh
# Signs a Windows program with Authenticode (osslsigncode, SHA-256), with a
# certificate of a throwaway CA made by make-test-ca.sh:
#   authenticode-sign.sh CA_FOLDER WHO IN.exe OUT.exe
# WHO names the certificate and key (signer, server, rogue, selfsigned).
# The build signs the Windows test and demo programs with this; nothing
# signed here is ever shipped.
set -eu
[ $# -eq 4 ] || { echo "usage: authenticode-sign.sh CA_FOLDER WHO IN.exe OUT.exe" >&2; exit 2; }
ca=$1 who=$2 in=$3 out=$4
tmp="$out.tmp$$"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
osslsigncode sign -certs "$ca/$who.pem" -key "$ca/$who.key" -h sha256 -in "$in" -out "$tmp" >/dev/null
mv -f "$tmp" "$out"
