#pragma once

#include <QEvent>

// The program's own events, posted to the main window and handled on the user-interface
// thread in posting order.
namespace ProgramEvent {
inline constexpr QEvent::Type Startup = static_cast<QEvent::Type>(4108);
inline constexpr QEvent::Type VerifyUnresolved = static_cast<QEvent::Type>(4118);
inline constexpr QEvent::Type SaveHosts = static_cast<QEvent::Type>(4119);
// Closes the window without the close-time saving. The window system's number for it lies
// below Qt's range of user events, so it gets a number of its own.
QEvent::Type closeRequest();
} // namespace ProgramEvent
