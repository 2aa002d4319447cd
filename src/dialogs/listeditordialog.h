#pragma once

#include <QDialog>
#include <string>
#include <vector>

struct App;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the mirror and ignore-list editors share: a field, Add and Remove that edit a list box
// freely, and OK that hands the whole list to apply() (Cancel changes nothing). Each list item
// keeps the bytes it was read with, so an item that is not valid UTF-8 comes back unchanged.
class ListEditorDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* entryField() const { return m_entry; }
    QListWidget* listBox() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;

protected:
    ListEditorDialog(QWidget* owner, App& app, const QString& title, const QString& heading,
                     const std::vector<std::string>& items, bool withBrowse);
    // Replaces the shared list with the list box's items, in order.
    virtual void apply(const std::vector<std::string>& items) = 0;

    App& m_app;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_browse = nullptr;

private:
    void addItem();
    void removeItem();

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// hostkite.dat keeps one value per line and reads lines in pieces of this many bytes, line
// feed included: a longer value, or one with a line break, would come back as something else.
bool fitsDataFile(const std::string& value);
