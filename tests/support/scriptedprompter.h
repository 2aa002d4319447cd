#pragma once

#include "services/prompter.h"

#include <QStringList>
#include <deque>

// Answers questions and file choices from a script and records what was asked, and where
// each file dialog started and what it filtered.
class ScriptedPrompter final : public Prompter {
public:
    std::deque<bool> answers; // for askYesNo, in order; an empty script answers No
    // For askSaveDiscardCancel, in order; an empty script answers Cancel.
    std::deque<SaveAnswer> saveAnswers;
    std::deque<QString> files;    // for the three file choices, in order; empty = cancelled
    QStringList asked;            // every text shown or asked, in order
    QList<const QWidget*> owners; // the window each of them was shown over, in order
    QStringList starts;           // the start of every file choice, in order
    QStringList filters;          // the filter of every file choice (empty but to open a file)

    void inform(QWidget* owner, const QString& text) override {
        asked << text;
        owners << owner;
    }
    bool askYesNo(QWidget* owner, const QString& text) override {
        asked << text;
        owners << owner;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    SaveAnswer askSaveDiscardCancel(QWidget* owner, const QString& text) override {
        asked << text;
        owners << owner;
        if (saveAnswers.empty())
            return SaveAnswer::Cancel;
        const SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    QString chooseFileToOpen(QWidget* owner, const QString& title, const QString& start,
                             const QString& filter) override {
        filters << filter;
        return nextFile(owner, title, start);
    }
    QString chooseFileToSave(QWidget* owner, const QString& title, const QString& start) override {
        filters << QString();
        return nextFile(owner, title, start);
    }
    QString chooseDirectory(QWidget* owner, const QString& title, const QString& start) override {
        filters << QString();
        return nextFile(owner, title, start);
    }

private:
    QString nextFile(QWidget* owner, const QString& title, const QString& start) {
        asked << title;
        owners << owner;
        starts << start;
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};
