#pragma once

#include <QDialog>

struct App;
class QLineEdit;
class QPushButton;

// Asks for the path of the Favorites directory. OK stores the typed path (an empty one too) as
// the favoritesPath setting; Cancel leaves it.
class FavoritesPathDialog final : public QDialog {
    Q_OBJECT
public:
    FavoritesPathDialog(QWidget* owner, App& app);

    QLineEdit* pathField() const { return m_path; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;

private:
    App& m_app;
    QLineEdit* m_path = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
