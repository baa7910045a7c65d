// A Jet reader that never ends by itself, for tests that need a reading
// still at work when 取消 comes or the asking program is killed, whatever
// the machine's speed. Linked as jetread into a test's program folder, it is
// started as the programs start the real one (target, asking process,
// bounds), ends with the asking program as the real one does, writes a line
// into its target as the real one begins its database there, and then
// waits to be ended.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 5 || std::strtoll(argv[2], nullptr, 10) != ::getppid())
        return 2;
    const int target = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (target < 0)
        return 3;
    static const char line[] = "reading\n";
    ssize_t n;
    do
        n = ::write(target, line, sizeof line - 1);
    while (n < 0 && errno == EINTR);
    ::close(target);
    if (n != ssize_t(sizeof line - 1))
        return 3;
    for (;;)
        ::pause();
}
