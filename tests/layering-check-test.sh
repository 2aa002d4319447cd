#!/bin/sh
# The layering check on a small tree of its own: clean, it passes in silence; with one
# violation of each kind added, it reports each of them and nothing else.
set -u
check=$(cd "$(dirname "$0")" && pwd)/layering-check.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
src=$tree/src
# A Qt Widgets include directory of our own, so the test does not depend on the machine's.
mkdir -p "$tree/QtWidgets"
touch "$tree/QtWidgets/QWidget"

# put FILE LINE: appends an include line to a file below src/.
put() {
    mkdir -p "$src/$(dirname "$1")"
    echo "$2" >>"$src/$1"
}

# What is allowed: each layer on those below it, Qt Widgets from services/ up, local headers.
put hosts/a.cpp '#include "hosts/a.h"'
put hosts/a.cpp '#include <string>'
put verify/a.cpp '#include "hosts/a.h"'
put verify/a.cpp '#include "local.h"'
put verify/a.cpp '#include <QObject>'
put session/a.cpp '#include "import/a.h"'
put cli/a.cpp '#include "session/a.h"'
put services/a.cpp '#include "resources/a.h"'
put services/a.cpp '#include <QWidget>'
put dialogs/a.cpp '#include "services/a.h"'
put mainwin/a.cpp '#include "dialogs/a.h"'
put app/a.cpp '#include "mainwin/a.h"'
put app/a.cpp '#include "cli/a.h"'
put app/a.cpp '#include <QtWidgets/QWidget>'
put apply/a.cpp '#include "hosts/a.h"'
put apply/a.cpp '#include "apply/a.h"'

out=$(sh "$check" "$src" "$tree/QtWidgets")
status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
    echo "a clean tree failed the check (status $status):"
    echo "$out"
    exit 1
fi

put verify/b.cpp '#include "session/a.h"'
put dialogs/b.cpp '#include "mainwin/a.h"'
put mainwin/b.cpp '#include "app/a.h"'
put session/b.cpp '#include "nowhere/a.h"'
put cli/b.cpp '#include "apply/a.h"'
put resources/b.cpp '#include <QWidget>'
put cli/c.cpp '#include <QtWidgets/QLabel>'
put hosts/b.cpp '#include <QString>'
put apply/b.cpp '#include "verify/a.h"'
put apply/c.cpp '#include <QString>'
put net/a.cpp '#include "hosts/a.h"'

expected='layering: src/apply/b.cpp includes verify/a.h (apply/ includes only from hosts/)
layering: src/apply/c.cpp includes QString (no Qt in apply/)
layering: src/cli/b.cpp includes apply/a.h (apply/ is the helper'"'"'s alone)
layering: src/cli/c.cpp includes QtWidgets/QLabel (Qt Widgets below services/)
layering: src/dialogs/b.cpp includes mainwin/a.h (mainwin/ is above dialogs/)
layering: src/hosts/b.cpp includes QString (no Qt in hosts/)
layering: src/mainwin/b.cpp includes app/a.h (app/ is above mainwin/)
layering: src/net/ is in no layer (layering-check.sh lists them)
layering: src/resources/b.cpp includes QWidget (Qt Widgets below services/)
layering: src/session/b.cpp includes nowhere/a.h (nowhere/ is no layer)
layering: src/verify/b.cpp includes session/a.h (session/ is above verify/)'

out=$(sh "$check" "$src" "$tree/QtWidgets")
status=$?
got=$(echo "$out" | LC_ALL=C sort)
if [ $status -ne 1 ] || [ "$got" != "$expected" ]; then
    echo "the check's report on a tree with violations (status $status, 1 expected):"
    echo "$got"
    echo "expected:"
    echo "$expected"
    exit 1
fi
echo "layering check: clean tree passed, 11 violations reported"
