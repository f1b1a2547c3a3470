/*
 * Carries calls from worker threads onto the GUI thread and keeps the worker threads until they
 * are joined. A worker's call is posted to the GUI event loop while the worker sleeps on a
 * condition variable; both sides meet in a reference-counted block, through which closing the
 * bridge also wakes the sleepers. Separately, each started thread gets a job whose atomic flags it
 * shares with its page, and finished jobs stay listed until the threads have been joined.
 */
#include "worker_bridge.h"

#include <QMetaObject>
#include <QThread>

#include <exception>

namespace orvane {

WorkerBridge::WorkerBridge(QObject* gui_context) : context_(gui_context), shared_(std::make_shared<Shared>()) {}

WorkerBridge::~WorkerBridge()
{
    close();
}

bool WorkerBridge::run(const std::function<void()>& task)
{
    QObject* context = context_.data();
    if (closed() || context == nullptr) return false;
    if (QThread::currentThread() == context->thread()) {
        task();
        return true;
    }

    // The posted call and this waiting thread share the state, so the call
    // may still arrive safely after the bridge has closed: it then does
    // nothing. A failure of the task is carried back to this thread.
    struct Call {
        bool done = false;
        std::exception_ptr failure;
    };
    auto call = std::make_shared<Call>();
    auto shared = shared_;
    QMetaObject::invokeMethod(
        context,
        [shared, call, task] {
            {
                // Closing may come while the call is still queued; its caller has then been
                // released with false, so the task must not start. The lock is dropped before the
                // task runs, because a task that calls closed(), close() or run() takes the same
                // mutex.
                std::lock_guard lock(shared->mutex);
                if (shared->closed) return;
            }
            std::exception_ptr failure;
            try {
                task();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            call->failure = failure;
            call->done = true;
            shared->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(shared->mutex);
    // Since `done` is tested as well as `closed`, a task that completed before the bridge closed
    // still counts as run.
    shared->changed.wait(lock, [&] { return call->done || shared->closed; });
    if (call->failure) std::rethrow_exception(call->failure);
    return call->done;
}

void WorkerBridge::close()
{
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->changed.notify_all();
}

bool WorkerBridge::closed() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->closed;
}

Workers::~Workers()
{
    wait_all();
}

std::shared_ptr<Job> Workers::start(const QString& running_text, std::function<void(const Job&)> work)
{
    auto job = std::make_shared<Job>(running_text);
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
    // The thread holds its own reference to the job, so a page may drop its pointer early. `work`
    // must let no exception escape: that would end the process, as with any std::thread.
    threads_.emplace_back([job, work = std::move(work)] {
        work(*job);
        job->finished = true;
    });
    return job;
}

QString Workers::running_text() const
{
    std::lock_guard lock(mutex_);
    for (const auto& job : jobs_) {
        if (!job->finished) return job->running_text;
    }
    return {};
}

void Workers::stop_all()
{
    std::lock_guard lock(mutex_);
    for (const auto& job : jobs_) job->stop = true;
}

void Workers::wait_all()
{
    // The threads are taken out under the lock but joined without it, so a worker that is still
    // finishing, or another caller, can use running_text() or stop_all() meanwhile.
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(threads_);
    }
    for (std::thread& thread : running) thread.join();
    std::lock_guard lock(mutex_);
    // A job started during the joins may still be running, so only finished ones go.
    std::erase_if(jobs_, [](const auto& job) { return job->finished.load(); });
}

}  // namespace orvane
