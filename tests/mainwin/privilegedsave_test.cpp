// The window saving a HOSTS file its user may not write: through pkexec (here a fake one on
// PATH, tests/mainwin/data/fake-pkexec) and the test build of hostkite-apply, which writes
// below $HOSTKITE_APPLY_TEST_ETC.

#include "hosts/contenthash.h"
#include "mainwin/helperwindow.h"
#include "services/privilegedwrite.h"
#include "session/hostswriter.h"
#include "support/fakecacheroot.h"
#include "support/fakecachetools.h"
#include "support/resultprinters.h"
#include "support/windowfixture.h"
#include "verify/cacheflusher.h"

#include <QLabel>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "192.0.2.1 alpha.test\n";

TEST(PrivilegedSave, StartSaysThatSavingAsksForThePassword) {
    FakePkexec pkexec;
    HelperWindow w(kOld);
    EXPECT_TRUE(w.status().contains(QStringLiteral("administrator's password")))
        << w.status().toStdString();
    EXPECT_FALSE(w.f.window->windowTitle().contains(QStringLiteral("read-only")));
}

// What each answer of pkexec leaves: the file, the status line, the window's entry, a box.
TEST(PrivilegedSave, EachAnswerOfPkexec) {
    struct {
        const char* mode;
        bool saved;
        const char* status; // the status line begins with it
        bool box;           // a message box explains it
    } const cases[] = {
        {"accept", true, "", false},
        {"cancel", false, "Not saved: the administrator's password was not given", false},
        {"refuse", false, "Not saved: not allowed to write", true},
        {"no-agent", false, "Not saved: no polkit authentication agent is running", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FakePkexec pkexec;
        pkexec.setMode(c.mode);
        HelperWindow w(kOld);
        w.f.window->setStatusLine({});
        w.rename("beta.test");
        ASSERT_TRUE(WindowFixture::waitFor([&] { return !pkexec.calls().empty(); }));
        ASSERT_TRUE(WindowFixture::waitFor(
            [&] { return c.saved ? w.f.dir.read("hosts") != kOld : !w.status().isEmpty(); }));
        WindowFixture::process();
        EXPECT_EQ(w.f.dir.read("hosts").find("beta.test") != std::string::npos, c.saved);
        const QString status = QString::fromLatin1(c.status);
        EXPECT_TRUE(status.isEmpty() ? w.status().isEmpty() : w.status().startsWith(status))
            << w.status().toStdString();
        EXPECT_EQ(w.f.app->hostsWriteFailed, !c.saved);
        EXPECT_EQ(w.f.prompter.asked.size(), c.box ? 1 : 0);
        // Saved or not, the window keeps the change.
        EXPECT_EQ(w.f.app->table.at(0)->hostName(), "beta.test");
    }
}

TEST(PrivilegedSave, TheFirstWriteThatGoesThroughKeepsTheBackup) {
    FakePkexec pkexec;
    pkexec.setMode("cancel");
    HelperWindow w(kOld);
    w.rename("beta.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return w.f.app->hostsWriteFailed; }));
    pkexec.setMode("accept");
    w.rename("gamma.test");
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return w.f.dir.read("hosts").find("gamma.test") != std::string::npos; }));
    const std::string gamma = w.f.dir.read("hosts");
    w.rename("delta.test");
    ASSERT_TRUE(WindowFixture::waitFor(
        [&] { return w.f.dir.read("hosts").find("delta.test") != std::string::npos; }));
    // Each write also tells the helper what it is based on: the text last read or written.
    const std::string helper = "--disable-internal-agent " HOSTKITE_APPLY_TEST_PROGRAM;
    const std::string onOld = " --based-on=" + ContentHash::of(kOld).toArgument() + "\n";
    EXPECT_EQ(pkexec.calls(), helper + " --backup" + onOld + helper + " --backup" + onOld + helper +
                                  " --based-on=" + ContentHash::of(gamma).toArgument() + "\n");
    EXPECT_EQ(w.f.dir.read("hosts.hkbak"), kOld);
}

// Another program adds a line while the password dialog is open: the helper finds the file
// changed and leaves it alone, and the window asks, as after a direct write.
TEST(PrivilegedSave, ALineAddedWhileThePasswordIsAskedIsNotWrittenOver) {
    FakePkexec pkexec;
    const fs::path gate = pkexec.bin / "gate";
    qputenv("FAKE_PKEXEC_GATE", gate.c_str());
    HelperWindow w(kOld);
    w.f.prompter.saveAnswers = {SaveAnswer::Cancel};
    w.rename("beta.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !pkexec.calls().empty(); }));
    const std::string theirs = "198.51.100.7\ttheirs.test # added meanwhile\n";
    std::ofstream(w.f.dir / "hosts", std::ios::app) << theirs;
    std::ofstream(gate).put('\n');
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !w.f.prompter.asked.isEmpty(); }));
    WindowFixture::process();
    EXPECT_EQ(w.f.dir.read("hosts"), kOld + theirs);
    EXPECT_TRUE(w.f.prompter.asked[0].contains(QStringLiteral("was changed by another program")))
        << w.f.prompter.asked[0].toStdString();
    EXPECT_TRUE(w.f.app->hostsFile.lastWriteRefused());
    EXPECT_EQ(w.f.app->table.at(0)->hostName(), "beta.test") << "the window keeps the change";
}

TEST(PrivilegedSave, MirrorsAreWrittenByTheWindowItself) {
    FakePkexec pkexec;
    HelperWindow w(kOld);
    const fs::path mirror = w.f.dir / "mirror";
    w.f.app->mirrors.insert(mirror.string());
    w.rename("beta.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return fs::exists(mirror); }));
    EXPECT_EQ(TempDir::readFile(mirror), w.f.dir.read("hosts"));
    // The helper copies nothing else: only the file and its backup are new in its directory.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(w.f.dir.path()))
        names.push_back(entry.path().filename().string());
    for (const auto& name : names)
        EXPECT_TRUE(name == "hosts" || name == "hosts.hkbak" || name == "mirror" ||
                    name.starts_with("hostkite."))
            << name;
}

TEST(PrivilegedSave, TheWindowWorksOnWhileThePasswordIsAsked) {
    FakePkexec pkexec;
    const fs::path gate = pkexec.bin / "gate";
    qputenv("FAKE_PKEXEC_GATE", gate.c_str());
    HelperWindow w(kOld);
    w.rename("beta.test");
    ASSERT_TRUE(WindowFixture::waitFor([&] { return !pkexec.calls().empty(); }));
    // pkexec is waiting for its "password": the window's thread still serves events, and a
    // newer change waits behind the write in progress.
    bool served = false;
    QMetaObject::invokeMethod(
        w.f.window, [&] { served = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WindowFixture::waitFor([&] { return served; }));
    w.rename("gamma.test");
    WindowFixture::process();
    EXPECT_EQ(w.f.dir.read("hosts"), kOld);
    std::ofstream(gate).put('\n');
    EXPECT_TRUE(WindowFixture::waitFor(
        [&] { return w.f.dir.read("hosts").find("gamma.test") != std::string::npos; }));
}

// The helper's exit status reaches the window as the kind that it stands for, with the helper's
// own words; pkexec's own statuses as the password dialog's answers.
TEST(PrivilegedSave, EachEndOfTheHelperComesBackAsItsKind) {
    const std::string kNew = "192.0.2.2 beta.test\n";
    struct {
        const char* name;
        const char* mode; // pkexec's
        std::string text;
        bool basedOnOld;              // the change is based on the file's text (or on another)
        bool othersMayWriteDirectory; // the helper's target is not to be used
        const char* etc;              // what the test build of the helper is told; "" for its own
        Result::Kind kind;
        std::string says; // the failure's message; in `etc`, @ stands for the directory
    } const cases[] = {
        {"written", "accept", kNew, true, false, "", Result::Kind::None, ""},
        {"text with a NUL byte", "accept", std::string("192.0.2.2 a\0b\n", 14), true, false, "",
         Result::Kind::BadInput, "refused: the new text holds a NUL byte, which no HOSTS file has"},
        {"a directory others may write to", "accept", kNew, true, true, "", Result::Kind::Refused,
         "refused: other users may write to @"},
        {"a file changed meanwhile", "accept", kNew, false, false, "", Result::Kind::ChangedOnDisk,
         "refused: @/hosts was changed by another program since Hostkite read it"},
        {"a usage the helper does not know", "accept", kNew, true, false, "relative/etc",
         Result::Kind::BadUsage, "test build without HOSTKITE_APPLY_TEST_ETC (an absolute path)"},
        {"the password dialog dismissed", "cancel", kNew, true, false, "",
         Result::Kind::PasswordCancelled,
         "the administrator's password was not given (the password dialog was closed); save "
         "again to be asked once more"},
        {"polkit says no", "refuse", kNew, true, false, "", Result::Kind::NotAllowed,
         "not allowed to write @/hosts: the password was refused, or this account may not act "
         "as an administrator; save again and give an administrator's password"},
        {"no agent to ask", "no-agent", kNew, true, false, "", Result::Kind::NoAuthenticationAgent,
         "no polkit authentication agent is running in this session, so nobody could ask for "
         "the administrator's password: start your desktop session's agent (GNOME, KDE "
         "Plasma, Xfce, MATE, LXQt and most other desktops start one themselves; with a bare "
         "window manager install and start one, such as Debian's lxpolkit, mate-polkit or "
         "polkit-kde-agent-1), then save again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePkexec pkexec;
        pkexec.setMode(c.mode);
        TempDir dir;
        const fs::path etc = dir / "etc";
        fs::create_directory(etc);
        ::chmod(etc.c_str(), c.othersMayWriteDirectory ? 0777 : 0755);
        std::ofstream(etc / "hosts", std::ios::binary) << kOld;
        qputenv("HOSTKITE_APPLY_TEST_ETC", *c.etc ? c.etc : etc.c_str());
        const PrivilegedWrite write{QStringLiteral("pkexec"),
                                    QStringLiteral(HOSTKITE_APPLY_TEST_PROGRAM), etc / "hosts"};
        const Result result = write
                                  .run(FileText::of(c.text), false,
                                       ContentHash::of(c.basedOnOld ? kOld : "another text"))
                                  .result;
        std::string says = c.says;
        if (const auto at = says.find('@'); at != std::string::npos)
            says.replace(at, 1, etc.string());
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.ok, c.kind == Result::Kind::None);
        EXPECT_EQ(result.message, says);
        EXPECT_EQ(TempDir::readFile(etc / "hosts"), result.ok ? kNew : kOld);
    }
}

// pkexec says why it did not start the helper only through its exit status and its standard
// error: 126 for a dismissed dialog, 127 for both a refused password and a session without an
// authentication agent. Each reaches the window as a message of its own that says what to do,
// without pkexec's note about its log, which is not Hostkite's to make.
TEST(PrivilegedSave, WhatPkexecSaysBecomesTheWindowsMessage) {
    const std::string kLead = "Error executing command as another user: ";
    const std::string kIncident = "\nThis incident has been reported.\n";
    struct {
        const char* name;
        int status;
        std::string said; // pkexec's standard error
        Result::Kind kind;
        std::vector<std::string> says; // each in the status line; @ stands for the file
        const char* box;               // the message box contains it; none: no box
    } const cases[] = {
        {"dismissed",
         126,
         kLead + "Request dismissed\n",
         Result::Kind::PasswordCancelled,
         {"Not saved: the administrator's password was not given", "save again"},
         nullptr},
        {"dismissed, without a word",
         126,
         "",
         Result::Kind::PasswordCancelled,
         {"Not saved: the administrator's password was not given"},
         nullptr},
        {"a refused password",
         127,
         kLead + "Not authorized\n" + kIncident,
         Result::Kind::NotAllowed,
         {"Not saved: not allowed to write @", "password was refused",
          "give an administrator's password"},
         "asks for the password again"},
        {"refused, other case and line ends",
         127,
         "error executing command as another user: NOT "
         "AUTHORIZED\r\n\r\n",
         Result::Kind::NotAllowed,
         {"Not saved: not allowed to write @"},
         "asks for the password again"},
        {"no agent",
         127,
         kLead + "No authentication agent found.\n",
         Result::Kind::NoAuthenticationAgent,
         {"Not saved: no polkit authentication agent is running",
          "start your desktop session's agent", "lxpolkit", "then save again"},
         "Once an authentication agent runs"},
        {"no terminal for pkexec's own agent",
         127,
         "Error creating textual authentication agent: Error opening current controlling "
         "terminal for the process (`/dev/tty'): No such device or address\n",
         Result::Kind::NoAuthenticationAgent,
         {"Not saved: no polkit authentication agent is running"},
         "Once an authentication agent runs"},
        {"pkexec's other failures",
         127,
         "Error accessing /usr/libexec/hostkite/hostkite-apply: No such file or directory\n",
         Result::Kind::Failed,
         {"Not saved: pkexec could not start the helper that writes @: Error accessing "
          "/usr/libexec/hostkite/hostkite-apply: No such file or directory"},
         "asks for the password again"},
        {"no polkit on the machine",
         127,
         "Error getting authority: Error initializing authority: Could not connect: No such "
         "file or directory\n",
         Result::Kind::Failed,
         {"Not saved: pkexec could not start the helper that writes @: Error getting authority"},
         "asks for the password again"},
        {"pkexec's other failures, without a word",
         127,
         "",
         Result::Kind::Failed,
         {"Not saved: pkexec could not start the helper that writes @ (exit status 127)"},
         "asks for the password again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePkexec pkexec;
        pkexec.setAnswer(c.status, c.said);
        HelperWindow w(kOld);
        const std::string file = (w.f.dir / "hosts").string();
        EXPECT_EQ(w.helper().run(FileText::of(kOld), false, ContentHash::of(kOld)).result.kind,
                  c.kind);
        w.f.window->setStatusLine({});
        w.rename("beta.test");
        ASSERT_TRUE(WindowFixture::waitFor([&] { return w.f.app->hostsWriteFailed; }));
        WindowFixture::process();
        const std::string status = w.status().toStdString();
        for (std::string part : c.says) {
            if (const auto at = part.find('@'); at != std::string::npos)
                part.replace(at, 1, file);
            EXPECT_NE(status.find(part), std::string::npos) << status << "\nlacks: " << part;
        }
        EXPECT_EQ(status.find("incident"), std::string::npos) << status;
        ASSERT_EQ(w.f.prompter.asked.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_TRUE(w.f.prompter.asked[0].contains(QLatin1String(c.box)))
                << w.f.prompter.asked[0].toStdString();
            EXPECT_FALSE(w.f.prompter.asked[0].contains(QLatin1String("incident")));
        }
        EXPECT_EQ(w.f.dir.read("hosts"), kOld);
        EXPECT_EQ(w.f.app->table.at(0)->hostName(), "beta.test") << "the window keeps the change";
    }
}

// After a write through pkexec the helper flushes the resolver caches as root, which the user
// could not, and the status line says which, as after the window's own flush; the window does
// not flush them again.
TEST(PrivilegedSave, TheHelperFlushesTheCachesAndTheStatusLineSaysWhich) {
    struct {
        const char* name;
        const char* mode; // pkexec's
        std::function<void(const FakeCacheRoot&)> setUp;
        const char* status;
        std::string calls; // the helper's tools
    } const cases[] = {
        {"both there", "accept",
         [](const FakeCacheRoot& root) {
             root.bothDaemonsRun();
             root.bothToolsInstalled();
         },
         "Resolver caches flushed: systemd-resolved, nscd",
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
        {"nscd refuses", "accept",
         [](const FakeCacheRoot& root) {
             root.bothDaemonsRun();
             root.install("/usr/bin/resolvectl");
             root.install("/usr/sbin/nscd", "echo 'cannot reach the daemon' >&2; exit 1");
         },
         "Resolver caches flushed: systemd-resolved; not flushed: nscd: cannot reach the daemon",
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
        {"no cache here", "accept", [](const FakeCacheRoot& root) { root.bothToolsInstalled(); },
         "", ""},
        {"the password dialog dismissed", "cancel",
         [](const FakeCacheRoot& root) {
             root.bothDaemonsRun();
             root.bothToolsInstalled();
         },
         "Not saved: the administrator's password was not given", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePkexec pkexec;
        pkexec.setMode(c.mode);
        const FakeCacheRoot root(pkexec.bin / "root");
        c.setUp(root);
        qputenv("HOSTKITE_APPLY_TEST_CACHE_ROOT", root.root.c_str());
        HelperWindow w(kOld);
        // The window's own flush would find a cache of its own here, and say so.
        FakeCacheTools own(w.f.dir / "own", w.f.dir / "hosts");
        own.daemonRuns("nscd");
        own.install("nscd");
        w.f.app->resolverCaches = own.setup;
        w.f.window->setStatusLine({});
        QSignalSpy written(w.f.window->findChild<HostsWriter*>(), &HostsWriter::written);
        w.rename("beta.test");
        ASSERT_TRUE(WindowFixture::waitFor([&] { return written.count() == 1; }));
        WindowFixture::process();
        if (*c.status)
            EXPECT_TRUE(w.status().startsWith(QLatin1String(c.status))) << w.status().toStdString();
        else
            EXPECT_EQ(w.status(), QString());
        EXPECT_EQ(root.calls(), c.calls);
        EXPECT_EQ(own.calls(), "") << "the window flushed again";
        EXPECT_FALSE(w.f.window->findChild<CacheFlusher*>()->isFlushing());
    }
}

// The window acts on a failed write's kind, never on its words: a dismissed password dialog
// needs no box, whatever it was told as; any other failure gets one, in whatever words.
TEST(PrivilegedSave, OnlyADismissedPasswordDialogGoesWithoutABox) {
    struct {
        Result::Kind kind;
        const char* message;
        bool box;
    } const cases[] = {
        {Result::Kind::PasswordCancelled, "the administrator's password was not given", false},
        {Result::Kind::PasswordCancelled, "Request dismissed", false},
        {Result::Kind::Failed, "the administrator's password was not given", true},
        {Result::Kind::NotAllowed, "not allowed to write /etc/hosts", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WindowFixture f(kOld);
        f.app->hostsFile.setReplacer(
            [&c](const FileText&, bool, const std::optional<ContentHash>&) {
                return Result::failure(c.message, c.kind);
            });
        f.start();
        f.app->table.at(0)->setHostName("beta.test");
        f.window->saveHosts();
        ASSERT_TRUE(WindowFixture::waitFor([&] { return f.app->hostsWriteFailed; }));
        WindowFixture::process();
        EXPECT_EQ(f.window->statusLine()->text(),
                  QStringLiteral("Not saved: ") + QString::fromLatin1(c.message));
        EXPECT_EQ(f.prompter.asked.size(), c.box ? 1 : 0);
        EXPECT_EQ(f.dir.read("hosts"), kOld);
        EXPECT_EQ(f.app->table.at(0)->hostName(), "beta.test") << "the window keeps the change";
    }
}

// When the program hands its writes to the helper. Only a user whom the file system refuses
// makes sense of it: as root this runs again as nobody (mainwin/extra.cmake).
TEST(PrivilegedSave, WhenTheHelperIsUsed) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as a user who may not write every file";
    TempDir dir;
    fs::create_directory(dir / "etc");
    std::ofstream(dir / "etc" / "hosts") << kOld;
    // Stand-ins: only whether they are there counts.
    for (const char* program : {"helper", "pkexec"}) {
        std::ofstream(dir / program) << "#!/bin/sh\n";
        ::chmod((dir / program).c_str(), 0755);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray(dir.path().c_str()) + ':' + path);
    auto readOnly = [&](bool on) {
        ::chmod((dir / "etc" / "hosts").c_str(), on ? 0444 : 0644);
        ::chmod((dir / "etc").c_str(), on ? 0555 : 0755);
    };
    struct {
        const char* name;
        bool readOnlyFile;
        const char* helper;
        const char* pkexecProgram;
        const char* hostsFile; // the file the helper writes, below dir
        bool used;
    } const cases[] = {
        {"a file the user may not write", true, "helper", "pkexec", "etc/hosts", true},
        {"a file the user may write", false, "helper", "pkexec", "etc/hosts", false},
        {"another file than the helper's", true, "helper", "pkexec", "other/hosts", false},
        {"no helper installed", true, "missing", "pkexec", "etc/hosts", false},
        {"no pkexec", true, "helper", "no-such-pkexec", "etc/hosts", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readOnly(c.readOnlyFile);
        HostsFile file(dir / "etc");
        const PrivilegedWrite write{QString::fromLatin1(c.pkexecProgram),
                                    QString::fromStdString((dir / c.helper).string()),
                                    dir / c.hostsFile};
        EXPECT_EQ(helperNeeded(file, write), c.used);
        readOnly(false);
    }
    qputenv("PATH", path);
}

} // namespace
