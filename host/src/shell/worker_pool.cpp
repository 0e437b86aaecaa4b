/*
 * Runs posted tasks on a fixed set of threads. post queues a task under mutex_ and wakes one
 * waiting thread; each thread loops in work, taking the oldest task and running it with the lock
 * released, so a task can post more.
 */
#include "shell/worker_pool.h"

#include <exception>
#include <string>

#include "platform/named_thread.h"

namespace tamwick {

WorkerPool::WorkerPool(std::size_t threads, const char* name) {
    // With no threads, posted tasks would never run.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        // The name is copied because a thread may start after the caller's string is gone.
        threads_.emplace_back([this, name = std::string(name != nullptr ? name : "")] {
            if (!name.empty()) name_this_thread(name.c_str());
            work();
        });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping and drained
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // A task must not take the pool down; tasks report their own failures.
        try {
            task();
        } catch (...) {
        }
    }
}

}  // namespace tamwick
