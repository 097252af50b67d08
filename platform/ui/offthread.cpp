#include "platform/ui/offthread.h"

#include <QEventLoop>

#include <system_error>
#include <thread>

namespace qb {

void RunOffWindowThread(const std::function<void()>& job) {
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&job, &loop] {
            job();
            // By name, not by a functor: no memory of ours goes from this
            // thread to the window's through Qt's queue, which the thread
            // checker cannot see into. What the job left is read after join.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        job();
        return;
    }
    loop.exec();
    // The loop also ends when the application quits; the job may still be
    // running then, and it holds references into our caller.
    worker.join();
}

}  // namespace qb
