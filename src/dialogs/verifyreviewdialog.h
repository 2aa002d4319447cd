#pragma once

#include "hosts/hostentry.h"
#include "hosts/lists.h"
#include "verify/runreport.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

// What a verification run found that the user decides on or should know: new addresses for
// entries that have an address of their own, and the names that the name service does not
// know or did not answer in time.
struct ReviewFindings {
    struct NewAddress {
        HostEntry* entry = nullptr;
        // The entry as the run left it: where Apply finds it again, also on another reading
        // of the file.
        HostEntry::Texts texts;
        std::string found;
    };
    struct Unanswered {
        std::string name;
        std::string address;
    };
    std::vector<NewAddress> newAddresses;
    std::vector<Unanswered> unknown;
    std::vector<Unanswered> noAnswer;

    // Files one result of a run where it belongs; an address the entry took already, and a
    // confirmed one, are nothing to decide.
    void add(const EntryResult& result);
    bool empty() const { return newAddresses.empty() && unknown.empty() && noAnswer.empty(); }
};

// The new addresses as rows with a tick box each: ticked rows are changed by Apply.
class NewAddressModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { HostColumn, OldAddressColumn, NewAddressColumn, OutcomeColumn, ColumnCount };
    enum class Decision {
        Take,     // ticked: Apply changes the entry's address
        Leave,    // unticked: the entry keeps its address
        KeepMine, // unticked, and its address goes on the ignore list with Apply
    };

    explicit NewAddressModel(const std::vector<ReviewFindings::NewAddress>& rows,
                             QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The tick box of the host column: ticked takes the new address, unticked leaves it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    Decision decision(int row) const { return m_decisions[static_cast<std::size_t>(row)]; }
    void setAll(Decision decision);
    // Keeps the row's address, and every other row's with the very same address text.
    void keepMine(int row);
    // The rows Apply changes, in order.
    std::vector<std::size_t> ticked() const;
    std::size_t tickedCount() const { return m_takeCount; }
    // Rows kept with Keep Mine whose address can go on the ignore list.
    std::size_t listedCount() const { return m_listedCount; }
    // The ignore-list patterns that Keep Mine chose, each once.
    std::vector<IgnorePattern> keptPatterns() const;

Q_SIGNALS:
    void decisionsChanged();

private:
    void setDecision(int row, Decision decision);
    // Changes the decision and the counts without a word; true when it changed.
    bool store(int row, Decision decision);

    const std::vector<ReviewFindings::NewAddress>& m_rows;
    std::vector<Decision> m_decisions;
    std::size_t m_takeCount = 0;
    std::size_t m_listedCount = 0;
};

// The end of a Verify run in the window, before anything is written: the new addresses the run
// found, each ticked; the names the name service does not know; those it did not answer in
// time. Apply (Accepted) hands the ticked rows and the addresses Keep Mine chose to the caller,
// which makes the change; Close (Rejected) changes nothing. Empty parts are not shown.
class VerifyReviewDialog final : public QDialog {
    Q_OBJECT
public:
    VerifyReviewDialog(ReviewFindings findings, const QString& summary, QWidget* owner);

    const ReviewFindings& findings() const { return m_findings; }
    NewAddressModel* newAddressModel() const { return m_model; }
    QTreeView* newAddressList() const { return m_newAddressList; }
    QListWidget* unknownList() const { return m_unknownList; }
    QListWidget* noAnswerList() const { return m_noAnswerList; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* keepMineButton() const { return m_keepMine; }

    // Keep Mine on the selected rows.
    void keepSelected();

private:
    void updateButtons();

    ReviewFindings m_findings;
    NewAddressModel* m_model = nullptr;
    QTreeView* m_newAddressList = nullptr;
    QListWidget* m_unknownList = nullptr;
    QListWidget* m_noAnswerList = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_keepMine = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_untickAll = nullptr;
};
