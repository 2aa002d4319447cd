/*
 * Decodes bytes for display and keeps the originals beside the decoded text for comparison.
 */
#include "dialogs/bytetext.h"

#include <QLineEdit>

QString fromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void FieldBytes::show(QLineEdit* field, std::string bytes) {
    m_shown = fromBytes(bytes);
    m_bytes = std::move(bytes);
    // Otherwise setText would cut the text, and bytes() would take the difference for an edit.
    if (m_shown.size() > field->maxLength())
        field->setMaxLength(static_cast<int>(m_shown.size()));
    field->setText(m_shown);
}

std::string FieldBytes::bytes(const QLineEdit* field) const {
    const QString text = field->text();
    return text == m_shown ? m_bytes : text.toStdString();
}
