"""Start-up adds the local host names to the hosts file named by HOSTS_PATH."""
import os

import harness


def make(halvane, **kwargs):
    """A program on ports of its own, so that tests may run side by side."""
    return halvane(args=["-disable-update-check"], **kwargs).listen()


def shown(path):
    """The path as the program names it: every "/" turned into the platform's separator."""
    return path.replace("/", harness.SEP)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_start_adds_missing_names_once(halvane, tmp_path):
    hosts_dir = tmp_path / "etc"
    hosts_dir.mkdir()
    hosts = hosts_dir / "hosts"
    hosts.write_bytes(b"\xef\xbb\xbf# local names\r\n127.0.0.1 localhost # loop\r\n#127.0.0.1 irisplus.localhost\r\n")
    env = {"HOSTS_PATH": "${HOSTS_DIR}/hosts", "HOSTS_DIR": str(hosts_dir)}

    first = make(halvane, env=env).start()
    assert read(hosts) == (b"# local names\r\n127.0.0.1 localhost irisplus.localhost # loop\r\n"
                           b"#127.0.0.1 irisplus.localhost\r\n")
    assert "[INFO] irisplus.localhost added to hosts file " in first.log_lines()
    first.kill()

    before = os.stat(hosts)
    second = make(halvane, env=env).start()
    assert not [line for line in second.log_lines() if "hosts file" in line]
    after = os.stat(hosts)
    assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns)


def test_read_only_hosts_file_warns_and_start_goes_on(halvane):
    h = make(halvane)
    os.chmod(h.hosts, 0o444)
    h.start()
    warnings = harness.file_problem_lines(f"[WARNING] Cannot write entry to hosts file:  open {shown(h.hosts)}: ",
                                          "access_denied")
    assert set(warnings) & set(h.log_lines()), h.log()
    assert read(h.hosts) == b"127.0.0.1 localhost\n"


def test_missing_hosts_file_warns_and_start_goes_on(halvane, tmp_path):
    missing = str(tmp_path / "nowhere" / "hosts")
    h = make(halvane, env={"HOSTS_PATH": missing}).start()
    warnings = harness.file_problem_lines(f"[WARNING] Updating hosts file failed:  open {shown(missing)}: ",
                                          "missing_folder")
    assert set(warnings) & set(h.log_lines()), h.log()
    assert not os.path.exists(missing)
