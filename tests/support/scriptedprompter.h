#pragma once

#include "shell/prompter.h"

#include <QStringList>
#include <deque>

// Answers questions and file choices from a script and records what was asked, and where
// each file dialog started and what it filtered.
class ScriptedPrompter final : public Prompter {
public:
    std::deque<bool> answers;  // for askYesNo, in order; an empty script answers No
    std::deque<QString> files; // for the three file choices, in order; empty = cancelled
    QStringList asked;         // every text shown or asked, in order
    QStringList starts;        // the start of every file choice, in order
    QStringList filters;       // the filter of every file choice (empty but to open a file)

    void inform(QWidget*, const QString& text) override { asked << text; }
    bool askYesNo(QWidget*, const QString& text) override {
        asked << text;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString chooseFileToOpen(QWidget*, const QString& title, const QString& start,
                             const QString& filter) override {
        filters << filter;
        return nextFile(title, start);
    }
    QString chooseFileToSave(QWidget*, const QString& title, const QString& start) override {
        filters << QString();
        return nextFile(title, start);
    }
    QString chooseDirectory(QWidget*, const QString& title, const QString& start) override {
        filters << QString();
        return nextFile(title, start);
    }

private:
    QString nextFile(const QString& title, const QString& start) {
        asked << title;
        starts << start;
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};
