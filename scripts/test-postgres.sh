#!/usr/bin/env bash
# A throw-away PostgreSQL for the records server's tests, on loopback.
#   scripts/test-postgres.sh start DIR   makes a cluster in DIR (which must not exist), starts
#                                        it on a free port of 127.0.0.1 and prints its address
#                                        (postgresql://...), for TAVO_TEST_POSTGRES
#   scripts/test-postgres.sh stop DIR    stops it and removes DIR
# The server never runs as root: as root, it runs as the user postgres.
set -euo pipefail
command=${1:-}
dir=${2:-}
if [ -z "$dir" ] || { [ "$command" != start ] && [ "$command" != stop ]; }; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "test-postgres: PostgreSQL is not installed (scripts/install-deps.sh records)" >&2
  exit 1
fi
as=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  as=(runuser -u postgres --)
  user=postgres
fi

if [ "$command" = stop ]; then
  [ -d "$dir/data" ] && "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
  rm -rf "$dir"
  exit 0
fi

mkdir "$dir"
[ ${#as[@]} -eq 0 ] || chown postgres: "$dir"
"${as[@]}" "$bin/initdb" -D "$dir/data" -U "$user" -A trust --no-sync >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}
# A random high port, another one when it is taken.
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=on" start >/dev/null; then
    echo "postgresql://$user@127.0.0.1:$port/postgres"
    exit 0
  fi
done
cat "$dir/server.log" >&2
exit 1
