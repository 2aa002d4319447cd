#include "import/importsources.h"

#include "import/bookmarkreaders.h"

std::array<BookmarkFormat, kImportSourceCount>& importSources() {
    static std::array<BookmarkFormat, kImportSourceCount> table{{
        {"Hosts file", "hosts", readOtherHostsFile},
        {"Connexion Collection 1.x", "connex.htm", readConnexionHtml},
        {"FTP Browser", "ftpbaddr.ini", readFtpBrowserProfile},
        {"IBM WebExplorer", "explore.ini", readWebExplorerIni},
        {"Internet Explorer", "", readFavorites},
        {"Lookout/NetLookout", "lookout.dat", readLookout},
        {"Netscape Navigator 2.x - 4.x", "bookmark.htm", readAnchorHtml},
        {"Opera Web Browser 2.x", "opera.adr", readOperaV2},
        {"Opera Web Browser 3.x", "opera3.adr", readOperaV3},
        {"Powermarks 2.x", "pm20.htm", readAnchorHtml},
        {"VxFTP", "vxftp.ini", readVxFtpProfile},
        {"Web Navigator 1.x", "quiklist.txt", readQuickListV1},
        {"Web Navigator 2.x", "quiklist.dat", readQuickListV2},
        {"Other HTML", "*.html", readAnchorHtml},
    }};
    return table;
}
