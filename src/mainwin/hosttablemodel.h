#pragma once

#include "hosts/hostentry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QVector>
#include <mutex>
#include <unordered_set>

class HostTable;

// The rows of the host list are the HostEntry objects themselves, in table order, without the
// removed ones. A setter's change notification, on whatever thread it happens, ends up as
// dataChanged for that row on the model's thread; rows change only on the model's thread.
class HostTableModel final : public QAbstractTableModel, public HostEntryObserver {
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

    explicit HostTableModel(HostTable& table, QObject* parent = nullptr);
    ~HostTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    HostEntry* entryAt(int row) const { return m_rows.value(row); }
    int rowOf(const HostEntry* entry) const;

    // Rebuilds the rows from the table, in table order.
    void refill();
    // The same inside a layout change that the caller signals (sorting).
    void refillQuietly();
    using QAbstractTableModel::changePersistentIndexList;
    using QAbstractTableModel::persistentIndexList;
    // Rows for entries the table has just got at its end (the HOSTS reader, the import), in
    // one insertion.
    void appendEntries(const std::vector<HostEntry*>& entries);
    // A row for an entry the table has just got at its front (Add, quick add).
    void prependEntry(HostEntry* entry);

    // From any thread.
    void entryChanged(HostEntry* entry) override;

private:
    void flushChanges();

    HostTable& m_table;
    QIcon m_hostIcon;
    QVector<HostEntry*> m_rows;
    mutable QHash<const HostEntry*, int> m_rowIndex; // built when first needed
    mutable bool m_rowIndexValid = false;

    std::mutex m_pendingMutex;
    std::unordered_set<HostEntry*> m_pending;
};
