/*
 * Turns a Chromium bookmarks file into import records. The file is checked for kind and size, read
 * into memory, parsed as JSON and walked from its roots down through the folders, and each URL
 * bookmark is offered to appendUrlSite. Records gather in a local list that joins the caller's
 * only after the whole walk has succeeded, so a failure leaves the caller's list as it was. The
 * size and kind check is also used by the Firefox reader.
 */
#include "import/bookmarkreaders.h"
#include "import/browserbookmarks.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace fs = std::filesystem;

namespace {

const char* const kShape = "not a bookmarks file of Chromium or a browser built on it: ";

// The roots in the order the browser shows them; any other root follows, by name.
bool rootBefore(const QString& a, const QString& b) {
    static const QLatin1String order[] = {QLatin1String("bookmark_bar"), QLatin1String("other"),
                                          QLatin1String("synced")};
    // Known roots get 0, 1 and 2 and any other name gets 3, so unknown roots tie on rank and are
    // then compared by name.
    auto rank = [](const QString& name) {
        int r = 0;
        for (const QLatin1String& known : order) {
            if (name == known)
                return r;
            ++r;
        }
        return r;
    };
    const int ra = rank(a);
    const int rb = rank(b);
    return ra != rb ? ra < rb : a < b;
}

} // namespace

Result parseChromiumBookmarks(std::string_view json, std::vector<ImportedSite>& list) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parseError);
    if (document.isNull()) {
        return Result::failure(kShape + parseError.errorString().toStdString() + " at byte " +
                               std::to_string(parseError.offset));
    }
    const QJsonValue roots = document.object().value(QLatin1String("roots"));
    // For a document that is an array, object() is empty and "roots" is undefined, so this one
    // message covers both a wrong top level and a missing key.
    if (!document.isObject() || !roots.isObject())
        return Result::failure(std::string(kShape) + "it has no \"roots\" object");

    QStringList rootNames = roots.toObject().keys();
    std::sort(rootNames.begin(), rootNames.end(), rootBefore);
    // Depth first, in the order shown; a stack rather than recursion, whatever the nesting.
    std::vector<QJsonValue> pending;
    // Pushed in reverse, because the stack gives back the last one first: the bookmark bar is
    // pushed last and walked first.
    for (auto name = rootNames.crbegin(); name != rootNames.crend(); ++name) {
        // Anything but a folder among the roots is the browser's bookkeeping.
        const QJsonValue root = roots.toObject().value(*name);
        if (root.isObject())
            pending.push_back(root);
    }
    std::vector<ImportedSite> found;
    while (!pending.empty()) {
        const QJsonValue value = std::move(pending.back());
        pending.pop_back();
        if (!value.isObject())
            return Result::failure(std::string(kShape) + "a bookmark is no JSON object");
        const QJsonObject node = value.toObject();
        if (node.value(QLatin1String("type")).toString() == QLatin1String("url")) {
            const QJsonValue url = node.value(QLatin1String("url"));
            if (!url.isString())
                return Result::failure(std::string(kShape) + "a bookmark has no URL text");
            // The return value is ignored on purpose of the rule that a URL without a recognised
            // host is skipped, while a bookmark without URL text fails the file.
            appendUrlSite(url.toString().toStdString(), found);
            continue;
        }
        const QJsonValue children = node.value(QLatin1String("children"));
        // A node that is neither a URL nor has children adds nothing and is no error.
        if (children.isUndefined())
            continue;
        if (!children.isArray())
            return Result::failure(std::string(kShape) + "a folder's children are no list");
        const QJsonArray items = children.toArray();
        // Counts down so that the first child ends on top: children A, B are pushed as B, A, and A
        // with everything below it is finished before B. An empty folder runs no round, since the
        // test comes before the decrement.
        for (qsizetype i = items.size(); i-- > 0;)
            pending.push_back(items.at(i));
    }
    list.insert(list.end(), std::make_move_iterator(found.begin()),
                std::make_move_iterator(found.end()));
    return {};
}

Result refuseBrowserFile(const fs::path& path, std::uintmax_t limit, const char* what) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return Result::failure(path.string() + " is no file");
    // The file may vanish or become unreadable after the check above, so the size query reports
    // its own error.
    const auto size = fs::file_size(path, ec);
    if (ec)
        return Result::failure(path.string() + ": " + ec.message());
    if (size > limit) {
        constexpr std::uintmax_t mb = 1024 * 1024;
        // Integer division shows whole megabytes, rounded down.
        return Result::failure(path.string() + " is too large for " + what + " (" +
                               std::to_string(size / mb) + " MB; at most " +
                               std::to_string(limit / mb) + " MB)");
    }
    return Result::success();
}

Result readChromiumBookmarks(const fs::path& path, std::vector<ImportedSite>& list) {
    if (auto refused = refuseBrowserFile(path, kChromiumBookmarksLimit, "a bookmarks file");
        !refused.ok)
        return refused;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(path.string() + ": " + file.errorString().toStdString());
    // The bound holds even if the file has grown since its size was checked.
    const QByteArray bytes = file.read(static_cast<qint64>(kChromiumBookmarksLimit) + 1);
    // A failed read can return few or no bytes; without this test it would be reported as bad
    // JSON.
    if (file.error() != QFileDevice::NoError)
        return Result::failure(path.string() + ": " + file.errorString().toStdString());
    Result outcome =
        parseChromiumBookmarks(std::string_view(bytes.constData(), bytes.size()), list);
    // The parser's messages name no file, so the path is put in front here.
    return outcome.ok ? outcome : outcome.within(path.string() + ": ");
}

bool readChromiumBookmarkFile(const fs::path& path, std::vector<ImportedSite>& list) {
    return readChromiumBookmarks(path, list).ok;
}
