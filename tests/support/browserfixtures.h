#pragma once

// Bookmark files of today's browsers, made by the tests themselves: a places.sqlite with the
// part of Firefox's schema that bookmarks live in, and a Chromium Bookmarks file.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace browserfixtures {

// Qt loads its SQL drivers only with an application object; core tests have none of their own.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "hostkite-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// One row of moz_bookmarks: a bookmark (url set) or a folder (url empty) below `parent`.
struct Mark {
    int id;
    int parent;
    int position;
    std::string url; // empty: a folder
    std::string guid = {};
};

// The roots every places.sqlite has, with Firefox's ids and guids.
inline std::vector<Mark> placesRoots() {
    return {{1, 0, 0, "", "root________"}, {2, 1, 0, "", "menu________"},
            {3, 1, 1, "", "toolbar_____"}, {4, 1, 2, "", "tags________"},
            {5, 1, 3, "", "unfiled_____"}, {6, 1, 4, "", "mobile______"}};
}

// A connection of its own on `path`, for a test that keeps it open (to hold a lock).
class PlacesConnection {
public:
    // `options`: Qt's connection options ("QSQLITE_BUSY_TIMEOUT=0").
    explicit PlacesConnection(const std::filesystem::path& path, const QString& options = {})
        : m_name(QStringLiteral("fixture-%1").arg(serial()++)) {
        ensureCoreApplication();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QString::fromStdString(path.string()));
        db.setConnectOptions(options);
        m_open = db.open();
    }
    ~PlacesConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    PlacesConnection(const PlacesConnection&) = delete;
    PlacesConnection& operator=(const PlacesConnection&) = delete;

    bool isOpen() const { return m_open; }
    // Runs `sql`; the error text, empty when it went well.
    std::string exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(sql))
            return {};
        return query.lastError().text().toStdString();
    }
    std::string add(const Mark& mark) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        int fk = 0;
        if (!mark.url.empty()) {
            // A place is one URL; a tag's row refers to the bookmark's place.
            query.prepare(QStringLiteral("INSERT OR IGNORE INTO moz_places (url, title, guid, "
                                         "url_hash) VALUES (?, ?, ?, 0)"));
            query.addBindValue(QString::fromStdString(mark.url));
            query.addBindValue(QStringLiteral("title"));
            query.addBindValue(QStringLiteral("place%1").arg(mark.id));
            if (!query.exec())
                return query.lastError().text().toStdString();
            query.prepare(QStringLiteral("SELECT id FROM moz_places WHERE url = ?"));
            query.addBindValue(QString::fromStdString(mark.url));
            if (!query.exec() || !query.next())
                return query.lastError().text().toStdString();
            fk = query.value(0).toInt();
        }
        query.prepare(QStringLiteral(
            "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid, dateAdded) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"));
        query.addBindValue(mark.id);
        query.addBindValue(mark.url.empty() ? 2 : 1);
        query.addBindValue(mark.url.empty() ? QVariant() : QVariant(fk));
        query.addBindValue(mark.parent);
        query.addBindValue(mark.position);
        query.addBindValue(QStringLiteral("title"));
        query.addBindValue(mark.guid.empty() ? QStringLiteral("mark%1").arg(mark.id)
                                             : QString::fromStdString(mark.guid));
        if (!query.exec())
            return query.lastError().text().toStdString();
        return {};
    }

private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    QString m_name;
    bool m_open = false;
};

// The tables as Firefox creates them, less the columns and indexes that bookmarks don't use.
inline std::string createPlacesSchema(PlacesConnection& db) {
    for (const char* sql : {
             "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
             "LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER "
             "DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 "
             "NOT NULL, last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT "
             "NULL, url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url "
             "TEXT, origin_id INTEGER)",
             "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER "
             "DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id "
             "INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, "
             "syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL "
             "DEFAULT 1)",
             "CREATE UNIQUE INDEX moz_places_url_uniqueindex ON moz_places (url)",
             "CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid)",
         }) {
        if (auto error = db.exec(QLatin1String(sql)); !error.empty())
            return error;
    }
    return {};
}

// A places.sqlite at `path` with the roots and `marks`; the error text, empty when made.
inline std::string writePlaces(const std::filesystem::path& path, const std::vector<Mark>& marks) {
    std::filesystem::create_directories(path.parent_path());
    PlacesConnection db(path);
    if (!db.isOpen())
        return "cannot create " + path.string();
    if (auto error = createPlacesSchema(db); !error.empty())
        return error;
    for (const auto& list : {placesRoots(), marks}) {
        for (const Mark& mark : list) {
            if (auto error = db.add(mark); !error.empty())
                return error;
        }
    }
    return {};
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A Bookmarks file as Chromium writes it: a bar with a nested folder, other and mobile
// bookmarks, and the fields around them that the reader passes over.
inline std::string chromiumBookmarksJson() {
    return R"({
   "checksum": "0123456789abcdef0123456789abcdef",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13300000000000000", "guid": "a1", "id": "5",
            "name": "One", "type": "url", "url": "https://one.test/start"
         }, {
            "children": [ {
               "id": "7", "name": "Deep", "type": "url", "url": "http://deep.test:8080/x"
            }, {
               "id": "8", "name": "Files", "type": "url", "url": "file:///home/user/x.html"
            } ],
            "id": "6", "name": "Folder", "type": "folder"
         }, {
            "id": "9", "name": "Two", "type": "url", "url": "ftp://two.test/pub"
         } ],
         "id": "1", "name": "Bookmarks bar", "type": "folder"
      },
      "other": {
         "children": [ { "id": "10", "name": "Other", "type": "url", "url": "https://other.test/" } ],
         "id": "2", "name": "Other bookmarks", "type": "folder"
      },
      "synced": {
         "children": [ { "id": "11", "name": "Phone", "type": "url", "url": "https://phone.test/" } ],
         "id": "3", "name": "Mobile bookmarks", "type": "folder"
      }
   },
   "sync_metadata": "c29tZQ==",
   "version": 1
})";
}

// The host names of chromiumBookmarksJson(), in order.
inline std::vector<std::string> chromiumBookmarksHosts() {
    return {"one.test", "deep.test", "two.test", "other.test", "phone.test"};
}

} // namespace browserfixtures
