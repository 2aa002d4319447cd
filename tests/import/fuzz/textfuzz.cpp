// Fuzzes the line-oriented bookmark readers, the shortcut reader and the Favorites walk.
#include "fuzztempfile.h"
#include "import/bookmarkreaders.h"

#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// A Favorites folder with the input as a shortcut at the top and one level down.
const std::filesystem::path& favoritesTree(const uint8_t* data, size_t size) {
    static const std::filesystem::path root = [] {
        const auto dir = fuzzScratchDir() / "favorites";
        std::filesystem::create_directories(dir / "sub");
        return dir;
    }();
    for (const char* name : {"top.URL", "sub/inner.url"}) {
        std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto& path = fuzzInputFile(data, size);
    const ImportedSite before{"kept.test", "192.0.2.1", "", {}};
    for (BookmarkReader reader : {readWebExplorerIni, readQuickListV1, readQuickListV2, readOperaV2,
                                  readOperaV3, readLookout, readUrlShortcut}) {
        std::vector<ImportedSite> list{before};
        check(reader(path, list));
        // Records are only appended, and every host name is a piece of the file.
        check(!list.empty() && list.front() == before);
        for (std::size_t i = 1; i < list.size(); ++i)
            check(input.find(list[i].hostName) != std::string_view::npos);
    }

    // The walk reads both copies, and nothing else.
    std::vector<ImportedSite> one;
    readUrlShortcut(path, one);
    std::vector<ImportedSite> walked;
    check(readFavorites(favoritesTree(data, size), walked));
    check(walked.size() == 2 * one.size());
    for (std::size_t i = 0; i < one.size(); ++i)
        check(walked[i] == one[i] && walked[one.size() + i] == one[i]);
    return 0;
}
