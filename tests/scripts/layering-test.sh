#!/bin/bash
# The setup's folders stand in the order setup/CMakeLists.txt adds them, and
# each may include only the folders before it: an include that runs back up
# (the wizard reaching into the entry, the engine into a front end) fails
# here, as does a source file left at setup/'s top level.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
setup="$root/setup"
mapfile -t order < <(sed -n 's/^add_subdirectory(\([a-z]*\))$/\1/p' "$setup/CMakeLists.txt")
[ "${#order[@]}" -gt 0 ] || { echo "no folders listed in $setup/CMakeLists.txt"; exit 1; }
failures=0
for f in "$setup"/*.cpp "$setup"/*.h; do
    [ -e "$f" ] || continue
    echo "source at setup's top level: ${f#"$root"/}"
    failures=$((failures + 1))
done
for ((i = 0; i < ${#order[@]}; i++)); do
    folder=${order[i]}
    allowed=" ${order[*]:0:i} "
    while IFS=: read -r file line text; do
        used=$(sed -n 's/.*#include "\([a-z]*\)\/.*/\1/p' <<<"$text")
        [ "$used" = "$folder" ] && continue
        case "$allowed" in
        *" $used "*) ;;
        *)
            echo "${file#"$root"/}:$line: $folder includes $used, which stands after it"
            failures=$((failures + 1))
            ;;
        esac
    done < <(grep -Hn '#include "[a-z]*/' "$setup/$folder"/*.cpp "$setup/$folder"/*.h 2>/dev/null)
done
echo "folders: ${order[*]}; $failures fault(s)"
[ "$failures" -eq 0 ]
