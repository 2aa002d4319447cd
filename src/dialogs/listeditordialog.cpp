/*
 * Lets the user edit a copy of a list of byte strings. The constructor fills the list box, addItem
 * and removeItem work on that box alone, and accept() turns each item back into bytes, passes them
 * to apply() and then closes. The box is the working state until OK, so Cancel has nothing to
 * undo.
 */
#include "dialogs/listeditordialog.h"

#include "dialogs/bytetext.h"
#include "dialogs/dialogplacement.h"
#include "resources/strings.h"
#include "services/app.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::size_t kDataLinePiece = 1022;
// One byte of the piece is left for the line feed: 1022 - 1 = 1021. The field counts UTF-16 units,
// not bytes, so 600 two-byte letters fit it although they take 1200 bytes; fitsDataFile counts the
// bytes.
constexpr int kListEntryLimit = kDataLinePiece - 1;

// The bytes an item stands for: those it was read with, or the UTF-8 of a typed text.
std::string itemBytes(const QListWidgetItem* item) {
    // Typed items have no UserRole data, so an invalid QVariant tells them from items that were
    // read.
    const QVariant kept = item->data(Qt::UserRole);
    return kept.isValid() ? kept.toByteArray().toStdString() : item->text().toStdString();
}

QPushButton* namedButton(int textId, const char* name) {
    auto* button = new QPushButton(text(textId));
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

bool fitsDataFile(const std::string& value) {
    // 1021 bytes still fit, 1022 do not, as the line feed needs the last one.
    return !value.empty() && value.size() < kDataLinePiece &&
           value.find_first_of("\r\n") == std::string::npos;
}

ListEditorDialog::ListEditorDialog(QWidget* owner, App& app, const QString& title,
                                   const QString& heading, const std::vector<std::string>& items,
                                   bool withBrowse)
    : QDialog(owner)
    , m_app(app) {
    setWindowTitle(title);
    setFont(app.settings.font.toQFont());

    auto* headingLabel = new QLabel(heading);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));

    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("entryField"));
    m_entry->setMaxLength(kListEntryLimit);
    m_entry->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entry, 1);
    // The button is only created here: the subclass connects it, and m_browse stays null without
    // withBrowse.
    if (withBrowse) {
        m_browse = namedButton(Text::listBrowse, "browseButton");
        entryRow->addWidget(m_browse);
    }

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("listBox"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const std::string& bytes : items) {
        auto* item = new QListWidgetItem(fromBytes(bytes), m_list);
        // The shown text may have lost bytes that are not valid UTF-8, so itemBytes goes by this
        // copy.
        item->setData(Qt::UserRole, QByteArray::fromStdString(bytes));
    }
    m_add = namedButton(Text::listAdd, "addButton");
    m_remove = namedButton(Text::listRemove, "removeButton");
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_remove);
    listButtons->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(listButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setText(text(Text::dialogOk));
    m_cancel->setText(text(Text::dialogCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &ListEditorDialog::addItem);
    connect(m_remove, &QPushButton::clicked, this, &ListEditorDialog::removeItem);

    auto* column = new QVBoxLayout(this);
    column->addWidget(headingLabel);
    column->addLayout(entryRow);
    column->addLayout(listRow, 1);
    column->addWidget(buttons);

    // Enter in the field adds what was typed, rather than closing the dialog without it.
    m_ok->setAutoDefault(false);
    m_add->setDefault(true);
    m_entry->setFocus();
    adjustSize();
    centreOverOwner(this, owner);
}

// The list box owns the new item. Duplicates are accepted here, and an empty field adds nothing.
void ListEditorDialog::addItem() {
    if (m_entry->text().isEmpty())
        return;
    new QListWidgetItem(m_entry->text(), m_list);
    m_entry->clear();
}

// Deleting a QListWidgetItem also takes it out of its list box.
void ListEditorDialog::removeItem() {
    const auto selected = m_list->selectedItems();
    if (!selected.isEmpty())
        delete selected.front();
}

// Reads the items from top to bottom, and calls apply() before the dialog closes.
void ListEditorDialog::accept() {
    std::vector<std::string> items;
    for (int i = 0; i < m_list->count(); ++i)
        items.push_back(itemBytes(m_list->item(i)));
    apply(items);
    QDialog::accept();
}
