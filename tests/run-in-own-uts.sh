#!/bin/sh
# Runs a test program in a UTS namespace of its own, under a host name that does not resolve,
# so that the program's online test passes on machines whose own name resolves to 127.0.0.1.
# As root the namespace is made directly; otherwise inside a user namespace.
name=kestrune-test.invalid
if [ "$(id -u)" = 0 ]; then
  exec unshare --uts -- sh -c 'hostname "$0" && exec "$@"' "$name" "$@"
else
  exec unshare --map-root-user --uts -- sh -c 'hostname "$0" && exec "$@"' "$name" "$@"
fi
