// A small fixed pool of worker threads: the host's asynchronous runtime. Tasks that touch the
// web view must hop back to the main loop first (see main_thread.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tamwick {

class WorkerPool {
  public:
    // `name`, when given, names the threads (platform/named_thread.h).
    explicit WorkerPool(std::size_t threads, const char* name = nullptr);
    ~WorkerPool();  // finishes queued tasks, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tamwick
