/*
 * Takes the close event's number from Qt once, at the first call.
 */
#include "mainwin/programevents.h"

QEvent::Type ProgramEvent::closeRequest() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
