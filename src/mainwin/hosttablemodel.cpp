#include "mainwin/hosttablemodel.h"

#include "hosts/hosttable.h"
#include "resources/artwork.h"
#include "resources/strings.h"

#include <QMetaObject>
#include <algorithm>
#include <vector>

namespace {
QString fromBytes(std::string_view text) {
    // The file keeps bytes; shown as UTF-8, with invalid bytes as replacement characters.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

HostTableModel::HostTableModel(HostTable& table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_hostIcon(icon(Art::hostIcon)) {
    HostEntry::setObserver(this);
}

HostTableModel::~HostTableModel() {
    HostEntry::removeObserver(this);
}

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
    switch (role) {
    case Qt::DecorationRole:
        return index.column() == HostColumn ? QVariant(m_hostIcon) : QVariant();
    case Qt::DisplayRole:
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

void HostTableModel::refill() {
    beginResetModel();
    refillQuietly();
    endResetModel();
}

void HostTableModel::refillQuietly() {
    m_rows.clear();
    m_rows.reserve(static_cast<qsizetype>(m_table.size()));
    for (const auto& entry : m_table) {
        if (!entry->removed())
            m_rows.push_back(entry.get());
    }
    m_rowIndexValid = false;
}

void HostTableModel::appendEntries(const std::vector<HostEntry*>& entries) {
    if (entries.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_rows.reserve(m_rows.size() + static_cast<qsizetype>(entries.size()));
    for (HostEntry* entry : entries) {
        if (m_rowIndexValid)
            m_rowIndex.insert(entry, static_cast<int>(m_rows.size()));
        m_rows.push_back(entry);
    }
    endInsertRows();
}

void HostTableModel::prependEntry(HostEntry* entry) {
    beginInsertRows({}, 0, 0);
    m_rows.prepend(entry);
    m_rowIndexValid = false;
    endInsertRows();
}

void HostTableModel::entryChanged(HostEntry* entry) {
    // A run changes thousands of entries in a burst: collect them and let the model's thread
    // take the whole batch in one go.
    bool first;
    {
        std::lock_guard lock(m_pendingMutex);
        first = m_pending.empty();
        m_pending.insert(entry);
    }
    if (first)
        QMetaObject::invokeMethod(this, &HostTableModel::flushChanges, Qt::QueuedConnection);
}

void HostTableModel::flushChanges() {
    std::unordered_set<HostEntry*> changed;
    {
        std::lock_guard lock(m_pendingMutex);
        changed.swap(m_pending);
    }
    // The view finds each changed row by searching its rows from the last one it found: rows
    // in a random order cost it a walk over the whole list each, which stalled the window for
    // seconds while a run changed a large table. Rows in order, with neighbours told as one
    // range, cost it a step each.
    std::vector<int> rows;
    rows.reserve(changed.size());
    for (HostEntry* entry : changed) {
        const int row = rowOf(entry);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        Q_EMIT dataChanged(index(rows[i], 0), index(rows[last], ColumnCount - 1),
                           {Qt::DisplayRole});
        i = last + 1;
    }
}
