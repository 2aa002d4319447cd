#pragma once

#include <QDialog>

struct App;
class QLabel;
class QPushButton;

// The About box: the program's picture, its version and a one-line notice, centred over the
// window that opens it.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(QWidget* owner, App& app);

    QLabel* pictureLabel() const { return m_picture; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* noticeLabel() const { return m_notice; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_picture = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_close = nullptr;
};
