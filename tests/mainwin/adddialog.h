#pragma once

// The Add dialog filled in as a user does: a name and an address typed, Verify pressed (a
// typed name and address wait for it before OK) and OK.

#include "dialogs/hostentrydialog.h"
#include "dialogs/modalscript.h"
#include "support/windowfixture.h"

#include <QLineEdit>
#include <QPushButton>

inline void typeNewEntry(HostEntryDialog* d, const char* name = "new.test",
                         const char* address = "203.0.113.8") {
    d->field(HostEntryDialog::HostName)->setText(QString::fromUtf8(name));
    d->field(HostEntryDialog::Address)->setText(QString::fromUtf8(address));
    d->verifyButton()->click();
    WindowFixture::waitFor([d] { return !d->isAsking(); });
    d->okButton()->click();
}

// Edit > Add with new.test at 203.0.113.8.
inline void addWithTheDialog(WindowFixture& f) {
    ModalScript script;
    script.then<HostEntryDialog>([](HostEntryDialog* d) { typeNewEntry(d); });
    f.trigger("addEntryAction");
    EXPECT_TRUE(script.finished());
}
