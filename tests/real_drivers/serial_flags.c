// Prints what a serial driver holds beside the termios record (`stty -g` shows that): the
// TIOCGSERIAL type and flags; with -low_latency, clears that flag first (as `setserial DEVICE
// ^low_latency` would), so that each case starts from the driver's own default. Run inside the
// real-driver guest only.
//   serial-flags DEVICE [-low_latency]   ->   type=4 flags=0x10000040 low_latency=0
#include <fcntl.h>
#include <linux/serial.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int clear = argc == 3 && strcmp(argv[2], "-low_latency") == 0;
    if (argc != 2 && !clear) {
        fprintf(stderr, "usage: serial-flags DEVICE [-low_latency]\n");
        return 2;
    }
    // O_NONBLOCK: no wait for carrier.
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    struct serial_struct serial = {0};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        perror("TIOCGSERIAL");
        return 1;
    }
    if (clear && (serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags &= ~ASYNC_LOW_LATENCY;
        if (ioctl(fd, TIOCSSERIAL, &serial) != 0 || ioctl(fd, TIOCGSERIAL, &serial) != 0) {
            perror("TIOCSSERIAL");
            return 1;
        }
    }
    printf("type=%d flags=0x%08x low_latency=%d\n", serial.type, (unsigned)serial.flags,
           (serial.flags & ASYNC_LOW_LATENCY) ? 1 : 0);
    close(fd);
    return 0;
}
