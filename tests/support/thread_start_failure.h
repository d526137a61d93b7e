#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

namespace quelvane::testing
{

// While one lives, every new thread that takes the default attributes (std::thread's do) asks for
// a stack larger than the address space, so pthread_create really fails and std::thread's
// constructor throws std::system_error. Process-wide: keep it around the call under test.
class ThreadStartFailure
{
public:
    static bool available() noexcept
    {
#if defined(__GLIBC__)
        return true;
#else
        return false;
#endif
    }

    ThreadStartFailure() noexcept
    {
#if defined(__GLIBC__)
        pthread_attr_t attr;
        if (pthread_getattr_default_np (&attr) != 0)
            return;
        pthread_attr_getstacksize (&attr, &savedStackSize);
        pthread_attr_setstacksize (&attr, std::size_t { 1 } << 50);
        changed = pthread_setattr_default_np (&attr) == 0;
        pthread_attr_destroy (&attr);
#endif
    }

    ~ThreadStartFailure()
    {
#if defined(__GLIBC__)
        if (! changed)
            return;
        pthread_attr_t attr;
        pthread_getattr_default_np (&attr);
        pthread_attr_setstacksize (&attr, savedStackSize);
        pthread_setattr_default_np (&attr);
        pthread_attr_destroy (&attr);
#endif
    }

    ThreadStartFailure (const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator= (const ThreadStartFailure&) = delete;

private:
    std::size_t savedStackSize = 0;
    bool changed = false;
};

// Whether a thread starts now; the check that a ThreadStartFailure took.
inline bool threadsCanStart()
{
    try
    {
        std::thread t ([] {});
        t.join();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

} // namespace quelvane::testing
