#pragma once

#include "verify/resolver.h"

#include <string>

class HostEntry;
class IgnoreList;

// What a lookup of verification needs. The objects must outlive every lookup and run that
// uses them.
struct LookupContext {
    const IgnoreList& ignoreList;
    // The name service without the HOSTS file (DnsResolver in the program): the file itself
    // is never moved out of the way, so nothing else on the machine stops resolving while a
    // run asks.
    const Resolver& resolver;
};

// True for the addresses that are never looked up however the ignore list reads: the two
// private prefixes "192.168." and "10.0." (as text); IPv4 addresses whose value lies in
// 0.0.0.0/8 or 127.0.0.0/8 (block lists' sinkhole and loopback: never a name server's answer
// for a name, whichever way the classic parser spells them; the empty text is no address); and IPv6
// addresses outside global unicast (2000::/3): loopback, link-local, unique-local, multicast and
// the like.
bool isUnverifiedAddress(const std::string& address);

// Asks the name service about one host, unless its address is never looked up or is ignored.
// `name` not empty: `address` becomes the first address of `name` in the address's family
// (IPv4 or IPv6); false when there is no answer (address unchanged) or the answer is
// 255.255.255.255. `name` empty: a numeric `address` is looked up in reverse and `name`
// becomes the official name found. On false, `failure` (when given) says why.
bool resolveHost(std::string& name, std::string& address, const LookupContext& context,
                 LookupFailure* failure = nullptr);

// The copies of an entry's fields that a lookup works on.
struct EntryLookup {
    std::string name;    // the first word of the host name
    std::string address; // the address; the lookup's answer afterwards
    bool verified = false;
};
EntryLookup lookupFor(const HostEntry& entry);
// True when the entry's outcome is known without asking the name service (an address that is
// never looked up or is ignored): `lookup` is then complete.
bool decideWithoutLookup(EntryLookup& lookup, const LookupContext& context);
void runLookup(EntryLookup& lookup, const LookupContext& context);
// Brings the entry up to date with the lookup's outcome: Ok with "OK", or InvalidHost with
// "Invalid Host"; the caller holds its entryLock.
void applyLookup(HostEntry& entry, const EntryLookup& lookup);

// lookupFor, runLookup and applyLookup in one: verifies an entry whose entryLock the caller
// holds.
void verifyEntry(HostEntry& entry, const LookupContext& context);
