#include "realtime_trap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <sstream>

// Interposition by symbol name is a Linux (ELF) arrangement; sanitizers intercept these calls themselves.
#if ! defined(__linux__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUELVANE_RT_TRAP_LIVE 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define QUELVANE_RT_TRAP_LIVE 0
 #endif
#endif
#ifndef QUELVANE_RT_TRAP_LIVE
 #define QUELVANE_RT_TRAP_LIVE 1
#endif

namespace
{
    thread_local bool armed = false;
    thread_local bool inside = false; // the trap's own calls (unwinding, symbol look-up) are not counted

    std::atomic<long> allocationCount { 0 };
    std::atomic<long> lockCount { 0 };

    struct Event
    {
        const char* kind = nullptr;
        void* frames[12] {};
        int depth = 0;
    };
    constexpr int maxEvents = 8;
    Event events[maxEvents];
    std::atomic<int> eventCount { 0 };

    void record (const char* kind, std::atomic<long>& counter) noexcept
    {
        if (! armed || inside)
            return;
        inside = true;
        counter.fetch_add (1, std::memory_order_relaxed);
        // Only the first few stacks are kept: unwinding every event would slow the audio path down.
        const int slot = eventCount.fetch_add (1, std::memory_order_relaxed);
        if (slot < maxEvents)
        {
            events[slot].kind = kind;
            events[slot].depth = backtrace (events[slot].frames, 12);
        }
        inside = false;
    }

    std::string describe (void* address)
    {
        Dl_info info {};
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return "?";
        std::string module = info.dli_fname;
        module = module.substr (module.find_last_of ('/') + 1);
        if (info.dli_sname == nullptr)
            return module + "!?";
        int status = 0;
        char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
        std::string name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
        std::free (demangled);
        if (name.size() > 120)
            name = name.substr (0, 120) + "...";
        return module + "!" + name;
    }
} // namespace

namespace quelvane::testing
{

RealtimeTrap::RealtimeTrap()
{
    // The unwinder loads and allocates on first use; do that now, unarmed.
    void* warmUp[2];
    backtrace (warmUp, 2);
    allocationCount = 0;
    lockCount = 0;
    eventCount = 0;
    armed = true;
}

RealtimeTrap::~RealtimeTrap() { armed = false; }

RealtimeCounts RealtimeTrap::counts() const noexcept { return { allocationCount.load(), lockCount.load() }; }

std::string RealtimeTrap::report() const
{
    const bool wasInside = inside;
    inside = true;
    std::ostringstream out;
    const int n = std::min (eventCount.load(), maxEvents);
    for (int e = 0; e < n; ++e)
    {
        out << events[e].kind << ":";
        // Frame 0 is the trap, frame 1 the replaced or interposed function.
        for (int f = 2; f < events[e].depth; ++f)
            out << "\n    " << describe (events[e].frames[f]);
        out << "\n";
    }
    inside = wasInside;
    return out.str();
}

bool RealtimeTrap::available() noexcept { return QUELVANE_RT_TRAP_LIVE != 0; }

} // namespace quelvane::testing

#if QUELVANE_RT_TRAP_LIVE

// ---- Allocation: every replaceable global operator new and its matching delete. ----

namespace
{
    void* allocate (std::size_t size)
    {
        record ("allocation", allocationCount);
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        record ("allocation", allocationCount);
        void* p = nullptr;
        const auto a = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
        if (posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
            return p;
        throw std::bad_alloc();
    }

    template <typename Allocate>
    void* allocateNoThrow (Allocate&& allocateOrThrow) noexcept
    {
        try
        {
            return allocateOrThrow();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([=] { return allocate (size); }); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([=] { return allocate (size); }); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([=] { return allocateAligned (size, a); });
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([=] { return allocateAligned (size, a); });
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

// ---- Locks and waits: defined here, forwarded to the C library found next in the search order. ----

namespace
{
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

#define QUELVANE_FORWARD(name, version, signature, ...)                               \
    {                                                                                 \
        static std::atomic<void*> cache { nullptr };                                  \
        record ("lock " #name, lockCount);                                            \
        return nextSymbol<signature> (cache, #name, version) (__VA_ARGS__);           \
    }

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
