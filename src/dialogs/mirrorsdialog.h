#pragma once

#include "dialogs/listeditordialog.h"

// Edits the list of files that receive a copy of the HOSTS file after every write. Browse...
// picks a file name for the field.
class MirrorsDialog final : public ListEditorDialog {
    Q_OBJECT
public:
    MirrorsDialog(QWidget* owner, App& app);

    QPushButton* browseButton() const { return m_browse; }

private:
    void browse();
    void apply(const std::vector<std::string>& items) override;
};
