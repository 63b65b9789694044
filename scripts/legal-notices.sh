#!/usr/bin/env bash
# Writes desktop/app/assets/Legal/notices.txt, the legal notices the program shows under About: the
# copyright and licence file of every library the program links, as Debian ships it with the package.
# Run it again after a library is added or the packages change, and commit the result.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/desktop/app/assets/Legal/notices.txt"
mkdir -p "$(dirname "$out")"

# name | Debian package whose copyright file covers it
components=(
  "Qt (Core, Gui, Widgets, Network)|libqt6core6"
  "Qt WebSockets|libqt6websockets6"
  "Qt SVG|libqt6svg6"
  "QCoro|libqcoro6core0"
  "JSON for Modern C++ (nlohmann-json)|nlohmann-json3-dev"
  "{fmt}|libfmt9"
  "spdlog|libspdlog1.10"
  "SQLite|libsqlite3-0"
  "SQLiteCpp|libsqlitecpp-dev"
  "QtKeychain|libqt6keychain1"
  "libsodium|libsodium23"
)

{
  printf 'Legal Notices\n\n'
  printf 'Tavlin uses the open-source components listed below; their copyright notices and licence texts follow.\n'
  for entry in "${components[@]}"; do
    name="${entry%%|*}"
    package="${entry##*|}"
    file="/usr/share/doc/$package/copyright"
    version="$(dpkg-query -W -f='${Version}' "$package")"
    [[ -f "$file" ]] || { echo "missing $file" >&2; exit 1; }
    printf '\n%s\n%s %s, from the Debian package %s\n\n' "----------------------------------------" "$name" "$version" "$package"
    # Trailing blanks dropped; the rest as the package has it.
    sed -e 's/[[:space:]]*$//' "$file"
  done
} >"$out"
echo "wrote $out ($(wc -l <"$out") lines)"
