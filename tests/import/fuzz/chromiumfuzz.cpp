// Fuzzes the reader of Chromium's Bookmarks file: any text either gives records or is refused
// with a reason, and a refusal adds nothing.
#include "import/browserbookmarks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    const Result outcome = parseChromiumBookmarks(json, list);
    if (list.empty() || list.front().hostName != "kept")
        std::abort();
    if (!outcome.ok && (outcome.message.empty() || list.size() != 1))
        std::abort();
    // Every record is a host name taken out of the text's URLs: never longer than the text.
    for (const auto& site : list) {
        if (site.hostName.size() > size + 4)
            std::abort();
    }
    return 0;
}
