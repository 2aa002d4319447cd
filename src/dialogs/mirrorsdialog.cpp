#include "dialogs/mirrorsdialog.h"

#include "resources/strings.h"
#include "services/app.h"
#include "services/prompter.h"

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

MirrorsDialog::MirrorsDialog(QWidget* owner, App& app)
    : ListEditorDialog(owner, app, text(Text::mirrorsTitle), text(Text::mirrorsHeading),
                       std::vector<std::string>(app.mirrors.begin(), app.mirrors.end()), true) {
    setObjectName(QStringLiteral("mirrorsDialog"));
    connect(m_browse, &QPushButton::clicked, this, &MirrorsDialog::browse);
}

void MirrorsDialog::browse() {
    const QString chosen =
        m_app.prompter.chooseFileToSave(this, QString(), QStringLiteral("Hosts"));
    if (!chosen.isEmpty())
        m_entry->setText(chosen);
}

void MirrorsDialog::apply(const std::vector<std::string>& items) {
    MirrorList& mirrors = m_app.mirrors;
    mirrors.clear();
    for (const std::string& item : items) {
        std::filesystem::path path = item;
        // hostkite.dat reads a line that starts with a digit as an ignore pattern, and copies
        // go wherever the program happens to run: a relative path is stored in full.
        std::error_code ec;
        if (path.is_relative())
            path = std::filesystem::absolute(path, ec);
        if (!ec && fitsDataFile(path.string()))
            mirrors.insert(path.string());
    }
}
