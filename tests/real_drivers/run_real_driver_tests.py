#!/usr/bin/env python3
"""korvel-update on the kernel's own serial drivers, in a QEMU guest (tests/real_drivers/guest.py).

  run_real_driver_tests.py --build DIR --tools DIR [--work DIR] [--accel tcg|kvm]

--build names a build of this tree with cli/korvel-update and sim/korvel-sim; --tools a folder
with the static serial-flags and dtr-watch programs (serial_flags.c, dtr_watch.c). One korvel-sim serves the guest's ttyS1 (an 8250 UART)
and one its ttyUSB0 (QEMU's FTDI adapter, the ftdi_sio driver); for the socket road the UART's
line is moved to another simulator and the adapter is re-plugged on one. The cases:

- the DTR pulse that resets the programmer, on ttyS1 and on ttyUSB0 (a pty has no DTR);
- both roads on ttyS1 and on ttyUSB0: they complete, the simulator's memories equal the image,
  the line on this side reads 19200 8N1 during the road and as the guest found it afterwards;
  inside the guest `stty -g`, the serial flags (TIOCGSERIAL) and the adapter's latency timer
  as they were before the road;
- --list-ports: no port without a UART behind it (ttyS2, ttyS3), the console marked refused,
  the adapter described from sysfs (no udev here, so no /dev/serial/by-id name);
- the console refused by name, as COM1 and as the default without a settings file; a legacy
  name with no UART behind it (ttyS2) refused in words that say so;
- a second korvel-update refused on a port one is using, naming it;
- Ctrl-C (SIGINT) in the middle of a road: exit 130 and the line as it was found; the same
  for a second Ctrl-C while the program waits for a reply that does not come;
- the adapter unplugged in the middle of a road (QEMU's device_del): the program-memory
  write's box and status within a second, and words that say it was unplugged.

Ends with "real drivers: N passed, N failed"; exits 1 when anything failed. Every file of the
run (the console's log, the simulators', each press's output) stays in the work folder.
"""
import argparse
import os
import re
import subprocess
import sys
import termios
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guest as machine  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
COMPARE_MEMORIES = SOURCE / "tests" / "windows" / "compare_memories.py"

UART, ADAPTER, CONSOLE = "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyS0"
LATENCY_TIMER = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"
# What each port is left at before a road: nothing the updater would choose itself.
# Echo and signal characters stay off at every close, on purpose (a programmer may still be
# talking on the line): the state a road finds has them off already, so that all the rest must
# come back exactly as found.
FOUND_LINE = ("4800 cs7 parenb cstopb -crtscts clocal -echo -icanon -isig -echoe -echok -echoctl "
              "-echoke")
# The last status line (stdout) and the last box (stderr) of each road that completes.
COMPLETED = {"bootloader": ("Upgrade completed!", None),
             "socket": ("Current operation",
                        "Upgrade completed! Remove power and put PIC18F252 in DIL socket.")}
ROAD_TIMEOUT = 300


class Simulator:
    """A korvel-sim on a pseudo-terminal of this machine, its memories dumped after each road."""

    def __init__(self, work, name, binary, options):
        self.name = name
        self.symlink = work / f"{name}.port"
        self.dump = work / f"dump-{name}"
        self.log_path = work / f"sim-{name}.log"
        self.symlink.unlink(missing_ok=True)
        self.dump.mkdir(parents=True, exist_ok=True)
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [str(binary), "--symlink", str(self.symlink), "--dump", str(self.dump), *options],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while not self.symlink.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise machine.GuestError(f"korvel-sim {name} did not start: {self.log_text()}")
            time.sleep(0.05)
        self.pty = os.path.realpath(self.symlink)

    def log_text(self):
        return self.log_path.read_text(errors="replace")

    def mark(self):
        """Where its log stands now, for wait_for."""
        return len(self.log_text())

    def served(self, exchange, since):
        """Whether the log names an exchange served after `since`."""
        pattern = re.compile(rf"^korvel-sim: {re.escape(exchange)}$", re.M)
        return pattern.search(self.log_text(), since) is not None

    def clear_dump(self):
        for old in self.dump.glob("*.hex"):
            old.unlink()

    def line(self):
        """The pty's termios as QEMU set it from what the guest's driver programmed."""
        fd = os.open(self.pty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return termios.tcgetattr(fd)
        finally:
            os.close(fd)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


SPEEDS = {getattr(termios, f"B{rate}"): rate for rate in (4800, 9600, 19200, 38400, 115200)}


def describe_line(attributes):
    """'19200 baud, 1 stop bit' and the like, from a pty's termios record. A Linux pty keeps
    CS8 without parity whatever it is asked for, so the size and parity QEMU passes on do not
    show there; the speed and the stop bits do."""
    cflag, speed = attributes[2], attributes[5]
    stop = "2 stop bits" if cflag & termios.CSTOPB else "1 stop bit"
    return f"{SPEEDS.get(speed, speed)} baud, {stop}"


class Run:
    def __init__(self, args):
        self.args = args
        self.build = Path(args.build).resolve()
        self.work = Path(args.work).resolve()
        self.work.mkdir(parents=True, exist_ok=True)
        self.updater = self.build / "cli" / "korvel-update"
        self.sim_binary = self.build / "sim" / "korvel-sim"
        cache = (self.build / "CMakeCache.txt").read_text()
        self.firmware = re.search(r"^KORVEL_FIRMWARE_PATH:INTERNAL=(.*)$", cache, re.M).group(1)
        self.passed = self.failed = 0
        self.sims = []
        self.guest = None
        self.press_number = 0
        self.adapter_plugged = True

    # --- verdicts -------------------------------------------------------------------------

    def verdict(self, name, problems):
        """A case with the list of what went wrong in it (none: passed)."""
        if problems:
            print(f"[  FAILED  ] {name}")
            for problem in problems:
                for line in str(problem).splitlines():
                    print(f"             {line}")
            self.failed += 1
        else:
            print(f"[       OK ] {name}")
            self.passed += 1
        sys.stdout.flush()

    def expect_equal(self, problems, what, found, expected):
        if found != expected:
            problems.append(f"{what}: {found!r}, expected {expected!r}")

    # --- the guest ------------------------------------------------------------------------

    def sh(self, command, timeout=60):
        return self.guest.sh(command, timeout)

    def out(self, command):
        status, output = self.sh(command)
        if status != 0:
            raise machine.GuestError(f"guest: {command}: exit {status}: {output}")
        return output.strip()

    def simulator(self, name, *options):
        sim = Simulator(self.work, name, self.sim_binary, options)
        self.sims.append(sim)
        return sim

    def start(self):
        kernel_started = time.monotonic()
        vmlinuz, modules = machine.fetch_kernel(self.work / "kernel")
        initramfs = machine.build_initramfs(
            self.work, modules, SOURCE / "tests" / "real_drivers" / "guest_init",
            [self.updater] + [Path(self.args.tools).resolve() / tool
                              for tool in ("serial-flags", "dtr-watch")])
        prepared = time.monotonic() - kernel_started
        self.uart_sim = self.simulator("uart-bootloader")
        # At the line's real pace, so that the program-memory write lasts long enough to be
        # pulled out of: on QEMU's adapter the whole road otherwise takes under two seconds.
        self.adapter_sim = self.simulator("adapter-paced", "--pace")
        self.guest = machine.Guest(
            self.work, vmlinuz, initramfs,
            machine.real_driver_devices(self.work / "console.log", self.uart_sim.pty,
                                        self.adapter_sim.pty),
            self.args.accel)
        booted = self.guest.wait_ready(180)
        self.wait_for_adapter()
        print(f"guest: {vmlinuz.name}, initramfs {initramfs.stat().st_size // 1024} KiB in "
              f"{prepared:.1f} s, booted ({self.args.accel}) in {booted:.1f} s")

    def wait_for_adapter(self, present=True):
        test = "-e" if present else "! -e"
        status, _ = self.sh(f"for i in $(seq 200); do [ {test} {ADAPTER} ] && exit 0; "
                            "sleep 0.05; done; exit 1")
        if status != 0:
            raise machine.GuestError(f"{ADAPTER} did not {'appear' if present else 'go'}")

    def stop(self):
        if self.guest:
            self.guest.stop()
        for sim in self.sims:
            sim.stop()

    # --- presses ----------------------------------------------------------------------------

    def press(self, arguments, folder="/tmp"):
        """Starts korvel-update in the background in the guest; returns its name there."""
        self.press_number += 1
        name = f"/tmp/press-{self.press_number}"
        self.out(f"( cd {folder} && korvel-update {arguments} >{name}.out 2>{name}.err "
                 f"& echo $! >{name}.pid; wait $!; echo $? >{name}.rc ) "
                 "</dev/null >/dev/null 2>&1 &")
        return name

    def finish(self, name, timeout=ROAD_TIMEOUT):
        """Waits for a press to end: (exit status, stdout, stderr); None when it did not end."""
        status, _ = self.sh(f"for i in $(seq {timeout * 20}); do [ -s {name}.rc ] && exit 0; "
                            "sleep 0.05; done; exit 1", timeout + 30)
        if status != 0:
            return None
        return (int(self.out(f"cat {name}.rc")), self.sh(f"cat {name}.out")[1],
                self.sh(f"cat {name}.err")[1])

    def run_press(self, arguments, folder="/tmp"):
        return self.finish(self.press(arguments, folder))

    def reached(self, press, sim, exchange, since, timeout=60):
        """Waits until the simulator has served an exchange of a press; False when the press
        ended first (or the time ran out)."""
        deadline = time.monotonic() + timeout
        while not sim.served(exchange, since):
            if time.monotonic() > deadline or self.sh(f"[ -s {press}.rc ]")[0] == 0:
                return sim.served(exchange, since)
            time.sleep(0.05)
        return True

    def pid_of(self, name):
        return int(self.out(f"cat {name}.pid"))

    # --- what a port holds besides its bytes -------------------------------------------------

    def port_state(self, device):
        state = {"stty -g": self.out(f"stty -F {device} -g"),
                 "serial flags": self.out(f"serial-flags {device}")}
        if device == ADAPTER:
            state["latency_timer"] = self.out(f"cat {LATENCY_TIMER}")
        return state

    def leave_port(self, device):
        """Sets the port to a state of its own before a road, and returns it."""
        self.out(f"stty -F {device} {FOUND_LINE}")
        self.out(f"serial-flags {device} -low_latency")
        if device == ADAPTER:
            self.out(f"echo 16 >{LATENCY_TIMER}")
        return self.port_state(device)

    def check_port_after(self, name, device, sim, before):
        after = self.port_state(device)
        for what in before:
            problems = []
            self.expect_equal(problems, f"{what} after the road", after[what], before[what])
            self.verdict(f"{name}.{what.replace(' ', '_').replace('-', '')}_as_found", problems)
        problems = []
        self.expect_equal(problems, "this side's line after the road", describe_line(sim.line()),
                          "4800 baud, 2 stop bits")
        self.verdict(f"{name}.line_as_found_on_the_wire", problems)

    # --- the cases ---------------------------------------------------------------------------

    def road(self, name, device, sim, road, extra="", during=None):
        """One whole road on a port, with every check of the port around it."""
        before = self.leave_port(device)
        sim.clear_dump()
        since = sim.mark()
        press = self.press(f"--port {device} {extra}")
        problems = []
        if not self.reached(press, sim, "flash-write" if road == "bootloader" else "Q-block",
                            since):
            problems.append("the road never reached its memory write")
        else:
            line = describe_line(sim.line())
            if during:
                during(press)
        result = self.finish(press)
        if result is None:
            problems.append(f"korvel-update did not end within {ROAD_TIMEOUT} s")
        else:
            status, out, err = result
            status_line, box = COMPLETED[road]
            if status != 0 or out.splitlines()[-1:] != [status_line] or \
                    (box and box not in err.splitlines()):
                problems.append(f"exit {status}\nstdout:\n{out}stderr:\n{err}")
        self.verdict(f"{name}.completes", problems)
        if result is None:
            return
        # A road that did not complete has neither a line nor memories worth judging; what it
        # left the port at is judged all the same.
        if not problems:
            problems = []
            self.expect_equal(problems, "this side's line during the road", line,
                              "19200 baud, 1 stop bit")
            self.verdict(f"{name}.line_at_19200_on_the_wire", problems)
            self.check_memories(name, sim, road)
        self.check_port_after(name, device, sim, before)

    def check_memories(self, name, sim, road):
        files = ["program-memory.hex", "eeprom.hex"] if road == "bootloader" else ["socket-chip.hex"]
        deadline = time.monotonic() + 10
        while not all((sim.dump / file).exists() for file in files) and time.monotonic() < deadline:
            time.sleep(0.05)
        missing = [file for file in files if not (sim.dump / file).exists()]
        if missing:
            self.verdict(f"{name}.memories_equal_the_image",
                         [f"korvel-sim wrote no {', '.join(missing)} after the road"])
            return
        time.sleep(0.2)   # the simulator writes its files one after the other
        compared = subprocess.run([sys.executable, str(COMPARE_MEMORIES), self.firmware,
                                   str(sim.dump), road], text=True, capture_output=True)
        self.verdict(f"{name}.memories_equal_the_image",
                     [] if compared.returncode == 0 else [compared.stdout + compared.stderr])

    def second_updater(self, press):
        """While a road runs on the UART: a second korvel-update there is refused, naming it."""
        first = self.pid_of(press)
        status, out, err = self.run_press(f"--port {UART}")
        problems = []
        if status != 1 or "Communication error 2!" not in out.splitlines():
            problems.append(f"exit {status}\nstdout:\n{out}")
        if f"in use by another program (process {first} korvel-update)" not in err:
            problems.append(f"stderr does not name process {first}:\n{err}")
        self.verdict("UART.second_updater_refused_naming_the_first", problems)

    def list_ports(self):
        status, listing = self.sh("korvel-update --list-ports")
        print("--list-ports in the guest:\n" + "".join(f"    {line}\n"
                                                       for line in listing.splitlines()))
        problems = [] if status == 0 else [f"exit {status}"]
        lines = listing.splitlines()
        for device, com in (("ttyS1", "COM2"), ("ttyUSB0", None)):
            if not any(re.search(rf"\b({device}|{com})\b" if com else device, l) for l in lines):
                problems.append(f"{device} is not listed")
        for device, com in (("ttyS2", "COM3"), ("ttyS3", "COM4")):
            if any(re.search(rf"\b({device}|{com})\b", l) for l in lines):
                problems.append(f"{device} ({com}) is listed: no UART is behind it")
        self.verdict("ListPorts.no_port_without_a_uart", problems)
        console = [l for l in lines if re.search(r"\b(ttyS0|COM1)\b", l)]
        problems = []
        if not console or not all("console" in l for l in console):
            problems.append(f"the console's line is {console or 'missing'}, not marked as the "
                            "machine's console")
        self.verdict("ListPorts.console_marked_refused", problems)
        # No udev in the guest, so no /dev/serial/by-id name: the description comes from sysfs.
        adapter = [l for l in lines if "ttyUSB0" in l]
        self.verdict("ListPorts.adapter_described_from_sysfs",
                     [] if adapter and all("0403:6001" in l for l in adapter)
                     else [f"the adapter's line is {adapter or 'missing'}, without its VID:PID "
                           "0403:6001"])

    def console_refused(self):
        console_before = self.out(f"stty -F {CONSOLE} -g")
        self.out("mkdir -p /tmp/no-settings")
        for name, arguments in (("by_name", f"--port {CONSOLE}"), ("as_COM1", "--port COM1"),
                                ("as_the_default", "")):
            status, out, err = self.run_press(arguments, "/tmp/no-settings")
            problems = []
            if status != 1 or out.splitlines()[-1:] != ["Communication error 2!"]:
                problems.append(f"exit {status}\nstdout:\n{out}")
            if "it is this machine's console" not in err:
                problems.append(f"stderr does not say it is the console:\n{err}")
            self.expect_equal(problems, "the console's stty -g", self.out(f"stty -F {CONSOLE} -g"),
                              console_before)
            self.verdict(f"Console.refused_{name}", problems)

    def dtr_pulse(self, name, device, sim):
        """The pulse before the first request, seen by a watcher that holds the port open beside
        the updater: DTR off for 200 ms, then on again, and nothing else."""
        log = f"/tmp/dtr-{name}"
        self.out(f"dtr-watch {device} 120 >{log}.log 2>&1 </dev/null & echo $! >{log}.pid")
        self.out(f"for i in $(seq 100); do [ -s {log}.log ] && exit 0; usleep 20000; done")
        result = self.run_press(f"--port {device}")
        self.out(f"kill $(cat {log}.pid)")
        changes = [tuple(map(int, re.fullmatch(r"(\d+) dtr=([01])", line).groups()))
                   for line in self.out(f"cat {log}.log").splitlines()]
        problems = []
        if result is None or result[0] != 0:
            problems.append(f"the road did not complete: {result}")
        levels = [level for _, level in changes]
        if levels != [1, 0, 1]:
            problems.append(f"DTR went {levels} (1: asserted), not on, off, on")
        else:
            low = changes[2][0] - changes[1][0]
            print(f"{name}: DTR off for {low} ms")
            if not 150 <= low <= 600:
                problems.append(f"DTR was off for {low} ms, not about 200")
        self.verdict(f"{name}.dtr_pulse_before_the_first_request", problems)

    def no_uart_refused(self):
        """A legacy port name the 8250 driver registers with no chip behind it."""
        status, out, err = self.run_press("--port /dev/ttyS2")
        problems = []
        if status != 1 or out.splitlines()[-1:] != ["Communication error 2!"]:
            problems.append(f"exit {status}\nstdout:\n{out}")
        if "no UART" not in err:
            problems.append(f"stderr does not say there is no UART behind the name:\n{err}")
        self.verdict("NoUart.ttyS2_refused_in_words", problems)

    def stopped_by_ctrl_c(self):
        """SIGINT in the program-memory write of the UART's road."""
        before = self.leave_port(UART)
        since = self.uart_sim.mark()
        press = self.press(f"--port {UART}")
        problems = []
        if not self.reached(press, self.uart_sim, "flash-write", since):
            problems.append("the road never reached its memory write")
        self.out(f"kill -INT {self.pid_of(press)}")
        result = self.finish(press, 30)
        if result is None:
            problems.append("korvel-update did not end within 30 s of SIGINT")
        else:
            status, out, err = result
            closing = err.splitlines()[-1:]
            if status != 130 or not closing or not closing[0].startswith(
                    "Stopped by Ctrl-C during the program memory write"):
                problems.append(f"exit {status}\nstdout:\n{out}stderr:\n{err}")
        self.verdict("UART.ctrl_c_exits_130", problems)
        if result is not None:
            self.check_port_after("UART.after_ctrl_c", UART, self.uart_sim, before)

    def stopped_twice(self, sim):
        """Two SIGINTs while the program waits for a reply that will not come (the simulator is
        silent at one program-memory frame): the program ends at once, the port put back."""
        before = self.leave_port(UART)
        since = sim.mark()
        press = self.press(f"--port {UART}")
        problems = []
        if not self.reached(press, sim, "flash-write", since):
            problems.append("the road never reached its memory write")
        time.sleep(0.5)   # into the silent frame's wait
        pid = self.pid_of(press)
        if self.sh(f"kill -INT {pid}; usleep 20000; kill -INT {pid}")[0] != 0:
            print("note: the first SIGINT had ended the program before the second came")
        result = self.finish(press, 30)
        if result is None:
            problems.append("korvel-update did not end within 30 s of two SIGINTs")
        elif result[0] != 130:
            problems.append(f"exit {result[0]}\nstdout:\n{result[1]}stderr:\n{result[2]}")
        self.verdict("UART.second_ctrl_c_exits_130", problems)
        if result is not None:
            self.check_port_after("UART.after_a_second_ctrl_c", UART, sim, before)

    def unplugged(self):
        """The adapter pulled out (QEMU's device_del) in the program-memory write."""
        self.leave_port(ADAPTER)
        since = self.adapter_sim.mark()
        press = self.press(f"--port {ADAPTER}")
        problems = []
        if not self.reached(press, self.adapter_sim, "flash-write", since):
            problems.append("the road never reached its memory write")
        time.sleep(0.5)
        pulled = time.monotonic()
        self.unplug()
        result = self.finish(press, 30)
        took = time.monotonic() - pulled
        if result is None:
            self.verdict("Adapter.unplugged_fails_within_a_second",
                         problems + ["korvel-update did not end within 30 s"])
            return
        status, out, err = result
        print(f"unplugged in the program-memory write: ended {took:.2f} s later, exit {status}; "
              f"stdout {out.splitlines()[-1:]}, stderr:\n"
              + "".join(f"    {line}\n" for line in err.splitlines()))
        if status != 1 or "Communication error 14a" not in err.splitlines() or \
                out.splitlines()[-1:] != ["Communication error 14!"]:
            problems.append(f"exit {status}\nstdout:\n{out}stderr:\n{err}")
        if took > 1.0:
            problems.append(f"it ended {took:.2f} s after the unplug")
        self.verdict("Adapter.unplugged_fails_within_a_second", problems)
        closing = err.splitlines()[-1:]
        self.verdict("Adapter.unplugged_said_in_words",
                     [] if closing and "unplugged" in closing[0].lower()
                     else [f"the closing line does not say it was unplugged: {closing}"])

    def unplug(self):
        self.guest.qmp.execute("device_del", id="ftdi")
        self.adapter_plugged = False

    def replug(self, sim):
        """A new adapter on another simulator's pty, in the place of the old one."""
        if self.adapter_plugged:
            self.unplug()
        self.wait_for_adapter(present=False)
        self.guest.qmp.execute("chardev-add", id=f"adapter-{sim.name}",
                               backend={"type": "serial", "data": {"device": sim.pty}})
        self.guest.qmp.execute("device_add", driver="usb-serial", id="ftdi", bus="xhci.0",
                               chardev=f"adapter-{sim.name}")
        self.adapter_plugged = True
        self.wait_for_adapter()

    def move_uart(self, sim):
        """The UART's line moved to another simulator, as a cable moved to another programmer."""
        self.guest.qmp.execute("chardev-change", id="uart",
                               backend={"type": "serial", "data": {"device": sim.pty}})

    def run_all(self):
        self.start()
        self.list_ports()
        self.console_refused()
        self.no_uart_refused()
        # The UART: stopped by Ctrl-C, once and (on a programmer that has gone silent) twice,
        # then a whole road from the bootloader the first stop left (beside it a second updater
        # that is refused), then the socket road.
        self.dtr_pulse("UART", UART, self.uart_sim)
        self.stopped_by_ctrl_c()
        silent = self.simulator("uart-silent", "--fault", "silence@flash-write:5")
        self.move_uart(silent)
        self.stopped_twice(silent)
        self.move_uart(self.uart_sim)
        self.road("UART.bootloader_road", UART, self.uart_sim, "bootloader",
                  during=self.second_updater)
        uart_socket = self.simulator("uart-socket", "--firmware-version", "120")
        self.move_uart(uart_socket)
        self.road("UART.socket_road", UART, uart_socket, "socket", "--yes")
        # The adapter: pulled out in the middle of a road, then plugged in on a programmer of
        # each road in turn.
        self.unplugged()
        for road, options in (("bootloader", ()), ("socket", ("--firmware-version", "120"))):
            sim = self.simulator(f"adapter-{road}", *options)
            self.replug(sim)
            if road == "bootloader":
                self.dtr_pulse("Adapter", ADAPTER, sim)
            self.road(f"Adapter.{road}_road", ADAPTER, sim, road,
                      "--yes" if road == "socket" else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--accel", default="tcg", choices=("tcg", "kvm"))
    args = parser.parse_args()
    args.work = args.work or str(SOURCE / "build" / "real-drivers")
    started = time.monotonic()
    run = Run(args)
    try:
        run.run_all()
    except (machine.GuestError, OSError, subprocess.CalledProcessError) as error:
        run.verdict("RealDrivers.harness", [f"{type(error).__name__}: {error}",
                                            run.guest.post_mortem() if run.guest else ""])
    finally:
        run.stop()
    print(f"\nreal drivers: {run.passed} passed, {run.failed} failed "
          f"({time.monotonic() - started:.0f} s; files in {run.work})")
    return 0 if run.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
