#!/bin/sh
# Checks the folders' layering by their #include lines:
#  - nothing under src/hosts includes from the folders above it (verify, import, or the GUI's);
#  - nothing under src/hosts, src/verify, src/import, src/session or src/cli includes a Qt Widgets header,
#    nor anything of the GUI's folders.
#  - src/apply (the privileged helper) includes only from hosts/ and itself, and no Qt at all.
# Usage: layering-check.sh [source dir] [QtWidgets include dir]. Prints each violation and
# exits 1 when there is one.
set -u
src=${1:-$(dirname "$0")/../src}
widgets=${2:-}
if [ -z "$widgets" ]; then
    widgets=$(find /usr/include -maxdepth 3 -type d -name QtWidgets 2>/dev/null | head -n 1)
fi
if [ ! -d "$widgets" ]; then
    echo "layering-check: no QtWidgets include directory found, skipped" >&2
    exit 77
fi

failed=0
report() {
    echo "layering: src/$1 includes $2"
    failed=1
}

cd "$src" || exit 2
for file in $(find hosts -name '*.cpp' -o -name '*.h' | sort); do
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$header" in
        hosts/*) ;;
        */*) report "$file" "$header" ;;
        esac
    done
done

for file in $(find hosts verify import session cli -name '*.cpp' -o -name '*.h' | sort); do
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$header" in
        services/* | mainwin/* | dialogs/* | resources/* | app/*) report "$file" "$header" ;;
        esac
    done
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
        case "$header" in
        QtWidgets/* | QtWidgets) report "$file" "$header" ;;
        Q*) [ -e "$widgets/$header" ] && report "$file" "$header" ;;
        esac
    done
done

for file in $(find apply -name '*.cpp' -o -name '*.h' 2>/dev/null | sort); do
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$header" in
        hosts/* | apply/*) ;;
        *) report "$file" "$header" ;;
        esac
    done
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(Q[^>]*\)>.*/\1/p' "$file"); do
        report "$file" "$header"
    done
done
exit $failed
