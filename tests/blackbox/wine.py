"""Running the Windows build (a .exe) under Wine for the black-box tests.

Each program run gets a Wine prefix of its own: a hard-linked copy of a
template prefix (made once by scripts/windows/wine-session.sh) with real copies
of its registry files, so that runs neither share a Wine server nor write into
the template. The prefix's profile folder moves to the run's home, so the log
file and the ini file lie where a test looks for them.
"""
import glob
import os
import shutil
import subprocess

TEMPLATE = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "halvane-wine-template")
QUIET = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def is_windows_binary(binary):
    return binary.endswith(".exe")


def profile_user():
    """The profile folder's name: Wine names it after the Unix user."""
    users = os.path.join(TEMPLATE, "drive_c", "users")
    names = [n for n in os.listdir(users) if n != "Public"]
    assert len(names) == 1, names
    return names[0]


def make_prefix(root, home):
    """A prefix under `root` whose profile folder is `home` (which must not exist yet)."""
    assert os.path.exists(os.path.join(TEMPLATE, "system.reg")), \
        f"no Wine template at {TEMPLATE}: run scripts/windows/wine-session.sh start"
    prefix = os.path.join(root, "wine")
    subprocess.run(["cp", "-al", TEMPLATE, prefix], check=True)
    for reg in glob.glob(os.path.join(prefix, "*.reg")):
        os.unlink(reg)
        shutil.copy2(os.path.join(TEMPLATE, os.path.basename(reg)), reg)
    profile = os.path.join(prefix, "drive_c", "users", profile_user())
    shutil.move(profile, home)
    os.symlink(home, profile)
    return prefix


def environment(prefix):
    env = dict(QUIET)
    env["WINEPREFIX"] = prefix
    return env


def end_prefix(prefix):
    """Ends every process of the prefix and its Wine server."""
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
