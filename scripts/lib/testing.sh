# Shared by the test commands (scripts/test, scripts/test-sanitize); sourced,
# not run.  ROOT must be set to the top of the tree.
#
#   fi_build BUILD [cmake options...]   installs the packages, configures and
#                                       builds BUILD (warnings are errors)
#   fi_start_test_postgres              starts a throw-away PostgreSQL server
#                                       on a free loopback port, stopped on
#                                       every exit, and exports FI_TEST_PG_*
#   fi_ctest BUILD [ctest arguments...] runs every test of BUILD

fi_build() {
  local build="$1"
  shift
  "$ROOT/scripts/deps"
  cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFI_WERROR=ON "$@" >/dev/null
  cmake --build "$build" -j"${FI_JOBS:-2}"
}

fi_as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

fi_stop_test_postgres() {
  if [ -n "${FI_PG_DIR:-}" ]; then
    if [ -f "$FI_PG_DIR/data/postmaster.pid" ]; then
      fi_as_postgres "$FI_PG_BIN/pg_ctl" -D "$FI_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$FI_PG_DIR"
  fi
}

fi_start_test_postgres() {
  FI_PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  FI_PG_DIR=$(mktemp -d /tmp/fi-pg.XXXXXX)
  trap fi_stop_test_postgres EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  chmod 755 "$FI_PG_DIR"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$FI_PG_DIR"; fi
  fi_as_postgres "$FI_PG_BIN/initdb" -D "$FI_PG_DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    --no-sync >/dev/null

  local port="" p
  for p in $(seq 55432 55532); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null &&
      fi_as_postgres "$FI_PG_BIN/pg_ctl" -D "$FI_PG_DIR/data" -l "$FI_PG_DIR/log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $p -k $FI_PG_DIR -c fsync=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      port=$p
      break
    fi
  done
  if [ -z "$port" ]; then
    echo "Could not start the test PostgreSQL server:" >&2
    cat "$FI_PG_DIR/log" >&2 || true
    exit 1
  fi
  echo "Test PostgreSQL server on 127.0.0.1:$port"

  export FI_TEST_PG_HOST=127.0.0.1
  export FI_TEST_PG_PORT=$port
  export FI_TEST_PG_USER=postgres
  # The PostgreSQL variants must run: a test that cannot reach the server fails.
  export FI_TEST_REQUIRE_PG=1
}

fi_ctest() {
  local build="$1"
  shift
  (cd "$build" && ctest --output-on-failure --no-tests=error -j"${FI_JOBS:-2}" "$@")
}
