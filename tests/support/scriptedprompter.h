#pragma once

#include "shell/prompter.h"

#include <QStringList>
#include <deque>

// Answers questions and file choices from a script and records what was asked.
class ScriptedPrompter final : public Prompter {
public:
    std::deque<bool> answers;  // for askYesNo, in order; an empty script answers No
    std::deque<QString> files; // for the three file choices, in order; empty = cancelled
    QStringList asked;         // every text shown or asked, in order

    void inform(QWidget*, const QString& text) override { asked << text; }
    bool askYesNo(QWidget*, const QString& text) override {
        asked << text;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString chooseFileToOpen(QWidget*, const QString& title, const QString&,
                             const QString&) override {
        return nextFile(title);
    }
    QString chooseFileToSave(QWidget*, const QString& title, const QString&) override {
        return nextFile(title);
    }
    QString chooseDirectory(QWidget*, const QString& title, const QString&) override {
        return nextFile(title);
    }

private:
    QString nextFile(const QString& title) {
        asked << title;
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};
