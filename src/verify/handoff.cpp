/*
 * Runs the onDestroyed hook, if set, when the signal object dies.
 */
#include "verify/handoff.h"

HandOffSignal::~HandOffSignal() {
    if (onDestroyed)
        onDestroyed();
}
