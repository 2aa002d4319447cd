#include "dialogs/hostentrydialog.h"

#include "dialogs/dialoggrid.h"
#include "hosts/hostentry.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/prompter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct FieldCell {
    int labelId;
    int fieldId;
    int row;
    int limit; // characters
};
constexpr FieldCell kFieldCells[HostEntryDialog::FieldCount] = {
    {1349, 1350, 2, 256},
    {1351, 1352, 4, 256},
    {1353, 1354, 6, 1024},
    {1355, 1356, 8, 1024},
};

} // namespace

HostEntryDialog::HostEntryDialog(int dialogId, QWidget* owner, HostEntry& entry, App& app)
    : QDialog(owner)
    , m_entry(entry)
    , m_app(app) {
    setObjectName(QStringLiteral("hostEntryDialog"));
    setWindowTitle(text(dialogId));
    setFont(app.settings.font.toQFont());

    // Grid 1348: labels in column 1, fields in column 3, the button row in row 10; the other
    // rows and columns are spacers of one default cell.
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("grid1348"));
    setDialogGridSpacing(grid, {1, 3, 5, 7, 9, 11}, {0, 2, 4});
    grid->setColumnStretch(3, 1);

    const int fieldWidth = fontMetrics().averageCharWidth() * 40;
    for (int i = 0; i < FieldCount; ++i) {
        const FieldCell& cell = kFieldCells[i];
        auto* label = new QLabel(text(cell.labelId));
        label->setObjectName(QStringLiteral("label%1").arg(cell.labelId));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field%1").arg(cell.fieldId));
        field->setMaxLength(cell.limit);
        field->setMinimumWidth(fieldWidth);
        label->setBuddy(field);
        grid->addWidget(label, cell.row, 1);
        grid->addWidget(field, cell.row, 3);
        m_fields[i] = field;
    }

    // Button row 1357: OK, Verify, Cancel, to the right under the fields.
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("grid1357"));
    buttons->setSpacing(kDialogCell / 2);
    buttons->addStretch(1);
    m_ok = new QPushButton(text(1358));
    m_verify = new QPushButton(text(1359));
    m_cancel = new QPushButton(text(1360));
    for (auto [button, id] : {std::pair{m_ok, 1358}, {m_verify, 1359}, {m_cancel, 1360}}) {
        button->setObjectName(QStringLiteral("button%1").arg(id));
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 10, 2, 1, 2);

    connect(m_ok, &QPushButton::clicked, this, &HostEntryDialog::confirm);
    connect(m_verify, &QPushButton::clicked, this, &HostEntryDialog::verify);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
    m_fields[HostName]->installEventFilter(this);
    m_fields[Address]->installEventFilter(this);

    const HostEntry::Texts texts = entry.texts();
    m_bytes[HostName].show(m_fields[HostName], texts.hostName);
    m_bytes[Address].show(m_fields[Address], texts.address);
    m_bytes[Aliases].show(m_fields[Aliases], texts.aliasesText);
    m_bytes[Comments].show(m_fields[Comments], texts.comments);
    // The texts the entry came with count as left already: only an edit asks for Verify.
    m_remembered = {m_fields[HostName]->text(), m_fields[Address]->text()};
    setOkEnabled(!texts.hostName.empty() && !texts.address.empty());
    adjustSize();
}

void HostEntryDialog::reject() {
    done(Cancelled);
}

bool HostEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Another window coming to the front or the field's own context menu is no leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == m_fields[HostName])
                noteLeft(HostName);
            else if (watched == m_fields[Address])
                noteLeft(Address);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool HostEntryDialog::noteLeft(Field which) {
    const QString current = m_fields[which]->text();
    if (current == m_remembered[which])
        return false;
    m_remembered[which] = current;
    setOkEnabled(false);
    return true;
}

void HostEntryDialog::confirm() {
    // Enter reaches OK without leaving the field: an edited name or address still asks for
    // Verify first.
    const bool nameChanged = noteLeft(HostName);
    const bool addressChanged = noteLeft(Address);
    if (nameChanged || addressChanged)
        return;

    auto store = [this](Field which, std::string current, auto setter) {
        std::string text = m_bytes[which].bytes(m_fields[which]);
        if (text != current)
            (m_entry.*setter)(std::move(text));
    };
    const HostEntry::Texts texts = m_entry.texts();
    store(HostName, texts.hostName, &HostEntry::setHostName);
    store(Address, texts.address, &HostEntry::setAddress);
    const std::string aliases = m_bytes[Aliases].bytes(m_fields[Aliases]);
    if (aliases != texts.aliasesText)
        m_entry.setAliasesText(aliases);
    store(Comments, texts.comments, &HostEntry::setComments);
    done(Confirmed);
}

void HostEntryDialog::verify() {
    // Pressing Verify leaves the field it was pressed from, even when Enter pressed it.
    noteLeft(HostName);
    noteLeft(Address);
    QWidget* focused = focusWidget();
    setButtonsEnabled(false);
    std::string name = m_bytes[HostName].bytes(m_fields[HostName]);
    std::string address = m_bytes[Address].bytes(m_fields[Address]);

    // The lookup blocks this thread; the dialog shows it is busy meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool verified = resolveHost(name, address, m_app.lookup);
    QApplication::restoreOverrideCursor();

    if (verified) {
        m_bytes[HostName].show(m_fields[HostName], std::move(name));
        m_bytes[Address].show(m_fields[Address], std::move(address));
        m_entry.setStatusText(StatusText::ok);
        m_remembered = {m_fields[HostName]->text(), m_fields[Address]->text()};
    } else {
        if (!name.empty())
            m_app.prompter.inform(this, text(1363));
        if (!address.empty())
            m_app.prompter.inform(this, text(1364));
    }
    setButtonsEnabled(true);
    setOkEnabled(true);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void HostEntryDialog::setOkEnabled(bool enabled) {
    m_ok->setEnabled(enabled);
    // Enter confirms when it can, and verifies while OK waits for a Verify.
    m_ok->setDefault(enabled);
    m_verify->setDefault(!enabled);
}

void HostEntryDialog::setButtonsEnabled(bool enabled) {
    for (QPushButton* button : {m_ok, m_verify, m_cancel})
        button->setEnabled(enabled);
}
