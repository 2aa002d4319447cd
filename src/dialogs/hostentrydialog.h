#pragma once

#include "dialogs/bytetext.h"
#include "hosts/hostentry.h"
#include "session/entrychanges.h"
#include "session/hostssession.h"

#include <QDialog>
#include <QPointer>
#include <array>

struct App;
class QLineEdit;
class QPushButton;

// The modal dialog in which the user types or edits the four texts of one host entry, for
// Add and for Change. It edits a copy of the entry's texts, never the entry: the file may be
// read again while the dialog is open, and the caller makes the change through the session
// once OK has given the texts back. Verify looks the typed name (or, without one, the address)
// up in DNS, never in the HOSTS file, on a thread of its own; when DNS has the name at another
// address than the one typed, the user chooses which to keep. An edit of the host name or the
// address disables OK until Verify has been pressed. A typed address kept that way goes on the
// ignore list; Cancel takes it off again, and after OK it belongs to the change (its undo
// takes it off).
class HostEntryDialog final : public QDialog {
    Q_OBJECT
public:
    enum Purpose { Add, Change };
    enum Field { HostName, Address, Aliases, Comments, FieldCount };

    // The dialog shows `entry`'s texts and does not own it; only a successful Verify touches
    // it, giving it the status text "OK". exec() returns Accepted when OK took the fields.
    HostEntryDialog(Purpose purpose, QWidget* owner, HostEntry& entry, App& app);

    QLineEdit* field(Field which) const { return m_fields[which]; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* verifyButton() const { return m_verify; }
    QPushButton* cancelButton() const { return m_cancel; }
    // True while Verify waits for the name service.
    bool isAsking() const { return m_asking != nullptr; }
    // The ignore-list patterns the dialog put on the list; none once it was cancelled.
    const IgnoreAdditions& ignoreAdditions() const { return m_ignoreAdditions; }
    // The entry's texts as the dialog opened with them, and after OK as the user left them:
    // a field not edited keeps its very bytes.
    const HostEntry::Texts& texts() const { return m_texts; }
    // The same as the session's entry operations take them; the entry's on/off state as it was
    // when the dialog opened.
    EntryFields fields() const;

    void done(int result) override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Lookup;

    void confirm();
    void verify();
    void takeAnswer(const Lookup& lookup);
    // Stops waiting for the name service; its answer, when it comes, goes nowhere.
    void stopAsking();
    void showAsking(bool asking);
    void tellFailure(const Lookup& lookup);
    // The name service has the typed name at another address than the typed one: true when the
    // user keeps the typed address (then on the ignore list, where it fits).
    bool keepsTypedAddress(const Lookup& lookup);
    // The host name or address field was left: a text other than the remembered one becomes
    // the remembered text and disables OK. True when it did.
    bool noteLeft(Field which);
    // Says why the typed address is one the resolver does not read, when it is; `forLookup`:
    // a host name there is no such address, Verify looks it up.
    bool tellUnreadAddress(bool forLookup);
    void setOkEnabled(bool enabled);

    HostEntry& m_entry;
    App& m_app;
    HostEntry::Texts m_texts;
    bool m_disabled = false;
    std::array<QLineEdit*, FieldCount> m_fields{};
    std::array<FieldBytes, FieldCount> m_bytes;
    // The host name and address as last left or verified.
    std::array<QString, 2> m_remembered;
    QPushButton* m_ok = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_cancel = nullptr;
    // Waits for the lookup's answer; deleted, it drops it.
    QObject* m_asking = nullptr;
    IgnoreAdditions m_ignoreAdditions;
    // Where the focus was when Verify was pressed; it goes back there with the answer.
    QPointer<QWidget> m_focusBeforeAsking;
};

// Whether `address` can go on the ignore list as it is written (an IPv4 address of four parts,
// starting with a digit, without blanks, as hostkite.dat reads a pattern back), and the pattern
// it makes. Keeping a typed address ("keep mine") puts it there.
bool fitsIgnoreList(const std::string& address, IgnorePattern& pattern);
