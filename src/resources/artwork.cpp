/*
 * Draws the program's pictures from compiled-in SVG files, looked up by number in one table.
 * bitmap() does the rendering, and icon() calls it once for each size in a fixed list, so that
 * those sizes are drawn as such and not scaled from another.
 */
#include "resources/artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <mutex>

namespace {

struct Artwork {
    int id;
    const char* file;
    int side;
};

constexpr auto kArtwork = std::to_array<Artwork>({
    {Art::programIcon, ":/art/program.svg", 32},
    {Art::hostIcon, ":/art/host.svg", 16},
    {Art::addEntry, ":/art/addentry.svg", 40},
    {Art::changeEntry, ":/art/change.svg", 40},
    {Art::removeEntry, ":/art/removeentry.svg", 40},
    {Art::verifyAll, ":/art/verifyall.svg", 80},
    {Art::verifySelected, ":/art/verifyselected.svg", 40},
    {Art::about, ":/art/about.svg", 128},
});

// Built at compile time with static storage, so the span from artworkIds() stays valid.
constexpr auto kIds = [] {
    std::array<int, kArtwork.size()> ids{};
    for (std::size_t i = 0; i < kArtwork.size(); ++i)
        ids[i] = kArtwork[i].id;
    return ids;
}();

constexpr std::array kIconSides = {16, 20, 24, 32, 40, 48, 64, 80, 128, 256};

const Artwork* find(int id) {
    for (const Artwork& a : kArtwork) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

} // namespace

// The library is static: without this reference the linker would leave the compiled-in
// pictures out of the program.
static void loadArtworkResources() {
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the unnamed one.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(artwork); });
}

QSize artworkSize(int id) {
    const Artwork* a = find(id);
    return a ? QSize(a->side, a->side) : QSize();
}

QPixmap bitmap(int id, QSize size) {
    const Artwork* a = find(id);
    if (!a)
        return {};
    loadArtworkResources();
    // A size with either side zero or negative counts as empty, so bitmap(1374) and bitmap(1374,
    // QSize(0, 40)) both come out at 80 x 80.
    if (size.isEmpty())
        size = QSize(a->side, a->side);
    QSvgRenderer renderer(QString::fromLatin1(a->file));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this they would show wherever the SVG draws
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon icon(int id) {
    if (!find(id))
        return {};
    QIcon result;
    for (const int side : kIconSides)
        result.addPixmap(bitmap(id, QSize(side, side)));
    return result;
}

std::span<const int> artworkIds() {
    return kIds;
}
