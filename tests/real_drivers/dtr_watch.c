// Watches a port's DTR signal for a while and prints each change with the milliseconds since
// the start: "0 dtr=1", "812 dtr=0", "1013 dtr=1". Held open beside the updater, it sees the
// pulse that resets the programmer, which no pseudo-terminal has a line for. Run inside the
// real-driver guest only.
//   dtr-watch DEVICE SECONDS
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: dtr-watch DEVICE SECONDS\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    const long start = NowMs();
    const long end = start + atol(argv[2]) * 1000L;
    int last = -1;
    for (long now = start; now < end; now = NowMs()) {
        int lines = 0;
        if (ioctl(fd, TIOCMGET, &lines) != 0) {
            perror("TIOCMGET");
            return 1;
        }
        const int dtr = (lines & TIOCM_DTR) != 0;
        if (dtr != last) {
            printf("%ld dtr=%d\n", now - start, dtr);
            fflush(stdout);
            last = dtr;
        }
        usleep(2000);
    }
    close(fd);
    return 0;
}
