#!/usr/bin/python3
"""The memos' accessible text read as a screen reader reads it, through AT-SPI.

Starts its own virtual screen (Xvfb), its own D-Bus session
(dbus-run-session) with the accessibility bus (at-spi-bus-launcher), and
workbench_memo_atspi_app on it with Qt's accessibility on. Then, as an AT-SPI
client, asks every boundary type (character, word start and end, sentence
start and end, line start and end) before, at and after every offset of a few
texts (two past each end included) of a QPlainTextEdit, the memo and a
read-only memo holding the same text, and compares the answers: the memos'
must be QPlainTextEdit's, and each must come within a second (the memos once
hung for good on some of these). Also the character boxes of the memos'
line ends: each at its line's end, not across the line.

    /usr/bin/python3 tests/workbench/memo_atspi_test.py APP

Needs Debian's xvfb, at-spi2-core, dbus, python3-gi and gir1.2-atspi-2.0
(scripts/deps.sh installs them); fails when any is missing.
"""
import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

TEXTS = [
    "// x",
    "abc def. Ghi jkl? Mno!\n  foo.bar(baz)  qux_1 2.5\tend\n\nlast line",
    "x = 1;  // a comment. Another one.\nمرحبا بك abc\n👨‍👩 é 漢字か 😀.\n",
    "",
]
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def fail(message):
    print("memo_atspi_test: " + message, file=sys.stderr)
    sys.exit(1)


def start_screen():
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        fail("Xvfb is missing (Debian package xvfb; bash scripts/deps.sh installs it)")
    read, write = os.pipe()
    process = subprocess.Popen(
        [xvfb, "-displayfd", str(write), "-screen", "0", "1024x1000x24", "-nolisten", "tcp"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        process.kill()
        fail("Xvfb did not start")
    return process, ":" + number.decode().strip()


def inside_session(app):
    """Runs in the D-Bus session of its own: the screen, the bus, the app, the sweep."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError) as error:
        fail("python3-gi with gir1.2-atspi-2.0 is missing (%s)" % error)
    if not os.access(LAUNCHER, os.X_OK):
        fail(LAUNCHER + " is missing (Debian package at-spi2-core)")
    screen, display = start_screen()
    # In a process group of its own: the bus daemon it starts goes with it.
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    texts = tempfile.NamedTemporaryFile(suffix=".txt", delete=False)
    texts.write("\x1e".join(TEXTS).encode())
    texts.close()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", LC_ALL="C.UTF-8")
    program = subprocess.Popen([app, texts.name], env=env, stdout=subprocess.PIPE)
    try:
        ready, _, _ = select.select([program.stdout], [], [], 30)
        if not ready or program.stdout.readline().strip() != b"ready":
            fail("the app did not start")
        return sweep(Atspi, program)
    finally:
        program.kill()
        program.wait()
        try:
            os.killpg(launcher.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        launcher.wait()
        screen.kill()
        screen.wait()
        os.unlink(texts.name)


def find_editors(Atspi, pid):
    """The editors by their names, once the app shows on the bus."""
    deadline = time.time() + 30
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is None:
                continue
            try:
                if application.get_process_id() != pid:
                    continue
            except Exception:
                continue
            found = {}

            def walk(node, depth):
                if node is None or depth > 12:
                    return
                name = node.get_name() or ""
                parts = name.split(" ")
                if len(parts) == 2 and parts[0] in ("qt", "memo", "log") and parts[1].isdigit():
                    found[name] = node
                for j in range(node.get_child_count()):
                    walk(node.get_child_at_index(j), depth + 1)

            walk(application, 0)
            if len(found) == 3 * len(TEXTS):
                return found
        time.sleep(0.2)
    fail("the editors did not show on the accessibility bus")


def sweep(Atspi, program):
    editors = find_editors(Atspi, program.pid)
    # A question not answered within 3 s is an error here, not a wait of
    # the library's 25 s.
    Atspi.set_timeout(3000, 3000)
    import warnings
    warnings.simplefilter("ignore", DeprecationWarning)
    types = [
        ("char", Atspi.TextBoundaryType.CHAR),
        ("word start", Atspi.TextBoundaryType.WORD_START),
        ("word end", Atspi.TextBoundaryType.WORD_END),
        ("sentence start", Atspi.TextBoundaryType.SENTENCE_START),
        ("sentence end", Atspi.TextBoundaryType.SENTENCE_END),
        ("line start", Atspi.TextBoundaryType.LINE_START),
        ("line end", Atspi.TextBoundaryType.LINE_END),
    ]
    ways = [("before", Atspi.Text.get_text_before_offset),
            ("at", Atspi.Text.get_text_at_offset),
            ("after", Atspi.Text.get_text_after_offset)]
    asked = differed = slow = 0
    slowest = 0.0
    for index, text in enumerate(TEXTS):
        qt = editors["qt %d" % index]
        count = Atspi.Text.get_character_count(qt)
        for name in ("memo %d" % index, "log %d" % index):
            memo = editors[name]
            if Atspi.Text.get_character_count(memo) != count:
                print("%s: %d characters, QPlainTextEdit %d"
                      % (name, Atspi.Text.get_character_count(memo), count))
                differed += 1
                continue
            for offset in range(-2, count + 3):
                for type_name, boundary in types:
                    for way_name, ask in ways:
                        want = ask(qt, offset, boundary)
                        started = time.monotonic()
                        try:
                            got = ask(memo, offset, boundary)
                        except Exception as error:
                            print("%s %r: %s %d by %s got no answer (%s); the program hangs"
                                  % (name, text, way_name, offset, type_name, error))
                            print("0 passed, 1 failed")
                            return 1
                        took = time.monotonic() - started
                        slowest = max(slowest, took)
                        asked += 1
                        if took > 1.0:
                            slow += 1
                            print("%s: %s %d by %s took %.1f s" % (name, way_name, offset,
                                                                   type_name, took))
                        answer = (got.start_offset, got.end_offset, got.content)
                        expected = (want.start_offset, want.end_offset, want.content)
                        if answer != expected:
                            differed += 1
                            if differed <= 20:
                                print("%s %r: %s %d by %s: %r, QPlainTextEdit %r"
                                      % (name, text, way_name, offset, type_name, answer,
                                         expected))
            # A line end's box is at the line's end, a few pixels wide.
            start = 0
            for line in text.split("\n")[:-1]:
                end = start + len(line.encode("utf-16-le")) // 2
                box = Atspi.Text.get_character_extents(memo, end, Atspi.CoordType.SCREEN)
                if end > start:
                    last = Atspi.Text.get_character_extents(memo, end - 1, Atspi.CoordType.SCREEN)
                    if box.x < last.x or box.width > 3 * max(last.width, 8) or box.y != last.y:
                        differed += 1
                        print("%s: the line end at %d has the box %r after %r"
                              % (name, end, (box.x, box.y, box.width, box.height),
                                 (last.x, last.y, last.width, last.height)))
                start = end + 1
    print("%d questions, %d answers apart, %d slower than a second (slowest %.3f s)"
          % (asked, differed, slow, slowest))
    passed = differed == 0 and slow == 0
    print("%d passed, %d failed" % (1 if passed else 0, 0 if passed else 1))
    return 0 if passed else 1


def main():
    if len(sys.argv) != 2:
        fail("usage: memo_atspi_test.py APP")
    app = os.path.abspath(sys.argv[1])
    if os.environ.get("MEMO_ATSPI_SESSION") == "1":
        sys.exit(inside_session(app))
    runner = shutil.which("dbus-run-session")
    if not runner:
        fail("dbus-run-session is missing (Debian package dbus)")
    env = dict(os.environ, MEMO_ATSPI_SESSION="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    completed = subprocess.run([runner, "--", sys.executable, os.path.abspath(__file__), app],
                               env=env, timeout=240, stderr=subprocess.PIPE)
    # The session's daemons say what they cannot do as root; only the
    # test's own lines matter.
    for line in completed.stderr.decode(errors="replace").splitlines():
        if "memo_atspi_test" in line or "Traceback" in line or line.startswith(" "):
            print(line, file=sys.stderr)
    sys.exit(completed.returncode)


if __name__ == "__main__":
    main()
