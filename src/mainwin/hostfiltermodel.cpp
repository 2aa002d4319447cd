#include "mainwin/hostfiltermodel.h"

#include "mainwin/hosttablemodel.h"

void HostFilterModel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

void HostFilterModel::setDuplicatesOnly(bool only) {
    if (only == m_duplicatesOnly)
        return;
    m_duplicatesOnly = only;
    invalidateFilter();
}

bool HostFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (m_duplicatesOnly && !source->index(sourceRow, HostTableModel::HostColumn, sourceParent)
                                 .data(HostTableModel::DuplicateRole)
                                 .toBool())
        return false;
    if (m_text.isEmpty())
        return true;
    for (int column : {HostTableModel::HostColumn, HostTableModel::AddressColumn,
                       HostTableModel::AliasesColumn, HostTableModel::CommentsColumn}) {
        const QString shown = source->index(sourceRow, column, sourceParent).data().toString();
        if (shown.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
