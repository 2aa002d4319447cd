/*
 * Puts questions to the user in two ways. DialogPrompter opens modal Qt dialogs, so each call
 * returns only once the user has answered, and maps the button to the caller's type.
 * ConsolePrompter prints the text and returns a fixed answer without reading any input.
 */
#include "services/prompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>

namespace {
const QString kTitle = QStringLiteral("Hostkite");
}

void DialogPrompter::inform(QWidget* owner, const QString& text) {
    QMessageBox::information(owner, kTitle, text);
}

// No is the default button, so pressing Enter at once does not agree.
bool DialogPrompter::askYesNo(QWidget* owner, const QString& text) {
    return QMessageBox::question(owner, kTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

SaveAnswer DialogPrompter::askSaveDiscardCancel(QWidget* owner, const QString& text) {
    switch (QMessageBox::question(owner, kTitle, text,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Cancel and closing the box both end here, so neither saves nor discards.
    default:
        return SaveAnswer::Cancel;
    }
}

QString DialogPrompter::chooseFileToOpen(QWidget* owner, const QString& title, const QString& start,
                                         const QString& filter) {
    return QFileDialog::getOpenFileName(owner, title, start, filter);
}

QString DialogPrompter::chooseFileToSave(QWidget* owner, const QString& title,
                                         const QString& start) {
    return QFileDialog::getSaveFileName(owner, title, start);
}

QString DialogPrompter::chooseDirectory(QWidget* owner, const QString& title,
                                        const QString& start) {
    return QFileDialog::getExistingDirectory(owner, title, start);
}

void ConsolePrompter::inform(QWidget*, const QString& text) {
    // The text is passed as data, so a percent sign in it is not read as a format.
    std::printf("%s\n", text.toLocal8Bit().constData());
    // Output to a file or pipe is buffered; flushing makes the message appear right away.
    std::fflush(stdout);
}

bool ConsolePrompter::askYesNo(QWidget* owner, const QString& text) {
    inform(owner, text);
    return false;
}

SaveAnswer ConsolePrompter::askSaveDiscardCancel(QWidget* owner, const QString& text) {
    inform(owner, text);
    return SaveAnswer::Discard;
}
