// Times readAnchorHtml on a generated 20 MB Netscape-style bookmark file with 100,000 anchors
// and reports the peak memory of a process that does only that read. A second file, 20 MB that
// never closes its first tag, shows that a reader's memory doesn't grow with a token.
//
//   import_bench [directory for the generated files]   (default: the temporary directory)
#include "import/bookmarkreaders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kAnchors = 100000;
constexpr std::size_t kTargetSize = 20 * 1000 * 1000;

void writeNetscapeFile(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\nDo Not Edit! -->\n"
           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    const std::size_t perAnchor = kTargetSize / kAnchors;
    std::string line;
    for (int i = 0; i < kAnchors; ++i) {
        if (i % 100 == 0) {
            if (i > 0)
                out << "    </DL><p>\n";
            out << "    <DT><H3 ADD_DATE=\"915148800\">Folder " << i / 100
                << "</H3>\n    <DL><p>\n";
        }
        const std::string n = std::to_string(i);
        line = "        <DT><A HREF=\"http://host" + n + ".example.test/path/to/page" + n +
               ".html\" ADD_DATE=\"915148800\" LAST_VISIT=\"915148801\" "
               "LAST_MODIFIED=\"915148802\">Bookmark " +
               n + " ";
        // Title words fill each entry up to its share of the file.
        while (line.size() + 5 < perAnchor)
            line += "word ";
        line += "</A>\n";
        out << line;
    }
    out << "    </DL><p>\n</DL><p>\n";
}

void writeUnclosedTagFile(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<a href=\"http://never-closed.test/\" title=\"";
    const std::string chunk(64 * 1024, 'x');
    for (std::size_t written = 0; written < kTargetSize; written += chunk.size())
        out << chunk << '\n';
}

struct Run {
    double seconds = 0;
    std::size_t records = 0;
};

Run readOnce(const fs::path& path) {
    std::vector<ImportedSite> list;
    const auto start = std::chrono::steady_clock::now();
    readAnchorHtml(path, list);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), list.size()};
}

// Peak resident memory (KiB) of a fresh process of this program that does one read of `path`
// (or, with an empty path, nothing at all).
long childPeakKib(const char* self, const fs::path& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string file = path.string();
        ::execl(self, self, "--read", file.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read") {
        if (argv[2][0] != '\0')
            readOnce(argv[2]);
        return 0;
    }
    const char* self = "/proc/self/exe";
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path bookmarks = dir / "hostkite-bench-bookmark.htm";
    const fs::path unclosed = dir / "hostkite-bench-unclosed.htm";
    writeNetscapeFile(bookmarks);
    writeUnclosedTagFile(unclosed);

    std::vector<double> times;
    std::size_t records = 0;
    readOnce(bookmarks); // warm the page cache
    for (int i = 0; i < 5; ++i) {
        const Run run = readOnce(bookmarks);
        times.push_back(run.seconds);
        records = run.records;
    }
    std::sort(times.begin(), times.end());

    std::printf("Netscape-style file: %.1f MB, %d anchors, %zu records\n",
                double(fs::file_size(bookmarks)) / 1e6, kAnchors, records);
    std::printf("readAnchorHtml: best %.3f s, median %.3f s, worst %.3f s (5 runs)\n",
                times.front(), times[times.size() / 2], times.back());
    std::printf("peak memory of a process doing one read: %ld KiB (the same process reading "
                "nothing: %ld KiB)\n",
                childPeakKib(self, bookmarks), childPeakKib(self, ""));
    const Run unclosedRun = readOnce(unclosed);
    std::printf("20 MB tag that never closes: %.3f s, %zu records, peak %ld KiB\n",
                unclosedRun.seconds, unclosedRun.records, childPeakKib(self, unclosed));

    std::error_code ec;
    fs::remove(bookmarks, ec);
    fs::remove(unclosed, ec);
    return 0;
}
