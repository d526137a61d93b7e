/*
 * Counts the heap allocations and the lock or wait calls made by the thread that armed a
 * RealtimeTrap, and keeps up to eight call stacks per list for failure reports. Allocations arrive
 * through the counting allocator's observer, which the constructor installs. Locks arrive through
 * the pthread and semaphore functions defined below under the C library's own names; each records
 * the event and then forwards to the next definition in the search order. The constructor resets
 * every counter and event list and then sets the thread-local armed flag, and the destructor
 * clears that flag, so only calls made on that thread between the two are counted. All of this
 * state lives at file scope, which is why only one trap may exist at a time.
 */
#include "realtime_trap.h"
#include "counting_allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <sstream>
#include <stdexcept>

// Interposition by symbol name is a Linux (ELF) arrangement; sanitizers intercept these calls themselves.
#if ! defined(__linux__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUELVANE_RT_TRAP_LIVE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// This is a second check for sanitizers that announce themselves through __has_feature rather than
// the __SANITIZE_* macros tested above; memory sanitizer is caught only here.
#define QUELVANE_RT_TRAP_LIVE 0
#endif
#endif
#ifndef QUELVANE_RT_TRAP_LIVE
// Any build not excluded above gets the live trap. With 0, no observer is installed and the lock
// functions below are not compiled, so every count stays zero.
#define QUELVANE_RT_TRAP_LIVE 1
#endif

namespace
{
using quelvane::testing::CodeRange;

// Only the constructor and destructor on the arming thread change this flag; every other thread
// sees false, so its allocations and locks are never counted.
thread_local bool armed = false;
thread_local bool inside = false; // the trap's own calls (unwinding, symbol look-up) are not counted

// These are totals since the last trap was constructed, and counts() reads them.
std::atomic<long> allocationCount { 0 };
std::atomic<long> lockCount { 0 };
// The per-group arrays are indexed by CodeRange::group, which the constructor checks lies in [0,
// groups).
constexpr int groups = quelvane::testing::RealtimeCounts::groups;
std::atomic<long> watchedAllocationCount[groups] {};
std::atomic<long> watchedLockCount[groups] {};

// This is a fixed array so recording never allocates; only the first watchedRangeCount entries are
// live.
CodeRange watchedRanges[quelvane::testing::RealtimeTrap::maxWatched];
int watchedRangeCount = 0;

constexpr int maxDepth = 64; // deep enough to reach a plug-in's block callback from the C library

// One kept stack: the event's label (a string literal passed in by record's callers) and its raw
// return addresses. These are resolved to names only when report() runs.
struct Event
{
    const char* kind = nullptr;
    void* frames[maxDepth] {};
    int depth = 0;
};
constexpr int maxEvents = 8;
// Holds the first maxEvents events. count keeps rising past maxEvents as further events are
// dropped, so every reader clamps it.
struct EventList
{
    Event events[maxEvents];
    std::atomic<int> count { 0 };
};
// anyEvents takes every kind of event, allocationEvents takes allocations only, and
// watchedEvents[g] takes only the events whose stack passes through a range of group g.
EventList anyEvents, allocationEvents, watchedEvents[groups];

// Compares every frame against every range of the group, at most 64 × 8 = 512 comparisons. The
// bound is exclusive at begin and inclusive at end because a return address points just past its
// call instruction. A call in a function's last bytes therefore still falls inside that function's
// range.
bool passesThrough (int group, void* const* frames, int depth) noexcept
{
    for (int f = 0; f < depth; ++f)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (frames[f]);
        for (int r = 0; r < watchedRangeCount; ++r)
            if (watchedRanges[r].group == group && address > watchedRanges[r].begin && address <= watchedRanges[r].end)
                return true;
    }
    return false;
}

// Claims the next slot with a single fetch_add. Events past maxEvents are dropped but still raise
// count. Frames are copied into the fixed slot, so nothing is allocated.
void keep (EventList& list, const char* kind, void* const* frames, int depth) noexcept
{
    const int slot = list.count.fetch_add (1, std::memory_order_relaxed);
    if (slot >= maxEvents)
        return;
    list.events[slot].kind = kind;
    list.events[slot].depth = depth;
    std::copy (frames, frames + depth, list.events[slot].frames);
}

// Returns at once unless this thread armed the trap and is not already inside it. Otherwise it
// counts the event, then unwinds only if ranges are watched (group counts need the stack of every
// event) or if a list still has room.
void record (const char* kind, std::atomic<long>& counter, std::atomic<long> (&watchedCounter)[groups]) noexcept
{
    if (! armed || inside)
        return;
    inside = true;
    counter.fetch_add (1, std::memory_order_relaxed);
    // Unwinding every event would slow the audio path down: without watched ranges only the
    // first few stacks are taken.
    const bool watching = watchedRangeCount > 0;
    // The kind is told apart by which counter was passed in, so lock events never land in
    // allocationEvents.
    const bool isAllocation = &counter == &allocationCount;
    // Example: once eight lock events have filled anyEvents, a later allocation is still unwound
    // while allocationEvents holds fewer than eight. report(Events::allocations) can therefore
    // show allocations even for a call that takes many locks.
    if (watching || anyEvents.count.load (std::memory_order_relaxed) < maxEvents
        || (isAllocation && allocationEvents.count.load (std::memory_order_relaxed) < maxEvents))
    {
        void* frames[maxDepth];
        const int depth = backtrace (frames, maxDepth);
        keep (anyEvents, kind, frames, depth);
        if (isAllocation)
            keep (allocationEvents, kind, frames, depth);
        // With no watched ranges the loop body never runs. Groups are checked independently, so
        // one event can count under both groups.
        for (int g = 0; watching && g < groups; ++g)
            if (passesThrough (g, frames, depth))
            {
                watchedCounter[g].fetch_add (1, std::memory_order_relaxed);
                keep (watchedEvents[g], kind, frames, depth);
            }
    }
    inside = false;
}

// Turns one return address into one of three forms: module!symbol (demangled and cut to 120
// characters), module+0xoffset from the module's load base when no symbol is found, or ? when no
// module holds the address. It allocates, so it runs only from report(), with inside set.
std::string describe (void* address)
{
    Dl_info info {};
    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return "?";
    std::string module = info.dli_fname;
    // find_last_of returns npos when there is no slash, and npos + 1 wraps to 0, which keeps the
    // whole name.
    module = module.substr (module.find_last_of ('/') + 1);
    if (info.dli_sname == nullptr)
    {
        // A local symbol: the offset is what addr2line takes.
        std::ostringstream offset;
        offset << module << "+0x" << std::hex
               << reinterpret_cast<std::uintptr_t> (address) - reinterpret_cast<std::uintptr_t> (info.dli_fbase);
        return offset.str();
    }
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed just below. On failure status is nonzero and
    // the mangled name is kept.
    char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
    std::free (demangled);
    if (name.size() > 120)
        name = name.substr (0, 120) + "...";
    return module + "!" + name;
}
// Matches the observer signature the counting allocator takes, and passes allocationCount so
// record can tell that the event is an allocation.
void recordAllocation() noexcept { record ("allocation", allocationCount, watchedAllocationCount); }
} // namespace

namespace quelvane::testing
{

// Validates its argument before touching any shared state, so a throw leaves the counters and
// ranges as they were. It then resets everything and arms last, so nothing the constructor does is
// counted.
RealtimeTrap::RealtimeTrap (const std::vector<CodeRange>& watched)
{
    // The unwinder loads and allocates on first use; do that now, unarmed.
    void* warmUp[2];
    backtrace (warmUp, 2);
    // More than maxWatched ranges would overflow the fixed watchedRanges array.
    if (watched.size() > static_cast<std::size_t> (maxWatched))
        throw std::invalid_argument ("too many watched ranges");
    if (std::any_of (watched.begin(), watched.end(), [] (const CodeRange& r) { return r.group < 0 || r.group >= groups; }))
        throw std::invalid_argument ("no such group");
    watchedRangeCount = static_cast<int> (watched.size());
    std::copy (watched.begin(), watched.end(), watchedRanges);
    allocationCount = 0;
    lockCount = 0;
    for (int g = 0; g < groups; ++g)
    {
        watchedAllocationCount[g] = 0;
        watchedLockCount[g] = 0;
        watchedEvents[g].count = 0;
    }
    anyEvents.count = 0;
    allocationEvents.count = 0;
    // Without the live trap no observer is installed, so allocations are never seen and counts()
    // returns zeros.
    if (QUELVANE_RT_TRAP_LIVE)
        quelvane::testing::counting_allocator::setObserver (recordAllocation);
    armed = true;
}

// Disarms before anything else so that teardown is not counted. The counters and kept events are
// left as they are until the next trap's constructor resets them.
RealtimeTrap::~RealtimeTrap()
{
    armed = false;
    quelvane::testing::counting_allocator::setObserver (nullptr);
    watchedRangeCount = 0;
}

// Takes a snapshot of the totals; watched[g] pairs group g's allocation count with its lock count.
RealtimeCounts RealtimeTrap::counts() const noexcept
{
    RealtimeCounts c;
    c.allocations = allocationCount.load();
    c.locks = lockCount.load();
    for (int g = 0; g < groups; ++g)
        c.watched[g] = { watchedAllocationCount[g].load(), watchedLockCount[g].load() };
    return c;
}

// Sets inside while formatting, so the allocations made by describe and the string stream are not
// recorded if the trap is still armed. The previous value is restored afterwards rather than
// cleared.
std::string RealtimeTrap::report (Events which) const
{
    const bool wasInside = inside;
    inside = true;
    std::ostringstream out;
    const auto& list = which == Events::watchedGroup0   ? watchedEvents[0]
                       : which == Events::watchedGroup1 ? watchedEvents[1]
                       : which == Events::allocations   ? allocationEvents
                                                        : anyEvents;
    // count exceeds maxEvents when events were dropped, so only the slots actually filled are
    // read.
    const int n = std::min (list.count.load(), maxEvents);
    for (int e = 0; e < n; ++e)
    {
        const auto& event = list.events[e];
        out << event.kind << ":";
        // Frame 0 is the trap, frame 1 the replaced or interposed function.
        for (int f = 2; f < event.depth; ++f)
            out << "\n    " << describe (event.frames[f]);
        out << "\n";
    }
    inside = wasInside;
    return out.str();
}

bool RealtimeTrap::available() noexcept { return QUELVANE_RT_TRAP_LIVE != 0; }

} // namespace quelvane::testing

#if QUELVANE_RT_TRAP_LIVE

// ---- Locks and waits: defined here, forwarded to the C library found next in the search order. ----

namespace
{
// Looks up the next definition of name after this module (RTLD_NEXT) and caches it for each
// forwarded function. Two threads may both look it up, but both store the same pointer. If no
// definition exists the process aborts, because the wrapper has nothing to forward to.
template <typename Fn>
Fn nextSymbol (std::atomic<void*>& cache, const char* name, const char* version = nullptr) noexcept
{
    void* p = cache.load (std::memory_order_acquire);
    if (p == nullptr)
    {
        // The condition-variable calls exist in an old and a current version; take the current one.
        if (version != nullptr)
            p = dlvsym (RTLD_NEXT, name, version);
        if (p == nullptr)
            p = dlsym (RTLD_NEXT, name);
        if (p == nullptr)
            std::abort();
        cache.store (p, std::memory_order_release);
    }
    return reinterpret_cast<Fn> (p);
}
} // namespace

// Each expansion gets its own static cache. The event is recorded before forwarding, so a blocking
// wait counts once when it begins, not when it returns.
#define QUELVANE_FORWARD(name, version, signature, ...)                     \
    {                                                                       \
        static std::atomic<void*> cache { nullptr };                        \
        record ("lock " #name, lockCount, watchedLockCount);                \
        return nextSymbol<signature> (cache, #name, version) (__VA_ARGS__); \
    }

// These functions take the C library's names with C linkage, so calls that resolve through the
// global search order reach them first. Only acquisitions and waits are wrapped; unlock calls are
// not counted.
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
        QUELVANE_FORWARD (pthread_mutex_lock, nullptr, int (*) (pthread_mutex_t*), m)

            int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
        QUELVANE_FORWARD (pthread_mutex_trylock, nullptr, int (*) (pthread_mutex_t*), m)

            int pthread_mutex_timedlock (pthread_mutex_t* __restrict m, const struct timespec* __restrict t) noexcept
        QUELVANE_FORWARD (pthread_mutex_timedlock, nullptr, int (*) (pthread_mutex_t*, const timespec*), m, t)

            int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
        QUELVANE_FORWARD (pthread_rwlock_rdlock, nullptr, int (*) (pthread_rwlock_t*), l)

            int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
        QUELVANE_FORWARD (pthread_rwlock_wrlock, nullptr, int (*) (pthread_rwlock_t*), l)

            int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) noexcept
        QUELVANE_FORWARD (pthread_rwlock_tryrdlock, nullptr, int (*) (pthread_rwlock_t*), l)

            int pthread_rwlock_trywrlock (pthread_rwlock_t* l) noexcept
        QUELVANE_FORWARD (pthread_rwlock_trywrlock, nullptr, int (*) (pthread_rwlock_t*), l)

            int pthread_rwlock_timedrdlock (pthread_rwlock_t* __restrict l, const struct timespec* __restrict t) noexcept
        QUELVANE_FORWARD (pthread_rwlock_timedrdlock, nullptr, int (*) (pthread_rwlock_t*, const timespec*), l, t)

            int pthread_rwlock_timedwrlock (pthread_rwlock_t* __restrict l, const struct timespec* __restrict t) noexcept
        QUELVANE_FORWARD (pthread_rwlock_timedwrlock, nullptr, int (*) (pthread_rwlock_t*, const timespec*), l, t)

            int pthread_cond_wait (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m)
                QUELVANE_FORWARD (pthread_cond_wait, "GLIBC_2.3.2", int (*) (pthread_cond_t*, pthread_mutex_t*), c, m)

                    int pthread_cond_timedwait (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m,
                                                const struct timespec* __restrict t)
                        QUELVANE_FORWARD (pthread_cond_timedwait, "GLIBC_2.3.2",
                                          int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*), c, m, t)

                            int pthread_cond_clockwait (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m, clockid_t clock,
                                                        const struct timespec* __restrict t)
                                QUELVANE_FORWARD (pthread_cond_clockwait, nullptr,
                                                  int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*), c, m, clock, t)

                                    int pthread_spin_lock (pthread_spinlock_t* l) noexcept
        QUELVANE_FORWARD (pthread_spin_lock, nullptr, int (*) (pthread_spinlock_t*), l)

            int sem_wait (sem_t* s)
                QUELVANE_FORWARD (sem_wait, nullptr, int (*) (sem_t*), s)

                    int sem_timedwait (sem_t* __restrict s, const struct timespec* __restrict t)
                        QUELVANE_FORWARD (sem_timedwait, nullptr, int (*) (sem_t*, const timespec*), s, t)
}

#undef QUELVANE_FORWARD

#endif
