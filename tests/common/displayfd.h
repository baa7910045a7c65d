#pragma once
// The display number an Xvfb started with -displayfd writes on its pipe,
// read until its line ends or the wait is over; empty when none came.
#include <QByteArray>
#include <QDeadlineTimer>

#include <poll.h>
#include <unistd.h>

namespace testx {

inline QByteArray readDisplayNumber(int fd, int waitMs)
{
    QByteArray number;
    QDeadlineTimer deadline(waitMs);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            break;
        number += c;
    }
    return number.endsWith('\n') ? number.trimmed() : QByteArray();
}

} // namespace testx
