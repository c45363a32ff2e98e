// A Hayes modem on the master side of a real pseudo-terminal. It echoes what
// it receives, as modems do, and speaks only after a command: each CR it
// receives releases the next queued answer.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace qel::test {

class FakeModem {
public:
    FakeModem()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        slave_ = QString::fromLocal8Bit(name);
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeModem() { unplug(); }
    FakeModem(const FakeModem&) = delete;
    FakeModem& operator=(const FakeModem&) = delete;

    QString slavePath() const { return slave_; }

    // The modem goes away: the other side's port stops working.
    void unplug()
    {
        if (!thread_.joinable())
            return;
        stop_ = true;
        thread_.join();
        ::close(master_);
    }

    // The answer to the next command received.
    void answerNextCommand(const QByteArray& answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(answer);
    }
    // Speaks at once; the other side must hold the port.
    void say(const QByteArray& bytes) { writeAll(bytes); }

    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void writeAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }
    void run()
    {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = (p.revents & POLLIN) ? ::read(master_, buffer, sizeof buffer) : -1;
            if (n <= 0) {
                // Nobody holds the slave side yet (or any more): reads fail
                // with EIO until someone opens it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const QByteArray data(buffer, n);
            std::lock_guard<std::mutex> lock(mutex_);
            received_ += data;
            writeAll(data);
            for (const char c : data)
                if (c == '\r' && !answers_.empty()) {
                    writeAll(answers_.front());
                    answers_.pop_front();
                }
        }
    }

    int master_ = -1;
    QString slave_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QByteArray received_;
    std::deque<QByteArray> answers_;
};

}  // namespace qel::test
