#include "mainwin/hostfiltermodel.h"

#include "hosts/hostentry.h"
#include "mainwin/hosttablemodel.h"

#include <algorithm>
#include <string_view>

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text, shown as UTF-8, contains the needle regardless of case. An ASCII text is
// searched as it is stored; any other is decoded first, for the case rules beyond ASCII.
bool containsFolded(std::string_view text, const std::string& asciiNeedle, const QString& needle) {
    if (!asciiNeedle.empty() && isAscii(text)) {
        return std::search(text.begin(), text.end(), asciiNeedle.begin(), asciiNeedle.end(),
                           [](char a, char b) { return asciiLower(a) == b; }) != text.end();
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .contains(needle, Qt::CaseInsensitive);
}

} // namespace

void HostFilterModel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    const QString lower = text.toLower();
    const bool ascii =
        std::all_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() < 0x80; });
    m_asciiText = ascii ? lower.toStdString() : std::string();
    refilter();
}

void HostFilterModel::setDuplicatesOnly(bool only) {
    if (only == m_duplicatesOnly)
        return;
    m_duplicatesOnly = only;
    refilter();
}

void HostFilterModel::refilter() {
    // invalidateFilter() tells the view of every range of rows that comes or goes: on a large
    // list, tens of thousands of signals, each costing the view a pass. A layout change is one,
    // and the selection and the current row stay on their entries where they are still shown.
    invalidate();
}

bool HostFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (m_duplicatesOnly && !source->index(sourceRow, HostTableModel::HostColumn, sourceParent)
                                 .data(HostTableModel::DuplicateRole)
                                 .toBool())
        return false;
    if (m_text.isEmpty())
        return true;
    // On a large list this runs for every row at every key: the entry's own bytes are searched,
    // without building the texts the list shows.
    if (const auto* table = qobject_cast<const HostTableModel*>(source)) {
        const HostEntry* entry = table->entryAt(sourceRow);
        if (!entry)
            return false;
        bool found = false;
        entry->withTexts([&](std::string_view hostName, std::string_view address,
                             std::string_view comments, std::string_view aliasesText,
                             std::string_view) {
            for (std::string_view field : {hostName, address, aliasesText, comments}) {
                if (containsFolded(field, m_asciiText, m_text)) {
                    found = true;
                    return;
                }
            }
        });
        return found;
    }
    for (int column : {HostTableModel::HostColumn, HostTableModel::AddressColumn,
                       HostTableModel::AliasesColumn, HostTableModel::CommentsColumn}) {
        const QString shown = source->index(sourceRow, column, sourceParent).data().toString();
        if (shown.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
