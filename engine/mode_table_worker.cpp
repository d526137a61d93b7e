/*
 * Runs mode-table builds on a background thread. postRequest stamps geometry with a sequence
 * number and posts it to the requests mailbox. run polls that mailbox every 10 ms, lays the
 * geometry over the base request, builds into the scratch table and posts the result to the tables
 * mailbox. takeTable copies the newest result into staging for the caller. The large buffers are
 * allocated on the first start and kept across restarts, and stop joins the thread before base or
 * buffers can change.
 */
#include "mode_table_worker.h"

#include <system_error>

#include <chrono>
#include <new>

namespace quelvane
{

ModeTableWorker::ModeTableWorker() = default;

ModeTableWorker::~ModeTableWorker()
{
    stop();
}

void ModeTableWorker::start (const ModeTableRequest& baseRequest)
{
    // Joining first means run never sees base change under it.
    stop();
    base = baseRequest;

    if (buffers == nullptr)
    {
        try
        {
            buffers = std::make_unique<Buffers>();
        }
        catch (const std::bad_alloc&)
        {
            // Without its buffers the worker stays off: the plates keep the table they have.
            return;
        }
    }

    running.store (true);
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error& e)
    {
        running.store (false);
        // Same message on every standard library, so callers can tell this failure apart.
        throw std::system_error (e.code(), "thread constructor failed");
    }
}

void ModeTableWorker::stop() noexcept
{
    running.store (false);
    if (thread.joinable())
        thread.join();
}

bool ModeTableWorker::buildNow (const ModeTableRequest& request, ModeTable& table) noexcept
{
    if (buffers != nullptr)
        return buffers->builder.build (request, table);
    return buildModeTable (request, table);
}

std::int32_t ModeTableWorker::postRequest (const ModeGeometry& geometry) noexcept
{
    PostedRequest request;
    request.geometry = geometry;
    // fetch_add returns the previous count, so the first request is numbered 1 and numbers grow by
    // one per post.
    request.sequence = static_cast<std::int32_t> (requestCount.fetch_add (1) + 1);
    requests.post (request);
    return request.sequence;
}

const ModeTable* ModeTableWorker::takeTable() noexcept
{
    if (buffers == nullptr || ! buffers->tables.take (staging))
        return nullptr;
    return &staging;
}

void ModeTableWorker::run() noexcept
{
    PostedRequest posted;
    while (running.load())
    {
        if (requests.take (posted))
        {
            ModeTableRequest request = base;
            request.setGeometry (posted.geometry);
            // A failed build posts nothing, and the request has already been taken, so that
            // geometry is dropped until something new is posted.
            if (buffers->builder.build (request, buffers->scratch))
            {
                buffers->scratch.sequence = posted.sequence;
                buffers->tables.post (buffers->scratch);
                builtCount.store (posted.sequence);
            }
            continue;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

} // namespace quelvane
