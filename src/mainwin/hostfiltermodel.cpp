#include "mainwin/hostfiltermodel.h"

#include "mainwin/hosttablemodel.h"

void HostFilterModel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

bool HostFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_text.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    for (int column : {HostTableModel::HostColumn, HostTableModel::AddressColumn,
                       HostTableModel::AliasesColumn, HostTableModel::CommentsColumn}) {
        const QString shown = source->index(sourceRow, column, sourceParent).data().toString();
        if (shown.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
