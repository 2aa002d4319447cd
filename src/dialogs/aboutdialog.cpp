/*
 * Builds the whole About box in the constructor: a column of picture, version, notice and Close
 * button, with texts and artwork taken from the resources. The size is settled before the box is
 * placed, and nothing changes afterwards.
 */
#include "dialogs/aboutdialog.h"

#include "dialogs/dialogplacement.h"
#include "resources/artwork.h"
#include "resources/strings.h"
#include "services/app.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* owner, App& app)
    : QDialog(owner) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(text(Text::programName));
    setFont(app.settings.font.toQFont());

    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("pictureLabel"));
    m_picture->setPixmap(bitmap(Art::about));
    m_picture->setAlignment(Qt::AlignHCenter);

    m_version = new QLabel(text(Text::version));
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setAlignment(Qt::AlignHCenter);
    QFont bigger = m_version->font();
    bigger.setBold(true);
    m_version->setFont(bigger);

    m_notice = new QLabel(text(Text::aboutNotice));
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    m_notice->setAlignment(Qt::AlignHCenter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_close = buttons->button(QDialogButtonBox::Close);
    m_close->setText(text(Text::aboutClose));
    // Close has the reject role in a button box, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The labels and buttons were made without a parent; adding them to this layout makes the
    // dialog their owner.
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_picture);
    column->addWidget(m_version);
    column->addWidget(m_notice);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    setSizeGripEnabled(false);
    // Must precede the centring, which works from the dialog's current size.
    adjustSize();
    centreOverOwner(this, owner);
}
