/*
 * Shows what a verification found and collects the user's decision on each new address.
 * ReviewFindings::add sorts results into three groups; the dialog lists two of them for reading
 * only and puts the new addresses into a NewAddressModel. Ticks and buttons change decisions in
 * that model, whose signal makes the dialog enable or disable Apply. Closing the dialog changes no
 * host or ignore list here: the decisions stay in the model, where ticked() and keptPatterns()
 * give them out.
 */
#include "dialogs/verifyreviewdialog.h"

#include "dialogs/bytetext.h"
#include "dialogs/hostentrydialog.h"
#include "resources/strings.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// Sorts one result into the group it is shown in. A new address already marked as taken needs no
// decision and is left out, and so are Passed and Confirmed results.
void ReviewFindings::add(const EntryResult& result) {
    switch (result.outcome) {
    case LookupOutcome::NewAddress:
        if (!result.taken)
            newAddresses.push_back({result.entry, result.texts, result.found});
        break;
    case LookupOutcome::Unknown:
        unknown.push_back({result.texts.hostName, result.texts.address});
        break;
    case LookupOutcome::NoAnswer:
        noAnswer.push_back({result.texts.hostName, result.texts.address});
        break;
    case LookupOutcome::Passed:
    case LookupOutcome::Confirmed:
        break;
    }
}

// m_decisions runs parallel to m_rows, one decision for each row at the same index. All rows start
// as Take, so the count of ticked rows starts at the number of rows.
NewAddressModel::NewAddressModel(const std::vector<ReviewFindings::NewAddress>& rows,
                                 QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
    , m_decisions(rows.size(), Decision::Take)
    , m_takeCount(rows.size()) {}

// A table has no child rows, so a valid parent gets 0, as Qt expects of a table model.
int NewAddressModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int NewAddressModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NewAddressModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const ReviewFindings::NewAddress& found = m_rows[row];
    const Decision decision = m_decisions[row];
    // Leave and KeepMine both show an empty box; the text in OutcomeColumn tells them apart.
    if (role == Qt::CheckStateRole && index.column() == HostColumn)
        return decision == Decision::Take ? Qt::Checked : Qt::Unchecked;
    // Tooltips use the same text as the cells, apart from the outcome of a KeepMine row, which
    // gets a longer explanation.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case HostColumn:
        return fromBytes(found.texts.hostName);
    case OldAddressColumn:
        return fromBytes(found.texts.address);
    case NewAddressColumn:
        return QString::fromStdString(found.found);
    case OutcomeColumn: {
        IgnorePattern pattern;
        // Only the yes or no matters here; the pattern is filled in because fitsIgnoreList needs
        // somewhere to put it.
        const bool listable = fitsIgnoreList(found.texts.address, pattern);
        switch (decision) {
        case Decision::Take:
            return tr("changes");
        case Decision::Leave:
            return tr("stays");
        case Decision::KeepMine:
            if (role == Qt::ToolTipRole) {
                return listable ? tr("Your address goes on the ignore list: Verify leaves it "
                                     "alone from now on")
                                : tr("The ignore list holds IPv4 addresses of four parts only: "
                                     "the next Verify asks again");
            }
            return listable ? tr("stays; ignored from now on") : tr("stays this time");
        }
        break;
    }
    }
    return {};
}

QVariant NewAddressModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case HostColumn:
        return text(Text::hostHeading);
    case OldAddressColumn:
        return tr("Your address");
    case NewAddressColumn:
        return tr("Address in DNS");
    case OutcomeColumn:
        return tr("On Apply");
    }
    return {};
}

Qt::ItemFlags NewAddressModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Without this flag the view would draw the box but not let the user toggle it.
    if (index.isValid() && index.column() == HostColumn)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// Turns a tick into a decision. A KeepMine row shows an empty box, so a click on it sends Checked
// and makes it Take; a second click makes it Leave, not KeepMine again.
bool NewAddressModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != HostColumn || role != Qt::CheckStateRole)
        return false;
    const bool ticked = value.value<Qt::CheckState>() == Qt::Checked;
    const Decision now = decision(index.row());
    // Unticking a row kept with Keep Mine leaves it kept.
    if (ticked)
        setDecision(index.row(), Decision::Take);
    else if (now == Decision::Take)
        setDecision(index.row(), Decision::Leave);
    return true;
}

// Changes one row and notifies only if its decision really changed. The whole row is reported,
// because the tick in the first column and the text in the last both follow the decision.
void NewAddressModel::setDecision(int row, Decision decision) {
    if (store(row, decision)) {
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        Q_EMIT decisionsChanged();
    }
}

// Changes a decision and both counts without any signal, and returns whether something changed.
// The caller has to notify the view, which lets setAll do so once for many rows.
bool NewAddressModel::store(int row, Decision decision) {
    const auto i = static_cast<std::size_t>(row);
    Decision& current = m_decisions[i];
    if (current == decision)
        return false;
    IgnorePattern pattern;
    const bool listable = fitsIgnoreList(m_rows[i].texts.address, pattern);
    // Take rows count in m_takeCount, KeepMine rows with a listable address in m_listedCount, and
    // Leave rows in neither. With 5 ticked rows, moving one with a listable address from Take to
    // KeepMine gives 4 and 1. Whether an address is listable does not depend on the decision, so
    // leaving KeepMine subtracts exactly what entering it added.
    auto count = [&](Decision d, int by) {
        if (d == Decision::Take)
            m_takeCount += by;
        else if (d == Decision::KeepMine && listable)
            m_listedCount += by;
    };
    count(current, -1);
    count(decision, +1);
    current = decision;
    return true;
}

// Overwrites every decision, including those made with Keep Mine.
void NewAddressModel::setAll(Decision decision) {
    bool changed = false;
    // store() must stand before the "||": the other way round, the first change would
    // short-circuit the rest and leave the later rows untouched.
    for (int row = 0; row < rowCount(); ++row)
        changed = store(row, decision) || changed;
    // One notification for the lot: a block list may bring thousands of rows.
    if (changed) {
        // A change means there is at least one row, so both corner indexes are valid.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        Q_EMIT decisionsChanged();
    }
}

void NewAddressModel::keepMine(int row) {
    const std::string& address = m_rows[static_cast<std::size_t>(row)].texts.address;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].texts.address == address)
            setDecision(static_cast<int>(i), Decision::KeepMine);
    }
}

// Returns row numbers in ascending order; they index the new addresses the model was built from.
std::vector<std::size_t> NewAddressModel::ticked() const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < m_decisions.size(); ++i) {
        if (m_decisions[i] == Decision::Take)
            rows.push_back(i);
    }
    return rows;
}

// Gives the patterns to add to the ignore list, in row order. KeepMine rows whose address does not
// fit the list yield nothing, though they still keep their address.
std::vector<IgnorePattern> NewAddressModel::keptPatterns() const {
    std::vector<IgnorePattern> patterns;
    for (std::size_t i = 0; i < m_decisions.size(); ++i) {
        IgnorePattern pattern;
        if (m_decisions[i] != Decision::KeepMine ||
            !fitsIgnoreList(m_rows[i].texts.address, pattern))
            continue;
        // Hosts with the same address give the same pattern, which is wanted once. So two such
        // rows count as 2 in m_listedCount but yield one pattern here.
        const bool listed = std::any_of(patterns.begin(), patterns.end(),
                                        [&](const auto& p) { return p.text == pattern.text; });
        if (!listed)
            patterns.push_back(std::move(pattern));
    }
    return patterns;
}

namespace {

// Builds a list for reading only, with the name and address of each host on one line.
QListWidget* unansweredList(const std::vector<ReviewFindings::Unanswered>& names,
                            const char* objectName) {
    auto* list = new QListWidget;
    list->setObjectName(QLatin1String(objectName));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const auto& name : names) {
        list->addItem(
            QStringLiteral("%1 \u2014 %2").arg(fromBytes(name.name), fromBytes(name.address)));
    }
    // As tall as its names, two to six of them: the new addresses get the room.
    const int rows = std::clamp(static_cast<int>(names.size()), 2, 6);
    // sizeHintForRow gives -1 for a row that does not exist, so an empty list uses 0 and the font
    // height below takes over.
    const int rowHeight = list->count() > 0 ? list->sizeHintForRow(0) : 0;
    // With rows 20 pixels high and a frame of 1, three names give 20 * 3 + 2 + 4 = 66. One name is
    // given the height of two, forty that of six, and the rest are reached by scrolling.
    list->setMaximumHeight(std::max(rowHeight, list->fontMetrics().height()) * rows +
                           2 * list->frameWidth() + 4);
    return list;
}

// The layout makes the box the parent of the note and the content, so both are deleted with it.
// The content gets the spare height.
QGroupBox* group(const QString& title, const QString& note, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* column = new QVBoxLayout(box);
    auto* label = new QLabel(note);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(content, 1);
    return box;
}

} // namespace

VerifyReviewDialog::VerifyReviewDialog(ReviewFindings findings, const QString& summary,
                                       QWidget* owner)
    : QDialog(owner)
    , m_findings(std::move(findings)) {
    setObjectName(QStringLiteral("verifyReviewDialog"));
    setWindowTitle(text(Text::reviewTitle));
    auto* column = new QVBoxLayout(this);

    // Built from m_findings because the findings argument was moved from in the initializer list
    // and no longer holds the rows.
    m_model = new NewAddressModel(m_findings.newAddresses, this);
    m_newAddressList = new QTreeView;
    m_newAddressList->setObjectName(QStringLiteral("newAddressList"));
    m_newAddressList->setModel(m_model);
    m_newAddressList->setRootIsDecorated(false);
    // Lets the view measure one row instead of each of them, which matters with thousands of rows.
    m_newAddressList->setUniformRowHeights(true);
    m_newAddressList->setAllColumnsShowFocus(true);
    m_newAddressList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // keepSelected depends on whole rows being selected: selectedRows() leaves out a row with only
    // some of its cells selected.
    m_newAddressList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_newAddressList->header()->setStretchLastSection(true);
    m_newAddressList->header()->resizeSection(NewAddressModel::HostColumn, 200);
    m_newAddressList->header()->resizeSection(NewAddressModel::OldAddressColumn, 130);
    m_newAddressList->header()->resizeSection(NewAddressModel::NewAddressColumn, 130);
    m_newAddressList->setMinimumHeight(m_newAddressList->fontMetrics().height() * 10);

    m_keepMine = new QPushButton(qtMnemonic(text(Text::reviewKeepMine)));
    m_keepMine->setObjectName(QStringLiteral("keepMineButton"));
    m_keepMine->setToolTip(tr("Keeps your address for the selected hosts and puts it on the "
                              "ignore list, so that Verify leaves it alone from now on"));
    m_tickAll = new QPushButton(tr("Tick All"));
    m_tickAll->setObjectName(QStringLiteral("tickAllButton"));
    m_untickAll = new QPushButton(tr("Untick All"));
    m_untickAll->setObjectName(QStringLiteral("untickAllButton"));
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(m_keepMine);
    rowButtons->addStretch(1);
    rowButtons->addWidget(m_tickAll);
    rowButtons->addWidget(m_untickAll);
    auto* newAddresses = new QWidget;
    auto* newColumn = new QVBoxLayout(newAddresses);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->addWidget(m_newAddressList, 1);
    newColumn->addLayout(rowButtons);
    QGroupBox* newGroup =
        group(tr("New addresses (%1)").arg(m_findings.newAddresses.size()),
              tr("The name service has these hosts at other addresses than your Hosts file. "
                 "Apply gives the ticked ones the address from the name service; the others "
                 "keep yours."),
              newAddresses);
    newGroup->setObjectName(QStringLiteral("newAddressGroup"));
    newGroup->setVisible(!m_findings.newAddresses.empty());
    column->addWidget(newGroup, 1);

    m_unknownList = unansweredList(m_findings.unknown, "unknownList");
    QGroupBox* unknownGroup =
        group(tr("Unknown to the name service (%1)").arg(m_findings.unknown.size()),
              tr("Marked Invalid Host. Their lines stay as they are."), m_unknownList);
    unknownGroup->setObjectName(QStringLiteral("unknownGroup"));
    unknownGroup->setVisible(!m_findings.unknown.empty());
    column->addWidget(unknownGroup);

    m_noAnswerList = unansweredList(m_findings.noAnswer, "noAnswerList");
    QGroupBox* noAnswerGroup =
        group(tr("No answer in time (%1)").arg(m_findings.noAnswer.size()),
              tr("Nothing is known about these: they keep their address and status. Verify "
                 "them again later."),
              m_noAnswerList);
    noAnswerGroup->setObjectName(QStringLiteral("noAnswerGroup"));
    noAnswerGroup->setVisible(!m_findings.noAnswer.empty());
    column->addWidget(noAnswerGroup);

    auto* summaryLabel = new QLabel(summary);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setWordWrap(true);
    column->addWidget(summaryLabel);

    auto* buttons = new QDialogButtonBox;
    // The dialog is the parent from the start, because the button may never join the box. m_apply
    // is therefore valid in either case, and updateButtons can use it without a check.
    m_apply = new QPushButton(qtMnemonic(text(Text::reviewApply)), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    // Without new addresses there is nothing to apply: the box offers Close only.
    if (m_findings.newAddresses.empty())
        m_apply->hide();
    else
        buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    // Close has the reject role, so it arrives through rejected() and ends the dialog the way
    // Escape does.
    m_close = buttons->addButton(QDialogButtonBox::Close);
    m_close->setObjectName(QStringLiteral("closeButton"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(m_keepMine, &QPushButton::clicked, this, &VerifyReviewDialog::keepSelected);
    connect(m_tickAll, &QPushButton::clicked, this,
            [this] { m_model->setAll(NewAddressModel::Decision::Take); });
    // Rows set with Keep Mine go to Leave as well, so they no longer reach the ignore list.
    connect(m_untickAll, &QPushButton::clicked, this,
            [this] { m_model->setAll(NewAddressModel::Decision::Leave); });
    connect(m_model, &NewAddressModel::decisionsChanged, this, &VerifyReviewDialog::updateButtons);
    // The view gets a new selection model in setModel(), so this connection has to come after that
    // call.
    connect(m_newAddressList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VerifyReviewDialog::updateButtons);
    if (!m_findings.newAddresses.empty()) {
        // Starts with the first row current and selected, so that Keep Mine has a row to work on
        // at once.
        m_newAddressList->selectionModel()->setCurrentIndex(
            m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Without rows no signal has arrived yet, so the first button state is set by hand.
    updateButtons();
    // The focus goes to what there is to decide, or to Close.
    if (m_findings.newAddresses.empty()) {
        m_close->setDefault(true);
        m_close->setFocus();
    } else {
        m_apply->setDefault(true);
        m_newAddressList->setFocus();
    }
    // With new addresses the height is 540 to give their list room; otherwise the size hint of the
    // remaining groups decides it.
    resize(720, m_findings.newAddresses.empty() ? sizeHint().height() : 540);
}

// Several selected rows may share an address, and the first of them then changes the others too.
// The repeated calls do nothing, as setDecision ignores a decision that is already set.
void VerifyReviewDialog::keepSelected() {
    const QModelIndexList rows = m_newAddressList->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows)
        m_model->keepMine(index.row());
}

// Runs after each change of the selection or of the decisions. If the only rows kept have
// addresses that do not fit the ignore list and none is ticked, both counts are 0 and Apply is
// disabled, since it would have nothing to do.
void VerifyReviewDialog::updateButtons() {
    m_keepMine->setEnabled(m_newAddressList->selectionModel()->hasSelection());
    // Apply with nothing ticked still puts the addresses kept on the ignore list.
    m_apply->setEnabled(m_model->tickedCount() > 0 || m_model->listedCount() > 0);
}
