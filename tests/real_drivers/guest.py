"""A QEMU guest on the kernel's own serial drivers, for the real-driver tests.

The kernel is Debian's (the package linux-image-amd64 names), fetched with `apt-get download`
and unpacked with `dpkg -x` into a cache folder: nothing is installed on this machine. The
initramfs holds busybox, korvel-update with the libraries `ldd` names, a small serial-flags
tool and the modules for the xhci host controller, usbserial, ftdi_sio and the virtio port
the host talks to the guest on. The guest's lines:

  ttyS0    its console (the 8250 driver), logged to a file on this side
  ttyS1    a second 8250 UART, on a pseudo-terminal of this machine (a korvel-sim)
  ttyUSB0  QEMU's FTDI adapter behind xhci (the ftdi_sio driver), on another pseudo-terminal

QEMU opens each pseudo-terminal's slave as a `serial` chardev, so what the guest's driver
programs shows in that pty's termios here (its speed and stop bits: a Linux pty keeps 8 bits
without parity whatever it is asked for). The guest runs no real serial
device of this machine: the only ones it has are QEMU's own.
"""
import json
import re
import shutil
import socket
import subprocess
import time
from pathlib import Path

# What the guest loads, by module name (dependencies come from modules.dep).
MODULES = ["xhci-pci", "ftdi_sio", "virtio_pci", "virtio_console"]
AGENT_PORT = "korvel"


class GuestError(Exception):
    pass


def run(*command, **options):
    return subprocess.run(command, check=True, text=True, capture_output=True, **options)


def kernel_package():
    """The kernel package Debian 12's linux-image-amd64 stands for (linux-image-6.1.*-amd64)."""
    depends = run("apt-cache", "depends", "linux-image-amd64").stdout
    names = re.findall(r"Depends: (linux-image-[0-9][^\s]*-amd64)", depends)
    if not names:
        raise GuestError("apt-cache names no kernel for linux-image-amd64: run apt-get update")
    return names[0]


def fetch_kernel(cache):
    """Downloads and unpacks the kernel into cache/ once; returns (vmlinuz, modules folder)."""
    package = kernel_package()
    version = package[len("linux-image-"):]
    root = cache / package
    vmlinuz = root / "boot" / f"vmlinuz-{version}"
    modules = root / "lib" / "modules" / version
    if not (modules / "modules.dep").exists():
        cache.mkdir(parents=True, exist_ok=True)
        for old in cache.glob(f"{package}_*.deb"):
            old.unlink()
        run("apt-get", "download", "-q", package, cwd=cache)
        (deb,) = cache.glob(f"{package}_*.deb")
        shutil.rmtree(root, ignore_errors=True)
        run("dpkg", "-x", str(deb), str(root))
        deb.unlink()
        # The package's postinst would make modules.dep; busybox's depmod makes it in the tree.
        run("busybox", "depmod", "-b", str(root), version)
    return vmlinuz, modules


def load_order(modules, wanted):
    """The wanted modules' files with every dependency, each after what it needs."""
    depends = {}
    for line in (modules / "modules.dep").read_text().splitlines():
        target, _, needs = line.partition(":")
        depends[target] = needs.split()
    by_name = {Path(path).stem.replace("-", "_"): path for path in depends}
    order = []

    def visit(path):
        if path in order:
            return
        for need in depends[path]:
            visit(need)
        order.append(path)

    for name in wanted:
        visit(by_name[name.replace("-", "_")])
    return order


def build_initramfs(folder, modules, init, programs, wanted=None):
    """An uncompressed newc cpio at folder/initramfs.cpio; programs go to /usr/bin, and the
    `wanted` modules (MODULES unless given) with their dependencies to /lib/modules."""
    root = folder / "root"
    shutil.rmtree(root, ignore_errors=True)
    for sub in ("bin", "usr/bin", "lib/modules", "proc", "sys", "dev", "tmp"):
        (root / sub).mkdir(parents=True)
    shutil.copy(shutil.which("busybox"), root / "bin" / "busybox")
    shutil.copy(init, root / "init")
    libraries = set()
    for program in programs:
        shutil.copy(program, root / "usr" / "bin" / Path(program).name)
        libraries.update(ldd(program))
    for library in libraries:
        target = root / library.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(library, target)   # follows the symbolic link: the guest gets the file itself
    order = load_order(modules, wanted or MODULES)
    for path in order:
        shutil.copy(modules / path, root / "lib" / "modules" / Path(path).name)
    (root / "lib" / "modules" / "load-order").write_text(
        "".join(Path(path).name + "\n" for path in order))
    files = sorted(str(p.relative_to(root)) for p in root.rglob("*"))
    image = folder / "initramfs.cpio"
    with open(image, "wb") as out:
        subprocess.run(["cpio", "-o", "-H", "newc", "-R", "0:0", "--quiet"], cwd=root,
                       input="\n".join(files).encode(), stdout=out, check=True)
    return image


def ldd(program):
    """The shared libraries a program loads, the dynamic loader among them (none if static)."""
    result = subprocess.run(["ldd", str(program)], text=True, capture_output=True)
    return [path for path in re.findall(r"(/\S+) \(0x", result.stdout)]


class Qmp:
    """QEMU's machine protocol on a unix socket: one command at a time, events skipped."""

    def __init__(self, sock):
        self.file = sock.makefile("rw")
        self._reply()   # the greeting
        self.execute("qmp_capabilities")

    def _reply(self):
        while True:
            line = self.file.readline()
            if not line:
                raise GuestError("QEMU closed its machine protocol socket")
            message = json.loads(line)
            if "event" not in message:
                return message

    def execute(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self.file.write(json.dumps(request) + "\n")
        self.file.flush()
        reply = self._reply()
        if "error" in reply:
            raise GuestError(f"QEMU {command}: {reply['error'].get('desc')}")
        return reply.get("return")


def connect(path, deadline):
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(str(path))
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise GuestError(f"no QEMU socket at {path}")
            time.sleep(0.05)


def real_driver_devices(console_log, uart_pty, adapter_pty):
    """The real-driver guest's lines: ttyS0 the console, ttyS1 the UART under test (ttyS2 and
    ttyS3 have no chip), and QEMU's FTDI adapter behind xhci."""
    return [
        "-chardev", f"file,id=console,path={console_log}", "-serial", "chardev:console",
        "-chardev", f"serial,id=uart,path={uart_pty}", "-serial", "chardev:uart",
        "-device", "qemu-xhci,id=xhci",
        "-chardev", f"serial,id=adapter,path={adapter_pty}",
        "-device", "usb-serial,id=ftdi,bus=xhci.0,chardev=adapter",
    ]


class Guest:
    """The running machine: QEMU's process, its machine protocol, and the guest's agent."""

    def __init__(self, folder, vmlinuz, initramfs, devices, accel="tcg",
                 append="console=ttyS0 loglevel=4 panic=-1", memory=256):
        """`devices` are QEMU's arguments for the guest's lines and disks; its console is
        expected in folder/console.log. The agent's virtio port and QMP come with every guest."""
        self.folder = folder
        self.console_log = folder / "console.log"
        qmp_path, agent_path = folder / "qmp.sock", folder / "agent.sock"
        for path in (qmp_path, agent_path):
            path.unlink(missing_ok=True)
        command = [
            "qemu-system-x86_64", "-accel", accel, "-m", str(memory), "-smp", "1",
            "-display", "none", "-monitor", "none", "-no-reboot", "-nodefaults",
            "-kernel", str(vmlinuz), "-initrd", str(initramfs), "-append", append,
            *devices,
            "-device", "virtio-serial-pci",
            "-chardev", f"socket,id=agent,path={agent_path},server=on,wait=off",
            "-device", f"virtserialport,chardev=agent,name={AGENT_PORT}",
            "-qmp", f"unix:{qmp_path},server=on,wait=off",
        ]
        self.log = open(folder / "qemu.log", "w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        self.qmp = Qmp(connect(qmp_path, deadline))
        self.agent_socket = connect(agent_path, deadline)
        self.agent = self.agent_socket.makefile("rwb")
        self.started = time.monotonic()

    def wait_ready(self, timeout):
        """Waits for the guest's agent; returns the seconds the boot took."""
        try:
            line = self._line(timeout)
        except socket.timeout:
            raise GuestError(f"the guest did not boot within {timeout} s")
        if line != "@@ ready":
            raise GuestError(f"the guest's agent said {line!r}, not that it is ready")
        return time.monotonic() - self.started

    def _line(self, timeout):
        # Read with a deadline: a guest that died must not hang the run.
        self.agent_socket.settimeout(timeout)
        line = self.agent.readline()
        if not line:
            raise GuestError(f"the guest went away (console: {self.console_tail()})")
        return line.decode(errors="replace").rstrip("\n")

    def sh(self, command, timeout=60):
        """Runs one shell line in the guest: (exit status, output)."""
        if "\n" in command:
            raise ValueError("one line a command")
        self.agent.write(command.encode() + b"\n")
        self.agent.flush()
        try:
            header = self._line(timeout)
            match = re.fullmatch(r"@@ (\d+) (\d+)", header)
            if not match:
                raise GuestError(f"the guest's agent answered {header!r}")
            output = self.agent.read(int(match.group(2)))
        except socket.timeout:
            raise GuestError(f"the guest did not answer within {timeout} s: {command}")
        return int(match.group(1)), output.decode(errors="replace")

    def post_mortem(self):
        """What to show when the guest stopped answering."""
        status = self.process.poll()
        state = "QEMU is running" if status is None else f"QEMU exited with {status}"
        return f"{state}; the console's last lines:\n{self.console_tail()}"

    def console_tail(self, lines=15):
        try:
            return "\n".join(self.console_log.read_text(errors="replace").splitlines()[-lines:])
        except OSError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
