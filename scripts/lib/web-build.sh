# Builds the web front end (web/dist) only when its inputs changed: a stamp keeps a hash
# of its sources, build settings and lock file, together with the time of the web/dist
# it produced, so a web/dist written by anything else is rebuilt too. Sourced by
# scripts/build and scripts/test; run from the repository root.

web_inputs_hash() {
  {
    # Tests are never part of the bundle.
    find web/src web/public web/index.html web/vite.config.ts web/tsconfig.json web/package.json package-lock.json \
      -type f ! -name '*.test.ts' ! -name '*.test.tsx' -print0 | sort -z | xargs -0 sha256sum
    find web -maxdepth 1 -name '.env*' -type f -print0 | sort -z | xargs -0 -r sha256sum
    # The build settings it reads from the environment.
    env | grep -E '^(VITE_|KESTRO_MERCHANT_DOMAIN_ASSOCIATION_FILE=)' | sort || true
  } | sha256sum | cut -d' ' -f1
}

web_dist_time() { stat -c %Y.%s web/dist/index.html 2>/dev/null || echo none; }

build_web_front_end() {
  local stamp=node_modules/.kestro-web-dist-stamp want
  want=$(web_inputs_hash)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want $(web_dist_time)" ]; then
    echo "build: web front end unchanged"
    return 0
  fi
  echo "build: web front end"
  rm -f "$stamp"
  npm run --silent -w web build -- --logLevel warn || return 1
  echo "$want $(web_dist_time)" >"$stamp"
}
