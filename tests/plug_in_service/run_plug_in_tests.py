#!/usr/bin/env python3
"""Updating on plug-in, for real: udev, systemd and the journal of a Debian 12 guest in QEMU.

  run_plug_in_tests.py --deb FILE --sim PROGRAM [--work DIR] [--accel tcg|kvm]

The guest boots Debian 12's kernel (fetched as the real-driver tests fetch it, into
build/real-drivers/kernel) on a Debian 12 root that mmdebstrap builds with systemd, udev and
the packages the .deb depends on. The root is kept as an ext4 image named by the hash of what
went into it, so a second run boots at once; the guest writes into a throw-away snapshot of it.
The .deb comes on a second disk and is installed with dpkg. The host plugs QEMU's USB serial
adapter (an FTDI, 0403:6001, with a serial number) into the guest's xhci bus through QMP, its
line on a korvel-sim pseudo-terminal. The cases:

- the unit as packaged: `systemd-analyze verify` says nothing; its security exposure;
- the rule `korvel-update --udev-rule /dev/ttyUSB0` prints, installed: `udevadm test` shows
  korvel-update@ttyUSB0.service wanted for the adapter and nothing for another serial number;
- the adapter plugged in: udev starts the unit, the road completes, the journal holds one
  record with every field;
- the adapter pulled out while the simulator holds a reply: a failed record in the unplugged
  words; plugged in again: one more completed record;
- the same adapter on two device nodes at once (as a re-plug during a road): one road, the
  second unit says why and sends nothing;
- `--journal` from a shell: one entry; none without it;
- `journalctl -t korvel-update -p err --since -1d` lists the failed presses and nothing else;
- adapters with other ids (QEMU's braille display, 0403:fe72) or another serial number start
  nothing.

Ends with "plug-in service: N passed, N failed"; exits 1 when anything failed. Every log stays
in the work folder.
"""
import argparse
import hashlib
import inspect
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "real_drivers"))
import guest as machine  # noqa: E402

HERE = Path(__file__).resolve().parent
SERIAL = "KORVEL0001"
OTHER_SERIAL = "OTHER0002"
ADAPTER = "/dev/ttyUSB0"
UNIT = "korvel-update@ttyUSB0.service"
RULE_FILE = "/etc/udev/rules.d/70-korvel-update.rules"
UPDATE_MESSAGE_ID = "d2e8689d2c184d99bdd6b6fcf43b37b5"
FIELDS = ["MESSAGE", "PRIORITY", "SYSLOG_IDENTIFIER", "MESSAGE_ID", "KORVEL_PORT",
          "KORVEL_ADAPTER", "KORVEL_ROAD", "KORVEL_RESULT", "KORVEL_BOX",
          "KORVEL_FIRMWARE_BEFORE", "KORVEL_IMAGE", "KORVEL_SECONDS"]
# What the initramfs loads to reach the root disk; what the root gets for udev to load.
BOOT_MODULES = ["virtio_pci", "virtio_blk", "crc32c_generic", "ext4"]
ROOT_MODULES = BOOT_MODULES + ["xhci-pci", "ftdi_sio", "virtio_console"]
# The root: systemd with udev and the journal, man for `systemd-analyze verify`'s look at
# Documentation=, and then what the .deb depends on.
BASE_PACKAGES = ["systemd", "systemd-sysv", "udev", "man-db", "kmod"]
ROOT_SIZE = "1600M"


def mirror():
    """This machine's Debian mirror, from its apt sources (deb822 or one-line)."""
    for path in sorted(Path("/etc/apt").glob("sources.list*")) + \
            sorted(Path("/etc/apt/sources.list.d").glob("*")):
        if not path.is_file():
            continue
        text = path.read_text(errors="replace")
        if "bookworm" not in text:
            continue
        found = re.search(r"^URIs:\s*(\S*debian/?)\s*$", text, re.M) or \
            re.search(r"^deb\s+(?:\[[^]]*\]\s+)?(\S*debian/?)\s+bookworm\s", text, re.M)
        if found:
            return found.group(1).rstrip("/")
    return "http://deb.debian.org/debian"


def deb_depends(deb):
    """The package names the .deb depends on (the first of each alternative)."""
    depends = machine.run("dpkg-deb", "-f", str(deb), "Depends").stdout
    names = []
    for item in depends.split(","):
        name = item.split("|")[0].strip().split(" ")[0].split(":")[0]
        if name:
            names.append(name)
    return names


def make_ext4(folder, image, size):
    image.unlink(missing_ok=True)
    machine.run("mke2fs", "-q", "-t", "ext4", "-d", str(folder), "-L", "root", str(image), size)


class Root:
    """The guest's root image, built once for a package list and kept by its hash."""

    def __init__(self, work, kernel_root, version, packages):
        self.work = work
        recipe = hashlib.sha256()
        for part in [version, *sorted(packages), *ROOT_MODULES]:
            recipe.update(part.encode() + b"\0")
        for name in ("guest_agent", "korvel-agent.service"):
            recipe.update((HERE / name).read_bytes())
        recipe.update(inspect.getsource(Root.customize).encode())
        self.image = work / f"root-{recipe.hexdigest()[:16]}.ext4"
        self.kernel_root, self.version, self.packages = kernel_root, version, packages

    def ensure(self):
        """Builds the image unless it is there; returns the seconds that took (0 cached)."""
        if self.image.exists():
            return 0.0
        started = time.monotonic()
        for old in self.work.glob("root-*.ext4"):
            old.unlink()
        tree = self.work / "root-tree"
        shutil.rmtree(tree, ignore_errors=True)
        source = f"deb {mirror()} bookworm main"
        with open(self.work / "mmdebstrap.log", "w") as log:
            subprocess.run(["mmdebstrap", "--variant=apt", "--format=directory",
                            "--include=" + ",".join(self.packages), "bookworm", str(tree),
                            source], check=True, stdout=log, stderr=subprocess.STDOUT)
        self.customize(tree)
        partial = self.image.with_suffix(".partial")
        make_ext4(tree, partial, ROOT_SIZE)
        partial.rename(self.image)
        shutil.rmtree(tree)
        return time.monotonic() - started

    def customize(self, tree):
        modules = self.kernel_root / "lib" / "modules" / self.version
        target = tree / "lib" / "modules" / self.version
        for path in machine.load_order(modules, ROOT_MODULES):
            (target / path).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(modules / path, target / path)
        for name in ("modules.order", "modules.builtin", "modules.builtin.modinfo"):
            if (modules / name).exists():
                shutil.copy(modules / name, target / name)
        # The root's own depmod: udev's module loading reads kmod's indexes.
        machine.run("chroot", str(tree), "depmod", self.version)
        shutil.copy(HERE / "guest_agent", tree / "usr" / "local" / "sbin" / "korvel-agent")
        units = tree / "etc" / "systemd" / "system"
        shutil.copy(HERE / "korvel-agent.service", units / "korvel-agent.service")
        wants = units / "multi-user.target.wants"
        wants.mkdir(parents=True, exist_ok=True)
        (wants / "korvel-agent.service").symlink_to("/etc/systemd/system/korvel-agent.service")
        # Nothing logs in on the console, and nothing the bench does not need runs at boot.
        for unit in ("serial-getty@ttyS0.service", "getty@tty1.service", "apt-daily.timer",
                     "apt-daily-upgrade.timer", "man-db.timer", "e2scrub_reap.service",
                     "fstrim.timer", "systemd-timesyncd.service"):
            (units / unit).unlink(missing_ok=True)
            (units / unit).symlink_to("/dev/null")
        (tree / "etc" / "hostname").write_text("bench\n")
        (tree / "etc" / "fstab").write_text("/dev/vda / ext4 rw 0 1\n")


class Simulator:
    def __init__(self, work, name, binary, *options):
        self.name = name
        self.symlink = work / f"sim-{name}.port"
        self.log_path = work / f"sim-{name}.log"
        self.symlink.unlink(missing_ok=True)
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([str(binary), "--symlink", str(self.symlink), *options],
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while not self.symlink.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise machine.GuestError(f"korvel-sim {name} did not start")
            time.sleep(0.05)
        self.pty = os.path.realpath(self.symlink)

    def wait_held(self, exchange, timeout):
        """Waits until the simulator has served `exchange` and then gone quiet for a second:
        it holds the reply its fault rule keeps back. False when that did not come."""
        deadline = time.monotonic() + timeout
        pattern = re.compile(rf"^korvel-sim: {re.escape(exchange)}\b", re.M)
        size, quiet_since = -1, time.monotonic()
        while time.monotonic() < deadline:
            text = self.log_path.read_text(errors="replace")
            if len(text) != size:
                size, quiet_since = len(text), time.monotonic()
            elif pattern.search(text) and time.monotonic() - quiet_since >= 1.0:
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class Run:
    def __init__(self, args):
        self.args = args
        self.work = Path(args.work).resolve()
        self.work.mkdir(parents=True, exist_ok=True)
        self.deb = Path(args.deb).resolve()
        self.sim_binary = Path(args.sim).resolve()
        self.passed = self.failed = 0
        self.sims = []
        self.guest = None
        self.plugged = {}
        self.records = []

    def verdict(self, name, problems):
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

    def sh(self, command, timeout=120):
        return self.guest.sh(command, timeout)

    def out(self, command, timeout=120):
        status, output = self.sh(command, timeout)
        if status != 0:
            raise machine.GuestError(f"guest: {command}: exit {status}: {output}")
        return output

    def simulator(self, name, *options):
        sim = Simulator(self.work, name, self.sim_binary, *options)
        self.sims.append(sim)
        return sim

    # --- the machine ----------------------------------------------------------------------

    def start(self):
        times = {}
        began = time.monotonic()
        vmlinuz, modules = machine.fetch_kernel(SOURCE / "build" / "real-drivers" / "kernel")
        version = modules.name
        root = Root(self.work, modules.parents[2], version,
                    BASE_PACKAGES + deb_depends(self.deb))
        times["root"] = root.ensure()
        initramfs = machine.build_initramfs(self.work, modules, HERE / "root_init", [],
                                            wanted=BOOT_MODULES)
        packages = self.work / "packages"
        shutil.rmtree(packages, ignore_errors=True)
        packages.mkdir()
        shutil.copy(self.deb, packages / self.deb.name)
        disk = self.work / "packages.ext4"
        make_ext4(packages, disk, f"{self.deb.stat().st_size // (1 << 20) + 16}M")
        devices = [
            "-chardev", f"file,id=console,path={self.work / 'console.log'}",
            "-serial", "chardev:console",
            "-drive", f"file={root.image},format=raw,if=virtio,snapshot=on",
            "-drive", f"file={disk},format=raw,if=virtio,readonly=on",
            "-device", "qemu-xhci,id=xhci",
        ]
        self.guest = machine.Guest(self.work, vmlinuz, initramfs, devices, self.args.accel,
                                   append="console=ttyS0 loglevel=4 panic=-1", memory=1024)
        times["boot"] = self.guest.wait_ready(300)
        installed = time.monotonic()
        self.out("mount -o ro /dev/vdb /mnt && dpkg -i /mnt/*.deb", timeout=300)
        times["install"] = time.monotonic() - installed
        print(f"guest: root image {root.image.name} "
              f"({'built in %.0f s' % times['root'] if times['root'] else 'cached'}), "
              f"booted ({self.args.accel}) in {times['boot']:.1f} s, "
              f"{self.deb.name} installed in {times['install']:.1f} s "
              f"({time.monotonic() - began:.0f} s in all)")

    def plug(self, name, sim, driver="usb-serial", serial=SERIAL):
        self.guest.qmp.execute("chardev-add", id=f"line-{name}",
                               backend={"type": "serial", "data": {"device": sim.pty}})
        self.guest.qmp.execute("device_add", driver=driver, id=name, bus="xhci.0",
                               chardev=f"line-{name}", serial=serial)
        self.plugged[name] = True

    def unplug(self, name):
        self.guest.qmp.execute("device_del", id=name)
        # The chardev is free once the device has gone.
        deadline = time.monotonic() + 30
        while True:
            try:
                self.guest.qmp.execute("chardev-remove", id=f"line-{name}")
                break
            except machine.GuestError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.plugged.pop(name, None)

    def wait_for(self, test, timeout=60):
        status, _ = self.sh(f"for i in $(seq {timeout * 10}); do {test} && exit 0; "
                            "sleep 0.1; done; exit 1", timeout + 10)
        return status == 0

    def unit_state(self):
        return self.out(f"systemctl show -p ActiveState --value {UNIT}").strip()

    def journal_records(self):
        output = self.out(f"journalctl -q -o json MESSAGE_ID={UPDATE_MESSAGE_ID} || true")
        return [json.loads(line) for line in output.splitlines() if line.startswith("{")]

    def wait_for_record(self, count, timeout=240):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            records = self.journal_records()
            if len(records) >= count:
                return records
            time.sleep(1)
        return self.journal_records()

    # --- the cases ------------------------------------------------------------------------

    def unit_checks(self):
        status, output = self.sh(f"systemd-analyze verify {UNIT} 2>&1")
        print(f"systemd-analyze verify {UNIT}: exit {status}, "
              f"{'no output' if not output.strip() else 'said:'}")
        for line in output.splitlines():
            print(f"    {line}")
        self.verdict("Unit.verify_is_clean",
                     [] if status == 0 and not output.strip() else [output or f"exit {status}"])
        _, security = self.sh(f"systemd-analyze security --no-pager {UNIT} 2>&1")
        (self.work / "security.txt").write_text(security)
        overall = [line for line in security.splitlines() if "Overall exposure" in line]
        print("systemd-analyze security: " + (overall[0].strip() if overall else security))
        self.verdict("Unit.exposure_is_low",
                     [] if overall and re.search(r"(OK|SAFE)", overall[0]) else [security])
        enabled = self.out("systemctl list-units --all --plain --no-legend 'korvel-update@*'")
        self.verdict("Unit.nothing_runs_at_boot", [enabled] if enabled.strip() else [])

    def install_rule(self, sim):
        """The rule korvel-update prints for the adapter plugged in before any rule was."""
        self.plug("adapter", sim)
        if not self.wait_for(f"[ -e {ADAPTER} ]"):
            raise machine.GuestError(f"{ADAPTER} did not appear")
        status, rule = self.sh(f"korvel-update --udev-rule {ADAPTER}")
        print("the rule korvel-update --udev-rule printed:\n" +
              "".join(f"    {line}\n" for line in rule.splitlines()))
        problems = []
        if status != 0 or f'ATTRS{{serial}}=="{SERIAL}"' not in rule:
            problems.append(f"exit {status}: {rule}")
        self.verdict("Rule.printed_for_the_adapter", problems)
        self.out(f"korvel-update --udev-rule {ADAPTER} > {RULE_FILE} && "
                 "udevadm control --reload")
        # No rule was there when it appeared: nothing ran on it.
        self.verdict("Rule.nothing_ran_before_it",
                     [] if self.unit_state() == "inactive" and not self.journal_records()
                     else [f"{UNIT} is {self.unit_state()}"])
        _, test = self.sh("udevadm test /sys/class/tty/ttyUSB0 2>&1 | "
                          "grep -E 'SYSTEMD_WANTS|ID_MM_DEVICE_IGNORE|70-korvel'")
        (self.work / "udevadm-test-adapter.txt").write_text(test)
        print("udevadm test /sys/class/tty/ttyUSB0 (the adapter):\n" +
              "".join(f"    {line}\n" for line in test.splitlines()))
        self.verdict("Rule.udevadm_test_wants_the_unit",
                     [] if f"SYSTEMD_WANTS={UNIT.replace('ttyUSB0', '%k')}" in test or
                     "korvel-update@ttyUSB0.service" in test else [test])
        self.unplug("adapter")
        self.wait_for(f"[ ! -e {ADAPTER} ]")

    def plugged_in_completes(self, sim, count, name):
        since = len(self.journal_records())
        self.plug("adapter", sim)
        records = self.wait_for_record(since + 1)
        problems = []
        if len(records) != since + 1:
            problems.append(f"{len(records) - since} new records in the journal, not one")
        else:
            record = records[-1]
            self.records.append(record)
            problems += self.check_record(record, "completed", "6")
            if record.get("_SYSTEMD_UNIT") != UNIT:
                problems.append(f"written by {record.get('_SYSTEMD_UNIT')}, not {UNIT}")
        self.verdict(name, problems)
        self.unplug("adapter")
        self.wait_for(f"[ ! -e {ADAPTER} ]")
        return records

    def check_record(self, record, result, priority):
        problems = [f"no {field}" for field in FIELDS if field not in record]
        expected = {"PRIORITY": priority, "SYSLOG_IDENTIFIER": "korvel-update",
                    "KORVEL_PORT": ADAPTER, "KORVEL_RESULT": result, "KORVEL_ROAD": "bootloader",
                    "KORVEL_FIRMWARE_BEFORE": "130"}
        for field, value in expected.items():
            if record.get(field) != value:
                problems.append(f"{field} is {record.get(field)!r}, not {value!r}")
        if SERIAL not in record.get("KORVEL_ADAPTER", "") or \
                "0403:6001" not in record.get("KORVEL_ADAPTER", ""):
            problems.append(f"KORVEL_ADAPTER {record.get('KORVEL_ADAPTER')!r}")
        if "demonstration" not in record.get("KORVEL_IMAGE", ""):
            problems.append(f"KORVEL_IMAGE {record.get('KORVEL_IMAGE')!r} hides the demonstration")
        try:
            float(record.get("KORVEL_SECONDS", ""))
        except ValueError:
            problems.append(f"KORVEL_SECONDS {record.get('KORVEL_SECONDS')!r}")
        return problems

    def unplugged_mid_road(self):
        # From the fifth program-memory block on the programmer answers nothing: the road waits
        # for that reply (three times, 5 s each) while the adapter is pulled out.
        sim = self.simulator("holding", "--fault", "silence@flash-write:5+")
        since = len(self.journal_records())
        self.plug("adapter", sim)
        problems = []
        if not sim.wait_held("flash-write", 240):
            problems.append("the road never came to the held program-memory block")
        self.unplug("adapter")
        records = self.wait_for_record(since + 1)
        if len(records) != since + 1:
            problems.append(f"{len(records) - since} new records, not one")
        else:
            record = records[-1]
            self.records.append(record)
            problems += self.check_record(record, "failed", "3")
            if "unplugged" not in record.get("MESSAGE", ""):
                problems.append(f"MESSAGE does not say unplugged: {record.get('MESSAGE')!r}")
            if not record.get("KORVEL_BOX", "").startswith("Communication error 14"):
                problems.append(f"KORVEL_BOX {record.get('KORVEL_BOX')!r}")
        self.verdict("PlugIn.pulled_out_mid_road_fails_unplugged", problems)
        self.wait_for(f"[ ! -e {ADAPTER} ]")

    def second_node_runs_no_second_road(self):
        """The same adapter twice (one serial number on two device nodes, ttyUSB0 and ttyUSB1,
        as a re-plug that the kernel saw before the old node went): two units start, one road
        runs, and the second says so without a byte on its line."""
        holding = self.simulator("first-node", "--fault", "silence@flash-write:5+")
        second = self.simulator("second-node")
        since = len(self.journal_records())
        self.plug("adapter", holding)
        problems = []
        if not holding.wait_held("flash-write", 240):
            problems.append("the first road never came to the held program-memory block")
        self.plug("twin", second)
        second_unit = "korvel-update@ttyUSB1.service"
        if not self.wait_for(f"[ \"$(systemctl show -p Result --value {second_unit})\" = "
                             "exit-code ]", 120):
            problems.append(f"{second_unit}: " + self.out(f"systemctl status {second_unit} "
                                                         "--no-pager 2>&1 || true"))
        said = self.out(f"journalctl -q -o cat -u {second_unit} || true")
        print(f"{second_unit} said:\n" + "".join(f"    {line}\n" for line in said.splitlines()))
        if "Another korvel-update is updating the programmer on this adapter" not in said:
            problems.append(f"it did not say why: {said}")
        if second.log_path.read_text().count("korvel-sim: ") > 1:   # its "listening" line
            problems.append("the second unit talked on its line:\n" + second.log_path.read_text())
        self.unplug("twin")
        self.unplug("adapter")
        records = self.wait_for_record(since + 1)
        time.sleep(2)
        records = self.journal_records()
        if len(records) != since + 1:
            problems.append(f"{len(records) - since} records, not the first road's one")
        self.verdict("PlugIn.one_adapter_on_two_nodes_runs_one_road", problems)
        self.wait_for(f"[ ! -e {ADAPTER} ]")

    def others_start_nothing(self, sim):
        since = len(self.journal_records())
        # Same ids, another serial number: the rule names one adapter.
        self.plug("other-serial", sim, serial=OTHER_SERIAL)
        self.wait_for("[ -e /dev/ttyUSB0 ]")
        _, test = self.sh("udevadm test /sys/class/tty/ttyUSB0 2>&1 | "
                          "grep -E 'SYSTEMD_WANTS|ID_MM_DEVICE_IGNORE|70-korvel|ID_SERIAL_SHORT'")
        (self.work / "udevadm-test-other.txt").write_text(test)
        print(f"udevadm test /sys/class/tty/ttyUSB0 (an adapter with serial {OTHER_SERIAL}):\n" +
              "".join(f"    {line}\n" for line in test.splitlines()))
        self.verdict("Rule.udevadm_test_wants_nothing_for_another",
                     [test] if "SYSTEMD_WANTS" in test or "korvel-update@" in test else [])
        # Other ids: QEMU's braille display, an FTDI part with product id fe72.
        self.plug("braille", sim, driver="usb-braille", serial="BRAILLE1")
        self.out("udevadm settle")
        time.sleep(3)
        self.out("udevadm settle")
        units = self.out("systemctl list-units --all --plain --no-legend 'korvel-update@*' "
                         "--state=active,activating")
        new = len(self.journal_records()) - since
        self.verdict("PlugIn.other_adapters_start_nothing",
                     [f"running: {units}"] if units.strip() else [] +
                     ([f"{new} new records"] if new else []))
        self.unplug("braille")
        self.unplug("other-serial")
        self.wait_for(f"[ ! -e {ADAPTER} ]")

    def journal_asked_from_a_shell(self):
        """--journal from a terminal's shell (no journal stream): one entry all the same, and
        none without it."""
        since = len(self.journal_records())
        self.sh("korvel-update --port /dev/ttyUSB9 --no-progress")
        self.sh("korvel-update --port /dev/ttyUSB9 --no-progress --journal")
        records = self.wait_for_record(since + 1, timeout=30)
        time.sleep(1)
        records = self.journal_records()
        problems = []
        if len(records) != since + 1:
            problems.append(f"{len(records) - since} new records, not one")
        else:
            record = records[-1]
            self.records.append(record)
            expected = {"KORVEL_PORT": "/dev/ttyUSB9", "KORVEL_RESULT": "failed",
                        "PRIORITY": "3", "KORVEL_ADAPTER": "", "KORVEL_ROAD": ""}
            problems += [f"{field} is {record.get(field)!r}, not {value!r}"
                         for field, value in expected.items() if record.get(field) != value]
            problems += [f"no {field}" for field in FIELDS if field not in record]
            if "Communication error 2!" not in record.get("MESSAGE", ""):
                problems.append(f"MESSAGE {record.get('MESSAGE')!r}")
        self.verdict("Journal.asked_from_a_shell", problems)

    def failures_of_the_day(self):
        """The README's query for the failures of the last day lists the failed presses' records
        and nothing else (the lines the unit printed on the way are info)."""
        output = self.out("journalctl -q -o json -t korvel-update -p err --since -1d || true")
        listed = [json.loads(line) for line in output.splitlines() if line.startswith("{")]
        failed = [r for r in self.journal_records() if r.get("KORVEL_RESULT") == "failed"]
        problems = []
        if [r.get("__CURSOR") for r in listed] != [r.get("__CURSOR") for r in failed]:
            problems.append(f"{len(listed)} entries listed, {len(failed)} failed records:\n" +
                            "\n".join(r.get("MESSAGE", "") for r in listed))
        print(f"journalctl -t korvel-update -p err --since -1d: {len(listed)} entries, the "
              f"{len(failed)} failed presses")
        self.verdict("Journal.failures_of_the_day", problems)

    def show_records(self):
        for record in self.records:
            shown = {key: record[key] for key in FIELDS + ["_SYSTEMD_UNIT"] if key in record}
            print(json.dumps(shown, indent=1))
        (self.work / "records.json").write_text(json.dumps(self.records, indent=1))

    def run_all(self):
        self.start()
        self.unit_checks()
        completing = self.simulator("bootloader")
        self.install_rule(completing)
        self.plugged_in_completes(completing, 1, "PlugIn.plugged_in_completes_one_record")
        self.unplugged_mid_road()
        again = self.simulator("again")
        self.plugged_in_completes(again, 1, "PlugIn.plugged_in_again_completes")
        self.second_node_runs_no_second_road()
        self.others_start_nothing(self.simulator("others"))
        self.journal_asked_from_a_shell()
        self.failures_of_the_day()
        self.show_records()

    def stop(self):
        if self.guest:
            self.guest.stop()
        for sim in self.sims:
            sim.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", default=str(SOURCE / "build" / "plug-in-service"))
    parser.add_argument("--accel", default="tcg", choices=["tcg", "kvm"])
    run = Run(parser.parse_args())
    # Stopped from outside, it still takes its guest and simulators down with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    started = time.monotonic()
    try:
        run.run_all()
    except (machine.GuestError, subprocess.CalledProcessError, OSError) as error:
        run.verdict("PlugIn.run", [error] + ([run.guest.post_mortem()] if run.guest else []))
    finally:
        run.stop()
    print(f"plug-in service: {run.passed} passed, {run.failed} failed "
          f"({time.monotonic() - started:.0f} s)")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
