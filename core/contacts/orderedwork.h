// Batches of contacts turned into text, or text into entries, several at
// once on the processor's cores, their results taken in the order given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qel {

// How many threads work on batches. Each thread may take a malloc arena of
// its own (64 MB of address space) and a stack: under a limit on the
// address space, fewer, down to none (then each batch is worked on when its
// result is taken, one at a time).
std::size_t contactWorkers();

template <typename Result> class OrderedWork {
public:
    OrderedWork() : workers_(contactWorkers()) { }
    // The batch being worked on finishes; those waiting are let go.
    ~OrderedWork()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        underWay_.clear();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void submit(std::function<Result()> work)
    {
        std::packaged_task<Result()> task(std::move(work));
        underWay_.push_back(task.get_future());
        if (threads_.size() < workers_) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                workers_ = threads_.size();  // no more threads to be had
            }
        }
        if (threads_.empty()) {
            task();  // here, then
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // More under way than there are workers: the oldest is to be taken.
    bool full() const { return underWay_.size() > workers_; }
    bool empty() const { return underWay_.empty(); }
    Result takeOldest()
    {
        Result r = underWay_.front().get();
        underWay_.pop_front();
        return r;
    }

private:
    void serve()
    {
        for (;;) {
            std::packaged_task<Result()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
                if (stopping_)
                    return;
                task = std::move(waiting_.front());
                waiting_.pop_front();
            }
            task();
        }
    }

    std::size_t workers_;
    std::deque<std::future<Result>> underWay_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> waiting_;
    bool stopping_ = false;
};

}  // namespace qel
