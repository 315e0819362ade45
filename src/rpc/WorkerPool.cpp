#include "WorkerPool.h"

#include <exception>

namespace rpc {

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::start(int count, const WorkerFactory& factory, QString* error)
{
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        m_started = 0;
        m_failure.clear();
    }
    for (int i = 0; i < count; ++i) {
        QThread* t = QThread::create([this, &factory] { run(factory); });
        t->setObjectName(QStringLiteral("rpc-worker-%1").arg(i));
        m_threads.append(t);
        t->start();
    }
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_started == count || !m_failure.isEmpty(); });
    if (!m_failure.isEmpty()) {
        *error = m_failure;
        lock.unlock();
        stop();
        return false;
    }
    return true;
}

void WorkerPool::run(const WorkerFactory& factory)
{
    std::unique_ptr<ServerWorker> worker;
    try {
        worker = factory ? factory() : std::make_unique<ServerWorker>();
    } catch (const std::exception& e) {
        std::lock_guard lock(m_mutex);
        if (m_failure.isEmpty()) {
            m_failure = QString::fromUtf8(e.what());
        }
        m_ready.notify_all();
        return;
    }
    JsonParser json;
    std::unique_lock lock(m_mutex);
    ++m_started;
    m_ready.notify_all();
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping) {
            break;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job(*worker, json);
        job = nullptr; // what the job holds goes before the lock is taken again
        lock.lock();
    }
    lock.unlock();
    worker.reset();
}

void WorkerPool::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    for (QThread* t : m_threads) {
        t->wait();
        delete t;
    }
    m_threads.clear();
}

} // namespace rpc
