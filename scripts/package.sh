#!/usr/bin/env bash
# Builds the Debian package (build-package/quelt_VERSION_ARCH.deb) with CPack from a Release
# build installed under /usr, and checks it with lintian. Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh dpkg-dev file lintian
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j"${QUELT_JOBS:-$(nproc)}"
rm -f build-package/quelt_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/quelt_*.deb)
# Errors fail the build; warnings are shown.
lintian --fail-on error "$deb"
echo "$deb"
