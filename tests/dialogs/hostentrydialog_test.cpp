/*
 * Drives the dialog for a single host entry through its own line edits and buttons, and checks
 * what it shows, asks, looks up and gives back. The helpers at the top type, leave a field and
 * press Verify as a user would; table-driven suites then cover when OK is enabled, which address
 * is kept and how a Verify can fail. The entry and the dialog's result are compared separately,
 * because OK hands over texts and does not write them to the entry. In each test the fixture and
 * the entry are declared before the dialog and so outlive it. Name service data, scripted answers
 * and settings have to be in place before the step that reads them.
 */
#include "dialogfixture.h"
#include "dialogs/hostentrydialog.h"
#include "hosts/hostentry.h"
#include "hosts/lists.h"
#include "resources/strings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Field = HostEntryDialog::Field;

// The entry as it is now: whether anything of it changed since, its status included.
class EntryKept {
public:
    // Copies the texts and flags but keeps a reference to the entry, so the entry must outlive
    // this object. Build it after the test has finished preparing the entry, or the preparation
    // itself counts as a change.
    explicit EntryKept(const HostEntry& entry)
        : m_entry(entry)
        , m_texts(entry.texts())
        , m_state(entry.state())
        , m_disabled(entry.disabled())
        , m_fieldsChanged(entry.fieldsChanged()) {}
    // Reads the entry's texts afresh and compares them one by one with the copies. The state and
    // the two flags are compared too, so an edit that restored the texts but marked the entry as
    // changed would still be noticed.
    bool unchanged() const {
        const HostEntry::Texts now = m_entry.texts();
        return now.hostName == m_texts.hostName && now.address == m_texts.address &&
               now.aliasesText == m_texts.aliasesText && now.comments == m_texts.comments &&
               now.statusText == m_texts.statusText && m_entry.state() == m_state &&
               m_entry.disabled() == m_disabled && m_entry.fieldsChanged() == m_fieldsChanged;
    }

private:
    // A reference on purpose: a copy would be compared with itself and never differ.
    const HostEntry& m_entry;
    const HostEntry::Texts m_texts;
    const HostState m_state;
    const bool m_disabled;
    const bool m_fieldsChanged;
};

// The field loses the focus as it does when the user tabs or clicks elsewhere.
void leave(HostEntryDialog& dialog, Field which) {
    // sendEvent delivers at once and does not take the event over, so it can live on the stack and
    // the dialog has reacted by the time this returns. The real focus does not move, so the dialog
    // need not be shown.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.field(which), &out);
}

// Replaces the whole text: keyClicks inserts at the cursor, so without the clear the old text
// would stay. The keys arrive one by one as a user's edit would. The field is not left here; a
// test that wants that calls leave() afterwards.
void type(HostEntryDialog& dialog, Field which, const QString& text) {
    dialog.field(which)->clear();
    QTest::keyClicks(dialog.field(which), text);
}

// Presses Verify and waits for its answer, and for the question it asks, if any.
void verify(HostEntryDialog& dialog) {
    // A Verify that needs no lookup can be over when click() returns; the wait below then ends at
    // its first check.
    dialog.verifyButton()->click();
    EXPECT_TRUE(DialogFixture::waitFor([&] { return !dialog.isAsking(); })) << "no answer";
}

// Forward and reverse lookups together, so that an expected 0 means the name service was not asked
// in either direction.
int lookups(const DialogFixture& f) {
    return f.dns.forwardCalls + f.dns.reverseCalls;
}

// Keeps the order and any duplicates of the list, so comparing the result also shows an address
// that was listed twice.
std::vector<std::string> ignored(const DialogFixture& f) {
    std::vector<std::string> texts;
    for (const IgnorePattern& pattern : f.app->ignores.patterns())
        texts.push_back(pattern.text);
    return texts;
}

// One row of the OK button's table: the entry the dialog opens on, what the user does, and whether
// OK is enabled afterwards.
struct OkCase {
    const char* name;
    std::string hostName;
    std::string address;
    // Empty when the row is only about how the dialog opens.
    std::function<void(HostEntryDialog&)> act;
    bool okEnabled;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const OkCase& c, std::ostream* os) {
    *os << c.name;
}

class OkEnabling : public testing::TestWithParam<OkCase> {};

TEST_P(OkEnabling, FollowsOpeningLeavingAndVerify) {
    DialogFixture f;
    f.dns.add("alpha.test", "192.0.2.10");
    HostEntry& entry = f.addEntry(GetParam().hostName, GetParam().address);
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    // Calling an empty std::function throws, so rows without an action skip it.
    if (GetParam().act)
        GetParam().act(dialog);
    EXPECT_EQ(dialog.okButton()->isEnabled(), GetParam().okEnabled);
    EXPECT_TRUE(dialog.verifyButton()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    // Enter does what can be done: confirm, or verify while OK waits for it.
    EXPECT_EQ(dialog.okButton()->isDefault(), GetParam().okEnabled);
    // Exactly one of the two is the default button, and it changes over together with OK's
    // enabling.
    EXPECT_EQ(dialog.verifyButton()->isDefault(), !GetParam().okEnabled);
}

// The rows spell out the rule. OK starts enabled only if both name and address are there. Leaving
// a changed name or address disables it, while changed comments or aliases do not matter. A
// finished Verify enables it, whether or not it found anything.
const OkCase kOkCases[] = {
    {"EmptyEntry", "", "", nullptr, false},
    {"NoAddress", "alpha.test", "", nullptr, false},
    {"NoName", "", "192.0.2.1", nullptr, false},
    {"CompleteEntry", "alpha.test", "192.0.2.1", nullptr, true},
    {"LeavingAnUnchangedName", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) { leave(d, Field::HostName); }, true},
    {"LeavingAnEditedName", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) {
         type(d, Field::HostName, "beta.test");
         leave(d, Field::HostName);
     },
     false},
    {"LeavingAnEditedAddress", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) {
         type(d, Field::Address, "192.0.2.2");
         leave(d, Field::Address);
     },
     false},
    {"EditingTheNameBackBeforeLeaving", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) {
         // The text passes through empty on its way back to alpha.test. What counts is how it
         // stands when the field is left, not that keys were pressed.
         type(d, Field::HostName, "alpha.test");
         leave(d, Field::HostName);
     },
     true},
    {"LeavingEditedCommentsOrAliases", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) {
         type(d, Field::Comments, "note");
         leave(d, Field::Comments);
         type(d, Field::Aliases, "a1");
         leave(d, Field::Aliases);
     },
     true},
    {"VerifiedAfterAnEdit", "alpha.test", "192.0.2.1",
     [](HostEntryDialog& d) {
         // The trailing space makes the text differ from the entry's by a single character, so
         // this row depends on Verify having its say after the field was left.
         type(d, Field::HostName, "alpha.test ");
         leave(d, Field::HostName);
         verify(d);
     },
     true},
    {"VerifyThatFailedStillEnables", "", "",
     [](HostEntryDialog& d) {
         // The name service has no such name, and OK began disabled because the entry is empty. It
         // can therefore only be the failed Verify that enables it: the user may store a name that
         // cannot be looked up.
         type(d, Field::HostName, "nowhere.test");
         leave(d, Field::HostName);
         verify(d);
     },
     true},
    {"LeavingAgainAfterAFailedVerify", "", "",
     [](HostEntryDialog& d) {
         // The reverse order of the row above: verified first, left afterwards. The name still
         // differs from the entry's empty one, yet leaving the field must not take OK away again
         // for a text that was already verified.
         type(d, Field::HostName, "nowhere.test");
         verify(d);
         leave(d, Field::HostName);
     },
     true},
    {"LeavingAfterASuccessfulVerify", "", "",
     [](HostEntryDialog& d) {
         // Only the name is typed, and both fields are left after Verify. Neither the name nor the
         // address may count as an unverified edit, or OK would be disabled again.
         type(d, Field::HostName, "alpha.test");
         verify(d);
         leave(d, Field::HostName);
         leave(d, Field::Address);
     },
     true},
};

// Names each case after its row instead of its index. GoogleTest accepts only letters, digits and
// underscores here, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, OkEnabling, testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostEntryDialog, ShowsTheEntryUnderItsTitleWithTheFieldLimits) {
    DialogFixture f;
    HostEntry& entry = f.addEntry("alpha.test", "192.0.2.1", "# note");
    // The two spaces between the aliases do not survive: the field shows each alias followed by
    // one space, so "a1  a2" becomes "a1 a2 " with a space at its end.
    entry.setAliasesText("a1  a2");
    HostEntryDialog change(HostEntryDialog::Change, nullptr, entry, *f.app);
    EXPECT_EQ(change.windowTitle(), "Change Entry");
    EXPECT_EQ(change.field(Field::HostName)->text(), "alpha.test");
    EXPECT_EQ(change.field(Field::Address)->text(), "192.0.2.1");
    EXPECT_EQ(change.field(Field::Aliases)->text(), "a1 a2 ");
    EXPECT_EQ(change.field(Field::Comments)->text(), "# note");
    // Indexed by Field, so the order is host name, address, aliases, comments, as in the labels
    // below. A field added to the dialog needs a limit here, or the loop reads past the array.
    const int limits[] = {256, 256, 1024, 1024};
    for (int i = 0; i < HostEntryDialog::FieldCount; ++i)
        EXPECT_EQ(change.field(Field(i))->maxLength(), limits[i]) << i;
    QStringList labels;
    // Going through the form layout checks that each label stands beside its own field, not merely
    // that the four words appear somewhere.
    auto* form = change.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < HostEntryDialog::FieldCount; ++i)
        labels << qobject_cast<QLabel*>(form->labelForField(change.field(Field(i))))->text();
    EXPECT_EQ(labels, (QStringList{"Host Name", "IP Address", "Aliases", "Comments"}));

    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog add(HostEntryDialog::Add, nullptr, fresh, *f.app);
    EXPECT_EQ(add.windowTitle(), "Add Entry");
}

TEST(HostEntryDialog, ATextLongerThanTheLimitIsShownWholeAndNotCutOnOk) {
    DialogFixture f;
    const std::string longName(300, 'n');
    // Both texts are over their limits: 300 characters against 256 for the name, and 1 + 1500 =
    // 1501 against 1024 for the comment. QLineEdit cuts a text to its maximum length, so showing
    // all 300 needs care when the entry is loaded.
    const std::string longComment = "#" + std::string(1500, 'c');
    HostEntry& entry = f.addEntry(longName, "192.0.2.1", longComment);
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    EXPECT_EQ(dialog.field(Field::HostName)->text().size(), 300);
    const EntryKept kept(entry);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(kept.unchanged());
    EXPECT_EQ(dialog.texts().hostName, longName);
    EXPECT_EQ(dialog.texts().comments, longComment);
}

TEST(HostEntryDialog, OkWithoutAnyChangeGivesTheVeryBytesBack) {
    DialogFixture f;
    // Bytes that are not UTF-8 are shown with replacement characters but never written back
    // unless the user edits that field.
    HostEntry& entry = f.addEntry("caf\xe9.test", "192.0.2.1", "# \xff\xfe raw");
    // The escape must be followed by something that is not a hexadecimal digit, here a space,
    // because it takes in as many digits as it finds.
    entry.setAliasesText("a\xe0 b");
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    const EntryKept kept(entry);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(kept.unchanged());
    const HostEntry::Texts texts = entry.texts();
    for (const auto field : {&HostEntry::Texts::hostName, &HostEntry::Texts::address,
                             &HostEntry::Texts::aliasesText, &HostEntry::Texts::comments})
        EXPECT_EQ(dialog.texts().*field, texts.*field);
    // texts() gives the alias line as one string and fields() gives it split, so the raw byte has
    // to survive the splitting as well.
    const EntryFields fields = dialog.fields();
    EXPECT_EQ(fields.aliases, (std::vector<std::string>{"a\xe0", "b"}));
    EXPECT_EQ(fields.comment, "# \xff\xfe raw");
}

// The dialog edits a copy: OK gives the texts back as typed, and the entry keeps its own until
// the window makes the change through the session.
TEST(HostEntryDialog, OkGivesBackTheEditedFieldsAsTypedAndLeavesTheEntryAlone) {
    DialogFixture f;
    HostEntry& entry = f.addEntry("caf\xe9.test", "192.0.2.1", "# \xff old");
    entry.setDisabled(true);
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    const EntryKept kept(entry);
    // Only these two fields are edited. The host name holds a byte that is not UTF-8, so the
    // checks below show that an edit in one field does not make the others be written back from
    // their displayed text.
    type(dialog, Field::Comments, "# new  ");
    type(dialog, Field::Aliases, "  b1   b2");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(kept.unchanged()) << "the entry is left as it was";
    EXPECT_EQ(entry.comments(), "# \xff old");
    EXPECT_EQ(entry.aliasesText(), "");
    EXPECT_EQ(dialog.texts().comments, "# new  ");
    EXPECT_EQ(dialog.texts().aliasesText, "  b1   b2");
    EXPECT_EQ(dialog.texts().hostName, "caf\xe9.test") << "the field not edited keeps its bytes";
    const EntryFields fields = dialog.fields();
    EXPECT_EQ(fields.hostName, "caf\xe9.test");
    EXPECT_EQ(fields.address, "192.0.2.1");
    // The spaces kept in texts() are gone here: "  b1   b2" splits into b1 and b2, with no empty
    // alias for the extra ones.
    EXPECT_EQ(fields.aliases, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(fields.comment, "# new  ");
    EXPECT_TRUE(fields.disabled) << "an edit keeps the entry switched off";
}

TEST(HostEntryDialog, EnterAfterEditingTheNameAsksForVerifyInsteadOfConfirming) {
    DialogFixture f;
    f.dns.add("beta.test", "192.0.2.20");
    f.prompter.answers = {true}; // the address from the name service
    HostEntry& entry = f.addEntry("alpha.test", "192.0.2.1");
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    type(dialog, Field::HostName, "beta.test");
    // QLineEdit lets Return through to the dialog, which presses its default button. The same key
    // thus does three things in turn: this press only turns OK off, which makes Verify the
    // default; the next runs Verify; the last one confirms.
    QTest::keyClick(dialog.field(Field::HostName), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "not confirmed unverified";
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(entry.hostName(), "alpha.test");

    QTest::keyClick(dialog.field(Field::HostName), Qt::Key_Return); // Verify
    ASSERT_TRUE(f.waitFor([&] { return !dialog.isAsking(); }));
    EXPECT_EQ(dialog.field(Field::Address)->text(), "192.0.2.20");
    QTest::keyClick(dialog.field(Field::HostName), Qt::Key_Return); // OK
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.texts().hostName, "beta.test");
    EXPECT_EQ(dialog.texts().address, "192.0.2.20");
}

TEST(HostEntryDialog, CancelAndEscapeEndWithTwoAndStoreNothing) {
    DialogFixture f;
    HostEntry& entry = f.addEntry("alpha.test", "192.0.2.1");
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    type(dialog, Field::Comments, "# changed");
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(entry.comments(), "");

    // A new dialog, as the first has already ended. It opens on the same entry, which the
    // cancelled edit left as it was.
    HostEntryDialog again(HostEntryDialog::Change, nullptr, entry, *f.app);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

TEST(HostEntryDialog, VerifyFillsTheAddressAndSetsTheStatusEvenWhenCancelled) {
    DialogFixture f;
    f.dns.add("alpha.test", "192.0.2.10");
    f.prompter.answers = {true}; // the address from the name service
    HostEntry& entry = f.addEntry("old.test", "192.0.2.1");
    // Text and state both start as invalid, so the test can tell them apart afterwards: Verify
    // sets the status text to OK at once, without waiting for the dialog's OK, but leaves the
    // state to others.
    entry.setStatusText(StatusText::invalidHost);
    entry.setState(HostState::InvalidHost);
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    type(dialog, Field::HostName, "alpha.test");
    verify(dialog);
    EXPECT_EQ(dialog.field(Field::Address)->text(), "192.0.2.10");
    EXPECT_EQ(f.prompter.asked.size(), 1) << "which address to keep";
    dialog.cancelButton()->click();
    EXPECT_EQ(entry.statusText(), "OK");
    EXPECT_EQ(entry.state(), HostState::InvalidHost) << "the state is not touched";
    EXPECT_EQ(entry.hostName(), "old.test");
    EXPECT_EQ(entry.address(), "192.0.2.1");
    // The lookup asked DNS with the HOSTS file where it is.
    EXPECT_EQ(f.hostsPresent, std::vector<bool>{true});
}

TEST(HostEntryDialog, VerifyWithOnlyAnAddressFillsInTheNameFound) {
    DialogFixture f;
    // Only the reverse table is filled: with no name typed, Verify has to work from the address.
    // The address found is the one typed, so there is nothing to choose and no question.
    f.dns.reverse["192.0.2.7"] = "seven.test";
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    type(dialog, Field::Address, "192.0.2.7");
    verify(dialog);
    EXPECT_EQ(dialog.field(Field::HostName)->text(), "seven.test");
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.texts().hostName, "seven.test");
    EXPECT_EQ(dialog.texts().address, "192.0.2.7");
}

// alpha.test typed with an address; the name service has it at `found`.
struct ChoiceCase {
    const char* name;
    QString typed;
    std::string found;
    AddressFamily family;
    std::deque<bool> answers; // to "Use the address from the name service?"
    QString says;             // what the question says No does; empty: no question
    int questions;            // over two presses of Verify
    QString stored;           // the address OK stores
    // The whole ignore list after both presses of Verify, in order.
    std::vector<std::string> ignored;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(AddressChoice, AsksOnlyWhenTheAddressesDifferAndKeepsWhatTheUserChose) {
    const ChoiceCase& c = GetParam();
    DialogFixture f;
    f.dns.add("alpha.test", c.found, c.family);
    f.prompter.answers = c.answers;
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    type(dialog, Field::HostName, "alpha.test");
    type(dialog, Field::Address, c.typed);
    verify(dialog);
    if (c.says.isEmpty()) {
        EXPECT_TRUE(f.prompter.asked.isEmpty());
    } else {
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(f.prompter.asked.isEmpty());
        const QString question = f.prompter.asked.front();
        for (const QString& part :
             {QStringLiteral("alpha.test"), QString::fromStdString(c.found), c.typed, c.says})
            EXPECT_TRUE(question.contains(part))
                << question.toStdString() << " lacks " << part.toStdString();
    }
    // Without a question the field may still change: 2001:DB8:0::8 is the same address as
    // 2001:db8::8 and takes the name service's spelling.
    EXPECT_EQ(dialog.field(Field::Address)->text(), c.stored);
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // A second Verify keeps the choice: a kept IPv4 address is ignored from now on, so it is
    // neither asked about nor listed again.
    verify(dialog);
    EXPECT_EQ(f.prompter.asked.size(), c.questions);
    EXPECT_EQ(dialog.field(Field::Address)->text(), c.stored);
    EXPECT_EQ(ignored(f), c.ignored);

    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.texts().address, c.stored.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressChoice,
    testing::Values(
        ChoiceCase{"TheNameServicesAddress",
                   "198.51.100.7",
                   "192.0.2.10",
                   AddressFamily::IPv4,
                   {true},
                   "ignore list",
                   1,
                   "192.0.2.10",
                   {}},
        ChoiceCase{"OnesOwnIPv4Address",
                   "198.51.100.7",
                   "192.0.2.10",
                   AddressFamily::IPv4,
                   {false},
                   "ignore list",
                   1,
                   "198.51.100.7",
                   {"198.51.100.7"}},
        ChoiceCase{"OnesOwnIPv6AddressForThisEntryOnly",
                   "2001:db8::7",
                   "2001:db8::10",
                   AddressFamily::IPv6,
                   {false, false},
                   "Verify All may change it",
                   2,
                   "2001:db8::7",
                   {}},
        // Only spellings the resolver reads are the same address: two of an IPv6 address.
        ChoiceCase{"TheSameAddressWrittenOtherwise",
                   "2001:DB8:0::8",
                   "2001:db8::8",
                   AddressFamily::IPv6,
                   {},
                   {},
                   0,
                   "2001:db8::8",
                   {}},
        ChoiceCase{
            "NoAddressTyped", "", "192.0.2.10", AddressFamily::IPv4, {}, {}, 0, "192.0.2.10", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostEntryDialog, KeepingAnAddressListedWhileVerifyAskedListsItOnce) {
    DialogFixture f;
    f.dns.add("alpha.test", "192.0.2.10");
    // Holds the answer back so that the ignore list can change between the press of Verify and the
    // moment its answer is handled.
    f.dns.hold();
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    type(dialog, Field::HostName, "alpha.test");
    type(dialog, Field::Address, "198.51.100.7");
    dialog.verifyButton()->click();
    // The lookup must be under way before the pattern is added; otherwise this would only test an
    // address that was listed beforehand.
    ASSERT_TRUE(f.waitFor([&] { return f.dns.heldBack() == 1; }));
    IgnorePattern pattern; // as the ignore-list dialog would add it meanwhile
    ASSERT_TRUE(splitPattern("198.51.100.7", pattern));
    f.app->ignores.append(pattern);
    f.dns.release();
    ASSERT_TRUE(f.waitFor([&] { return !dialog.isAsking(); }));
    // The question still comes, as the address was not listed when Verify was pressed. Keeping the
    // address afterwards has to look at the list as it is now, or it would appear twice.
    EXPECT_EQ(f.prompter.asked.size(), 1);
    EXPECT_EQ(ignored(f), std::vector<std::string>{"198.51.100.7"});
    EXPECT_EQ(dialog.field(Field::Address)->text(), "198.51.100.7");
}

struct FailureCase {
    const char* name;
    QString hostName;
    QString address;
    std::string silent; // a name or address the name service never answers for
    QString says;       // the one message; empty: none
    // Forward and reverse calls together; 0 means that the text was turned down, or there was
    // nothing to ask, before the name service came into it.
    int lookups;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class VerifyFailure : public testing::TestWithParam<FailureCase> {};

// Both texts must stay exactly as typed and the status empty, so a failure leaves no half result.
// OK is enabled all the same, because a failed Verify is only advice.
TEST_P(VerifyFailure, SaysWhatHappenedOnceAndChangesNothing) {
    const FailureCase& c = GetParam();
    DialogFixture f;
    if (!c.silent.empty())
        f.dns.silent.insert(c.silent);
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    type(dialog, Field::HostName, c.hostName);
    type(dialog, Field::Address, c.address);
    verify(dialog);
    // Shows all messages if the count is wrong, and stops before front() is read from an empty
    // list.
    ASSERT_EQ(f.prompter.asked.size(), c.says.isEmpty() ? 0 : 1)
        << f.prompter.asked.join(" | ").toStdString();
    if (!c.says.isEmpty()) {
        EXPECT_TRUE(f.prompter.asked.front().contains(c.says))
            << f.prompter.asked.front().toStdString();
    }
    EXPECT_EQ(dialog.field(Field::HostName)->text(), c.hostName);
    EXPECT_EQ(dialog.field(Field::Address)->text(), c.address);
    EXPECT_EQ(fresh.statusText(), "") << "untouched: never verified";
    EXPECT_EQ(lookups(f), c.lookups);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyFailure,
    testing::Values(
        FailureCase{"UnknownName", "nowhere.test", "198.51.100.1", {}, text(Text::nameUnknown), 1},
        FailureCase{
            "UnknownNameWithoutAddress", "nowhere.test", "", {}, text(Text::nameUnknown), 1},
        FailureCase{"NameNotAnswered", "slow.test", "198.51.100.1", "slow.test",
                    "did not answer in time", 1},
        FailureCase{"AddressWithoutAName", "", "192.0.2.99", {}, text(Text::addressUnknown), 1},
        FailureCase{"AddressNotAnswered", "", "192.0.2.98", "192.0.2.98", "did not answer in time",
                    1},
        FailureCase{"AnAddressThatIsAName", "", "somewhere", {}, "not an IP address", 0},
        FailureCase{"NothingAtAll", "", "", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostEntryDialog, VerifyOfAPrivateAddressSucceedsWithoutALookup) {
    DialogFixture f;
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    type(dialog, Field::HostName, "printer.lan");
    type(dialog, Field::Address, "192.168.1.5");
    verify(dialog);
    EXPECT_TRUE(f.prompter.asked.isEmpty());
    EXPECT_EQ(lookups(f), 0);
    EXPECT_EQ(dialog.field(Field::Address)->text(), "192.168.1.5");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

// Runs twice: once the dialog is cancelled and lives on, once it is destroyed while its lookup is
// pending. Both share the steps up to that point: hold the answer, press Verify, look at the
// waiting dialog. Only after the dialog has ended is the answer released.
TEST(HostEntryDialog, StaysResponsiveWhileTheNameServiceIsSlowAndCanStopWaiting) {
    // Cancel ends the dialog at once; the lookup's late answer then changes nothing, whether
    // the dialog is still there or already gone.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        DialogFixture f;
        f.dns.add("alpha.test", "192.0.2.10");
        f.dns.hold();
        HostEntry& entry = f.addEntry("old.test", "198.51.100.1");
        entry.setStatusText(StatusText::invalidHost);
        // On the heap, so that it can be destroyed in the middle of a lookup while the fixture and
        // the entry live on.
        auto dialog =
            std::make_unique<HostEntryDialog>(HostEntryDialog::Change, nullptr, entry, *f.app);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        type(*dialog, Field::HostName, "alpha.test");
        dialog->verifyButton()->click();
        ASSERT_TRUE(f.waitFor([&] { return f.dns.heldBack() == 1; }))
            << "the lookup ran on the window's thread";

        PaintCounter painted;
        dialog->installEventFilter(&painted);
        // update() only requests a repaint; the paint comes when events are processed. Counting
        // one therefore shows that the window's event loop still runs during the lookup.
        dialog->update();
        EXPECT_TRUE(f.waitFor([&] { return painted.paints > 0; })) << "no repaint while asking";
        EXPECT_TRUE(dialog->isAsking());
        EXPECT_FALSE(dialog->okButton()->isEnabled());
        EXPECT_FALSE(dialog->verifyButton()->isEnabled());
        EXPECT_TRUE(dialog->cancelButton()->isEnabled());
        EXPECT_TRUE(dialog->verifyButton()->text().contains("Asking"));
        // The name and address must not change under a running lookup, or its answer would belong
        // to a text that is no longer there.
        EXPECT_TRUE(dialog->field(Field::HostName)->isReadOnly());
        EXPECT_TRUE(dialog->field(Field::Address)->isReadOnly());

        if (destroy) {
            dialog.reset();
        } else {
            dialog->cancelButton()->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(dialog->isAsking());
        }
        f.dns.release();
        // The lookup has to be finished before the checks that nothing happened, or they would
        // pass simply because no answer existed yet. An answer may still be queued for the
        // window's thread, hence the further wait, which processes events.
        ASSERT_TRUE(f.waitFor([&] { return f.dns.busy() == 0; }));
        QTest::qWait(50); // the time a late answer would take to arrive
        EXPECT_TRUE(f.prompter.asked.isEmpty()) << "the late answer asked which address to keep";
        EXPECT_EQ(entry.statusText(), "Invalid Host");
        EXPECT_EQ(entry.address(), "198.51.100.1");
        // Null in the run that destroyed the dialog.
        if (dialog) {
            EXPECT_EQ(dialog->field(Field::Address)->text(), "198.51.100.1");
        }
    }
}

TEST(HostEntryDialog, UsesTheFontOfTheSettings) {
    DialogFixture f;
    // Set before the dialog is built, so the test covers the font a dialog opens with, not a
    // change while it is open.
    f.app->settings.font.size = 17;
    f.app->settings.font.italic = true;
    HostEntry fresh("", "", "", std::vector<std::string>{});
    HostEntryDialog dialog(HostEntryDialog::Add, nullptr, fresh, *f.app);
    EXPECT_EQ(dialog.field(Field::Comments)->font().pointSize(), 17);
    EXPECT_TRUE(dialog.okButton()->font().italic());
}

TEST(HostEntryDialog, TabGoesThroughTheFieldsAndThenTheButtons) {
    DialogFixture f;
    HostEntry& entry = f.addEntry("alpha.test", "192.0.2.1");
    HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
    dialog.show();
    dialog.activateWindow();
    // focusWidget() gives the focus of the active window and is null without one, so the keys
    // below need the dialog to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.field(Field::HostName)) << "the first field";
    // The stops after the first field, in order. The last is the first field again, so the chain
    // closes. OK is among them only while it is enabled, since Tab passes over disabled widgets.
    QWidget* expected[] = {dialog.field(Field::Address),  dialog.field(Field::Aliases),
                           dialog.field(Field::Comments), dialog.okButton(),
                           dialog.verifyButton(),         dialog.cancelButton(),
                           dialog.field(Field::HostName)};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_TRUE(dialog.okButton()->isEnabled()) << "tabbing through unchanged fields";
}

} // namespace

namespace {

// OK refuses an address that the system's resolver does not read, and says why: the line would
// be one the machine ignores. Verify says the same at once, asks nobody, and claims nothing.
TEST(HostEntryDialog, OkRefusesAnAddressTheResolverDoesNotRead) {
    struct Case {
        const char* address;
        const char* why; // part of the message; nothing: accepted
    };
    for (const Case& c :
         {Case{"127.1", "write it as 127.0.0.1"}, Case{"0x7f.1", "write it as 127.0.0.1"},
          Case{"2130706433", "write it as 127.0.0.1"},
          Case{"300.1.1.1", "not four numbers from 0 to 255"}, Case{"192.0.2.010", "leading zero"},
          Case{"fe80::1%eth0", "zone index (%eth0)"}, Case{"[::1]", "brackets"},
          Case{"192.0.2.1", nullptr}, Case{"fe80::1", nullptr}}) {
        SCOPED_TRACE(c.address);
        DialogFixture f;
        HostEntry& entry = f.addEntry("kept.test", c.address, "");
        HostEntryDialog dialog(HostEntryDialog::Change, nullptr, entry, *f.app);
        dialog.show();
        dialog.okButton()->click();
        if (c.why == nullptr) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(f.prompter.asked.isEmpty());
            // An accepted address ends its round here; what follows is about refusals.
            continue;
        }
        EXPECT_TRUE(dialog.isVisible()) << "not confirmed";
        // Exactly one message, and the index below relies on it being there.
        ASSERT_EQ(f.prompter.asked.size(), 1);
        EXPECT_TRUE(f.prompter.asked[0].contains(QString::fromUtf8(c.why)))
            << f.prompter.asked[0].toStdString();
        EXPECT_TRUE(f.prompter.asked[0].contains(QString::fromUtf8(c.address)));

        // A second dialog on the same entry, while the first is still open. The prompter's record
        // runs on, so the message of this one is at index 1.
        HostEntryDialog verifying(HostEntryDialog::Change, nullptr, entry, *f.app);
        verifying.show();
        verifying.verifyButton()->click();
        // Checked without waiting: the refusal has to come within the click itself, before any
        // lookup is started.
        ASSERT_EQ(f.prompter.asked.size(), 2);
        EXPECT_EQ(f.prompter.asked[1], f.prompter.asked[0]);
        EXPECT_TRUE(f.dns.queries().empty());
        EXPECT_NE(entry.statusText(), "OK");
    }
}

} // namespace
