#!/bin/sh
# Checks the folders' layering by their #include lines:
#  - every folder of src/ is a layer of LAYERS (lowest first) or apply/;
#  - a file includes from its own folder and the layers below it only: an include of a layer
#    above, or of a folder that is no layer, is reported;
#  - src/apply (the privileged helper) sits on hosts/ alone: it includes only from hosts/ and
#    itself, and nothing else includes from it;
#  - nothing under src/hosts or src/apply includes a Qt header;
#  - nothing below services/ includes a Qt Widgets header.
# Usage: layering-check.sh [source dir] [QtWidgets include dir]. Prints each violation and
# exits 1 when there is one, 77 (skipped) when no QtWidgets include directory is found.
set -u
LAYERS="hosts verify import session cli resources services dialogs mainwin app"
# The first layer that may include Qt Widgets.
WIDGETS_FROM=services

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
    echo "layering: src/$1 includes $2${3:+ ($3)}"
    failed=1
}

# quoted FILE, angled FILE: the headers a file includes with "..." and with <...>.
quoted() {
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}
angled() {
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$1"
}

sources() {
    find "$1" \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort
}

cd "$src" || exit 2
# Lists as " a b c ", for `case` to find a word in.
layers=" $LAYERS "

for dir in $(find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort); do
    case "$layers apply " in
    *" $dir "*) ;;
    *)
        if [ -n "$(sources "$dir")" ]; then
            echo "layering: src/$dir/ is in no layer (layering-check.sh lists them)"
            failed=1
        fi
        ;;
    esac
done

below=" "
widgetsAllowed=no
for layer in $LAYERS; do
    [ "$layer" = "$WIDGETS_FROM" ] && widgetsAllowed=yes
    for file in $(sources "$layer"); do
        for header in $(quoted "$file"); do
            folder=${header%%/*}
            [ "$folder" = "$header" ] && continue # beside the file, not a folder of src/
            case "$below$layer " in
            *" $folder "*) continue ;;
            esac
            case "$layers" in
            *" $folder "*) report "$file" "$header" "$folder/ is above $layer/" ;;
            *)
                if [ "$folder" = apply ]; then
                    report "$file" "$header" "apply/ is the helper's alone"
                else
                    report "$file" "$header" "$folder/ is no layer"
                fi
                ;;
            esac
        done
        for header in $(angled "$file"); do
            case "$layer:$header" in
            hosts:Q*) report "$file" "$header" "no Qt in hosts/" ;;
            *:QtWidgets/* | *:QtWidgets)
                [ $widgetsAllowed = no ] && report "$file" "$header" "Qt Widgets below $WIDGETS_FROM/"
                ;;
            *:Q*)
                [ $widgetsAllowed = no ] && [ -e "$widgets/$header" ] &&
                    report "$file" "$header" "Qt Widgets below $WIDGETS_FROM/"
                ;;
            esac
        done
    done
    below="$below$layer "
done

for file in $(sources apply); do
    for header in $(quoted "$file"); do
        case "$header" in
        hosts/* | apply/*) ;;
        *) report "$file" "$header" "apply/ includes only from hosts/" ;;
        esac
    done
    for header in $(angled "$file"); do
        case "$header" in
        Q*) report "$file" "$header" "no Qt in apply/" ;;
        esac
    done
done
exit $failed
