#pragma once

#include "import/browserbookmarks.h"
#include "import/importedsite.h"
#include "session/entrychanges.h"

#include <QDialog>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

struct App;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// File > Import: the user picks a source of the import-source table, names its file, reads it
// into a list of host names and adds the chosen ones to the host table as Unresolved entries.
// The source list offers what people import from today first: each profile of the browsers
// found in the home directory (picking one fills in its file), then any HTML page, another
// HOSTS file and the browsers not found here, and the older programs' formats last, under
// headings that cannot be chosen.
// Which of them are new is the session's rule (mergeImported): the dialog plans the change and
// hands it over through hostsChosen, and whoever keeps the undo steps makes it. The caller
// reads hostsAdded() afterwards to start their verification.
class ImportDialog final : public QDialog {
    Q_OBJECT
public:
    ImportDialog(App& app, QWidget* owner);
    // Waits for a file that is still being read.
    ~ImportDialog() override;

    // Set once Add Selections Now has handed over new entries.
    bool hostsAdded() const { return m_hostsAdded; }
    // The records read so far; item i of the list box shows record i.
    const std::vector<ImportedSite>& importList() const { return m_importList; }
    // True while a file is being read (off the user-interface thread).
    bool isReading() const { return m_reading; }

    QComboBox* sourceList() const { return m_sources; }
    // The row of the source list that reads with `source` (a row of importSources()): a found
    // browser's first profile, else the source's own row.
    int rowOf(std::size_t source) const;
    // The row of importSources() that the chosen row reads with; nothing for a heading.
    std::optional<std::size_t> currentSource() const;
    QLineEdit* pathField() const { return m_path; }
    QListWidget* listBox() const { return m_list; }
    enum Button {
        Browse,
        ImportFile,
        AddSelections,
        SelectAll,
        DeselectAll,
        ClearList,
        Close,
        Help,
        ButtonCount
    };
    QPushButton* button(Button which) const { return m_buttons[which]; }

    // However the dialog ends, the records read are dropped.
    void done(int result) override;

Q_SIGNALS:
    // A file was read (whether or not it could be opened) and its hosts listed.
    void fileRead();
    // Add Selections Now planned new entries, after the table's last one: the change is to be
    // made now (the next press checks the table as it left it), as one undo step.
    void hostsChosen(const ChangeSet& changes);

private:
    QPushButton* makeButton(Button which, int textId, const char* name);
    void fillSources();
    void addHeading(const QString& text);
    void addSource(const QString& text, std::size_t source, const QString& profileFile = {});
    void browse();
    void importFile();
    void sourceChosen(int row);
    void takeRead(std::vector<ImportedSite> sites, const Result& outcome, int generation);
    void addSelections();
    void clearList();

    App& m_app;
    QComboBox* m_sources = nullptr;
    QLineEdit* m_path = nullptr;
    QListWidget* m_list = nullptr;
    std::array<QPushButton*, ButtonCount> m_buttons{};

    std::vector<ImportedSite> m_importList;
    bool m_hostsAdded = false;
    bool m_reading = false;
    // A read that finishes after the dialog has ended is dropped.
    int m_generation = 0;
};
