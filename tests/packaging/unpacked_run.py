"""The packages as a user gets them: both .debs unpacked into a temporary
root, the unpacked server started with the shipped configuration (its data
folder moved by --data), and the unpacked lobby under Xvfb starting the
unpacked table client, which must use the shipped files and keep the
player's own under a temporary XDG_DATA_HOME."""
import glob
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import real_programs  # noqa: E402
from real_programs import RECEIVED, packets, start_server, start_xvfb, stop_all  # noqa: E402

ACCOUNT = "packaged"


def fail(msg, work):
    real_programs.fail(msg, work, "server.log", "orsetta.log", "xvfb.log")


def listing(folder):
    """Every file under FOLDER with its size and modification time."""
    out = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            out[path] = (st.st_size, st.st_mtime_ns)
    return out


def main():
    packages, bin_dir, work = sys.argv[1], sys.argv[2], sys.argv[3]
    debs = [glob.glob(os.path.join(packages, pattern)) for pattern in ("velmora_*.deb", "velmora-server_*.deb")]
    if not all(debs):
        print(f"SKIPPED: no packages in {packages} (run make package)")
        return 77
    debs = [d[0] for d in debs]
    built = max(os.path.getmtime(os.path.join(bin_dir, p)) for p in ("velmora", "orsetta", "velmora-server"))
    if min(os.path.getmtime(d) for d in debs) < built:
        print("SKIPPED: the packages are older than the programs (run make package)")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    root = os.path.join(work, "root")
    os.makedirs(root)
    for deb in debs:
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    usr_bin = os.path.join(root, "usr", "bin")
    usr_games = os.path.join(root, "usr", "games")
    conf = os.path.join(root, "etc", "velmora", "server.conf")
    data = os.path.join(work, "data")
    os.makedirs(data)

    # The shipped configuration passes the check once its data folder is one we may write.
    check = subprocess.run([os.path.join(usr_bin, "velmora-server"), "--config", conf, "--data", data,
                            "--check-config"], capture_output=True, text=True)
    if check.returncode != 0 or "configuration OK" not in check.stdout:
        fail(f"--check-config on the shipped file: {check.returncode} {check.stdout} {check.stderr}", work)
    # A wrong line names the file and the line.
    broken = os.path.join(work, "broken.conf")
    with open(conf) as f:
        lines = f.read().splitlines()
    with open(broken, "w") as f:
        f.write("\n".join(lines + ["wild-cards = 9"]) + "\n")
    check = subprocess.run([os.path.join(usr_bin, "velmora-server"), "--config", broken, "--check-config"],
                           capture_output=True, text=True)
    if check.returncode == 0 or f"broken.conf:{len(lines) + 1}:" not in check.stderr:
        fail(f"a bad value was not reported with its line: {check.returncode} {check.stderr}", work)

    shipped_before = listing(os.path.join(root, "usr"))
    server, _, api = start_server(usr_bin, work, "--config", conf, "--bot-fill-ms", "0", "--bot-think-ms", "50",
                                  "--password-cost", "low")
    processes = [server]
    try:
        if api is None:
            fail("the unpacked server did not start", work)
        xvfb, display = start_xvfb(open(os.path.join(work, "xvfb.log"), "w"))
        processes.insert(0, xvfb)
        password = os.path.join(work, "password")
        with open(os.open(password, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write("a packaged password\n")
        real_programs.create_account(api, ACCOUNT, "a packaged password")
        home = os.path.join(work, "home")
        xdg_data = os.path.join(work, "xdg-data")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("VELMORA_", "XDG_", "ORSETTA_"))}
        env.update(DISPLAY=display, HOME=home, XDG_DATA_HOME=xdg_data, XDG_CONFIG_HOME=os.path.join(work, "xdg-config"),
                   VELMORA_LOBBY_SOCKET=os.path.join(work, "link"), VELMORA_PACKET_LOG="1", VELMORA_AUTOPLAY="1",
                   VELMORA_AUTOPLAY_PAUSE_MS="50", QT_QPA_PLATFORM="xcb")
        orsetta = subprocess.Popen(
            [os.path.join(usr_games, "orsetta"), "--api", api, "--account", ACCOUNT, "--password-file", password,
             "--auto-start"],
            stdout=open(os.path.join(work, "orsetta.log"), "w"), stderr=subprocess.STDOUT, env=env)
        processes.append(orsetta)

        own = os.path.join(xdg_data, "velmora")
        log = os.path.join(own, "log.txt")
        deadline = time.time() + 90
        while time.time() < deadline:
            if any(d == RECEIVED and p[3] == 9 for d, p in packets(log)):
                break
            if orsetta.poll() is not None or server.poll() is not None:
                fail("a program ended early", work)
            time.sleep(0.5)
        else:
            fail("the unpacked client settled no round within 90 s", work)

        # The table window, drawn from the pictures, on the screen (the score
        # sheet given a moment to be painted).
        time.sleep(1.5)
        shot = os.path.join(work, "table.png")
        subprocess.run(["convert", "x:root", shot], env=dict(os.environ, DISPLAY=display), check=False,
                       capture_output=True)
        if os.path.exists(shot):
            colours = subprocess.run(["identify", "-format", "%k", shot], capture_output=True, text=True).stdout
            if not colours.isdigit() or int(colours) < 50:
                fail(f"the screen shows almost nothing ({colours} colours)", work)
            print(f"screenshot: {shot} ({colours} colours)")

        # The player's files: the folder made on the first start, the shipped
        # phrases copied there once, the packet log written there.
        share = os.path.join(root, "usr", "share", "velmora")
        with open(os.path.join(share, "program", "chat.txt"), encoding="utf-8") as a, \
                open(os.path.join(own, "chat.txt"), "rb") as b:
            if a.read().encode("gbk") != b.read():
                fail("chat.txt in the player's folder is not the shipped one in GBK", work)
        if os.stat(own).st_mode & 0o077:
            fail(f"the player's folder is open to others: {oct(os.stat(own).st_mode)}", work)
        if listing(os.path.join(root, "usr")) != shipped_before:
            fail("the client wrote into the shipped files", work)
        if any(os.path.exists(os.path.join(usr_games, name)) for name in ("log.txt", "chat.txt", "info.qx")):
            fail("the client wrote beside its executable", work)
        # Every sound the build made is where the installed client looks:
        # PREFIX/share/velmora/program/../common/.
        made = glob.glob(os.path.join(bin_dir, "..", "common", "*", "*.wav"))
        for wav in made:
            relative = os.path.relpath(wav, os.path.join(bin_dir, "..", "common"))
            if not os.path.isfile(os.path.normpath(os.path.join(share, "program", "..", "common", relative))):
                fail(f"the package lacks the sound {relative}", work)
        if not made:
            fail("no sounds were built to compare with", work)

        # The service's stop: SIGTERM, the round settles, exit 0.
        server.terminate()
        try:
            code = server.wait(150)
        except subprocess.TimeoutExpired:
            fail("the server did not stop within 150 s of SIGTERM", work)
        if code != 0:
            fail(f"the server exited {code} after SIGTERM", work)
        print(f"unpacked run: {len(made)} sounds in place, the player's files in {own}, server stopped cleanly")
    finally:
        stop_all(processes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
