// The worker pool: tasks run off the caller, a task that throws leaves the pool working, going
// away finishes what was queued before it joins, and a named pool names its threads.
#include "shell/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tamwick {
namespace {

TEST(WorkerPoolTest, ATaskThatThrowsLeavesThePoolWorking) {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> ran;
    {
        WorkerPool pool(1);
        pool.post([] { throw std::runtime_error("task failed"); });
        pool.post([] { throw 7; });
        pool.post([&] {
            std::lock_guard lock(mutex);
            ran.push_back(1);
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return !ran.empty(); }));
    }
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(WorkerPoolTest, GoingAwayFinishesEveryQueuedTaskOffTheCaller) {
    std::atomic<int> finished{0};
    std::atomic<bool> on_caller{false};
    const auto caller = std::this_thread::get_id();
    std::mutex gate;
    std::unique_lock hold(gate);  // keeps the two workers busy while the queue fills
    {
        WorkerPool pool(2);
        for (int i = 0; i < 50; ++i) {
            pool.post([&] {
                if (std::this_thread::get_id() == caller) on_caller = true;
                std::lock_guard wait(gate);
                ++finished;
            });
        }
        hold.unlock();
    }  // the destructor returns only once all fifty have run
    EXPECT_EQ(finished, 50);
    EXPECT_FALSE(on_caller);
}

TEST(WorkerPoolTest, ANamedPoolsThreadsCarryItsName) {
    std::promise<std::string> seen;
    WorkerPool pool(1, "tamwick-update");
    pool.post([&] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen.set_value(name);
    });
    auto name = seen.get_future();
    ASSERT_EQ(name.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(name.get(), "tamwick-update");
}

}  // namespace
}  // namespace tamwick
