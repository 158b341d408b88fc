#pragma once
// A file descriptor with one owner: closed when the owner goes, handed on by a move.

#include <unistd.h>
#include <utility>

namespace sonvarex {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    // Closes without looking at the outcome.
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // Closes and answers close's own outcome (0, or -1 with errno set): the last chance to hear of a lost write.
    int close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd = -1;
};

} // namespace sonvarex
