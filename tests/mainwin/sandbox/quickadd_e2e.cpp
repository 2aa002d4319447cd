// The window with the real name service, inside the DNS sandbox: a host typed into the
// quick-add field is looked up with the HOSTS file set aside, and the file is rewritten.
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "support/keptalive.h"
#include "support/windowfixture.h"
#include "verify/dnsresolver.h"
#include "verify/sandbox/sandboxguard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string readEtcHosts() {
    std::ifstream in("/etc/hosts");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QuickAddInTheSandbox, TheNewHostIsVerifiedAndTheFileRewritten) {
    // The sandbox's /etc is a throw-away copy; the program works on it as on a real system.
    { std::ofstream("/etc/hosts") << "# a workstation\n192.0.2.1 old.test\n"; }
    static DnsResolver dns;
    ScriptedPrompter prompter;
    AppPaths paths;
    paths.etcDir = "/etc";
    paths.workDir = std::filesystem::temp_directory_path();
    paths.useHostsFirst = "1";
    auto* app = keptAlive(new App(paths, dns, prompter));
    auto* window = new MainWindow(*app);
    QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);
    WindowFixture::process();
    ASSERT_EQ(window->model()->rowCount(), 1);

    window->quickAddField()->setText(QStringLiteral("http://new.test/index.html"));
    window->quickAddButton()->click();
    EXPECT_EQ(window->statusLine()->text(), "Host added.");
    ASSERT_TRUE(WindowFixture::waitFor([] {
        return readEtcHosts().find("198.51.100.9\tnew.test") != std::string::npos;
    })) << readEtcHosts();
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return window->statusLine()->text().startsWith("Done Verifying");
    })) << window->statusLine()->text().toStdString();

    EXPECT_EQ(readEtcHosts(), "# a workstation\n"
                              "192.0.2.1 old.test\n"
                              "198.51.100.9\tnew.test\n");
    EXPECT_FALSE(std::filesystem::exists("/etc/hosts.HKB"));
    const auto* model = window->model();
    EXPECT_EQ(model->index(1, HostTableModel::StatusColumn).data().toString(), "OK");
    EXPECT_EQ(model->index(1, HostTableModel::AddressColumn).data().toString(), "198.51.100.9");
    EXPECT_TRUE(prompter.asked.isEmpty());
    delete window;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::string problem = sandboxProblem(); !problem.empty()) {
        std::fprintf(stderr, "refusing to make real lookups: %s\n", problem.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
