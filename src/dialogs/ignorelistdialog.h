#pragma once

#include "dialogs/listeditordialog.h"

// Edits the address patterns that verification leaves alone. OK keeps the items that are
// patterns (at least three dots) and drops the rest without a word.
class IgnoreListDialog final : public ListEditorDialog {
    Q_OBJECT
public:
    IgnoreListDialog(QWidget* owner, App& app);

private:
    void apply(const std::vector<std::string>& items) override;
};
