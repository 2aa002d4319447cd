/*
 * Places dialogs on the desktop, either centred over their owner or at a stored geometry. A stored
 * geometry is applied first and then tested with isReachable; if it fails, the dialog is shrunk to
 * the screen and centred instead.
 */
#include "dialogs/dialogplacement.h"

#include "services/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Null when there is no screen at all, which callers must check.
QScreen* screenOf(const QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Moves the rectangle at `pos` with `size` inside `area` as far as it fits, the top left
// corner winning when it is larger.
QPoint keptInside(QPoint pos, QSize size, const QRect& area) {
    // QRect::right() is the last pixel inside, hence the + 1. In an area from 0 to 1919, a width
    // of 400 moves x from 1700 to 1520; a width of 2000 gives -80, which max raises to 0.
    const int x = std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace

void centreOverOwner(QWidget* dialog, const QWidget* owner) {
    QScreen* screen = screenOf(owner);
    const QRect over = owner    ? owner->frameGeometry()
                       : screen ? screen->availableGeometry()
                                : QRect();
    const QSize size = dialog->size();
    QPoint pos(over.x() + (over.width() - size.width()) / 2,
               over.y() + (over.height() - size.height()) / 2);
    if (screen)
        pos = keptInside(pos, size, screen->availableGeometry());
    dialog->move(pos);
}

void applyDialogGeometry(QWidget* dialog, const WindowGeometry& geometry, const QWidget* owner) {
    // A default-constructed geometry stands for none stored.
    if (geometry == WindowGeometry{}) {
        centreOverOwner(dialog, owner);
        return;
    }
    applyGeometry(dialog, geometry);
    if (!isReachable(dialog->x(), dialog->y(), dialog->width(), dialog->height())) {
        if (QScreen* screen = screenOf(owner))
            dialog->resize(dialog->size().boundedTo(screen->availableGeometry().size()));
        centreOverOwner(dialog, owner);
    }
}

bool isReachable(int x, int y, int width, int height) {
    // Enough of the title bar to grab it with the mouse.
    const QRect titleStrip(x, y, std::max(width, 1), std::clamp(height, 1, 24));
    const int wanted = std::min(titleStrip.width(), 80);
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect seen = titleStrip.intersected(screen->availableGeometry());
        // One screen must show the strip's top edge and 80 pixels of width, or all of a narrower
        // one; a strip at y -5 above a screen starting at 0 fails.
        return seen.width() >= wanted && seen.top() == titleStrip.top();
    });
}
