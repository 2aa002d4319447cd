/*
 * Builds a prompt around one path field, filled from the favoritesPath setting, and writes the
 * field's text back to that setting when the dialog is accepted. OK reaches the overridden
 * accept(), which stores the text before the base class closes the dialog, so a caller can read
 * the new setting as soon as exec() returns. Cancel goes to reject() and passes by the store.
 */
#include "dialogs/favoritespathdialog.h"

#include "dialogs/dialogplacement.h"
#include "resources/strings.h"
#include "services/app.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

FavoritesPathDialog::FavoritesPathDialog(QWidget* owner, App& app)
    : QDialog(owner)
    , m_app(app) {
    setObjectName(QStringLiteral("favoritesPathDialog"));
    setWindowTitle(text(Text::programName));
    setFont(app.settings.font.toQFont());

    auto* prompt = new QLabel(text(Text::favoritesPrompt));
    m_path = new QLineEdit(app.settings.favoritesPath);
    m_path->setObjectName(QStringLiteral("pathField"));
    // A longer path stored earlier is shown whole rather than cut.
    m_path->setMaxLength(std::max<int>(512, static_cast<int>(m_path->text().size())));
    m_path->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    prompt->setBuddy(m_path);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setText(text(Text::dialogOk));
    m_cancel->setText(text(Text::dialogCancel));
    m_ok->setDefault(true);
    // accept() is virtual, so this connection, though it names QDialog's method, runs the override
    // below and stores the path.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(prompt);
    column->addWidget(m_path);
    column->addWidget(buttons);
    m_path->setFocus();
    adjustSize();
    centreOverOwner(this, owner);
}

void FavoritesPathDialog::accept() {
    m_app.settings.favoritesPath = m_path->text();
    QDialog::accept();
}
