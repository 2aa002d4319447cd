#pragma once

#include "hosts/duplicatenames.h"
#include "hosts/hostentry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QVector>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class HostTable;

// The orders of Display > Sort By. Texts compare as unsigned bytes, a prefix first; the status
// order is the highest state first, then the host name.
enum class SortKey { ByName, ByStatus, ByAddress, ByAliases, ByComments };

// The rows of the host list are the HostEntry objects themselves, in table order, without the
// removed ones. Whoever changes entries tells the model, on its thread (entriesChanged): the
// window after each step, and for a run as its results come in. Rows change only on the
// model's thread.
//
// The host column carries the entry's "on" check box (cleared for an entry switched off) and
// marks a name that more than one switched-on entry has. Checking or clearing the box changes
// nothing by itself: it asks, through enabledChangeRequested, whoever keeps the undo steps.
//
// Sorting orders the table itself, removed entries included, so that the file is next written
// in the order shown; the rows follow as a layout change that keeps the selection and the
// current row on their entries.
class HostTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        HostColumn,
        StatusColumn,
        AddressColumn,
        AliasesColumn,
        CommentsColumn,
        ColumnCount
    };
    enum Role {
        // True when another switched-on entry has one of the row's names in its family.
        DuplicateRole = Qt::UserRole + 1,
    };

    explicit HostTableModel(HostTable& table, QObject* parent = nullptr);
    ~HostTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    bool isDuplicate(int row) const;
    // How many names more than one switched-on entry has.
    std::size_t duplicatedNames() const { return m_duplicates.duplicatedNames(); }

    HostEntry* entryAt(int row) const { return m_rows.value(row); }
    int rowOf(const HostEntry* entry) const;

    // Sorts the table by `key`; descending reverses the key's order.
    void sortBy(SortKey key, Qt::SortOrder order = Qt::AscendingOrder);
    // A column's heading sorts by what the column shows (the status column by state, as
    // SortKey::ByStatus); any other column leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Rebuilds the rows from the table, in table order.
    void refill();
    // Rows for entries the table has just got at its end (the HOSTS reader, the import, Add and
    // quick add), in one insertion.
    void appendEntries(const std::vector<HostEntry*>& entries);

    // The entries' fields or states changed: their rows are shown again and their names
    // counted again.
    void entriesChanged(const std::vector<HostEntry*>& entries);

Q_SIGNALS:
    // The user checked (on) or cleared an entry's check box.
    void enabledChangeRequested(HostEntry* entry, bool on);

private:
    // The rows from the table, without telling the views: the callers do.
    void fillRows();
    void countRows();
    // Recounts a row whose host name or state may have changed; adds to `flipped` the keys
    // whose names became duplicates or stopped being ones.
    void recount(int row, std::vector<DuplicateNames::Key>& flipped);
    // Tells the view about the rows before `end` counted under these keys.
    void showFlipped(const std::vector<DuplicateNames::Key>& keys, int end);

    HostTable& m_table;
    QIcon m_hostIcon;
    QIcon m_duplicateIcon;
    QVector<HostEntry*> m_rows;
    // The key each row's host name is counted under, beside m_rows: what to take off when it
    // changes; the keys of its aliases for the few rows that have some.
    QVector<DuplicateNames::Key> m_rowKeys;
    std::unordered_map<int, std::vector<DuplicateNames::Key>> m_aliasKeys;
    // Puts the row's keys in place and counts them; adds to `flipped` those that turned.
    void countKeys(int row, std::vector<DuplicateNames::Key>& keys,
                   std::vector<DuplicateNames::Key>* flipped);
    bool rowHasKey(int row, const std::unordered_set<DuplicateNames::Key>& keys) const;
    // The first other row that shares a name with `row`, or -1.
    int otherDuplicateRow(int row) const;
    DuplicateNames m_duplicates;
    mutable QHash<const HostEntry*, int> m_rowIndex; // built when first needed
    mutable bool m_rowIndexValid = false;
};
