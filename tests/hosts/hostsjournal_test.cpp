// The journal of a write in place, and the start that finishes a write cut short from it: the
// file ends as the complete old or the complete new text, and the backup keeps the old one.
#include "hosts/childprocess.h"
#include "hosts/hostsfile.h"
#include "hosts/hostsjournal.h"
#include "hosts/hosttable.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string blockList(int lines, const char* suffix = "") {
    std::string text = "# a block list\n127.0.0.1 localhost\n";
    for (int i = 0; i < lines; ++i)
        text += "0.0.0.0 ad" + std::to_string(i) + ".example" + suffix + "\n";
    return text;
}

const FileAttributes kRootFile{0644, 0, 0};

TEST(Journal, IsTakenOnlyWhenComplete) {
    TempDir dir;
    const fs::path journal = dir / "hosts.hkjournal";
    for (const std::string& text : {std::string(), std::string("a"), blockList(3000)}) {
        ASSERT_TRUE(writeJournal(journal, FileText::of(text), journalAttributes(journal)).ok);
        const std::string whole = dir.read("hosts.hkjournal");
        const JournalRead read = readJournal(journal, kRootFile);
        ASSERT_EQ(read.state, JournalRead::State::Complete);
        EXPECT_EQ(read.text, text);

        // Cut short anywhere, or changed: never taken for the text.
        std::mt19937 random(static_cast<unsigned>(text.size()));
        std::vector<std::string> damaged = {whole.substr(0, 1),
                                            whole.substr(0, whole.size() - 1),
                                            whole.substr(0, text.size()),
                                            whole.substr(0, whole.size() / 2),
                                            whole + "\n",
                                            "x" + whole};
        for (int i = 0; i < 20; ++i)
            damaged.push_back(whole.substr(0, random() % whole.size()));
        std::string flipped = whole;
        flipped[random() % flipped.size()] ^= 0x20;
        damaged.push_back(flipped);
        for (const auto& bytes : damaged) {
            if (bytes.empty())
                continue; // an empty journal is none
            dir.write("hosts.hkjournal", bytes);
            EXPECT_EQ(readJournal(journal, kRootFile).state, JournalRead::State::Torn)
                << bytes.size() << " of " << whole.size() << " bytes";
        }
    }
    // Emptied where it could not be removed, or not there: none.
    dir.write("hosts.hkjournal", "");
    EXPECT_EQ(readJournal(journal, kRootFile).state, JournalRead::State::None);
    fs::remove(journal);
    EXPECT_EQ(readJournal(journal, kRootFile).state, JournalRead::State::None);
}

// A journal decides what the file becomes: one that a user who may not write the file could
// have put there is refused.
struct TrustCase {
    const char* name;
    std::function<bool(const TempDir&)> make; // false: not possible for this user
    FileAttributes file;
    bool taken;
};

class JournalTrust : public testing::TestWithParam<TrustCase> {};

TEST_P(JournalTrust, OnlyFromWhoMayWriteTheFile) {
    const TrustCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(writeJournal(dir / "good", FileText::of("192.0.2.1 a\n"), {0644, 0, 0}).ok);
    if (!c.make(dir))
        GTEST_SKIP() << "giving a file to another user needs root";
    const JournalRead read = readJournal(dir / "hosts.hkjournal", c.file);
    EXPECT_EQ(read.state, c.taken ? JournalRead::State::Complete : JournalRead::State::Refused)
        << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalTrust,
    testing::Values(TrustCase{"Own",
                              [](const TempDir& d) {
                                  fs::rename(d / "good", d / "hosts.hkjournal");
                                  return true;
                              },
                              kRootFile, true},
                    TrustCase{"SymbolicLink",
                              [](const TempDir& d) {
                                  fs::create_symlink(d / "good", d / "hosts.hkjournal");
                                  return true;
                              },
                              kRootFile, false},
                    TrustCase{"Directory",
                              [](const TempDir& d) {
                                  return fs::create_directory(d / "hosts.hkjournal");
                              },
                              kRootFile, false},
                    TrustCase{"WritableByOthers",
                              [](const TempDir& d) {
                                  fs::rename(d / "good", d / "hosts.hkjournal");
                                  return ::chmod((d / "hosts.hkjournal").c_str(), 0666) == 0;
                              },
                              kRootFile, false},
                    // The file is everybody's: so may its journal be.
                    TrustCase{"WritableByOthersAsTheFileIs",
                              [](const TempDir& d) {
                                  fs::rename(d / "good", d / "hosts.hkjournal");
                                  return ::chmod((d / "hosts.hkjournal").c_str(), 0666) == 0;
                              },
                              FileAttributes{0666, 0, 0}, true},
                    TrustCase{"AnotherUsers",
                              [](const TempDir& d) {
                                  fs::rename(d / "good", d / "hosts.hkjournal");
                                  return ::geteuid() == 0 &&
                                         ::chown((d / "hosts.hkjournal").c_str(), 1234, 1234) == 0;
                              },
                              kRootFile, false},
                    // The file's owner may write the file: so may the journal be theirs.
                    TrustCase{"TheFileOwners",
                              [](const TempDir& d) {
                                  fs::rename(d / "good", d / "hosts.hkjournal");
                                  return ::geteuid() == 0 &&
                                         ::chown((d / "hosts.hkjournal").c_str(), 1234, 1234) == 0;
                              },
                              FileAttributes{0644, 1234, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a start finds after a write in place was killed, and what it leaves.
struct RecoveryCase {
    const char* name;
    enum class File { Old, Torn, New } file;
    enum class Journal { None, Complete, Torn } journal;
    bool found;
};

class InterruptedWriteRecovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(InterruptedWriteRecovery, EndsWithTheWholeOldOrNewText) {
    const RecoveryCase& c = GetParam();
    TempDir dir;
    const std::string oldText = blockList(2000);
    const std::string newText = blockList(2000, " # checked");
    const std::size_t cut = newText.size() / 3;
    switch (c.file) {
    case RecoveryCase::File::Old:
        dir.write("hosts", oldText);
        break;
    case RecoveryCase::File::Torn:
        dir.write("hosts", newText.substr(0, cut) + oldText.substr(cut));
        break;
    case RecoveryCase::File::New:
        dir.write("hosts", newText);
        break;
    }
    dir.write("hosts.hkbak", oldText); // the killed writer's backup
    if (c.journal != RecoveryCase::Journal::None) {
        ASSERT_TRUE(writeJournal(dir / "hosts.hkjournal", FileText::of(newText), kRootFile).ok);
        if (c.journal == RecoveryCase::Journal::Torn)
            fs::resize_file(dir / "hosts.hkjournal", newText.size() / 2);
    }
    const bool finishing = c.journal == RecoveryCase::Journal::Complete;
    HostsFile hosts(dir.path());
    EXPECT_EQ(hosts.interruptedWritePending(), finishing);

    // The start: first the journal, then the read, which takes this start's backup.
    const HostsFile::InterruptedWrite left = hosts.finishInterruptedWrite();
    EXPECT_EQ(left.found, c.found);
    EXPECT_TRUE(left.result.ok) << left.result.message;
    HostTable table;
    hosts.readHostsFile(table, nullptr);
    EXPECT_TRUE(hosts.backupTaken());

    const std::string now = dir.read("hosts");
    EXPECT_EQ(now, finishing || c.file == RecoveryCase::File::New ? newText : oldText);
    EXPECT_FALSE(dir.exists("hosts.hkjournal"));
    EXPECT_FALSE(hosts.interruptedWritePending());
    // A start that finished a write keeps the backup of the start whose write it was.
    EXPECT_EQ(dir.read("hosts.hkbak"), finishing ? oldText : now);
    EXPECT_EQ(HostsFile::formatTable(table), now);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedWriteRecovery,
    testing::Values(
        RecoveryCase{"NoJournal", RecoveryCase::File::Old, RecoveryCase::Journal::None, false},
        // Killed once the journal was on disk, before the file was touched.
        RecoveryCase{"CompleteJournal", RecoveryCase::File::Old, RecoveryCase::Journal::Complete,
                     true},
        // Killed while the journal itself was written (in place).
        RecoveryCase{"TornJournal", RecoveryCase::File::Old, RecoveryCase::Journal::Torn, false},
        RecoveryCase{"JournalAndTornFile", RecoveryCase::File::Torn,
                     RecoveryCase::Journal::Complete, true},
        // Killed after the file was complete, before the journal went.
        RecoveryCase{"JournalAndCompleteFile", RecoveryCase::File::New,
                     RecoveryCase::Journal::Complete, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A process that may not write the file cannot finish the write: it leaves the journal, and
// its start takes no backup of the file, which may be cut short.
TEST(InterruptedWrite, NoBackupOfAFileThatMayBeCutShort) {
    TempDir dir;
    const std::string oldText = blockList(100);
    const std::string newText = blockList(100, " # checked");
    const std::string torn = newText.substr(0, 900) + oldText.substr(900);
    dir.write("hosts", torn);
    dir.write("hosts.hkbak", oldText);
    ASSERT_TRUE(writeJournal(dir / "hosts.hkjournal", FileText::of(newText), kRootFile).ok);
    ::chmod(dir.path().c_str(), 0755);
    for (const char* name : {"hosts", "hosts.hkbak", "hosts.hkjournal"})
        ::chmod((dir / name).c_str(), 0644);
    const std::string heard = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("cannot give up root");
        HostsFile hosts(dir.path());
        const auto left = hosts.finishInterruptedWrite();
        if (!left.found || left.result.ok)
            return std::string("finished without the right to write");
        HostTable table;
        hosts.readHostsFile(table, nullptr);
        table.at(0)->setHostName("changed");
        const auto written = hosts.writeHostsFile(table, {});
        return std::string(hosts.backupTaken() ? "backed up" : "no backup") + ", " +
               (written.hosts.ok ? "written" : "refused");
    });
    if (::geteuid() != 0 && heard.starts_with("finished"))
        GTEST_SKIP() << "as an ordinary user the file is this user's own";
    EXPECT_EQ(heard, "no backup, refused");
    EXPECT_EQ(dir.read("hosts"), torn);
    EXPECT_EQ(dir.read("hosts.hkbak"), oldText);
    EXPECT_TRUE(dir.exists("hosts.hkjournal"));
}

// Another Hostkite process read the file before a writer was killed: its write finishes the
// waiting one first and is then refused as one over another program's change, so that it is
// made again on the text the file now holds.
TEST(InterruptedWrite, AWriteFinishesTheWaitingOneFirst) {
    TempDir dir;
    const std::string oldText = blockList(50);
    const std::string newText = blockList(50, " # checked");
    dir.write("hosts", oldText);
    HostsFile hosts(dir.path());
    HostTable table;
    hosts.readHostsFile(table, nullptr);
    ASSERT_TRUE(hosts.backupTaken());
    dir.write("hosts", newText.substr(0, 700) + oldText.substr(700));
    ASSERT_TRUE(writeJournal(dir / "hosts.hkjournal", FileText::of(newText), kRootFile).ok);

    table.at(0)->setHostName("mine");
    const HostsWriteResult result = hosts.writeHostsFile(table, {});
    EXPECT_EQ(result.hosts.kind, Result::Kind::ChangedOnDisk) << result.hosts.message;
    EXPECT_EQ(dir.read("hosts"), newText);
    EXPECT_FALSE(dir.exists("hosts.hkjournal"));
}

// The fast variant of the kill test in tests/hosts/sandbox: a directory that takes no new files
// makes every write go in place, the journal included (so it can be cut short itself). Writers
// are killed at random moments, every other one once its journal is being written; each is
// followed by a start, itself killed every other round while it finishes the write, and then
// by one that runs to its end.
TEST(InterruptedWrite, KilledWritersLeaveTheOldOrTheNewText) {
    TempDir dir;
    const std::string oldText = blockList(20000);
    const std::string newText = blockList(20000, " # checked");
    for (const char* name : {"hosts", "hosts.hkbak", "hosts.hkjournal"}) {
        dir.write(name, std::string_view(name) == "hosts" ? oldText : "");
        ::chmod((dir / name).c_str(), 0666);
    }
    ::chmod(dir.path().c_str(), 0555);
    constexpr int kRounds = 16;
    const std::string heard = inChild([&]() -> std::string {
        if (!becomeOrdinaryUser())
            return "cannot give up root";
        using Clock = std::chrono::steady_clock;
        using std::chrono::microseconds;
        struct Child {
            pid_t pid;
            bool ended = false;
        };
        auto start = [&](bool write) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                HostsFile hosts(dir.path());
                hosts.finishInterruptedWrite();
                HostTable table;
                hosts.readHostsFile(table, nullptr);
                if (write) {
                    // Produced slowly, so that a kill at a random moment often lands in the
                    // middle of the journal or of the file.
                    const FileText slow{
                        [&](const std::function<bool(std::string_view)>& piece) {
                            constexpr std::size_t kPiece = 16 << 10;
                            for (std::size_t at = 0; at < newText.size(); at += kPiece) {
                                std::this_thread::sleep_for(microseconds(150));
                                if (!piece(std::string_view(newText).substr(at, kPiece)))
                                    return false;
                            }
                            return true;
                        },
                        [&] { return newText.size(); }};
                    hosts.replaceHostsText(slow, true, ContentHash::of(oldText));
                }
                hosts.backupTaken();
                ::_exit(0);
            }
            return Child{pid};
        };
        // Until one of `files` is written to (its change time moves on), or the child ends.
        auto waitForWrite = [](Child& child, std::vector<fs::path> files) {
            std::vector<struct stat> before(files.size());
            for (std::size_t i = 0; i < files.size(); ++i)
                ::stat(files[i].c_str(), &before[i]);
            while (!child.ended) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    struct stat now {};
                    if (::stat(files[i].c_str(), &now) == 0 &&
                        (now.st_ctim.tv_sec != before[i].st_ctim.tv_sec ||
                         now.st_ctim.tv_nsec != before[i].st_ctim.tv_nsec))
                        return;
                }
                child.ended = ::waitpid(child.pid, nullptr, WNOHANG) == child.pid;
                std::this_thread::sleep_for(microseconds(20));
            }
        };
        auto end = [](Child& child, microseconds after) {
            std::this_thread::sleep_for(after);
            if (!child.ended) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
            }
        };
        auto finish = [](Child& child) {
            if (!child.ended)
                ::waitpid(child.pid, nullptr, 0);
        };
        auto reset = [&] {
            for (const char* name : {"hosts.hkbak", "hosts.hkjournal"})
                std::ofstream(dir / name, std::ios::trunc).flush();
            std::ofstream(dir / "hosts", std::ios::binary | std::ios::trunc) << oldText;
        };
        auto journalComplete = [&] {
            return readJournal(dir / "hosts.hkjournal", {0666, 0, 0}).state ==
                   JournalRead::State::Complete;
        };
        // An undisturbed write: how long it takes, and how long from its journal on.
        const auto began = Clock::now();
        Child whole = start(true);
        waitForWrite(whole, {dir / "hosts.hkjournal", dir / "hosts"});
        const auto journalAt = Clock::now();
        finish(whole);
        const auto total = std::chrono::duration_cast<microseconds>(Clock::now() - began);
        const auto tail = std::chrono::duration_cast<microseconds>(Clock::now() - journalAt);
        if (dir.read("hosts") != newText)
            return "an undisturbed write failed";

        std::mt19937 random(21);
        std::string report;
        int toFinish = 0;
        int cutFiles = 0;
        for (int round = 0; round < kRounds; ++round) {
            reset();
            // Once a write is seen complete with the old text in the backup, a later start may
            // back up the new text: it is the file as that start found it.
            bool done = false;
            auto observe = [&](const char* when, bool last) {
                const bool journal = journalComplete();
                const std::string now = dir.read("hosts");
                const std::string backup = dir.read("hosts.hkbak");
                const std::string where = "round " + std::to_string(round) + ", " + when;
                if (now != oldText && now != newText && (last || !journal))
                    report += where + ": the file is cut short\n";
                if (now != oldText && backup != oldText && !(done && backup == newText))
                    report += where + ": the old text is neither in the file nor the backup\n";
                if (last && journal)
                    report += where + ": the journal is left\n";
                done = done || (now == newText && !journal && backup == oldText);
                return journal;
            };
            Child writer = start(true);
            if (round % 2) {
                waitForWrite(writer, {dir / "hosts.hkjournal", dir / "hosts"});
                end(writer, microseconds(random() % (tail.count() + 1)));
            } else {
                end(writer, microseconds(random() % (total.count() + 1)));
            }
            const bool journal = observe("after the writer", false);
            toFinish += journal;
            const std::string left = dir.read("hosts");
            cutFiles += left != oldText && left != newText;
            if (round % 2) {
                Child next = start(false);
                if (journal)
                    waitForWrite(next, {dir / "hosts"});
                end(next, microseconds(random() % (tail.count() / 2 + 1)));
                observe("after a start killed", false);
            }
            Child last = start(false);
            finish(last);
            observe("after the next start", true);
        }
        return report.empty() ? "ok, " + std::to_string(toFinish) + " writes to finish, " +
                                    std::to_string(cutFiles) + " files cut short"
                              : report;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(heard.starts_with("ok")) << heard;
    std::cout << kRounds << " writers killed: " << heard << std::endl;
}

} // namespace
