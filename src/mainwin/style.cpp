/*
 * Wraps the platform's style in a proxy that answers one hint itself and passes the others on.
 */
#include "mainwin/style.h"

#include <QApplication>
#include <QProxyStyle>

namespace {
class HostkiteStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void installHostkiteStyle() {
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new HostkiteStyle);
}
