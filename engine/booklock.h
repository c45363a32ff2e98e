// The mark a program leaves on a book file while it has the book bound, so
// that no program (this one included) replaces a book that is open.
//
// The mark is an open-file-description read lock on one byte far above
// SQLite's own lock bytes (0x40000000 to 0x400001FF), so the two kinds of
// lock never meet.
#pragma once

namespace qel {

class BookLock {
public:
    BookLock() = default;
    // Takes the descriptor (closed with the lock) and marks its file.
    explicit BookLock(int fd);
    ~BookLock();
    BookLock(BookLock&& other) noexcept;
    BookLock& operator=(BookLock&& other) noexcept;
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

    bool holds() const { return fd_ >= 0; }
    // Drops the mark. Closing the descriptor also drops every POSIX lock of
    // this process on the file, SQLite's included: release only after the
    // connection has let go.
    void release();

private:
    int fd_ = -1;
};

// True when some program has the file open on this descriptor bound.
bool isBookBound(int fd);

}  // namespace qel
