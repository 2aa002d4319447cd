#pragma once

#include <QSortFilterProxyModel>
#include <string>

// Shows the rows whose host name, address, aliases or comments contain a text, without regard
// to case, and if asked only those whose host name another switched-on entry has too. It never
// sorts: the order is the host table's own.
class HostFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool duplicatesOnly() const { return m_duplicatesOnly; }
    void setDuplicatesOnly(bool only);
    bool isFiltering() const { return !m_text.isEmpty() || m_duplicatesOnly; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void refilter();

    QString m_text;
    // The text in lower case when it is all ASCII, else empty.
    std::string m_asciiText;
    bool m_duplicatesOnly = false;
};
