/*
 * Exercises a three-slot mailbox and the background worker that builds mode tables through it. In
 * the mailbox test a writer thread posts 20000 payloads while the reader takes them, checking that
 * each taken payload belongs to one post, that sequences never go back, and that the reader ends
 * on the last post. The worker test posts geometry, polls for the matching table, compares it byte
 * for byte with a direct build, then checks a burst of posts and a restart.
 */
#include "mode_table_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace quelvane;

namespace
{
// Every data slot holds the payload's own sequence, so a copy mixing two posts shows up as a slot
// that differs from it.
struct Payload
{
    std::int64_t sequence = 0;
    std::int64_t data[4096] {};
};

// Polls every millisecond for up to 60 seconds. Tables older than the wanted sequence are taken
// and dropped. Returns null on timeout.
const ModeTable* waitForTable (ModeTableWorker& worker, std::int32_t sequence)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (const ModeTable* t = worker.takeTable(); t != nullptr && t->sequence >= sequence)
            return t;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return nullptr;
}
} // namespace

TEST (TripleMailbox, ReaderNeverSeesATornPayloadAndEndsOnTheLatest)
{
    auto box = std::make_unique<TripleMailbox<Payload>>();
    constexpr std::int64_t posts = 20000;

    std::thread writer ([&box] {
        auto p = std::make_unique<Payload>();
        for (std::int64_t s = 1; s <= posts; ++s)
        {
            p->sequence = s;
            for (auto& d : p->data)
                d = s;
            box->post (*p);
        }
    });

    auto got = std::make_unique<Payload>();
    std::int64_t last = 0;
    int takes = 0;
    // A false take means nothing new since the last take, so the loop spins until the final
    // sequence arrives.
    while (last < posts)
    {
        if (! box->take (*got))
            continue;
        ++takes;
        for (const auto d : got->data)
            ASSERT_EQ (d, got->sequence) << "torn payload";
        ASSERT_GE (got->sequence, last);
        last = got->sequence;
    }
    writer.join();
    EXPECT_EQ (last, posts);
    EXPECT_GT (takes, 1);
    EXPECT_FALSE (box->take (*got)); // nothing new after the latest
}

TEST (ModeTableWorker, AGeometryChangeIsAnsweredByItsTable)
{
    auto worker = std::make_unique<ModeTableWorker>();
    ModeTableRequest base;
    base.sampleRate = 44100.0;
    worker->start (base);
    ASSERT_TRUE (worker->isRunning());
    // Before any request is posted, the worker has no table to hand out.
    EXPECT_EQ (worker->takeTable(), nullptr);

    ModeGeometry g;
    g.plates = 2;
    g.geometry[1].shape = 1.4f;
    const std::int32_t sequence = worker->postRequest (g);
    const ModeTable* table = waitForTable (*worker, sequence);
    ASSERT_NE (table, nullptr) << "no table within a minute";
    // The worker counts a table as built right after posting it, so a reader can take the table a
    // moment before the count follows.
    for (int i = 0; i < 1000 && worker->builtSequence() != sequence; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (worker->builtSequence(), sequence);

    // The worker's table is the one the builder makes from the base request and the posted geometry.
    ModeTableRequest full = base;
    full.setGeometry (g);
    auto expected = std::make_unique<ModeTable>();
    ASSERT_TRUE (buildModeTable (full, *expected));
    EXPECT_EQ (table->sequence, sequence);
    // Copying the sequence across leaves the memcmp comparing only the built content.
    expected->sequence = table->sequence;
    EXPECT_EQ (std::memcmp (table, expected.get(), sizeof (ModeTable)), 0);
    // A table is handed out once: a second take with no new build gives null.
    EXPECT_EQ (worker->takeTable(), nullptr);

    // A burst of requests ends on a table for the last one.
    std::int32_t lastSequence = 0;
    for (int k = 0; k < 5; ++k)
    {
        g.geometry[0].driverX = 0.2f + 0.1f * static_cast<float> (k);
        lastSequence = worker->postRequest (g);
    }
    table = waitForTable (*worker, lastSequence);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->sequence, lastSequence);

    worker->stop();
    EXPECT_FALSE (worker->isRunning());

    // Restarting keeps the counters running on.
    worker->start (base);
    const std::int32_t next = worker->postRequest (g);
    // The sequence counter is not reset by stop, so the first post after a restart is one past the
    // burst's last.
    EXPECT_EQ (next, lastSequence + 1);
    table = waitForTable (*worker, next);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->sequence, next);
}
