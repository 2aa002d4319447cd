// The main window over a large HOSTS file: time from the start of the process to the first
// frame that shows the filled list, the cost of scrolling a page and of selecting a row, of
// typing a text into the find field key by key, and the longest stall of the event loop during
// a Verify All over every entry (its review, Apply of every new address and its write included).
// Lookups are answered at once by a table, so the figures are the window's own.
//
//   window_bench [lines]     (run under Xvfb or with QT_QPA_PLATFORM=offscreen)
#include "benchwindow.h"
#include "dialogs/verifyreviewdialog.h"
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "verify/resolver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every name resolves, to an address other than the one in the file, so that every row
// changes during the run.
class InstantResolver final : public Resolver {
public:
    std::optional<std::string> addressOf(const std::string&, AddressFamily,
                                         LookupFailure*) const override {
        return std::string("198.51.100.2");
    }
    std::optional<std::string> nameOf(const std::string&, LookupFailure*) const override {
        return "x.test";
    }
};

double processAgeMs() {
    // The process's start time, from /proc, against the clock the kernel counts it in.
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    const double startTicks = std::stod(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK)) * 1000.0;
}

void writeHosts(const fs::path& path, int lines) {
    std::mt19937 random(42);
    std::ofstream out(path);
    out << "# a large block list\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n";
    for (int i = 0; i < lines; ++i) {
        std::string name;
        const int n = 6 + static_cast<int>(random() % 14);
        for (int k = 0; k < n; ++k)
            name.push_back("abcdefghijklmnopqrstuvwxyz0123456789-"[random() % 37]);
        // Not the block list's 0.0.0.0, which is never looked up: every row is to change.
        out << "203.0.113.7 " << name << (random() % 2 ? ".com\n" : ".example.net\n");
    }
}

double threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// Records the gaps between ticks of a 5 ms timer on the UI thread: the longest ones, each with
// the time since the start at which it began, say when the window stood still. The UI thread's
// own CPU time in each gap tells its work from waiting for a core: on a loaded machine a gap
// can be long with the thread doing nothing.
class StallMeter : public QObject {
public:
    struct Gap {
        qint64 wallNs;
        qint64 startNs;
        double cpuNs;
        bool operator>(const Gap& other) const { return wallNs > other.wallNs; }
    };
    StallMeter() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuNs();
            m_gaps.push_back({now - m_last, m_last, cpu - m_lastCpu});
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_gaps.clear();
        m_timer.start();
    }
    double longestMs() {
        std::sort(m_gaps.begin(), m_gaps.end(), std::greater<>());
        return m_gaps.empty() ? 0 : m_gaps.front().wallNs / 1e6;
    }
    double mostCpuMs() const {
        double most = 0;
        for (const Gap& gap : m_gaps)
            most = std::max(most, gap.cpuNs);
        return most / 1e6;
    }
    // "length (CPU) at start" of the longest gaps, longest first.
    std::string longestGaps(std::size_t n) {
        longestMs();
        std::string text;
        for (std::size_t i = 0; i < std::min(n, m_gaps.size()); ++i)
            text += std::to_string(m_gaps[i].wallNs / 1000000) + " ms (CPU " +
                    std::to_string(static_cast<long>(m_gaps[i].cpuNs / 1e6)) + " ms) at " +
                    std::to_string(m_gaps[i].startNs / 1000000) + " ms; ";
        return text;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    std::vector<Gap> m_gaps;
};

// Median and longest of a series of times.
std::pair<double, double> medianAndMax(std::vector<double> ms) {
    if (ms.empty())
        return {0, 0};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Runs the event loop for `ms` milliseconds.
void processFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void pressKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

struct FindFigures {
    std::vector<double> filterNow;  // the filter applied and painted at every key
    std::vector<double> keyInField; // a key typed into the find field, painted
    double longestStall = 0;        // of the event loop while typing, until the rows show
    double lastKeyToRows = 0;       // from the last key to the filtered rows painted
    int rowsShown = 0;
    double clearMs = 0; // Esc: every row back, painted
};

// Types `typed` key by key, as a quick typist would (one key every 120 ms): first straight into
// the filter at every key, then into the find field as the window has it.
FindFigures typeIntoFind(MainWindow* window, const QString& typed) {
    FindFigures figures;
    QTreeView* list = window->hostList();
    HostFilterModel* filter = window->filterModel();
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        QElapsedTimer t;
        t.start();
        filter->setText(typed.left(n));
        list->viewport()->repaint();
        figures.filterNow.push_back(t.nsecsElapsed() / 1e6);
    }
    filter->setText(QString());
    QCoreApplication::processEvents();

    QLineEdit* field = window->findField();
    window->find();
    StallMeter meter;
    meter.start();
    QElapsedTimer sinceLastKey;
    for (const QChar c : typed) {
        sinceLastKey.start();
        QElapsedTimer t;
        t.start();
        const int key = c.isLetter()  ? Qt::Key_A + (c.toLower().unicode() - u'a')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - u'0')
                                      : Qt::Key_Period;
        pressKey(field, key, QString(c));
        list->viewport()->repaint();
        figures.keyInField.push_back(t.nsecsElapsed() / 1e6);
        processFor(120);
    }
    while (filter->text() != typed)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    list->viewport()->repaint();
    figures.lastKeyToRows = sinceLastKey.nsecsElapsed() / 1e6;
    processFor(50);
    figures.longestStall = meter.longestMs();
    figures.rowsShown = filter->rowCount();

    QElapsedTimer t;
    t.start();
    pressKey(field, Qt::Key_Escape);
    list->viewport()->repaint();
    figures.clearMs = t.nsecsElapsed() / 1e6;
    return figures;
}

void printFind(const QString& typed, const FindFigures& f) {
    const auto [nowMedian, nowMax] = medianAndMax(f.filterNow);
    const auto [keyMedian, keyMax] = medianAndMax(f.keyInField);
    std::printf("find \"%s\" (%d rows match), %zu keys: filtered at every key: median %.1f ms, "
                "max %.1f ms; typed into the find field: median %.2f ms, max %.2f ms a key, rows "
                "shown %.0f ms after the last key, longest stall %.1f ms; Esc shows every row in "
                "%.1f ms\n",
                qPrintable(typed), f.rowsShown, f.keyInField.size(), nowMedian, nowMax, keyMedian,
                keyMax, f.lastKeyToRows, f.longestStall, f.clearMs);
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 170000;
    const fs::path dir = fs::temp_directory_path() / "hostkite-window-bench";
    fs::create_directories(dir);
    writeHosts(dir / "hosts", lines);
    const double generatedAt = processAgeMs();

    QApplication application(argc, argv);
    static InstantResolver resolver;
    const BenchWindow bench = openBenchWindow(dir, resolver);
    App* app = bench.app;
    MainWindow* window = bench.window;

    // The first frame that shows rows.
    double firstFrame = -1;
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (firstFrame < 0 && window->model()->rowCount() > 0)
            firstFrame = processAgeMs();
    };
    window->hostList()->viewport()->installEventFilter(&watch);
    QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);
    while (firstFrame < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Scrolling a page and selecting a row, each painted at once.
    QTreeView* list = window->hostList();
    QScrollBar* bar = list->verticalScrollBar();
    double scrollWorst = 0, scrollTotal = 0, selectWorst = 0, selectTotal = 0;
    const int rounds = 50;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + bar->pageStep());
        list->viewport()->repaint();
        const double scroll = t.nsecsElapsed() / 1e6;
        scrollWorst = std::max(scrollWorst, scroll);
        scrollTotal += scroll;

        t.restart();
        const QModelIndex row = list->indexAt(QPoint(5, 5 + (i % 10) * 18));
        list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        list->viewport()->repaint();
        const double select = t.nsecsElapsed() / 1e6;
        selectWorst = std::max(selectWorst, select);
        selectTotal += select;
    }

    // Typing into the find field: a text most rows have, then one that few have.
    const QString findTexts[] = {QStringLiteral("example.net"), QStringLiteral("qz7")};
    std::vector<std::pair<QString, FindFigures>> finds;
    for (const QString& typed : findTexts)
        finds.emplace_back(typed, typeIntoFind(window, typed));

    // The write alone, as SaveHostsEvent does it (the first one also keeps the backup copy).
    double firstWrite, laterWrite;
    {
        QElapsedTimer t;
        t.start();
        window->saveHosts();
        firstWrite = t.nsecsElapsed() / 1e6;
        t.restart();
        window->saveHosts();
        laterWrite = t.nsecsElapsed() / 1e6;
    }

    // Verify All with the event loop watched, until the final write is done.
    StallMeter meter;
    bool written = false;
    const auto before = fs::last_write_time(dir / "hosts");
    meter.start();
    QElapsedTimer runClock;
    runClock.start();
    // As the menu's Verify All does it, with the state kept for undo.
    QAction* verifyAll = window->findChild<QAction*>(QStringLiteral("verifyAllAction"));
    verifyAll->trigger();
    // Every address is new: the run ends with its review, where Apply takes them all.
    double reviewMs = -1;
    while (!written) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (VerifyReviewDialog* review = window->review(); review && review->isVisible()) {
            reviewMs = runClock.nsecsElapsed() / 1e6;
            review->applyButton()->click();
        }
        std::error_code ec;
        written = fs::exists(dir / "hosts", ec) &&
                  fs::last_write_time(dir / "hosts", ec) != before && verifyAll->isEnabled() &&
                  app->table.runLock.tryLock();
        if (written)
            app->table.runLock.unlock();
    }
    for (int i = 0; i < 20; ++i) // the last row updates
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double runMs = runClock.nsecsElapsed() / 1e6;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows: %d (generating the file took %.0f ms of the process's life)\n",
                window->model()->rowCount(), generatedAt);
    std::printf("process start to first frame with the filled list: %.0f ms "
                "(%.0f ms after the file was generated)\n",
                firstFrame, firstFrame - generatedAt);
    std::printf("scroll a page and paint: mean %.2f ms, worst %.2f ms over %d\n",
                scrollTotal / rounds, scrollWorst, rounds);
    std::printf("select a row and paint: mean %.2f ms, worst %.2f ms over %d\n",
                selectTotal / rounds, selectWorst, rounds);
    for (const auto& [typed, figures] : finds)
        printFind(typed, figures);
    std::printf("Verify All over every entry to its review: %.0f ms; with Apply of every new "
                "address and its write: %.0f ms; longest stall of the event loop: %.1f ms\n",
                reviewMs, runMs, meter.longestMs());
    std::printf("longest stalls: %s\n", meter.longestGaps(5).c_str());
    std::printf("most CPU time the UI thread spent between two ticks: %.1f ms\n",
                meter.mostCpuMs());
    std::printf("HOSTS write on the UI thread: first %.1f ms (with the backup), then %.1f ms\n",
                firstWrite, laterWrite);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
