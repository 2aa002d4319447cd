/*
 * Adds a URL's host name to the list, or nothing when its scheme is not recognised.
 */
#include "import/bookmarkreaders.h"
#include "import/urlrules.h"

bool appendUrlSite(std::string_view url, std::vector<ImportedSite>& list) {
    auto host = hostOfUrl(url);
    if (!host)
        return false;
    list.push_back(ImportedSite{std::move(*host), {}, {}, {}});
    return true;
}
