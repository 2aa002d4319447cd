/*
 * Keeps the texts and flags of one HOSTS line in memory and tells a single process-wide observer
 * when they change. The text setters go through store(), which swaps the new text in under the
 * entry's guard, notes whether a field of the line now differs, and calls the observer once the
 * guard is free. The getters copy under that same guard, so a caller's string stays valid whatever
 * another thread sets next. Constructors fill the members directly, so a fresh entry counts as
 * unchanged and nobody is told of it.
 */
#include "hosts/hostentry.h"

#include "hosts/splitfields.h"

namespace {
// Shared by all entries and not owned here; null while nobody listens.
std::atomic<HostEntryObserver*> g_observer{nullptr};
}

HostEntry::HostEntry(std::string hostName, std::string address, std::string comments,
                     const std::vector<std::string>& aliases)
    : HostEntry(std::move(hostName), std::move(address), std::move(comments),
                AliasesText{joinAliases(aliases)}) {}

HostEntry::HostEntry(std::string hostName, std::string address, std::string comments,
                     AliasesText aliases)
    : m_hostName(EntryText::owned(hostName))
    , m_address(EntryText::owned(address))
    , m_comments(EntryText::owned(comments))
    , m_aliasesText(EntryText::owned(aliases.text)) {}

// The views are kept, not copied, so their text must outlive the entry. `disabled` is stored
// twice: m_readDisabled stays as the line had it, while m_disabled may change later, and the
// writer compares the two.
HostEntry::HostEntry(const Borrowed& texts)
    : m_readDisabled(texts.disabled)
    , m_state(texts.notRead ? HostState::NotRead : HostState::Ok)
    , m_disabled(texts.disabled)
    , m_lineSize(static_cast<std::uint32_t>(texts.lineSize))
    , m_hostName(EntryText::borrowed(texts.hostName))
    , m_address(EntryText::borrowed(texts.address))
    , m_comments(EntryText::borrowed(texts.comments))
    , m_aliasesText(EntryText::borrowed(texts.aliasesText))
    , m_statusText(texts.notRead ? EntryText::borrowed(StatusText::notRead) : EntryText())
    , m_keptLines(EntryText::borrowed(texts.lines)) {}

// A block list makes hundreds of thousands of entries: the flags and the line's size live in
// the gaps between the larger members, and the entry stays two cache lines.
static_assert(sizeof(void*) != 8 || sizeof(HostEntry) <= 128);

void HostEntry::takeLookedUpAddress(const std::optional<std::string>& found) {
    if (found) {
        setAddress(*found);
        // An address now, that the resolver reads; no verification has said anything yet.
        if (state() == HostState::NotRead) {
            setState(HostState::Ok);
            setStatusText({});
        }
        // Must come after the NotRead reset above, which would otherwise put Ok over this verdict.
        if (*found == "255.255.255.255") {
            setStatusText(StatusText::invalidAddress);
            setState(HostState::InvalidAddress);
        }
    } else {
        setStatusText(StatusText::invalidHost);
        setState(HostState::InvalidHost);
    }
}

// One guard spans all five copies; calling the single getters instead could mix texts from before
// and after a change. They can't be called in here either: the guard isn't recursive, and the
// thread would wait for itself.
HostEntry::Texts HostEntry::texts() const {
    Guard g(*this);
    return {std::string(m_hostName.view()), std::string(m_address.view()),
            std::string(m_comments.view()), std::string(m_aliasesText.view()),
            std::string(m_statusText.view())};
}

std::string HostEntry::hostName() const {
    Guard g(*this);
    return std::string(m_hostName.view());
}
std::string HostEntry::address() const {
    Guard g(*this);
    return std::string(m_address.view());
}
std::string HostEntry::comments() const {
    Guard g(*this);
    return std::string(m_comments.view());
}
std::string HostEntry::aliasesText() const {
    Guard g(*this);
    return std::string(m_aliasesText.view());
}
std::string HostEntry::statusText() const {
    Guard g(*this);
    return std::string(m_statusText.view());
}

std::vector<std::string> HostEntry::aliases() const {
    // The alias list is kept only as its text: every alias followed by one space.
    std::vector<std::string> result;
    const std::string text = aliasesText();
    std::size_t start = 0;
    // "a b " gives "a" (start 0, space 1) and "b" (start 2, space 3), then start is 4, the text's
    // size, and nothing is left over. Two spaces in a row give an empty alias.
    for (std::size_t space; (space = text.find(' ', start)) != std::string::npos; start = space + 1)
        result.emplace_back(text, start, space - start);
    if (start < text.size())
        result.emplace_back(text, start);
    return result;
}

void HostEntry::store(EntryText& field, std::string_view value, bool isField) {
    EntryText text = EntryText::owned(value);
    {
        Guard g(*this);
        // Set under the guard, so that the writer, which reads the texts under it too, sees
        // the flag with the value it goes with.
        if (isField && field.view() != value)
            m_fieldsChanged.store(true, std::memory_order_release);
        field.swap(text);
    }
    // An observer may read the entry's texts, which would wait forever under the guard. It is
    // called even when the value set equals the old one.
    changed(); // the old text is freed outside the guard
}

void HostEntry::setStatusText(std::string text) {
    store(m_statusText, std::move(text), false);
}
void HostEntry::setHostName(std::string text) {
    store(m_hostName, std::move(text));
}
void HostEntry::setAddress(std::string text) {
    store(m_address, std::move(text));
}
void HostEntry::setComments(std::string text) {
    store(m_comments, std::move(text));
}

void HostEntry::setAliasesText(std::string_view text) {
    std::string rebuilt;
    for (const auto& field : splitFields(text, ' ', true).fields) {
        if (field) {
            rebuilt.append(*field);
            rebuilt.push_back(' ');
        }
    }
    store(m_aliasesText, rebuilt);
}

void HostEntry::setKeptLines(std::string_view lines) {
    std::string both;
    both.reserve(lines.size() + m_lineSize);
    // line() views the old m_keptLines, so it is copied before that is replaced. m_lineSize still
    // fits because the line stays last: 4 bytes of kept lines and a 10-byte line make 14, and
    // keptLines() is the first 14 - 10 = 4.
    both.append(lines).append(line());
    m_keptLines = EntryText::owned(both);
}

void HostEntry::setDisabled(bool disabled) {
    // exchange returns the previous value, so setting the same value again tells nobody.
    if (m_disabled.exchange(disabled, std::memory_order_relaxed) != disabled)
        changed();
}

void HostEntry::setRemoved(bool removed) {
    if (m_removed.exchange(removed, std::memory_order_relaxed) != removed)
        changed();
}

void HostEntry::changed() {
    if (auto* observer = g_observer.load(std::memory_order_acquire))
        observer->entryChanged(this);
}

void HostEntry::setObserver(HostEntryObserver* observer) {
    g_observer.store(observer, std::memory_order_release);
}

// Clears the pointer only while it is still this observer's: if another has been set since, that
// one stays. It doesn't wait for a call to entryChanged already under way on another thread.
void HostEntry::removeObserver(HostEntryObserver* observer) {
    g_observer.compare_exchange_strong(observer, nullptr, std::memory_order_acq_rel);
}

std::string firstWord(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
    // "  ab cd" has start 2 and end 4, giving "ab"; without a later space the word runs to the
    // end.
    const auto end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string joinAliases(const std::vector<std::string>& aliases) {
    std::string text;
    for (const auto& alias : aliases) {
        text += alias;
        text += ' ';
    }
    return text;
}

void HostEntryDelete::operator()(HostEntry* entry) const {
    if (entry == nullptr)
        return;
    // Storage that didn't come from new must not go to delete, but the destructor still has to run
    // for the entry's members.
    if (entry->m_inTableStore)
        entry->~HostEntry(); // the table frees its storage as a whole
    else
        delete entry;
}
