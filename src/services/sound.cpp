#include "services/sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPluginLoader>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A player whose position and status have not moved for this long has stalled.
constexpr auto kStallLimit = 5s;
// The time an ending may take beyond the sound's own duration.
constexpr auto kEndingAllowance = 10s;
// A waiting thread gives up when the UI thread has shown no sign of life for this long (its
// event loop has stopped, or the player was destroyed before it saw the request).
constexpr auto kSilenceLimit = 10s;
constexpr int kWatchIntervalMs = 250;

const QByteArray kBackend = QByteArrayLiteral("gstreamer");

// One request to play a file, shared by the thread that waits and the UI thread.
class SoundJob {
public:
    explicit SoundJob(QUrl source)
        : source(std::move(source)) {}

    const QUrl source;
    // Set by a caller on the UI thread, which waits in a local event loop.
    std::function<void()> onDone;

    void sign() {
        std::lock_guard lock(m_mutex);
        m_lastSign = Clock::now();
    }
    void finish() {
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
        }
        m_changed.notify_all();
        if (onDone)
            onDone();
    }
    bool done() {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    // Waits until the job is finished or the UI thread has gone quiet.
    void wait() {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            const auto deadline = m_lastSign + kSilenceLimit;
            if (Clock::now() >= deadline)
                return;
            m_changed.wait_until(lock, deadline);
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    Clock::time_point m_lastSign = Clock::now();
};

// Lives on the UI thread and plays one job after the other, each with a player of its own: a
// pipeline that failed may still report errors after it was replaced, and those must not end
// the next sound.
class SoundPlayer final : public QObject {
public:
    explicit SoundPlayer(QObject* parent);
    ~SoundPlayer() override;

    void enqueue(std::shared_ptr<SoundJob> job);

private:
    void startNext();
    void playIfLoaded();
    void finishCurrent();
    void watch();
    void progressed() { m_lastProgress = Clock::now(); }

    QTimer m_watch;
    std::deque<std::shared_ptr<SoundJob>> m_queue;
    std::shared_ptr<SoundJob> m_current;
    QMediaPlayer* m_player = nullptr; // the current job's
    bool m_retiring = false;          // the last job's player is still being taken down
    bool m_playWhenLoaded = false;
    qint64 m_lastPosition = -1;
    Clock::time_point m_started;
    Clock::time_point m_lastProgress;
};

std::mutex g_playerMutex;
SoundPlayer* g_player = nullptr; // guarded by g_playerMutex
std::atomic<bool> g_available{false};

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent) {
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &SoundPlayer::watch);
}

SoundPlayer::~SoundPlayer() {
    {
        std::lock_guard lock(g_playerMutex);
        if (g_player == this)
            g_player = nullptr;
    }
    if (m_current)
        m_current->finish();
    for (const auto& job : m_queue)
        job->finish();
}

void SoundPlayer::enqueue(std::shared_ptr<SoundJob> job) {
    m_queue.push_back(std::move(job));
    if (!m_watch.isActive())
        m_watch.start();
    startNext();
}

void SoundPlayer::startNext() {
    if (m_current || m_retiring || m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    const std::shared_ptr<SoundJob> job = m_current;
    m_started = m_lastProgress = Clock::now();
    m_lastPosition = -1;

    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                progressed();
                playIfLoaded();
                if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                    finishCurrent();
            });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { progressed(); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            finishCurrent();
    });

    m_playWhenLoaded = true;
    m_player->setSource(job->source);
    // A source that cannot be opened may end the job inside setSource.
    if (m_current == job)
        playIfLoaded();
}

// The back end ends a sound by the clock, so a delay in starting the audio device is cut from
// the sound's end: starting only once the media is loaded, with the device ready, keeps that
// delay short.
void SoundPlayer::playIfLoaded() {
    if (m_playWhenLoaded && m_player->mediaStatus() == QMediaPlayer::LoadedMedia) {
        m_playWhenLoaded = false;
        m_player->play();
    }
}

void SoundPlayer::finishCurrent() {
    if (!m_current)
        return;
    m_playWhenLoaded = false;
    std::exchange(m_current, nullptr)->finish();
    QMediaPlayer* player = std::exchange(m_player, nullptr);
    disconnect(player, nullptr, this, nullptr);
    // Not inside the handler of the player's own signal; the next job waits until it is gone.
    m_retiring = true;
    QMetaObject::invokeMethod(
        this,
        [this, player] {
            player->stop();
            delete player;
            m_retiring = false;
            startNext();
        },
        Qt::QueuedConnection);
}

void SoundPlayer::watch() {
    for (const auto& job : m_queue)
        job->sign();
    if (!m_current) {
        if (m_queue.empty())
            m_watch.stop();
        return;
    }
    m_current->sign();
    const auto now = Clock::now();
    const qint64 position = m_player->position();
    if (position != m_lastPosition) {
        m_lastPosition = position;
        m_lastProgress = now;
    }
    const qint64 duration = m_player->duration();
    const bool stalled = now - m_lastProgress > kStallLimit;
    const bool overdue =
        duration > 0 && now - m_started > std::chrono::milliseconds(duration) + kEndingAllowance;
    if (stalled || overdue)
        finishCurrent();
}

// Qt Multimedia gives up the whole process when the chosen back end cannot be loaded, so that
// is tried here first with the plug-in loader.
bool backendLoadable() {
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir dir(path + QLatin1String("/multimedia"));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
            QPluginLoader loader(file.absoluteFilePath());
            const QJsonArray keys = loader.metaData()
                                        .value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            if (keys.contains(QString::fromLatin1(kBackend)) && loader.load())
                return true;
        }
    }
    return false;
}

void replacePlayer(SoundPlayer* player) {
    SoundPlayer* old = nullptr;
    {
        std::lock_guard lock(g_playerMutex);
        old = std::exchange(g_player, player);
    }
    delete old;
}

int unavailable(int result) {
    g_available = false;
    replacePlayer(nullptr);
    return result;
}

} // namespace

void selectSoundBackend() {
    qputenv("QT_MEDIA_BACKEND", kBackend);
}

int initSound() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return unavailable(SoundNoApplication);
    if (qgetenv("QT_MEDIA_BACKEND") != kBackend)
        selectSoundBackend();
    if (!backendLoadable())
        return unavailable(SoundNoBackend);
    if (QMediaDevices::audioOutputs().isEmpty())
        return unavailable(SoundNoOutput);
    if (!QMediaPlayer().isAvailable())
        return unavailable(SoundNoBackend);
    replacePlayer(new SoundPlayer(app));
    g_available = true;
    return SoundReady;
}

bool soundAvailable() {
    return g_available;
}

void playSound(const QString& soundFile) {
    if (!g_available || soundFile.isEmpty())
        return;
    auto job =
        std::make_shared<SoundJob>(QUrl::fromLocalFile(QFileInfo(soundFile).absoluteFilePath()));
    std::unique_lock lock(g_playerMutex);
    SoundPlayer* player = g_player;
    if (!player)
        return;
    if (QThread::currentThread() == player->thread()) {
        lock.unlock();
        QEventLoop loop;
        job->onDone = [&loop] { loop.quit(); };
        player->enqueue(job);
        if (!job->done())
            loop.exec();
        job->onDone = nullptr;
        return;
    }
    QMetaObject::invokeMethod(
        player, [player, job] { player->enqueue(job); }, Qt::QueuedConnection);
    lock.unlock();
    job->wait();
}

void playSound(const std::string& soundFile) {
    playSound(QFile::decodeName(QByteArray::fromStdString(soundFile)));
}
