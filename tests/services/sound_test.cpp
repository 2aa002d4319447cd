#include "services/beeper.h"
#include "services/sound.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int16_t kLevel = 8000;

bool underCi() {
    return qgetenv("CI") == "true";
}

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// A stereo 16-bit WAV of a square wave that never touches zero, so every frame that reaches
// the sink can be told from the sink's silence.
std::string squareWaveWav(int frames) {
    std::string data;
    data.reserve(std::size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const int16_t v = (i / 50) % 2 ? kLevel : int16_t(-kLevel);
        putLe(data, uint16_t(v), 2);
        putLe(data, uint16_t(v), 2);
    }
    std::string wav = "RIFF";
    putLe(wav, uint32_t(36 + data.size()), 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);
    putLe(wav, 2, 2);
    putLe(wav, kRate, 4);
    putLe(wav, kRate * 4, 4);
    putLe(wav, 4, 2);
    putLe(wav, 16, 2);
    wav += "data";
    putLe(wav, uint32_t(data.size()), 4);
    return wav + data;
}

// Runs `work` on a worker thread while this (the UI) thread keeps its event loop going, and
// returns how long `work` took.
std::chrono::milliseconds runOnWorker(const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::chrono::milliseconds took{};
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        work();
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        finished = true;
    });
    QElapsedTimer guard;
    guard.start();
    while (!finished && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return took;
}

void spinEvents(std::chrono::milliseconds time) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < time.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Reads what the sink writes into its FIFO and counts the frames that carry the test sound.
class SinkCounter {
public:
    explicit SinkCounter(const std::string& fifo) {
        m_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~SinkCounter() { stop(); }
    bool ok() const { return m_fd >= 0; }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    long loudFrames() const { return m_loud; }
    // Frames from the first loud one to the last, both included: equal to loudFrames() when
    // the sound arrived in one piece.
    long loudSpan() const { return m_loud ? m_lastLoud - m_firstLoud + 1 : 0; }

private:
    void run() {
        std::vector<unsigned char> buffer(16384);
        std::vector<unsigned char> pending;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
            std::size_t i = 0;
            for (; i + 4 <= pending.size(); i += 4, ++m_frame) {
                const int16_t left = int16_t(pending[i] | (pending[i + 1] << 8));
                if (left >= kLevel / 2 || left <= -kLevel / 2) {
                    if (!m_loud)
                        m_firstLoud = m_frame;
                    m_lastLoud = m_frame;
                    ++m_loud;
                }
            }
            pending.erase(pending.begin(), pending.begin() + long(i));
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    long m_frame = 0;
    std::atomic<long> m_loud{0};
    long m_firstLoud = 0;
    long m_lastLoud = 0;
};

// A PulseAudio server of our own: a private socket and one sink that writes into a FIFO.
class PrivateSoundServer {
public:
    bool start(std::string& why) {
        const auto runtime = m_dir / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        m_socket = (m_dir / "native").string();
        m_fifo = (m_dir / "sink.fifo").string();
        m_dir.write("client.conf", "autospawn = no\n");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(m_dir.path().string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"),
                   QString::fromStdString((runtime / "pulse").string()));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes must not leave the daemon behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // As root the daemon warns that it is meant for a user session but runs all the same;
        // --system would need a system-wide set-up, which a test must not touch.
        m_process.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=warning"),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                 QString::fromStdString(m_socket),
             QStringLiteral("-L"),
             QStringLiteral("module-pipe-sink sink_name=hostkite_test format=s16le rate=44100 "
                            "channels=2 use_system_clock_for_timing=yes file=") +
                 QString::fromStdString(m_fifo)});
        if (!m_process.waitForStarted(5000)) {
            why = "pulseaudio cannot be started: " + m_process.errorString().toStdString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            if (std::filesystem::exists(m_socket) && std::filesystem::exists(m_fifo))
                return true;
            if (m_process.waitForFinished(100)) {
                why = "pulseaudio ended: " + m_process.readAll().toStdString();
                return false;
            }
        }
        why = "pulseaudio did not open its socket: " + m_process.readAll().toStdString();
        return false;
    }
    ~PrivateSoundServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Points this process's sound clients at the server. Must happen before Qt Multimedia is
    // first used, which reads the server once.
    void useForThisProcess() const {
        qputenv("PULSE_SERVER", QByteArray("unix:") + QByteArray::fromStdString(m_socket));
        qputenv("PULSE_CLIENTCONFIG", QByteArray::fromStdString((m_dir / "client.conf").string()));
    }
    const std::string& fifo() const { return m_fifo; }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    QProcess m_process;
    std::string m_socket;
    std::string m_fifo;
};

// One server for every playing test of this process, kept until the process ends.
PrivateSoundServer* sharedServer(std::string& why) {
    static std::unique_ptr<PrivateSoundServer> server;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto s = std::make_unique<PrivateSoundServer>();
        if (s->start(failure)) {
            s->useForThisProcess();
            selectSoundBackend();
            server = std::move(s);
        }
    }
    why = failure;
    return server.get();
}

class SoundPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server = sharedServer(why);
        if (!server) {
            if (underCi())
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(initSound(), SoundReady);
        ASSERT_TRUE(soundAvailable());
    }

    std::string writeWav(const std::string& name, int frames) {
        files.write(name, squareWaveWav(frames));
        return (files / name).string();
    }

    PrivateSoundServer* server = nullptr;
    TempDir files;
};

TEST_F(SoundPlayback, PlaysTheWholeFileOnceAndReturnsAtItsEnd) {
    const std::string wav = writeWav("one second.wav", kRate);
    SinkCounter sink(server->fifo());
    ASSERT_TRUE(sink.ok());

    const auto took = runOnWorker([&] { playSound(wav); });
    spinEvents(400ms); // what the sink still has in hand
    sink.stop();

    EXPECT_GE(took, 900ms) << "returned before the sound had been played";
    EXPECT_LT(took, 5s);
    // The back end ends a sound by the clock and may drop its last few tens of milliseconds
    // (more on a busy machine); a sound cut short by a fifth (what QSoundEffect does to a
    // one-second sound) or played twice fails here.
    EXPECT_GE(sink.loudFrames(), kRate * 85 / 100);
    EXPECT_LE(sink.loudFrames(), kRate);
    EXPECT_EQ(sink.loudSpan(), sink.loudFrames()) << "the sound arrived with a gap";
}

TEST_F(SoundPlayback, OnTheUiThreadItPlaysToItsEndToo) {
    const std::string wav = writeWav("half a second.wav", kRate / 2);
    SinkCounter sink(server->fifo());
    ASSERT_TRUE(sink.ok());

    QElapsedTimer t;
    t.start();
    playSound(wav);
    const qint64 took = t.elapsed();
    spinEvents(400ms);
    sink.stop();

    EXPECT_GE(took, 450);
    EXPECT_GE(sink.loudFrames(), kRate / 2 * 7 / 10);
    EXPECT_LE(sink.loudFrames(), kRate / 2);
    EXPECT_EQ(sink.loudSpan(), sink.loudFrames());
}

// Each unplayable file ends the wait at once, plays nothing, and leaves the player good for
// the next real sound.
TEST_F(SoundPlayback, FileThatCannotBePlayedEndsTheWaitSilently) {
    files.write("notes.wav", "This is a text file, not a sound.\n");
    files.write("empty.wav", "");
    files.write("truncated.wav", squareWaveWav(kRate).substr(0, 30));
    const std::string cases[] = {
        (files / "notes.wav").string(),
        (files / "empty.wav").string(),
        (files / "truncated.wav").string(),
        (files / "missing.wav").string(),
    };
    const std::string good = writeWav("good.wav", kRate / 2);
    SinkCounter sink(server->fifo());
    ASSERT_TRUE(sink.ok());
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        const long before = sink.loudFrames();
        EXPECT_LT(runOnWorker([&] { playSound(file); }), 3s);
        spinEvents(100ms);
        EXPECT_EQ(sink.loudFrames(), before);

        EXPECT_GE(runOnWorker([&] { playSound(good); }), 450ms);
        spinEvents(300ms);
        EXPECT_GE(sink.loudFrames() - before, kRate / 2 / 2);
    }
}

// A source that starts and then delivers nothing more: the wait ends on the stall rule.
TEST_F(SoundPlayback, StalledSourceEndsTheWait) {
    // The player may close its end before the writer below has written everything.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string fifo = (files / "stalled.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> release{false};
    std::thread writer([&] {
        // Opens as soon as the player has the FIFO open for reading; gives up when released.
        int fd = -1;
        while (fd < 0) {
            if (release)
                return;
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(10ms);
        }
        ::fcntl(fd, F_SETFL, 0);
        // The header announces a whole minute; a fifth of a second follows, then nothing.
        std::string wav = squareWaveWav(kRate / 5);
        const uint32_t announced = uint32_t(kRate) * 4 * 60;
        for (int i = 0; i < 4; ++i) {
            wav[40 + i] = char((announced >> (8 * i)) & 0xff);
            wav[4 + i] = char(((announced + 36) >> (8 * i)) & 0xff);
        }
        [[maybe_unused]] const ssize_t written = ::write(fd, wav.data(), wav.size());
        while (!release)
            std::this_thread::sleep_for(20ms);
        ::close(fd);
    });

    // Released from the worker: stopping the stalled player waits for the source to close.
    const auto took = runOnWorker([&] {
        playSound(fifo);
        release = true;
    });
    spinEvents(300ms);
    writer.join();

    EXPECT_GE(took, 3s) << "gave up before the stall limit";
    EXPECT_LT(took, 12s);
}

// No sound server: the test runs in a fresh process of its own, because Qt Multimedia looks
// for the server only once per process.
TEST(SoundWithoutDevice, IsUnavailableAndPlayReturnsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempDir dir;
            dir.write("client.conf", "autospawn = no\n");
            dir.write("tone.wav", squareWaveWav(kRate));
            qputenv("PULSE_SERVER",
                    QByteArray::fromStdString("unix:" + (dir / "no-such-socket").string()));
            qputenv("PULSE_CLIENTCONFIG",
                    QByteArray::fromStdString((dir / "client.conf").string()));
            selectSoundBackend();
            const int result = initSound();
            const bool available = soundAvailable();
            const auto took = runOnWorker([&] { playSound((dir / "tone.wav").string()); });
            std::cerr << "initSound " << result << " available " << available << " took "
                      << took.count() << " ms\n";
            std::exit(result == SoundNoOutput && !available && took < 100ms ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "initSound 3 available 0");
}

TEST(Beeper, WorkerBeepsRingOnTheUiThread) {
    std::atomic<int> rings{0};
    std::atomic<bool> offThread{false};
    QThread* ui = QThread::currentThread();
    SystemBeeper beeper([&] {
        if (QThread::currentThread() != ui)
            offThread = true;
        ++rings;
    });

    runOnWorker([&] {
        for (int i = 0; i < 3; ++i)
            beeper.beep();
    });
    spinEvents(50ms);
    EXPECT_EQ(rings, 3);
    EXPECT_FALSE(offThread);

    beeper.beep(); // on the UI thread it rings at once
    EXPECT_EQ(rings, 4);
}

} // namespace
