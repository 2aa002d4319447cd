#include "dialogs/hostentrydialog.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/lists.h"
#include "hosts/splitfields.h"
#include "resources/strings.h"
#include "services/app.h"
#include "services/prompter.h"
#include "verify/offthread.h"
#include "verify/verifyentry.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

namespace {

struct FieldRow {
    int label;
    const char* name;
    int limit; // characters
};
constexpr FieldRow kFieldRows[HostEntryDialog::FieldCount] = {
    {Text::hostNameLabel, "hostNameField", 256},
    {Text::addressLabel, "addressField", 256},
    {Text::aliasesLabel, "aliasesField", 1024},
    {Text::commentsLabel, "commentsField", 1024},
};

QString askingText() {
    return HostEntryDialog::tr("Asking\u2026");
}

} // namespace

// Verify All compares an entry's address with the patterns as text, part by part, so the
// address goes on the list exactly as typed.
bool fitsIgnoreList(const std::string& address, IgnorePattern& pattern) {
    return !address.empty() && std::isdigit(static_cast<unsigned char>(address[0])) &&
           address.find_first_of(" \t") == std::string::npos &&
           parseDottedAddress(address).has_value() && splitPattern(address, pattern);
}

// What Verify asked and what the name service answered.
struct HostEntryDialog::Lookup {
    std::string typedName;
    std::string typedAddress;
    std::string name;
    std::string address;
    bool verified = false;
    LookupFailure failure = LookupFailure::NotFound;
};

HostEntryDialog::HostEntryDialog(Purpose purpose, QWidget* owner, HostEntry& entry, App& app)
    : QDialog(owner)
    , m_entry(entry)
    , m_app(app)
    , m_texts(entry.texts())
    , m_disabled(entry.disabled())
    , m_ignoreAdditions{&app.ignores, {}} {
    setObjectName(QStringLiteral("hostEntryDialog"));
    setWindowTitle(text(purpose == Add ? Text::addEntryTitle : Text::changeEntryTitle));
    setFont(app.settings.font.toQFont());

    auto* form = new QFormLayout;
    const int fieldWidth = fontMetrics().averageCharWidth() * 40;
    for (int i = 0; i < FieldCount; ++i) {
        const FieldRow& row = kFieldRows[i];
        auto* field = new QLineEdit;
        field->setObjectName(QLatin1String(row.name));
        field->setMaxLength(row.limit);
        field->setMinimumWidth(fieldWidth);
        form->addRow(text(row.label), field);
        m_fields[i] = field;
    }

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(text(Text::entryOk), QDialogButtonBox::AcceptRole);
    m_verify = buttons->addButton(text(Text::entryVerify), QDialogButtonBox::ActionRole);
    m_cancel = buttons->addButton(text(Text::entryCancel), QDialogButtonBox::RejectRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Wide enough for both of its texts, so that the row does not jump while Verify asks.
    m_verify->setText(askingText());
    m_verify->setMinimumWidth(m_verify->sizeHint().width());
    m_verify->setText(text(Text::entryVerify));

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    connect(m_ok, &QPushButton::clicked, this, &HostEntryDialog::confirm);
    connect(m_verify, &QPushButton::clicked, this, &HostEntryDialog::verify);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    m_fields[HostName]->installEventFilter(this);
    m_fields[Address]->installEventFilter(this);

    const HostEntry::Texts& texts = m_texts;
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
    done(Rejected);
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

    if (tellUnreadAddress(false))
        return;
    const std::string address = m_bytes[Address].bytes(m_fields[Address]);
    m_texts.hostName = m_bytes[HostName].bytes(m_fields[HostName]);
    m_texts.address = address;
    m_texts.aliasesText = m_bytes[Aliases].bytes(m_fields[Aliases]);
    m_texts.comments = m_bytes[Comments].bytes(m_fields[Comments]);
    done(Accepted);
}

bool HostEntryDialog::tellUnreadAddress(bool forLookup) {
    // An address the system's resolver does not read would make a line the machine ignores.
    // A host name typed there is one for Verify to look up.
    const std::string address = m_bytes[Address].bytes(m_fields[Address]);
    if (address.empty() || resolverReads(address) || (forLookup && addressIsAName(address)))
        return false;
    m_app.prompter.inform(this,
                          tr("The resolver does not read the address %1: %2.")
                              .arg(fromBytes(address), fromBytes(whyResolverRefuses(address))));
    m_fields[Address]->setFocus(Qt::OtherFocusReason);
    return true;
}

EntryFields HostEntryDialog::fields() const {
    EntryFields fields{m_texts.address, m_texts.hostName, {}, m_texts.comments, m_disabled};
    // Any run of spaces separates two aliases, as in the entry's own alias text.
    for (const auto& alias : splitFields(m_texts.aliasesText, ' ', true).fields) {
        if (alias)
            fields.aliases.emplace_back(*alias);
    }
    return fields;
}

void HostEntryDialog::verify() {
    if (m_asking)
        return;
    // Pressing Verify leaves the field it was pressed from, even when Enter pressed it.
    noteLeft(HostName);
    noteLeft(Address);
    m_focusBeforeAsking = focusWidget();
    // Nothing to ask about an address the resolver would not read (a host name there is looked
    // up, and replaced by the answer): say why, as OK would.
    if (tellUnreadAddress(true))
        return;

    // The lookup works on copies: the entry and the fields are touched only here, with its
    // answer, on this thread.
    Lookup lookup;
    lookup.typedName = m_bytes[HostName].bytes(m_fields[HostName]);
    lookup.typedAddress = m_bytes[Address].bytes(m_fields[Address]);
    const LookupContext context = m_app.lookup;
    showAsking(true);
    m_asking = runOffThread(
        this,
        [lookup, context]() mutable {
            lookup.name = lookup.typedName;
            lookup.address = lookup.typedAddress;
            lookup.verified = resolveHost(lookup.name, lookup.address, context, &lookup.failure);
            return lookup;
        },
        [this](const Lookup& answer) {
            m_asking = nullptr;
            takeAnswer(answer);
        });
}

void HostEntryDialog::takeAnswer(const Lookup& lookup) {
    showAsking(false);
    if (lookup.verified) {
        // Only a name lookup can answer with another address than the one typed.
        const bool differs = !lookup.typedName.empty() && !lookup.typedAddress.empty() &&
                             !sameAddress(lookup.typedAddress, lookup.address);
        m_bytes[HostName].show(m_fields[HostName], lookup.name);
        if (!differs || !keepsTypedAddress(lookup))
            m_bytes[Address].show(m_fields[Address], lookup.address);
        // An address that is not looked up was not confirmed either.
        m_entry.setStatusText(
            notAskedStatus(passReasonOf(lookup.typedAddress, m_app.lookup.ignoreList)));
        m_remembered = {m_fields[HostName]->text(), m_fields[Address]->text()};
    } else {
        tellFailure(lookup);
    }
    setOkEnabled(true);
    if (m_focusBeforeAsking && m_focusBeforeAsking->isEnabled())
        m_focusBeforeAsking->setFocus(Qt::OtherFocusReason);
}

bool HostEntryDialog::keepsTypedAddress(const Lookup& lookup) {
    IgnorePattern pattern;
    const bool listable = fitsIgnoreList(lookup.typedAddress, pattern);
    QString question =
        tr("The name service has %1 at %2, not at %3.\n\nUse the address from the name service?")
            .arg(fromBytes(lookup.typedName), QString::fromStdString(lookup.address),
                 fromBytes(lookup.typedAddress));
    question += QStringLiteral("\n\n");
    question += listable ? tr("No keeps your address and adds it to the ignore list, so that "
                              "Verify All keeps it too.")
                         : tr("No keeps your address for this entry only: the ignore list "
                              "holds only IPv4 addresses of four parts, so Verify All may "
                              "change it.");
    if (m_app.prompter.askYesNo(this, question))
        return false;
    if (listable) {
        const auto patterns = m_app.ignores.patterns();
        const bool listed =
            std::any_of(patterns.begin(), patterns.end(),
                        [&](const IgnorePattern& p) { return p.text == pattern.text; });
        if (!listed) {
            m_ignoreAdditions.patterns.push_back(pattern);
            m_app.ignores.append(std::move(pattern));
        }
    }
    return true;
}

void HostEntryDialog::tellFailure(const Lookup& lookup) {
    if (lookup.failure == LookupFailure::NoAnswer) {
        m_app.prompter.inform(this, tr("The name service did not answer in time. Check the "
                                       "network connection, or press Verify again later."));
    } else if (!lookup.typedName.empty()) {
        m_app.prompter.inform(this, text(Text::nameUnknown));
    } else if (!lookup.typedAddress.empty()) {
        // Without a host name the address is looked up in reverse, which takes a number.
        m_app.prompter.inform(this, addressParses(lookup.typedAddress)
                                        ? text(Text::addressUnknown)
                                        : tr("The address you entered is not an IP address. "
                                             "Type a host name to look it up, or a numeric "
                                             "address."));
    }
}

void HostEntryDialog::done(int result) {
    stopAsking();
    if (result != Accepted) {
        // The address was kept for an entry that is not made after all.
        m_ignoreAdditions.takeOff();
        m_ignoreAdditions.patterns.clear();
    }
    QDialog::done(result);
}

void HostEntryDialog::stopAsking() {
    if (!m_asking)
        return;
    // The lookup's thread ends on its own; without its watcher, its answer goes nowhere.
    delete m_asking;
    m_asking = nullptr;
    showAsking(false);
}

void HostEntryDialog::showAsking(bool asking) {
    // OK follows the answer.
    if (asking)
        m_ok->setEnabled(false);
    m_verify->setEnabled(!asking);
    m_verify->setText(asking ? askingText() : text(Text::entryVerify));
    // The answer is for the texts asked about.
    m_fields[HostName]->setReadOnly(asking);
    m_fields[Address]->setReadOnly(asking);
    if (asking)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void HostEntryDialog::setOkEnabled(bool enabled) {
    m_ok->setEnabled(enabled);
    // Enter confirms when it can, and verifies while OK waits for a Verify.
    m_ok->setDefault(enabled);
    m_verify->setDefault(!enabled);
}
