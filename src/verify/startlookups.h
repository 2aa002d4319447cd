#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HostEntry;
class Resolver;

// An entry read with an address that is no number ("gateway myhost") gets its address from the
// name service once after reading. Many such lines (a garbage file has thousands) would freeze
// the window if asked one by one while reading, so the reader leaves them as read and these
// lookups run afterwards, side by side, off the window's thread.
struct StartLookup {
    HostEntry* entry = nullptr;
    std::string name;    // the host name, as the entry has it
    std::string address; // the address text the entry was read with
    std::optional<std::string> found;
};

// The entries of `read` whose address does not parse, with what their lookup asks; the
// broadcast address 255.255.255.255 is no name to look up.
std::vector<StartLookup> startLookupsFor(const std::vector<HostEntry*>& read);

// Asks `resolver` about each lookup's name (IPv4), at most `inFlight` at once; blocks until all
// are answered. `answered` runs on a lookup thread as each answer comes.
void runStartLookups(std::vector<StartLookup>& lookups, const Resolver& resolver,
                     const std::function<void(const StartLookup&)>& answered = {},
                     std::size_t inFlight = 32);

// Gives the entry its answer, as reading it with the lookup would have: the address found (and
// InvalidAddress with its status for 255.255.255.255), or InvalidHost without an answer. Does
// nothing (false) when the entry changed meanwhile or is being verified or edited.
bool applyStartLookup(const StartLookup& lookup);
