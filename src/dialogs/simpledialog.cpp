/*
 * Builds one of four dialogs from an id and, on OK, writes the edited value back to the shared
 * App. The constructor picks the builder, and the same id later tells confirm() which value to
 * replace. Until then edits live only in m_entry and m_list, so reject() has nothing to restore.
 * Both list editors share one layout and the same Add and Remove; they differ in their texts, the
 * Browse button and the rules by which applyMirrors and applyIgnores filter the items.
 */
#include "dialogs/simpledialog.h"

#include "dialogs/bytetext.h"
#include "dialogs/dialoggrid.h"
#include "dialogs/dialogplacement.h"
#include "hosts/lists.h"
#include "resources/artwork.h"
#include "resources/strings.h"
#include "shell/app.h"
#include "shell/prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cctype>
#include <filesystem>

namespace {

// hostkite.dat keeps one value per line and reads lines in pieces of this many bytes, line
// feed included: a longer value, or one with a line break, would come back as something else.
constexpr std::size_t kDataLinePiece = 1022;
// One byte goes to the line feed, which leaves 1021. The field counts UTF-16 units rather than
// bytes, so a long text with accented letters can pass here and still be refused by fitsDataFile.
constexpr int kListEntryLimit = kDataLinePiece - 1;

// The size is in bytes: a value of 1021 passes, one of 1022 does not. Empty values are refused as
// well, which lets applyIgnores read the first character after this check.
bool fitsDataFile(const std::string& value) {
    return !value.empty() && value.size() < kDataLinePiece &&
           value.find_first_of("\r\n") == std::string::npos;
}

// The bytes an item stands for: those it was read with, or the UTF-8 of a typed text.
std::string itemBytes(const QListWidgetItem* item) {
    // Only addKeptItem sets this data, so an item made by addItem gives an invalid QVariant and
    // its text is used.
    const QVariant kept = item->data(Qt::UserRole);
    return kept.isValid() ? kept.toByteArray().toStdString() : item->text().toStdString();
}

// Shows the bytes as text but keeps the originals beside it, since converting the text back could
// change bytes that are not valid UTF-8.
void addKeptItem(QListWidget* list, const std::string& bytes) {
    auto* item = new QListWidgetItem(fromBytes(bytes), list);
    item->setData(Qt::UserRole, QByteArray::fromStdString(bytes));
}

} // namespace

SimpleDialog::SimpleDialog(int dialogId, QWidget* owner, App& app)
    : QDialog(owner)
    , m_app(app)
    , m_id(dialogId) {
    setObjectName(QStringLiteral("simpleDialog%1").arg(dialogId));
    setFont(app.settings.font.toQFont());
    // Ids other than About and FavoritesPath get the list editor, which looks at m_id again to
    // choose its contents.
    switch (dialogId) {
    case About:
        buildAbout();
        break;
    case FavoritesPath:
        buildFavoritesPath();
        break;
    default:
        buildListEditor();
        break;
    }
    adjustSize();
    centreOverOwner(this, owner);
}

// Looks the id up with find, because operator[] would add a null entry for an id this dialog does
// not have.
QPushButton* SimpleDialog::button(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// The id serves three purposes: it selects the label, names the object and is the key for
// button(). So 1216 gives an object named "button1216" that button(1216) returns. The button has
// no parent until a layout takes it in.
QPushButton* SimpleDialog::addButton(int id) {
    auto* button = new QPushButton(text(id));
    button->setObjectName(QStringLiteral("button%1").arg(id));
    m_buttons[id] = button;
    return button;
}

// Escape and closing the window come through here too, so exec() returns 2 for them and not
// QDialog's own 0.
void SimpleDialog::reject() {
    done(Cancelled);
}

void SimpleDialog::buildAbout() {
    setWindowTitle(text(713));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("grid1201"));
    setDialogGridSpacing(grid, {1, 3, 7}, {1, 4});
    grid->setRowMinimumHeight(1, 2 * kDialogCell);
    grid->setRowMinimumHeight(7, 2 * kDialogCell);
    grid->setColumnMinimumWidth(1, 3 * kDialogCell);
    grid->setColumnMinimumWidth(4, 3 * kDialogCell);

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("bitmap1206"));
    picture->setPixmap(bitmap(1371));
    grid->addWidget(picture, 2, 2, 1, 2, Qt::AlignHCenter);

    auto* version = new QLabel(text(1222));
    version->setObjectName(QStringLiteral("text1208"));
    QFont bigger = version->font();
    bigger.setBold(true);
    version->setFont(bigger);
    grid->addWidget(version, 4, 2, 1, 2, Qt::AlignHCenter);

    auto* notice = new QLabel(text(1223));
    notice->setObjectName(QStringLiteral("text1218"));
    grid->addWidget(notice, 5, 2, 1, 2, Qt::AlignHCenter);
    grid->setRowMinimumHeight(6, kDialogCell / 2);
    setSizeGripEnabled(false);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void SimpleDialog::buildFavoritesPath() {
    setWindowTitle(text(713));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("grid1201"));
    setDialogGridSpacing(grid, {1, 4, 6}, {1, 3});
    grid->setColumnStretch(2, 1);

    grid->addWidget(new QLabel(text(1243)), 2, 2);
    m_entry = new QLineEdit(m_app.settings.favoritesPath);
    m_entry->setObjectName(QStringLiteral("field1407"));
    // A maximum length cuts text already in the field, so the limit grows with the stored path:
    // one of 700 characters gets 700, one of 100 gets 512. Without this, OK would save a shortened
    // path.
    m_entry->setMaxLength(std::max<int>(512, static_cast<int>(m_entry->text().size())));
    m_entry->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    grid->addWidget(m_entry, 3, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("grid1408"));
    buttons->addStretch(1);
    QPushButton* ok = addButton(1216);
    QPushButton* cancel = addButton(1217);
    buttons->addWidget(ok);
    buttons->addSpacing(kDialogCell);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 5, 2);

    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SimpleDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &SimpleDialog::reject);
    m_entry->setFocus();
}

void SimpleDialog::buildListEditor() {
    const bool mirrors = m_id == Mirrors;
    setWindowTitle(text(mirrors ? 1394 : 1410));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("grid1201"));
    // The list box spans rows 6 to 11. Beside it, Add and Remove take rows 7 and 8, OK and Cancel
    // rows 10 and 11, and row 9 stays empty between the pairs.
    setDialogGridSpacing(grid, {1, 3, 5, 9, 12}, {1, 5, 7});
    grid->setColumnStretch(2, 1);
    // Spare height goes to row 6, where only the list box stands, so the buttons stay together
    // when the dialog grows.
    grid->setRowStretch(6, 1);
    // Add and Remove, and OK and Cancel, stand in neighbouring rows: keep them apart a little.
    grid->setVerticalSpacing(kDialogCell / 3);

    auto* heading = new QLabel(text(mirrors ? 1386 : 1411));
    heading->setObjectName(QStringLiteral("text1208"));
    grid->addWidget(heading, 2, 2, 1, 3);

    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("field1384"));
    m_entry->setMaxLength(kListEntryLimit);
    m_entry->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    grid->addWidget(m_entry, 4, 2, 1, 3);
    if (mirrors) {
        QPushButton* browse = addButton(1383);
        grid->addWidget(browse, 4, 6);
        connect(browse, &QPushButton::clicked, this, &SimpleDialog::browse);
    }

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("list1382"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->addWidget(m_list, 6, 2, 6, 3);
    // The shared lists are only read here; the items are copies until confirm().
    if (mirrors) {
        for (const std::string& path : m_app.mirrors)
            addKeptItem(m_list, path);
    } else {
        for (const IgnorePattern& pattern : m_app.ignores.patterns())
            addKeptItem(m_list, pattern.text);
    }

    QPushButton* add = addButton(1387);
    QPushButton* remove = addButton(1385);
    QPushButton* ok = addButton(1216);
    QPushButton* cancel = addButton(1217);
    grid->addWidget(add, 7, 6);
    grid->addWidget(remove, 8, 6);
    grid->addWidget(ok, 10, 6);
    grid->addWidget(cancel, 11, 6);
    connect(add, &QPushButton::clicked, this, &SimpleDialog::addItem);
    connect(remove, &QPushButton::clicked, this, &SimpleDialog::removeItem);
    connect(ok, &QPushButton::clicked, this, &SimpleDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &SimpleDialog::reject);

    // Enter in the field adds what was typed, rather than closing the dialog without it.
    add->setDefault(true);
    m_entry->setFocus();
}

// Stores the value before done() ends the dialog, so the caller finds it in place when exec()
// returns. The About box has no button that leads here.
void SimpleDialog::confirm() {
    switch (m_id) {
    case FavoritesPath:
        m_app.settings.favoritesPath = m_entry->text();
        break;
    case Mirrors:
        applyMirrors();
        break;
    case Ignores:
        applyIgnores();
        break;
    default:
        break;
    }
    done(Confirmed);
}

// An empty answer leaves the field as it was. A chosen file only fills the field; Add still has to
// put it on the list.
void SimpleDialog::browse() {
    const QString chosen =
        m_app.prompter.chooseFileToSave(this, QString(), QStringLiteral("Hosts"));
    if (!chosen.isEmpty())
        m_entry->setText(chosen);
}

void SimpleDialog::addItem() {
    if (m_entry->text().isEmpty())
        return;
    // The list box takes ownership. No bytes are attached, so itemBytes will use the typed text.
    new QListWidgetItem(m_entry->text(), m_list);
    m_entry->clear();
}

// Deleting the item also removes it from the list box; with nothing selected nothing happens.
void SimpleDialog::removeItem() {
    const auto selected = m_list->selectedItems();
    if (!selected.isEmpty())
        delete selected.front();
}

// Empties the shared list and fills it again from the list box, so removed items disappear. An
// item that cannot be made absolute, or does not fit the data file, is left out.
void SimpleDialog::applyMirrors() {
    MirrorList& mirrors = m_app.mirrors;
    mirrors.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        std::filesystem::path path = itemBytes(m_list->item(i));
        // hostkite.dat reads a line that starts with a digit as an ignore pattern, and copies
        // go wherever the program happens to run: a relative path is stored in full.
        std::error_code ec;
        // With the current directory /home/work, "copy/hosts" becomes "/home/work/copy/hosts". The
        // overload with an error code reports failure through ec instead of throwing, and ec is
        // new for each item, so one failure does not affect the next.
        if (path.is_relative())
            path = std::filesystem::absolute(path, ec);
        // Checked after the path was made absolute, because that can lengthen it beyond the limit.
        if (!ec && fitsDataFile(path.string()))
            mirrors.insert(path.string());
    }
}

// Collects the accepted patterns first and replaces the shared ones in a single call at the end;
// items that are refused are skipped.
void SimpleDialog::applyIgnores() {
    std::vector<IgnorePattern> patterns;
    for (int i = 0; i < m_list->count(); ++i) {
        std::string text = itemBytes(m_list->item(i));
        // Addresses have no blanks, so blanks around a pattern only keep it from matching.
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // hostkite.dat reads a line back as a pattern only when it starts with a digit or
        // "*"; anything else would come back as a mirror path.
        if (!fitsDataFile(text) ||
            !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '*'))
            continue;
        IgnorePattern pattern;
        // A text with a proper first character can still fail to split as a pattern, and is then
        // dropped.
        if (splitPattern(text, pattern))
            patterns.push_back(std::move(pattern));
    }
    m_app.ignores.replace(std::move(patterns));
}
