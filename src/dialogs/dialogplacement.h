#pragma once

class QWidget;
struct WindowGeometry;

// Places `dialog` so that its centre lies over the centre of `owner` (half the difference of
// their sizes, rounded toward zero), kept on the owner's screen. Without an owner, over the
// primary screen.
void centreOverOwner(QWidget* dialog, const QWidget* owner);

// The saved-geometry step of a dialog that keeps one: applyGeometry, except that a geometry
// that was never stored (all zero) centres the dialog over its owner instead of putting it in
// the screen's corner, and a place that no screen shows any more (a monitor was removed, the
// resolution changed) is pulled back over the owner.
void applyDialogGeometry(QWidget* dialog, const WindowGeometry& geometry, const QWidget* owner);

// True when a strip along the top of the rectangle at `x`, `y` with this size, where the
// title bar is, lies on one of the screens.
bool isReachable(int x, int y, int width, int height);
