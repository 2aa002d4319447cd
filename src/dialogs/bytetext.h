#pragma once

#include <QString>
#include <string>
#include <string_view>

class QLineEdit;

// The core keeps texts as the bytes it read; widgets show them decoded as UTF-8, with invalid
// bytes as replacement characters.
QString fromBytes(std::string_view bytes);

// The bytes behind one text field. While the field still shows what it was given, the very
// bytes come back, so a field the user did not edit never loses bytes that are not UTF-8.
class FieldBytes {
public:
    // Shows `bytes` in `field`; its length limit grows to fit them rather than cut them.
    void show(QLineEdit* field, std::string bytes);
    std::string bytes(const QLineEdit* field) const;

private:
    std::string m_bytes;
    QString m_shown;
};
