/*
 * Holds the entries of a hosts file in order, with the text around them, and answers which entry
 * has a name. Storage for entries is handed out from growing blocks that are freed only with the
 * table. Entries dropped by retireAll or setContent move to a retired list instead of being
 * destroyed, so the plain pointers that content() gives out stay usable and setContent can bring
 * those entries back. Names are compared without regard to ASCII case throughout.
 */
#include "hosts/hosttable.h"

#include "hosts/address.h"
#include "hosts/duplicatenames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <sys/mman.h>
#include <unordered_map>

namespace {
// Entries are made in blocks of 2 MiB, mapped so that the kernel may back them with one huge
// page each: on many machines taking a fresh page costs more than making the entries on it.
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
// A small table (an import, a short file) would pay for mapping 4 MiB up front, so its first
// blocks come from the heap; they are small enough that a large file hardly notices them.
constexpr std::size_t kHeapBlockBytes[] = {std::size_t(16) << 10, std::size_t(128) << 10};
constexpr std::size_t kHeapBlocks = std::size(kHeapBlockBytes);
// Plain operator new promises no more than this alignment, and the first blocks come from it.
static_assert(alignof(HostEntry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

std::size_t blockBytes(std::size_t index) {
    return index < kHeapBlocks ? kHeapBlockBytes[index] : kBlockBytes;
}

// Cuts an aligned block out of the larger mapping and gives back both ends. If the mapping starts
// at 3 MiB, `lead` is 1 MiB: the block is 4 to 6 MiB, and 3 to 4 and 6 to 7 are unmapped. The
// outer remainder turns a lead of a full block into 0 when the start is already aligned; munmap
// rejects a length of zero, hence the test.
std::byte* mapBlock() {
    // Twice the size, so that a 2 MiB aligned block can be cut out of it.
    void* raw = ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<std::byte*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t lead = (kBlockBytes - address % kBlockBytes) % kBlockBytes;
    if (lead > 0)
        ::munmap(start, lead);
    ::munmap(start + lead + kBlockBytes, kBlockBytes - lead);
    ::madvise(start + lead, kBlockBytes, MADV_HUGEPAGE);
    return start + lead;
}

// Folds A to Z only, whatever the locale; bytes outside ASCII pass unchanged.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string foldHostName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), foldAscii);
    return folded;
}

bool sameHostName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

bool entryHasName(const HostEntry& entry, std::string_view name) {
    bool found = false;
    entry.withTexts([&](std::string_view hostName, std::string_view, std::string_view,
                        std::string_view aliasesText, std::string_view) {
        if (sameHostName(hostName, name)) {
            found = true;
            return;
        }
        // Each alias is followed by one space in the text.
        for (std::size_t start = 0; start < aliasesText.size() && !found;) {
            // For "foo bar " the names tested are at 0 to 3 and 4 to 7, and `start` then reaches
            // 8, the end. The min covers a last alias without its space, where find returns npos.
            const std::size_t space = std::min(aliasesText.find(' ', start), aliasesText.size());
            found = sameHostName(aliasesText.substr(start, space - start), name);
            start = space + 1;
        }
    });
    return found;
}

// The host name comes first, then the aliases in their order; whatever matches `name` in any case
// is left out.
std::vector<std::string> otherNamesOf(const HostEntry& entry, std::string_view name) {
    std::vector<std::string> names;
    const HostEntry::Texts texts = entry.texts();
    if (!texts.hostName.empty() && !sameHostName(texts.hostName, name))
        names.push_back(texts.hostName);
    for (auto& alias : entry.aliases()) {
        if (!sameHostName(alias, name))
            names.push_back(std::move(alias));
    }
    return names;
}

HostTable::~HostTable() {
    // The entries go first, while the memory they may lie in still exists. The index then tells
    // how a block was obtained, by the same test as in allocateEntry, so the two must change
    // together.
    m_entries.clear();
    m_retired.clear();
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        if (i < kHeapBlocks)
            ::operator delete(m_blocks[i]);
        else
            ::munmap(m_blocks[i], kBlockBytes);
    }
}

// Returns raw storage in which the caller has to construct the entry. Slots are handed out in
// sequence and not taken back; the division leaves a remainder too small for an entry unused. If
// an entry took 100 bytes, the first block would hold 163, and the next call would start the 128
// KiB block.
void* HostTable::allocateEntry() {
    if (m_blocks.empty() || m_usedInBlock == blockBytes(m_blocks.size() - 1) / sizeof(HostEntry)) {
        const std::size_t index = m_blocks.size();
        m_blocks.push_back(index < kHeapBlocks
                               ? static_cast<std::byte*>(::operator new(kHeapBlockBytes[index]))
                               : mapBlock());
        m_usedInBlock = 0;
    }
    return m_blocks.back() + sizeof(HostEntry) * m_usedInBlock++;
}

void HostTable::retireAll() {
    for (auto& entry : m_entries) {
        // Quietly: whoever shows the table fills its rows again after the new read, and a note
        // for each of a block list's entries would only cost.
        entry->m_removed.store(true, std::memory_order_relaxed);
        // Moved, not destroyed: pointers to the entry held elsewhere remain valid.
        m_retired.push_back(std::move(entry));
    }
    m_entries.clear();
    headLines.clear();
    tailLines.clear();
    crLfLineEnds = false;
}

HostEntry* HostTable::append(std::unique_ptr<HostEntry> entry) {
    // The tail lines stood after the last entry and would now follow the new one, so they become
    // the first of its kept lines: tail "# a" before kept "# b" gives both in that order.
    if (!tailLines.empty()) {
        entry->setKeptLines(tailLines + std::string(entry->keptLines()));
        tailLines.clear();
    }
    m_entries.emplace_back(entry.release());
    return m_entries.back().get();
}

// Leaves the head and tail lines alone, unlike append, and shifts every entry, so it costs time in
// proportion to the table.
HostEntry* HostTable::prepend(std::unique_ptr<HostEntry> entry) {
    m_entries.insert(m_entries.begin(), HostEntryPtr(entry.release()));
    return m_entries.front().get();
}

bool HostTable::hostExists(const std::string& name) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
        return !entry->removed() && !entry->disabled() && entryHasName(*entry, name);
    });
}

HostEntry* HostTable::answeringEntry(std::string_view name, std::string_view address) const {
    const bool ipv6 = isIPv6Address(address);
    for (const auto& entry : m_entries) {
        if (entry->removed() || entry->disabled() || entry->state() == HostState::NotRead)
            continue;
        if (isIPv6Address(entry->address()) == ipv6 && entryHasName(*entry, name))
            return entry.get();
    }
    return nullptr;
}

bool HostTable::nameTakenInFamily(const HostEntry& entry) const {
    std::vector<DuplicateNames::Key> keys;
    DuplicateNames::keysOf(entry, keys);
    if (keys.empty())
        return false;
    std::vector<DuplicateNames::Key> others;
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& other) {
        // Told apart by identity, not content, so another entry with the same name still counts,
        // and `entry` itself need not be in the table.
        if (other.get() == &entry)
            return false;
        DuplicateNames::keysOf(*other, others);
        return std::any_of(others.begin(), others.end(), [&](DuplicateNames::Key key) {
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        });
    });
}

std::string_view HostTable::keepText(std::string text) {
    return keepText(std::make_shared<const std::string>(std::move(text)));
}

// The view points into the shared string, which m_texts keeps alive; growth of m_texts moves
// pointers, not characters. retireAll does not drop these texts.
std::string_view HostTable::keepText(std::shared_ptr<const std::string> text) {
    m_texts.push_back(std::move(text));
    return *m_texts.back();
}

// `order` must name each entry of the table exactly once, since every slot takes ownership of what
// it is given; a list of another length changes nothing. All slots are released first, because
// reset on a slot that still owned its entry would destroy it: for {B, A}, putting B in the first
// slot would delete A.
void HostTable::reorder(const std::vector<HostEntry*>& order) {
    if (order.size() != m_entries.size())
        return;
    for (auto& entry : m_entries)
        entry.release(); // ownership passes back through `order` below
    for (std::size_t i = 0; i < order.size(); ++i)
        m_entries[i].reset(order[i]);
}

// The entries are borrowed pointers and the lines are copies, so a snapshot is cheap but must not
// outlive the table.
HostTable::Content HostTable::content() const {
    Content content{{}, headLines, tailLines, crLfLineEnds};
    content.entries.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        content.entries.push_back(entry.get());
    return content;
}

// Pools live and retired entries, then picks those the snapshot names. With A and B live and C
// retired, a snapshot {C, A} leaves C and A live and B retired.
void HostTable::setContent(const Content& content) {
    std::vector<HostEntryPtr> all;
    all.reserve(m_entries.size() + m_retired.size());
    for (auto* owned : {&m_entries, &m_retired}) {
        for (auto& entry : *owned)
            all.push_back(std::move(entry));
        owned->clear();
    }
    std::unordered_map<const HostEntry*, std::size_t> at;
    at.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        at.emplace(all[i].get(), i);
    m_entries.reserve(content.entries.size());
    for (const HostEntry* entry : content.entries) {
        const auto found = at.find(entry);
        // An unknown pointer is not found, and a repeated one finds its slot already emptied by
        // the first move; both are skipped, so no entry gets two owners.
        if (found != at.end() && all[found->second])
            m_entries.push_back(std::move(all[found->second]));
    }
    for (auto& entry : all) {
        if (entry)
            m_retired.push_back(std::move(entry));
    }
    headLines = content.headLines;
    tailLines = content.tailLines;
    crLfLineEnds = content.crLfLineEnds;
}
