#include "hosts/hostentry.h"

#include "hosts/address.h"
#include "import/splitfields.h"
#include "verify/resolver.h"

namespace {
std::atomic<HostEntryObserver*> g_observer{nullptr};
}

HostEntry::HostEntry(std::string hostName, std::string address, std::string comments,
                     const std::vector<std::string>& aliases, const Resolver* resolver)
    : HostEntry(std::move(hostName), std::move(address), std::move(comments),
                AliasesText{joinAliases(aliases)}, resolver) {}

HostEntry::HostEntry(std::string hostName, std::string address, std::string comments,
                     AliasesText aliases, const Resolver* resolver)
    : m_hostName(std::move(hostName))
    , m_address(std::move(address))
    , m_comments(std::move(comments))
    , m_aliasesText(std::move(aliases.text))
    , m_statusText(StatusText::ok) {
    if (resolver == nullptr || addressParses(m_address))
        return;
    if (auto found = resolver->addressOf(m_hostName, AddressFamily::IPv4)) {
        m_address = std::move(*found);
        if (m_address == "255.255.255.255") {
            m_statusText = StatusText::invalidAddress;
            m_state = HostState::InvalidAddress;
        }
    } else {
        m_statusText = StatusText::invalidHost;
        m_state = HostState::InvalidHost;
    }
}

HostEntry::Texts HostEntry::texts() const {
    Guard g(*this);
    return {m_hostName, m_address, m_comments, m_aliasesText, m_statusText};
}

std::string HostEntry::hostName() const {
    Guard g(*this);
    return m_hostName;
}
std::string HostEntry::address() const {
    Guard g(*this);
    return m_address;
}
std::string HostEntry::comments() const {
    Guard g(*this);
    return m_comments;
}
std::string HostEntry::aliasesText() const {
    Guard g(*this);
    return m_aliasesText;
}
std::string HostEntry::statusText() const {
    Guard g(*this);
    return m_statusText;
}

std::vector<std::string> HostEntry::aliases() const {
    // The alias list is kept only as its text: every alias followed by one space.
    std::vector<std::string> result;
    const std::string text = aliasesText();
    std::size_t start = 0;
    for (std::size_t space; (space = text.find(' ', start)) != std::string::npos; start = space + 1)
        result.emplace_back(text, start, space - start);
    if (start < text.size())
        result.emplace_back(text, start);
    return result;
}

void HostEntry::store(std::string& field, std::string value) {
    {
        Guard g(*this);
        field.swap(value);
    }
    changed(); // the old text is freed outside the guard
}

void HostEntry::setStatusText(std::string text) {
    store(m_statusText, std::move(text));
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
    store(m_aliasesText, std::move(rebuilt));
}

void HostEntry::changed() {
    if (auto* observer = g_observer.load(std::memory_order_acquire))
        observer->entryChanged(this);
}

void HostEntry::setObserver(HostEntryObserver* observer) {
    g_observer.store(observer, std::memory_order_release);
}

std::string firstWord(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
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
