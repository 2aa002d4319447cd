#pragma once

#include <filesystem>
#include <string>

class HostEntry;
class HostsSetAside;
class IgnoreList;
class Resolver;

// What a lookup of verification needs. The objects must outlive every lookup and run that
// uses them.
struct LookupContext {
    HostsSetAside& setAside;
    const IgnoreList& ignoreList;
    // The name service as the system configures it: asked while the HOSTS file is set aside.
    const Resolver& resolver;
    // Asks DNS without the HOSTS file: used whenever the file that `resolver` reads is not
    // set aside (the rename failed, there is no file, or $ETC is not the resolver's
    // directory), so that no answer comes from the HOSTS file. Null: always `resolver`.
    const Resolver* dnsResolver = nullptr;
    // The HOSTS file the system's resolver reads.
    std::filesystem::path resolverHostsFile = "/etc/hosts";
};

// True for the addresses that are never looked up however the ignore list reads: the two
// private prefixes "192.168." and "10.0.", and IPv6 addresses outside global unicast
// (2000::/3): loopback, link-local, unique-local, multicast and the like.
bool isUnverifiedAddress(const std::string& address);

// Asks the name service about one host, unless its address is private or ignored. `name`
// not empty: `address` becomes the first address of `name` in the address's family (IPv4 or
// IPv6); false when there is no answer (address unchanged) or the answer is 255.255.255.255.
// `name` empty: a numeric `address` is looked up in reverse and `name` becomes the official
// name found. With `setAside`, the HOSTS file is set aside around the lookup.
bool resolveHost(std::string& name, std::string& address, bool setAside,
                 const LookupContext& context);

// The copies of an entry's fields that a lookup works on.
struct EntryLookup {
    std::string name;    // the first word of the host name
    std::string address; // the address; the lookup's answer afterwards
    bool verified = false;
};
EntryLookup lookupFor(const HostEntry& entry);
void runLookup(EntryLookup& lookup, bool setAside, const LookupContext& context);
// Brings the entry up to date with the lookup's outcome: Ok with "OK", or InvalidHost with
// "Invalid Host"; the caller holds its entryLock.
void applyLookup(HostEntry& entry, const EntryLookup& lookup);

// lookupFor, runLookup and applyLookup in one: verifies an entry whose entryLock the caller
// holds.
void verifyEntry(HostEntry& entry, bool setAside, const LookupContext& context);
