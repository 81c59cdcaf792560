#!/bin/sh
# Runs a test program in a mount namespace of its own where /proc is hidden under an empty
# folder, as in containers and chroots that have no /proc. As root the namespace is made
# directly; otherwise inside a user namespace.
if [ "$(id -u)" = 0 ]; then
  as_root=
else
  as_root=--map-root-user
fi
exec unshare $as_root --mount --propagation private -- sh -c '
  mount -t tmpfs -o size=1k none /proc || exit 1
  if [ -e /proc/self/exe ]; then echo "/proc is still there" >&2; exit 1; fi
  exec "$@"' sh "$@"
