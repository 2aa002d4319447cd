/*
 * Presents the host table to Qt's views as one row per entry that is not removed, and marks rows
 * whose names occur more than once. m_rows, m_rowKeys and m_aliasKeys are kept in step by row
 * number, while m_duplicates holds the tally of name keys over all rows. refill() and sortBy()
 * rebuild all of this through fillRows(); appendEntries() and entriesChanged() adjust it and let
 * showFlipped() report other rows whose mark turned. A ticked check box changes nothing here: it
 * becomes a request, and the row follows when the change is reported back through
 * entriesChanged().
 */
#include "mainwin/hosttablemodel.h"

#include "hosts/address.h"
#include "hosts/hosttable.h"
#include "resources/artwork.h"
#include "resources/strings.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {
// Every role a change of an entry may change. The display role is among them so that the
// filter looks at the row again.
const QList<int> kRowRoles = {
    Qt::DisplayRole, Qt::ToolTipRole,    Qt::DecorationRole,           Qt::CheckStateRole,
    Qt::FontRole,    Qt::ForegroundRole, HostTableModel::DuplicateRole};

// The length is passed along because a string_view need not end in a zero byte.
QString fromBytes(std::string_view text) {
    // The file keeps bytes; shown as UTF-8, with invalid bytes as replacement characters.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The table's entries, removed ones included, in the key's order.
std::vector<HostEntry*> sortedEntries(const HostTable& table, SortKey key, Qt::SortOrder order) {
    // One pass takes each entry's texts; the comparisons then run on the copies.
    struct Keyed {
        std::string text;
        int state;
        HostEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(table.size());
    for (const auto& e : table) {
        Keyed k{{}, static_cast<int>(e->state()), e.get()};
        e->withTexts([&](std::string_view hostName, std::string_view address,
                         std::string_view comments, std::string_view aliasesText,
                         std::string_view) {
            switch (key) {
            // The status order takes the host name too: it decides between entries of the same
            // state.
            case SortKey::ByName:
            case SortKey::ByStatus:
                k.text = hostName;
                break;
            case SortKey::ByAddress:
                k.text = address;
                break;
            case SortKey::ByAliases:
                k.text = aliasesText;
                break;
            case SortKey::ByComments:
                k.text = comments;
                break;
            }
        });
        keyed.push_back(std::move(k));
    }
    const bool descending = order == Qt::DescendingOrder;
    // Stable: entries of equal keys keep the order they had, the file's after a reload.
    std::stable_sort(keyed.begin(), keyed.end(), [key, descending](const Keyed& a, const Keyed& b) {
        // Descending order swaps the operands instead of negating the result. Equal keys then
        // still compare as equal both ways, which std::stable_sort requires, and they keep their
        // order in both directions.
        const Keyed& x = descending ? b : a;
        const Keyed& y = descending ? a : b;
        // The higher state value comes first in ascending order: of the states 2 and 0, 2 leads
        // when ascending and 0 when descending.
        if (key == SortKey::ByStatus && x.state != y.state)
            return x.state > y.state;
        // std::string compares as unsigned bytes, a prefix first.
        return x.text.compare(y.text) < 0;
    });
    std::vector<HostEntry*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& k : keyed)
        sorted.push_back(k.entry);
    return sorted;
}
} // namespace

// Takes no rows from the table yet; refill() does that.
HostTableModel::HostTableModel(HostTable& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_hostIcon(icon(Art::hostIcon))
    , m_duplicateIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

HostTableModel::~HostTableModel() = default;

// A valid parent asks for the children of a cell, and a flat table has none.
int HostTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HostTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HostTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HostEntry* entry = m_rows[index.row()];
    const bool hostColumn = index.column() == HostColumn;
    switch (role) {
    case Qt::DecorationRole:
        if (!hostColumn)
            return {};
        return isDuplicate(index.row()) ? m_duplicateIcon : m_hostIcon;
    case Qt::CheckStateRole:
        // A line the resolver does not read has no on and off.
        if (!hostColumn || entry->state() == HostState::NotRead)
            return {};
        return entry->disabled() ? Qt::Unchecked : Qt::Checked;
    case Qt::FontRole:
        if (entry->disabled()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        // A line the machine ignores is shown greyed, in the palette's own colour for that.
        if (entry->state() == HostState::NotRead)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case DuplicateRole:
        return isDuplicate(index.row());
    case Qt::DisplayRole:
    // A tooltip begins with the cell's own text, and the notes that apply are added below it, each
    // on a line of its own.
    case Qt::ToolTipRole: {
        QString result;
        entry->withTexts([&](std::string_view hostName, std::string_view address,
                             std::string_view comments, std::string_view aliasesText,
                             std::string_view statusText) {
            switch (index.column()) {
            case HostColumn:
                result = fromBytes(hostName);
                break;
            case StatusColumn:
                result = fromBytes(statusText);
                break;
            case AddressColumn:
                result = fromBytes(address);
                break;
            case AliasesColumn:
                result = fromBytes(aliasesText);
                break;
            case CommentsColumn:
                result = fromBytes(comments);
                break;
            }
        });
        // The reason is worked out from the address. In the host column this note takes the place
        // of those about the check box and duplicates, which belong to lines that are read.
        if (role == Qt::ToolTipRole && entry->state() == HostState::NotRead &&
            (hostColumn || index.column() == StatusColumn || index.column() == AddressColumn)) {
            result +=
                QLatin1Char('\n') +
                text(Text::notReadByResolver).arg(fromBytes(whyResolverRefuses(entry->address())));
        } else if (role == Qt::ToolTipRole && hostColumn) {
            // The check box switches the whole line, aliases included.
            const std::string hostName = entry->hostName();
            if (const auto others = otherNamesOf(*entry, hostName); !others.empty()) {
                QStringList names;
                for (const auto& name : others)
                    names.append(fromBytes(name));
                result += QLatin1Char('\n') +
                          text(Text::sharedLineSwitched)
                              .arg(fromBytes(hostName), names.join(QStringLiteral(", ")));
            }
            // A switched-off entry gets this note instead of the duplicate one, even if its row is
            // marked.
            if (entry->disabled()) {
                result += QLatin1Char('\n') + text(Text::entrySwitchedOff);
            } else if (isDuplicate(index.row())) {
                result += QLatin1Char('\n') + text(Text::duplicateHost);
                // With -1 no other row was found, and the general note stands alone.
                if (const int other = otherDuplicateRow(index.row()); other >= 0) {
                    const HostEntry::Texts texts = m_rows[other]->texts();
                    // trimmed() applies to the message before the line feed is put in front of it.
                    // It removes the blank that empty aliases leave at the end, and the line break
                    // stays.
                    result +=
                        QLatin1Char('\n') + text(Text::duplicateOtherLine)
                                                .arg(fromBytes(texts.address) + QLatin1Char(' ') +
                                                     fromBytes(texts.hostName) + QLatin1Char(' ') +
                                                     fromBytes(texts.aliasesText))
                                                .trimmed();
                }
            }
        }
        // An empty QVariant tells the view that there is no tooltip. The display role still
        // returns its empty text.
        if (role == Qt::ToolTipRole && result.isEmpty())
            return {};
        return result;
    }
    default:
        return {};
    }
}

QVariant HostTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case HostColumn:
        return text(Text::hostHeading);
    case StatusColumn:
        return text(Text::statusHeading);
    case AddressColumn:
        return text(Text::addressHeading);
    case AliasesColumn:
        return text(Text::aliasesHeading);
    case CommentsColumn:
        return text(Text::commentsHeading);
    }
    return {};
}

// The condition matches the one for Qt::CheckStateRole in data(), so the rows that show a check
// box are the ones where it can be ticked.
Qt::ItemFlags HostTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == HostColumn && index.row() < m_rows.size() &&
        m_rows[index.row()]->state() != HostState::NotRead)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// Leaves the entry as it is and asks for the change through enabledChangeRequested. The result is
// false even then, since the model's data has not been set by this call.
bool HostTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != HostColumn ||
        index.row() >= m_rows.size())
        return false;
    HostEntry* entry = m_rows[index.row()];
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // Equal values mean a difference: ticked (true) on a disabled entry (true), or cleared (false)
    // on an enabled one (false). A box that already agrees with its entry asks for nothing.
    if (on == entry->disabled())
        Q_EMIT enabledChangeRequested(entry, on);
    // The row shows the change once it is made, through the entry's notification.
    return false;
}

// The lookup table is built at the first question after fillRows() has marked it stale, so a run
// of questions costs one pass over the rows. An entry without a row gives -1.
int HostTableModel::rowOf(const HostEntry* entry) const {
    if (!m_rowIndexValid) {
        m_rowIndex.clear();
        m_rowIndex.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowIndex.insert(m_rows[i], i);
        m_rowIndexValid = true;
    }
    return m_rowIndex.value(entry, -1);
}

// A column outside the list, such as -1, leaves the order as it is.
void HostTableModel::sort(int column, Qt::SortOrder order) {
    switch (column) {
    case HostColumn:
        sortBy(SortKey::ByName, order);
        break;
    case StatusColumn:
        sortBy(SortKey::ByStatus, order);
        break;
    case AddressColumn:
        sortBy(SortKey::ByAddress, order);
        break;
    case AliasesColumn:
        sortBy(SortKey::ByAliases, order);
        break;
    case CommentsColumn:
        sortBy(SortKey::ByComments, order);
        break;
    }
}

// Reorders the host table itself, not just the view of it, and then moves the persistent indexes
// along. The order of steps matters: the entries behind the indexes are noted while m_rows still
// has the old order, and their new rows are asked for after fillRows().
void HostTableModel::sortBy(SortKey key, Qt::SortOrder order) {
    // Done before the layout signal, as sorting pointers does not touch the model yet.
    const std::vector<HostEntry*> sorted = sortedEntries(m_table, key, order);
    Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
    // The selection and the current row are persistent indexes: they stay on their entries.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<HostEntry*> persistentEntries;
    persistentEntries.reserve(static_cast<std::size_t>(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentEntries.push_back(entryAt(index.row()));
    // The sorted list covers removed entries as well, so the table gets back every entry it holds.
    m_table.reorder(sorted);
    fillRows();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    // Just the row changes: a selected cell in row 5, column 2 whose entry moves to the top
    // becomes row 0, column 2.
    for (std::size_t i = 0; i < persistentEntries.size(); ++i)
        moved << index(rowOf(persistentEntries[i]), persistent[static_cast<qsizetype>(i)].column());
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, VerticalSortHint);
}

// A reset makes views drop their selection and persistent indexes, unlike the layout change in
// sortBy().
void HostTableModel::refill() {
    beginResetModel();
    fillRows();
    endResetModel();
}

// Sends no signals itself, so callers must wrap it in a model reset or a layout change.
void HostTableModel::fillRows() {
    m_rows.clear();
    m_rows.reserve(static_cast<qsizetype>(m_table.size()));
    for (const auto& entry : m_table) {
        // A removed entry stays in the table but takes no row, so row numbers and table positions
        // can differ.
        if (!entry->removed())
            m_rows.push_back(entry.get());
    }
    m_rowIndexValid = false;
    countRows();
}

// One duplicated name is enough, be it the row's first key or one of its aliases. m_aliasKeys has
// an item just for rows with more than one key, so a missing item means there is nothing further
// to check.
bool HostTableModel::isDuplicate(int row) const {
    if (m_duplicates.duplicated(m_rowKeys.value(row)))
        return true;
    const auto aliases = m_aliasKeys.find(row);
    return aliases != m_aliasKeys.end() &&
           std::any_of(aliases->second.begin(), aliases->second.end(),
                       [&](DuplicateNames::Key key) { return m_duplicates.duplicated(key); });
}

// Like isDuplicate(), but held against a given set of keys instead of the tally. The row must
// exist, as m_rowKeys is indexed without a check.
bool HostTableModel::rowHasKey(int row, const std::unordered_set<DuplicateNames::Key>& keys) const {
    if (keys.contains(m_rowKeys[row]))
        return true;
    const auto aliases = m_aliasKeys.find(row);
    return aliases != m_aliasKeys.end() &&
           std::any_of(aliases->second.begin(), aliases->second.end(),
                       [&](DuplicateNames::Key key) { return keys.contains(key); });
}

// Gathers those of the row's keys that are duplicated and returns the first other row from the top
// that has one of them, under its first key or an alias. If rows 2, 5 and 9 share a name, row 5
// gets 2, and row 2 gets 5.
int HostTableModel::otherDuplicateRow(int row) const {
    std::unordered_set<DuplicateNames::Key> keys;
    if (m_duplicates.duplicated(m_rowKeys.value(row)))
        keys.insert(m_rowKeys[row]);
    if (const auto aliases = m_aliasKeys.find(row); aliases != m_aliasKeys.end()) {
        for (const DuplicateNames::Key key : aliases->second) {
            if (m_duplicates.duplicated(key))
                keys.insert(key);
        }
    }
    if (keys.empty())
        return -1;
    // A scan of the keys, only for a tooltip that is shown.
    for (int other = 0; other < m_rowKeys.size(); ++other) {
        if (other != row && rowHasKey(other, keys))
            return other;
    }
    return -1;
}

// Stores a row's keys and adds them to the tally. Keys the row had before must be taken out first,
// as recount() does, or they would be counted twice. `keys` is working space that a caller can
// reuse from row to row.
void HostTableModel::countKeys(int row, std::vector<DuplicateNames::Key>& keys,
                               std::vector<DuplicateNames::Key>* flipped) {
    DuplicateNames::keysOf(*m_rows[row], keys);
    m_rowKeys[row] = keys.empty() ? DuplicateNames::none : keys.front();
    for (const DuplicateNames::Key key : keys) {
        // add() stands first so that the key is counted even when `flipped` is null and nobody
        // collects the turned names.
        if (m_duplicates.add(key) && flipped)
            flipped->push_back(key);
    }
    // The keys a, b, c leave a in m_rowKeys and b, c here. A row down to one key loses its item,
    // so no old aliases linger.
    if (keys.size() > 1)
        m_aliasKeys[row].assign(keys.begin() + 1, keys.end());
    else
        m_aliasKeys.erase(row);
}

// Starts the tally afresh from m_rows. Turned names are not collected, since the callers' reset or
// layout change makes the view read every row again.
void HostTableModel::countRows() {
    m_duplicates.clear();
    m_duplicates.reserve(static_cast<std::size_t>(m_rows.size()));
    m_rowKeys.resize(m_rows.size());
    m_aliasKeys.clear();
    std::vector<DuplicateNames::Key> keys;
    for (int i = 0; i < m_rows.size(); ++i)
        countKeys(i, keys, nullptr);
}

// Adds rows at the end without a reset, so the selection stays. Qt wants the first and last new
// row: three entries after ten rows are announced as 10 to 12.
void HostTableModel::appendEntries(const std::vector<HostEntry*>& entries) {
    if (entries.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // Names the new rows make duplicates mark rows that are already there.
    std::vector<DuplicateNames::Key> flipped;
    std::vector<DuplicateNames::Key> keys;
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_rows.reserve(m_rows.size() + static_cast<qsizetype>(entries.size()));
    m_rowKeys.reserve(m_rows.capacity());
    for (HostEntry* entry : entries) {
        // A valid lookup table is extended. A stale one is left alone, as rowOf() will rebuild it
        // with the new rows included.
        if (m_rowIndexValid)
            m_rowIndex.insert(entry, static_cast<int>(m_rows.size()));
        m_rows.push_back(entry);
        // Makes room for the row's key, which countKeys() then writes by index.
        m_rowKeys.push_back(DuplicateNames::none);
        countKeys(static_cast<int>(m_rows.size()) - 1, keys, &flipped);
    }
    endInsertRows();
    // Runs after endInsertRows(), when the row count is settled again. It stops before the first
    // new row, as the view reads the new ones anyway.
    showFlipped(flipped, first);
}

// Brings the tally up to date after an entry's names may have changed, and adds the keys whose
// duplicate state turned to `flipped`.
void HostTableModel::recount(int row, std::vector<DuplicateNames::Key>& flipped) {
    std::vector<DuplicateNames::Key> now;
    DuplicateNames::keysOf(*m_rows[row], now);
    std::vector<DuplicateNames::Key> before;
    // The old keys are put together in the order countKeys() took them apart, first key and then
    // aliases, so that they can be compared with the new list as a whole.
    if (m_rowKeys[row] != DuplicateNames::none)
        before.push_back(m_rowKeys[row]);
    if (const auto aliases = m_aliasKeys.find(row); aliases != m_aliasKeys.end())
        before.insert(before.end(), aliases->second.begin(), aliases->second.end());
    // An edit that leaves the names alone, such as one to the comment, ends here without touching
    // the tally.
    if (now == before)
        return;
    // The old keys go out before the new ones come in. A name in both lists may turn and turn back
    // and so be noted twice, which the set in showFlipped() folds into one.
    for (const DuplicateNames::Key key : before) {
        if (m_duplicates.remove(key))
            flipped.push_back(key);
    }
    countKeys(row, now, &flipped);
}

// Announces the rows before `end` that have one of the keys, under the first key or an alias.
// `end` itself is not included.
void HostTableModel::showFlipped(const std::vector<DuplicateNames::Key>& keys, int end) {
    if (keys.empty())
        return;
    // A flat scan of the keys: a few hundred microseconds on the largest lists, and only when
    // a name turned into a duplicate or back.
    const std::unordered_set<DuplicateNames::Key> wanted(keys.begin(), keys.end());
    const int last = std::min(end, static_cast<int>(m_rowKeys.size()));
    for (int row = 0; row < last; ++row) {
        // The host column alone is announced, as it carries the icon and the tooltip note for
        // duplicates.
        if (rowHasKey(row, wanted))
            Q_EMIT dataChanged(index(row, HostColumn), index(row, HostColumn), kRowRoles);
    }
}

// Recounts all changed rows before the first signal goes out, so a view that reads a row in
// response finds the final duplicate marks.
void HostTableModel::entriesChanged(const std::vector<HostEntry*>& changed) {
    // The view finds each changed row by searching its rows from the last one it found: rows
    // in a random order cost it a walk over the whole list each, which stalled the window for
    // seconds while a run changed a large table. Rows in order, with neighbours told as one
    // range, cost it a step each.
    std::vector<DuplicateNames::Key> flipped;
    std::vector<int> rows;
    rows.reserve(changed.size());
    for (HostEntry* entry : changed) {
        const int row = rowOf(entry);
        // Entries without a row, such as removed ones, have nothing to show or count.
        if (row < 0)
            continue;
        recount(row, flipped);
        rows.push_back(row);
    }
    // The rows 7, 3, 4, 3 become 3, 4, 7 and are announced as the ranges 3 to 4 and 7 to 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        Q_EMIT dataChanged(index(rows[i], 0), index(rows[last], ColumnCount - 1), kRowRoles);
        i = last + 1;
    }
    // Covers the whole list, since a changed name can mark or clear rows anywhere, including ones
    // that did not change themselves.
    showFlipped(flipped, static_cast<int>(m_rows.size()));
}
