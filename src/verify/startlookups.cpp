/*
 * Picks out the entries that were read with a name in place of an address, looks their names up
 * side by side, and gives the answers back to the entries. The three steps are separate calls: the
 * middle one touches only the StartLookup records, so entries are read in the first and changed in
 * the last.
 */
#include "verify/startlookups.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "verify/lookuppool.h"
#include "verify/resolver.h"
#include "verify/verifyentry.h"

#include <memory>

std::vector<StartLookup> startLookupsFor(const std::vector<HostEntry*>& read) {
    std::vector<StartLookup> lookups;
    for (HostEntry* entry : read) {
        std::string address = entry->address();
        // 255.255.255.255 ("broadcasthost") is an address, however the classic parser reads it.
        if (!addressParses(address) && passReasonOf(address) == PassReason::None)
            lookups.push_back({entry, entry->hostName(), std::move(address), std::nullopt});
    }
    return lookups;
}

void runStartLookups(std::vector<StartLookup>& lookups, const Resolver& resolver,
                     const std::function<void(const StartLookup&)>& answered,
                     std::size_t inFlight) {
    if (lookups.empty())
        return;
    // At least one thread is asked for, even when inFlight is 0. The jobs hold references to the
    // vector's elements and to the parameters; these stay valid because the pool is destroyed
    // before the function returns. Each job writes only its own element, so no lock is needed.
    LookupPool pool(inFlight > 0 ? inFlight : 1);
    for (StartLookup& lookup : lookups) {
        pool.post([&lookup, &resolver, &answered] {
            lookup.found = resolver.addressOf(lookup.name, AddressFamily::IPv4);
            if (answered)
                answered(lookup);
        });
    }
    // The pool's end waits for every job.
}

bool applyStartLookup(const StartLookup& lookup) {
    HostEntry& entry = *lookup.entry;
    if (entry.removed() || !entry.entryLock.tryLock())
        return false;
    // The answer belongs to the texts the lookup began with. If either differs by now, it is
    // dropped; the comparison and the change happen under one hold of the lock.
    const bool unchanged = entry.address() == lookup.address && entry.hostName() == lookup.name;
    if (unchanged)
        entry.takeLookedUpAddress(lookup.found);
    entry.entryLock.unlock();
    return unchanged;
}
