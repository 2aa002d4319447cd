// What marking duplicate host names costs the window on a large block list: counting the names
// while the list fills, switching an entry on or off with its check box (one undo step, the
// rows whose mark flips redrawn, the file written), and "Show duplicates only".
//
//   duplicates_bench [lines]     (QT_QPA_PLATFORM=offscreen)
#include "benchwindow.h"
#include "hosts/duplicatenames.h"
#include "hosts/hosttable.h"
#include "mainwin/hostfiltermodel.h"
#include "mainwin/hosttablemodel.h"
#include "verify/resolver.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A block list: random names, one in 50 an earlier name again in upper case (a duplicate),
// one in 100 switched off.
void writeHosts(const fs::path& path, int lines) {
    std::mt19937 random(7);
    std::ofstream out(path);
    out << "# a large block list\n127.0.0.1 localhost\n";
    std::vector<std::string> names;
    for (int i = 0; i < lines; ++i) {
        std::string name;
        if (i % 50 == 49) {
            name = names[random() % names.size()];
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        } else {
            const int n = 6 + static_cast<int>(random() % 14);
            for (int k = 0; k < n; ++k)
                name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
            name += ".example";
            names.push_back(name);
        }
        out << (i % 100 == 99 ? "# " : "") << "0.0.0.0 " << name << "\n";
    }
}

struct Figures {
    double total = 0;
    double worst = 0;
    int count = 0;
    void add(double ms) {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    void print(const char* what) const {
        std::printf("%s: mean %.2f ms, worst %.2f ms over %d\n", what, count ? total / count : 0,
                    worst, count);
    }
};

// Runs the event loop until nothing has been redrawn for a while; the time from `clock`'s
// start to the model's last dataChanged.
double untilQuiet(HostTableModel* model, const QElapsedTimer& clock) {
    double last = clock.nsecsElapsed() / 1e6;
    const auto connection = QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                                             [&] { last = clock.nsecsElapsed() / 1e6; });
    QElapsedTimer quiet;
    quiet.start();
    double seen = last;
    while (quiet.elapsed() < 60) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (last != seen) {
            seen = last;
            quiet.restart();
        }
    }
    QObject::disconnect(connection);
    return last;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 170000;
    const fs::path dir = fs::temp_directory_path() / "hostkite-duplicates-bench";
    fs::create_directories(dir);
    writeHosts(dir / "hosts", lines);

    QApplication application(argc, argv);
    static NoResolver resolver;
    const BenchWindow bench = openBenchWindow(dir, resolver);
    App* app = bench.app;
    MainWindow* window = bench.window;
    HostTableModel* model = window->model();

    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(window, &MainWindow::startup, Qt::QueuedConnection);
    while (model->rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double filled = clock.nsecsElapsed() / 1e6;

    // The marking's share of the filling: the same counting alone, as the model does it.
    Figures counting;
    for (int round = 0; round < 5; ++round) {
        clock.restart();
        DuplicateNames names;
        names.reserve(app->table.size());
        for (const auto& entry : app->table)
            names.add(DuplicateNames::keyOf(*entry));
        counting.add(clock.nsecsElapsed() / 1e6);
    }

    // Rows to switch: some whose name another entry has (its mark flips), some without.
    std::vector<int> twins, singles;
    for (int row = 0; row < model->rowCount() && (twins.size() < 20 || singles.size() < 20);
         ++row) {
        if (model->entryAt(row)->disabled())
            continue;
        std::vector<int>& rows = model->isDuplicate(row) ? twins : singles;
        if (rows.size() < 20)
            rows.push_back(row);
    }
    auto switchRows = [&](const std::vector<int>& rows, Figures& call, Figures& redraw) {
        for (int row : rows) {
            for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
                const QModelIndex cell = model->index(row, HostTableModel::HostColumn);
                clock.restart();
                model->setData(cell, state, Qt::CheckStateRole);
                call.add(clock.nsecsElapsed() / 1e6);
                redraw.add(untilQuiet(model, clock));
            }
        }
    };
    Figures twinCall, twinRedraw, singleCall, singleRedraw;
    switchRows(twins, twinCall, twinRedraw);
    switchRows(singles, singleCall, singleRedraw);

    Figures filterOn, filterOff;
    for (int round = 0; round < 5; ++round) {
        clock.restart();
        window->duplicatesOnlyBox()->setChecked(true);
        QCoreApplication::processEvents();
        filterOn.add(clock.nsecsElapsed() / 1e6);
        const int shown = window->filterModel()->rowCount();
        if (round == 0)
            std::printf("rows: %d, of them duplicates: %d (%zu names)\n", model->rowCount(), shown,
                        model->duplicatedNames());
        clock.restart();
        window->duplicatesOnlyBox()->setChecked(false);
        QCoreApplication::processEvents();
        filterOff.add(clock.nsecsElapsed() / 1e6);
    }
    // For comparison: the find field's filter over as many rows, without the marks.
    Figures findOn, findOff;
    for (int round = 0; round < 5; ++round) {
        clock.restart();
        window->filterModel()->setText(QStringLiteral("q1"));
        QCoreApplication::processEvents();
        findOn.add(clock.nsecsElapsed() / 1e6);
        clock.restart();
        window->filterModel()->setText(QString());
        QCoreApplication::processEvents();
        findOff.add(clock.nsecsElapsed() / 1e6);
    }
    // Switching while only the duplicates are shown: the proxy takes the row out.
    window->duplicatesOnlyBox()->setChecked(true);
    QCoreApplication::processEvents();
    Figures filteredCall, filteredRedraw;
    switchRows(
        std::vector<int>(twins.begin(), twins.begin() + std::min<std::size_t>(5, twins.size())),
        filteredCall, filteredRedraw);

    std::printf("start to filled list (file read, rows counted and marked): %.0f ms\n", filled);
    counting.print("of which counting the names for the marks");
    twinCall.print("switch a duplicate's box: the click (undo step, write queued)");
    twinRedraw.print("  until the last redrawn row (its twins' marks flip)");
    singleCall.print("switch a unique name's box: the click");
    singleRedraw.print("  until the last redrawn row");
    filterOn.print("tick Show duplicates only");
    filterOff.print("clear Show duplicates only");
    findOn.print("for comparison, find \"q1\"");
    findOff.print("and clear it");
    filteredCall.print("switch a duplicate's box while only duplicates are shown: the click");
    filteredRedraw.print("  until the last redrawn row");
    return 0;
}
