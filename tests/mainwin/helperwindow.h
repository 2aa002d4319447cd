#pragma once

// A window that saves its HOSTS file through pkexec (a fake one on PATH,
// tests/mainwin/data/fake-pkexec) and the test build of hostkite-apply, which writes below
// $HOSTKITE_APPLY_TEST_ETC: the way a user who may not write /etc/hosts saves it.

#include "services/privilegedwrite.h"
#include "support/windowfixture.h"

#include <QLabel>
#include <filesystem>

// The fake pkexec first on PATH, with what it is to do and where it notes its calls.
class FakePkexec {
public:
    FakePkexec() {
        std::filesystem::create_directory(bin / "bin");
        std::filesystem::create_symlink(HOSTKITE_TEST_DATA "/fake-pkexec", bin / "bin" / "pkexec");
        m_path = qgetenv("PATH");
        qputenv("PATH", QByteArray((bin / "bin").c_str()) + ':' + m_path);
        qputenv("FAKE_PKEXEC_LOG", (bin / "log").c_str());
        setMode("accept");
    }
    ~FakePkexec() {
        qputenv("PATH", m_path);
        for (const char* name :
             {"FAKE_PKEXEC_LOG", "FAKE_PKEXEC_MODE", "FAKE_PKEXEC_GATE", "FAKE_PKEXEC_STATUS",
              "FAKE_PKEXEC_STDERR", "HOSTKITE_APPLY_TEST_ETC", "HOSTKITE_APPLY_TEST_CACHE_ROOT"})
            qunsetenv(name);
    }
    FakePkexec(const FakePkexec&) = delete;
    FakePkexec& operator=(const FakePkexec&) = delete;

    // "accept" (the password given), "cancel" (the dialog dismissed), "no-agent" (nobody to
    // ask for the password) or "refuse" (a wrong password), each with pkexec's own words.
    void setMode(const char* mode) { qputenv("FAKE_PKEXEC_MODE", mode); }
    // pkexec ends with `status` after writing `said` on its standard error, whatever the mode.
    void setAnswer(int status, const std::string& said) {
        qputenv("FAKE_PKEXEC_STATUS", QByteArray::number(status));
        qputenv("FAKE_PKEXEC_STDERR", QByteArray::fromStdString(said));
    }
    // pkexec's argument lists so far, one a line.
    std::string calls() const { return bin.read("log"); }

    TempDir bin;

private:
    QByteArray m_path;
};

// A window on a HOSTS file that it writes through the helper, as the program sets it up for a
// user who may not write it.
struct HelperWindow {
    explicit HelperWindow(const std::string& hosts) {
        qputenv("HOSTKITE_APPLY_TEST_ETC", f.dir.path().c_str());
        f.dir.write("hosts", hosts);
        writeThroughHelper(f.app->hostsFile, helper());
        f.start();
    }
    PrivilegedWrite helper() const {
        return {QStringLiteral("pkexec"), QStringLiteral(HOSTKITE_APPLY_TEST_PROGRAM),
                f.dir / "hosts"};
    }
    // Changes the first entry's name and saves, as an edit in the window does.
    void rename(const char* name) {
        f.app->table.at(0)->setHostName(name);
        f.window->saveHosts();
    }
    QString status() const { return f.window->statusLine()->text(); }

    WindowFixture f;
};
