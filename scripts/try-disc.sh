#!/usr/bin/env bash
# Lays out a try-out disc in build/release/disc and starts its chooser:
# Start at the root, the launcher as SWEDISH/Play and FINNISH/Play, and a
# stand-in installer as SWEDISH/INSTALL/SETUP/setup. The installer writes
# InstallPath and Uninstall into the game's settings file, pointing at
# build/release (its bin holds Brokel2, its Resources the placeholder data),
# and leaves a stand-in uninstaller in build/release/uninstall that removes
# both values again.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROKEL_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target Brokel2 Start BrokelLaunch make_placeholder_data
RELEASE=$ROOT/build/release
[ -f "$RELEASE/Resources/K60.LOC" ] || "$RELEASE/bin/make_placeholder_data" "$RELEASE/Resources"

DISC=$RELEASE/disc
rm -rf "$DISC"
mkdir -p "$DISC/SWEDISH/INSTALL/SETUP" "$DISC/FINNISH"
cp "$RELEASE/bin/Start" "$DISC/Start"
cp "$RELEASE/bin/BrokelLaunch" "$DISC/SWEDISH/Play"
cp "$RELEASE/bin/BrokelLaunch" "$DISC/FINNISH/Play"

# What both stand-ins share: the game's settings file, as the programs find it.
SETTINGS_LOOKUP='conf="${BROKEL_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}}/Wendmarch/Feldharrow.conf"
mkdir -p "$(dirname "$conf")"; touch "$conf"
# Every line but the two values is kept.
grep -v -i -e "^[[:space:]]*InstallPath[[:space:]]*=" -e "^[[:space:]]*Uninstall[[:space:]]*=" "$conf" > "$conf.new" || true'

cat > "$DISC/SWEDISH/INSTALL/SETUP/setup" <<SETUP
#!/usr/bin/env bash
# Stand-in installer of the try-out disc.
set -euo pipefail
$SETTINGS_LOOKUP
printf 'InstallPath=%s\nUninstall=%s\n' '$RELEASE' '$RELEASE/uninstall' >> "\$conf.new"
mv "\$conf.new" "\$conf"
mkdir -p '$RELEASE/uninstall'
cat > '$RELEASE/uninstall/setup' <<'UNINSTALL'
#!/usr/bin/env bash
# Stand-in uninstaller of the try-out disc.
set -euo pipefail
$SETTINGS_LOOKUP
mv "\$conf.new" "\$conf"
echo "uninstalled: \$conf"
UNINSTALL
chmod +x '$RELEASE/uninstall/setup'
echo "installed: \$conf"
SETUP
chmod +x "$DISC/SWEDISH/INSTALL/SETUP/setup"

echo "disc laid out in $DISC"
exec "$DISC/Start"
