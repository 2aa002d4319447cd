#include "import/bookmarkreaders.h"
#include "import/browserbookmarks.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Every bookmark in the order the browser's library shows them: a walk of the folder tree
// from the root, each folder's items by position. The tags root is not entered: a tag is kept
// as a bookmark row below it that repeats a bookmark. The depth bound ends the walk in a
// damaged file whose folders contain one another.
constexpr const char* kBookmarksQuery = R"(
    WITH RECURSIVE tree(id, type, fk, sortkey, depth) AS (
        SELECT id, type, fk, '', 0 FROM moz_bookmarks WHERE guid = 'root________'
        UNION ALL
        SELECT b.id, b.type, b.fk, tree.sortkey || printf('%010d.', b.position), tree.depth + 1
        FROM moz_bookmarks AS b JOIN tree ON b.parent = tree.id
        WHERE tree.type = 2 AND tree.depth < 200 AND b.guid IS NOT 'tags________')
    SELECT p.url FROM tree JOIN moz_places AS p ON p.id = tree.fk
    WHERE tree.type = 1
    ORDER BY tree.sortkey, tree.id)";

std::string describe(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text.toStdString();
}

// SQLite's file header; anything else is no database, however large.
bool hasSqliteHeader(const fs::path& path) {
    static constexpr char kMagic[] = "SQLite format 3";
    char header[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(header, sizeof header);
    return in.gcount() == static_cast<std::streamsize>(sizeof header) &&
           std::equal(std::begin(header), std::end(header), std::begin(kMagic));
}

Result queryCopy(const QString& file, std::vector<ImportedSite>& found) {
    // A connection of its own for each read: readers may run on several threads at once.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("hostkite-places-%1").arg(++serial);
    Result outcome;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            outcome = Result::failure(
                "Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)");
        } else {
            db.setDatabaseName(file);
            if (!db.open()) {
                outcome = Result::failure(describe(db.lastError()));
            } else {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                if (!query.exec(QLatin1String(kBookmarksQuery))) {
                    outcome = Result::failure("not a Firefox bookmarks database (" +
                                              describe(query.lastError()) + ")");
                } else {
                    while (query.next())
                        appendUrlSite(query.value(0).toByteArray().toStdString(), found);
                    // A damaged page can end the rows early: that is no complete read.
                    if (query.lastError().isValid())
                        outcome = Result::failure(describe(query.lastError()));
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

} // namespace

Result readFirefoxPlaces(const fs::path& path, std::vector<ImportedSite>& list) {
    if (auto refused = refuseBrowserFile(path, kFirefoxPlacesLimit, "a places database");
        !refused.ok)
        return refused;
    std::error_code ec;
    {
        std::ifstream probe(path, std::ios::binary);
        if (!probe)
            return Result::failure(path.string() + ": cannot be opened");
    }
    if (!hasSqliteHeader(path))
        return Result::failure(path.string() + " is not an SQLite database");

    QTemporaryDir copyDir;
    if (!copyDir.isValid())
        return Result::failure("no temporary directory for a copy: " +
                               copyDir.errorString().toStdString());
    const fs::path copy = fs::path(copyDir.path().toStdString()) / "places.sqlite";
    fs::copy_file(path, copy, ec);
    if (ec)
        return Result::failure("cannot copy " + path.string() + ": " + ec.message());
    // What Firefox wrote since its last checkpoint is still in the log beside the file.
    fs::path wal = path;
    wal += "-wal";
    if (fs::is_regular_file(wal, ec)) {
        fs::path walCopy = copy;
        walCopy += "-wal";
        fs::copy_file(wal, walCopy, ec);
        if (ec)
            return Result::failure("cannot copy " + wal.string() + ": " + ec.message());
    }
    std::vector<ImportedSite> found;
    Result outcome = queryCopy(QString::fromStdString(copy.string()), found);
    if (!outcome.ok)
        return outcome.within(path.string() + ": ");
    list.insert(list.end(), std::make_move_iterator(found.begin()),
                std::make_move_iterator(found.end()));
    return outcome;
}

bool readFirefoxBookmarks(const fs::path& path, std::vector<ImportedSite>& list) {
    return readFirefoxPlaces(path, list).ok;
}
