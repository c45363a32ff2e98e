/*
 * Marks a book file with a shared lock on one byte and tests for such a mark, which lasts until
 * its open file description is closed.
 */
#include "engine/booklock.h"

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qel {

namespace {

// The byte each bound book keeps an open-file-description read lock on.
constexpr off_t kBoundByte = 0x60000000;

}  // namespace

BookLock::BookLock(int fd) : fd_(fd)
{
    if (fd_ < 0)
        return;
    struct flock lock { };
    // Read locks do not exclude each other, so several programs can mark one book.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBoundByte;
    lock.l_len = 1;
    ::fcntl(fd_, F_OFD_SETLK, &lock);
}

BookLock::~BookLock()
{
    release();
}

BookLock::BookLock(BookLock&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{
}

BookLock& BookLock::operator=(BookLock&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void BookLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool isBookBound(int fd)
{
    struct flock lock { };
    // A write lock would conflict with any mark, so the kernel replaces l_type with the holder's
    // type, or with F_UNLCK when nothing conflicts.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBoundByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

}  // namespace qel
