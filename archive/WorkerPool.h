// A fixed set of threads that run jobs handed to them, for compressing and
// inflating chunks side by side. The caller takes results in its own order
// with Wait(); the destructor drops jobs not yet started and joins every
// thread, so no thread outlives the call that made the pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvona {

class PoolJob {
public:
    virtual ~PoolJob() = default;
    // `worker` is the index of the running thread, for per-thread state.
    virtual void Run(int worker) = 0;

private:
    friend class WorkerPool;
    bool done_ = true;
    std::exception_ptr error_;
};

class WorkerPool {
public:
    explicit WorkerPool(int threads) {
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this, i] { Loop(i); });
        } catch (...) {
            // Out of threads: the ones started must end before the error goes
            // on, or their destruction would end the program.
            Stop();
            throw;
        }
    }
    ~WorkerPool() { Stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(PoolJob& job) {
        {
            std::lock_guard lock(mutex_);
            job.done_ = false;
            job.error_ = nullptr;
            queue_.push_back(&job);
        }
        wake_.notify_one();
    }

    // Waits until the job has run; an exception it raised is raised here.
    void Wait(PoolJob& job) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job.done_; });
        if (job.error_)
            std::rethrow_exception(job.error_);
    }

private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
        threads_.clear();
    }
    void Loop(int worker) {
        while (true) {
            PoolJob* job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            std::exception_ptr error;
            try {
                job->Run(worker);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                job->error_ = error;
                job->done_ = true;
            }
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<PoolJob*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zelvona
