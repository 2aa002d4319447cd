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

// Why an address is never looked up, whatever the name service would say.
enum class PassReason {
    None,
    // 0.0.0.0/8 and ::, the sinkhole of block lists, and 255.255.255.255, the broadcast
    // address that block-list and macOS-style headers name "broadcasthost".
    BlockList,
    // 127.0.0.0/8 and ::1: the machine itself.
    Loopback,
    // Addresses that only mean something on a local network or a VPN: 10.0.0.0/8,
    // 172.16.0.0/12, 192.168.0.0/16, 100.64.0.0/10 (shared address space), 169.254.0.0/16
    // (link-local), and every IPv6 address outside global unicast (2000::/3): unique-local
    // fc00::/7, link-local fe80::/10, multicast and the like.
    Private,
    // On the user's ignore list.
    Ignored,
};

// What the value of `address` says (the ignore list aside): None for an address a name
// server may give, and for the empty text, which is no address. An IPv4 address counts by
// its value however it is spelt (the classic parser's forms included).
PassReason passReasonOf(const std::string& address);
inline bool isUnverifiedAddress(const std::string& address) {
    return passReasonOf(address) != PassReason::None;
}

// Asks the name service about one host, unless its address is never looked up or is ignored.
// `name` not empty: `address` becomes the first address of `name` in the address's family
// (IPv4 or IPv6); false when there is no answer (address unchanged) or the answer is
// 255.255.255.255. `name` empty: a numeric `address` is looked up in reverse and `name`
// becomes the official name found. On false, `failure` (when given) says why.
bool resolveHost(std::string& name, std::string& address, const LookupContext& context,
                 LookupFailure* failure = nullptr);

// What verifying one entry found.
enum class LookupOutcome {
    Passed,     // not asked: the address is one no name server gives, or is ignored
    Confirmed,  // the name service has the name at the entry's address (or, for an entry
                // without a host name, has a name for its address)
    NewAddress, // the name service has the name at another address
    Unknown,    // the name service says there is no such name (or address)
    NoAnswer,   // no answer in time (or none usable): nothing is known
};

// The status an entry shows while the name service has its name at an address other than its
// own, which the user has not (yet) taken.
namespace StatusText {
inline constexpr const char* otherAddressInDns = "Other address in DNS";
// An entry a verification passed over says why, and claims nothing the name service did not
// say: a private address is not "OK" because nobody was asked about it.
inline constexpr const char* notAskedBlockList = "Not asked: block list";
inline constexpr const char* notAskedLoopback = "Not asked: loopback";
inline constexpr const char* notAskedPrivate = "Not asked: private";
inline constexpr const char* notAskedIgnored = "Not asked: ignored";
} // namespace StatusText
const char* notAskedStatus(PassReason reason);
// Why `address` is not looked up: its value, or the ignore list.
PassReason passReasonOf(const std::string& address, const IgnoreList& ignoreList);

// The copies of an entry's fields that a lookup works on, and what it found.
struct EntryLookup {
    std::string name;    // the first word of the host name
    std::string address; // the entry's address
    LookupOutcome outcome = LookupOutcome::Unknown;
    PassReason passed = PassReason::None; // why, when Passed
    std::string found;                    // NewAddress: the address the name service gives
};
EntryLookup lookupFor(const HostEntry& entry);
// True when the entry's outcome is known without asking the name service (an address that is
// never looked up or is ignored): `lookup` is then complete.
bool decideWithoutLookup(EntryLookup& lookup, const LookupContext& context);
void runLookup(EntryLookup& lookup, const LookupContext& context);

// What a lookup's new address does to an entry that has an address already.
enum class NewAddressUse {
    Take,    // the entry takes it (batch mode, the command line)
    Propose, // the entry keeps its own until the user takes the new one (the window's review)
};
// Brings the entry up to date with the lookup's outcome; the caller holds its entryLock.
// Passed and Confirmed: Ok with "OK". NewAddress: the new address with Ok and "OK", unless the
// entry has an address of its own and `use` is Propose: then it keeps that address, Ok with
// "Other address in DNS". Unknown: InvalidHost with "Invalid Host", the address kept. NoAnswer
// changes nothing. Returns true when the entry's address changed.
bool applyLookup(HostEntry& entry, const EntryLookup& lookup,
                 NewAddressUse use = NewAddressUse::Take);

// lookupFor, runLookup and applyLookup in one: verifies an entry whose entryLock the caller
// holds, taking a new address.
void verifyEntry(HostEntry& entry, const LookupContext& context);
