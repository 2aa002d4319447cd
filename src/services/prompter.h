#pragma once

#include <QString>

class QWidget;

// The answers to a question about a change that is not saved yet.
enum class SaveAnswer { Save, Discard, Cancel };

// Every question, message box and file choice the program puts to the user goes through this
// service, so that tests answer from a script instead of waiting on a real modal box.
// Message boxes are titled "Hostkite".
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void inform(QWidget* owner, const QString& text) = 0;
    // True only for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& text) = 0;
    // Save, Discard or Cancel; closing the box is Cancel.
    virtual SaveAnswer askSaveDiscardCancel(QWidget* owner, const QString& text) = 0;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString chooseFileToOpen(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filter) = 0;
    virtual QString chooseFileToSave(QWidget* owner, const QString& title,
                                     const QString& start) = 0;
    virtual QString chooseDirectory(QWidget* owner, const QString& title, const QString& start) = 0;
};

// The production service: QMessageBox and QFileDialog.
class DialogPrompter final : public Prompter {
public:
    void inform(QWidget* owner, const QString& text) override;
    bool askYesNo(QWidget* owner, const QString& text) override;
    SaveAnswer askSaveDiscardCancel(QWidget* owner, const QString& text) override;
    QString chooseFileToOpen(QWidget* owner, const QString& title, const QString& start,
                             const QString& filter) override;
    QString chooseFileToSave(QWidget* owner, const QString& title, const QString& start) override;
    QString chooseDirectory(QWidget* owner, const QString& title, const QString& start) override;
};

// For batch mode without a display (cron, a service): nobody could close a message box, so
// messages go to standard output and questions are answered No (Discard is the No of a
// question about saving).
class ConsolePrompter final : public Prompter {
public:
    void inform(QWidget* owner, const QString& text) override;
    bool askYesNo(QWidget* owner, const QString& text) override;
    SaveAnswer askSaveDiscardCancel(QWidget* owner, const QString& text) override;
    QString chooseFileToOpen(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString chooseFileToSave(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseDirectory(QWidget*, const QString&, const QString&) override { return {}; }
};
