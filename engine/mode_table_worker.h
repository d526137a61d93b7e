#pragma once

#include "mode_table.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace quelvane
{

// Hands the newest of a stream of payloads from one writer thread to one reader thread without
// locks or waiting. Three slots: the one last written, the one being read, and one to write into.
// Payloads overwritten before they were read are skipped; only the latest counts.
template <typename Payload>
class TripleMailbox
{
public:
    void post (const Payload& payload) noexcept
    {
        const int latest = latestSlot.load();
        const int reading = readingSlot.load();
        int slot = 0;
        while (slot == latest || slot == reading)
            ++slot;
        slots[slot] = payload;
        latestSlot.store (slot);
        postedCount.fetch_add (1);
    }

    // Copies the latest payload out. False when there is nothing new, or when the writer moved on
    // while we were about to read; the caller simply tries again later.
    bool take (Payload& out) noexcept
    {
        const std::uint64_t seen = postedCount.load();
        if (seen == takenCount.load())
            return false;
        const int slot = latestSlot.load();
        if (slot < 0)
            return false;
        readingSlot.store (slot);
        if (latestSlot.load() != slot)
        {
            readingSlot.store (-1);
            return false;
        }
        out = slots[slot];
        readingSlot.store (-1);
        takenCount.store (seen);
        return true;
    }

private:
    Payload slots[3] {};
    std::atomic<int> latestSlot { -1 };
    std::atomic<int> readingSlot { -1 };
    std::atomic<std::uint64_t> postedCount { 0 };
    std::atomic<std::uint64_t> takenCount { 0 };
};

// Builds mode tables on its own thread. The audio thread posts geometry and takes finished tables;
// neither side ever waits for the other.
class ModeTableWorker
{
public:
    ModeTableWorker();
    ~ModeTableWorker();

    ModeTableWorker (const ModeTableWorker&) = delete;
    ModeTableWorker& operator= (const ModeTableWorker&) = delete;

    // Stops a running thread, keeps the base request and starts again. Lets std::system_error
    // through when the thread cannot be created.
    void start (const ModeTableRequest& baseRequest);
    void stop() noexcept;
    bool isRunning() const noexcept { return running.load(); }

    // Builds on the calling thread with the worker's own lists; only while the worker is stopped.
    bool buildNow (const ModeTableRequest& request, ModeTable& table) noexcept;

    // Audio thread. Returns the sequence number of the posted request.
    std::int32_t postRequest (const ModeGeometry& geometry) noexcept;
    std::int32_t requestCounter() const noexcept { return static_cast<std::int32_t> (requestCount.load()); }
    // Any thread: the sequence of the newest table built and waiting (or taken).
    std::int32_t builtSequence() const noexcept { return builtCount.load(); }

    // Audio thread: copies the newest finished table into the staging table and returns it, or
    // null when nothing new is there.
    const ModeTable* takeTable() noexcept;

private:
    struct PostedRequest
    {
        ModeGeometry geometry;
        std::int32_t sequence = 0;
    };

    // The worker's large buffers, allocated once on first start.
    struct Buffers
    {
        TripleMailbox<ModeTable> tables;
        ModeTable scratch;
        ModeTableBuilder builder;
    };

    void run() noexcept;

    ModeTableRequest base;
    std::thread thread;
    std::atomic<bool> running { false };
    TripleMailbox<PostedRequest> requests;
    std::atomic<std::uint32_t> requestCount { 0 };
    std::atomic<std::int32_t> builtCount { 0 };
    std::unique_ptr<Buffers> buffers;
    ModeTable staging;
};

} // namespace quelvane
