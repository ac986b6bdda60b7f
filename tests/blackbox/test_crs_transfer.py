"""CRS transfer: "/crs-transfer" set-up, directory watch, upload to the archive, move into "processed"."""
import os

import pytest

import harness
from crs import Crs, read, slowly_written, write

SKIP_NO_TYPE = ("[WARNING] [CRS TRANSFER] skip upload; there is no type set for the directory or the matching "
                "directory is not in the configured chain ")
SKIP_NO_AGENT = "[WARNING] [CRS TRANSFER] received new file but there is no agentId set :( - skipped upload "
NO_DIRECTORIES = "[WARNING] [CRS TRANSFER] got some errors for directories, no directories to observe - SKIP "


@pytest.fixture
def crs(halvane, central, reports):
    return Crs(halvane, central, env={"HALVANE_ERROR_DSN": reports.dsn})


def names(uploads):
    return [u.name for u in uploads]


def count_lines(h, text):
    return sum(text in line for line in h.log_lines())


def flush(crs, directory, seen):
    """Creates a last file and waits for its upload: every event before it is done."""
    write(os.path.join(directory, "zz-last"), b"")
    return crs.wait_for_uploads(seen + 1)


def test_refused_requests_change_nothing(crs, reports):
    assert crs.config()["crsTransferAgentId"] == 0
    assert crs.config()["crsTransferDirectories"] is None
    refused = [
        {"paths": "T:/x"},
        {"agencyId": "4"},
        {"agencyId": "12a", "paths": "T:/x"},
        {"agencyId": "", "paths": "T:/x"},
        {"agencyId": "2147483648", "paths": "T:/x"},
    ]
    for form in refused:
        assert crs.request("/crs-transfer", form=form) == (400, ""), form
    assert crs.config()["crsTransferDirectories"] is None
    assert crs.h.wait_for_log('[WARNING] [CRS WATCHER] invalid agencyId parsing agencyId "12a": invalid syntax ')
    assert count_lines(crs.h, "invalid agencyId") == 3
    assert harness.wait_until(lambda: len(reports.events()) >= 3)
    assert any("12a" in e["exception"]["values"][0]["value"] for e in reports.events())

    # The values may come from the query of any method; 0 is an agent id like any other.
    status, _ = crs.request("/crs-transfer", method="PUT", query={"agencyId": "0", "paths": "T:/nowhere"})
    assert status == 200
    assert crs.config()["crsTransferAgentId"] == 0
    assert crs.directories() == [("T", "/nowhere", "NOT FOUND")]
    assert crs.request("/crs-transfer", query={"agencyId": "x", "paths": "U:/other"})[0] == 400
    assert crs.directories() == [("T", "/nowhere", "NOT FOUND")]


def test_paths_value_splits_at_the_first_colon_of_each_piece(crs):
    assert crs.set_up("17", "A:C:\\CRS\\out|B:D:\\exp") == 200
    assert crs.directories() == [("A", "C:\\CRS\\out", "NOT FOUND"), ("B", "D:\\exp", "NOT FOUND")]
    assert crs.h.wait_for_log("[WARNING] [CRS TRANSFER] unable to watch directory ' C:\\CRS\\out ': watch ")
    assert crs.h.wait_for_log(NO_DIRECTORIES)

    # "C:\CRS" is type "C" and the directory "\CRS": on Windows the root's
    # "CRS" on the current drive, elsewhere a relative name beside the program;
    # a piece without ":" names nothing.
    drive = crs.directory(os.path.join(crs.drive_root, "CRS") if harness.WINDOWS else "\\CRS",
                          {"report.txt": b"drive"})
    untyped = crs.directory("untyped", {"u.txt": b"u"})
    assert crs.set_up("17", f"C:\\CRS|:{untyped}|no-colon|") == 200
    assert crs.directories() == [("C", "\\CRS", "OBSERVING"), ("", untyped, "OBSERVING")]
    uploads = crs.uploads()
    assert [(u.type, u.name, u.body) for u in uploads] == [("C", "report.txt", b"drive")]
    assert os.path.exists(os.path.join(drive, "processed", "report.txt"))
    assert crs.h.wait_for_log(SKIP_NO_TYPE)
    assert os.path.exists(os.path.join(untyped, "u.txt"))


def test_waiting_files_are_uploaded_in_name_order_before_the_answer(crs):
    directory = crs.directory("crs", {"y": b"", "x": b"x\x00\r\nbytes\xff"})
    crs.directory("crs/sub", {"inner": b"i"})
    assert crs.set_up("17", "T:" + directory) == 200

    uploads = crs.uploads()
    assert [(u.owner, u.name, u.type, u.body) for u in uploads] == [
        ("17", "x", "T", b"x\x00\r\nbytes\xff"), ("17", "y", "T", b"")]
    assert uploads[0].content_type is None
    assert sorted(os.listdir(directory)) == ["processed", "sub"]
    assert read(os.path.join(directory, "processed", "x")) == b"x\x00\r\nbytes\xff"
    assert read(os.path.join(directory, "processed", "y")) == b""
    assert crs.directories() == [("T", directory, "OBSERVING")]
    # Creating "processed" shows up as an entry that is skipped.
    assert crs.h.wait_for_log("[INFO] [CRS TRANSFER] is directory - skip ")
    lines = crs.h.log_lines()
    assert lines[lines.index("[INFO] [CRS TRANSFER] is directory - skip ") - 1] == \
        f"[INFO] [CRS TRANSFER] incoming file: {harness.join_path(directory, 'processed')} "
    assert "[INFO] [CRS-TRANSFER UPLOAD] uploaded file successfully x " in lines


def test_new_files_renames_and_refused_uploads(crs, reports):
    directory = crs.directory("crs")
    crs.directory("crs/sub")
    crs.directory("crs/processed", {"old": b"older"})
    assert crs.set_up("17", "T:" + directory) == 200

    # 201 is no acceptance: the file stays, and is sent again under a new name.
    crs.status = 201
    write(os.path.join(directory, "r1"), b"one")
    crs.wait_for_uploads(1)
    assert crs.h.wait_for_log("[WARNING] [CRS-TRANSFER UPLOAD] received http response != 200 =>  201 ")
    assert os.path.exists(os.path.join(directory, "r1"))
    assert harness.wait_until(lambda: any(e.get("message", {}).get("formatted") ==
                                          "[CRS-TRANSFER UPLOAD] received http response != 200 => 201"
                                          for e in reports.events()))
    os.rename(os.path.join(directory, "r1"), os.path.join(directory, "r2"))
    crs.wait_for_uploads(2)
    assert crs.h.wait_for_log(f"[INFO] [CRS TRANSFER] incoming file: {harness.join_path(directory, 'r2')} ")

    # A file in a subdirectory is not seen; a new file replaces its namesake in "processed".
    crs.status = 200
    write(os.path.join(directory, "sub", "inner"), b"i")
    write(os.path.join(directory, "old"), b"newer")
    uploads = flush(crs, directory, 3)
    assert names(uploads) == ["r1", "r2", "old", "zz-last"]
    assert [u.body for u in uploads[:3]] == [b"one", b"one", b"newer"]
    assert harness.wait_until(lambda: read(os.path.join(directory, "processed", "old")) == b"newer")
    assert os.path.exists(os.path.join(directory, "r2"))


def test_directory_matching(crs):
    trailing = crs.directory("trailing", {"t.txt": b"t"})
    twice = crs.directory("twice", {"w.txt": b"w"})
    sep = harness.SEP
    assert crs.set_up("17", f"T:{trailing}{sep}|A:{twice}|B:{twice}{sep}") == 200
    # The last of several matching records gives the type.
    assert sorted((u.name, u.type) for u in crs.uploads()) == [("t.txt", "T"), ("w.txt", "B")]
    write(os.path.join(trailing, "new.txt"), b"n")
    assert [(u.name, u.type) for u in crs.wait_for_uploads(3)][2] == ("new.txt", "T")


def test_agent_id_0_skips_until_a_set_up_with_an_agent_id(crs):
    directory = crs.directory("crs", {"waiting": b"w"})
    assert crs.set_up("0", "T:" + directory) == 200
    assert crs.h.wait_for_log(SKIP_NO_AGENT)
    write(os.path.join(directory, "arrived"), b"a")
    assert harness.wait_until(lambda: count_lines(crs.h, SKIP_NO_AGENT) == 2)
    assert crs.uploads() == []
    assert sorted(os.listdir(directory)) == ["arrived", "processed", "waiting"]

    assert crs.set_up("17", "T:" + directory) == 200
    assert [(u.name, u.owner) for u in crs.uploads()] == [("arrived", "17"), ("waiting", "17")]
    assert sorted(os.listdir(os.path.join(directory, "processed"))) == ["arrived", "waiting"]


def test_slow_writer_is_uploaded_whole_and_once(crs):
    directory = crs.directory("crs")
    assert crs.set_up("17", "T:" + directory) == 200
    chunks = [bytes([65 + i]) * 1000 for i in range(10)]
    with slowly_written(crs.h, os.path.join(directory, "slow.dat"), chunks):
        assert crs.uploads() == []
    uploads = flush(crs, directory, 1)
    assert [(u.name, u.body) for u in uploads] == [("slow.dat", b"".join(chunks)), ("zz-last", b"")]


def test_file_replaced_during_the_listing_is_uploaded_once(crs):
    directory = crs.directory("crs", {"a": b"a", "b": b"first"})

    def replace_b(upload):
        if upload.name == "a":
            write(os.path.join(crs.h.root, "b.tmp"), b"second")
            os.rename(os.path.join(crs.h.root, "b.tmp"), os.path.join(directory, "b"))

    crs.on_upload = replace_b
    assert crs.set_up("17", "T:" + directory) == 200
    crs.on_upload = None
    # The listing sent the new "b"; its creation event, queued meanwhile, sends nothing more.
    uploads = flush(crs, directory, 2)
    assert [(u.name, u.body) for u in uploads] == [("a", b"a"), ("b", b"second"), ("zz-last", b"")]
    assert count_lines(crs.h, "unable to get file stat") == 0


def test_failures_leave_the_file_waiting(crs, central, reports):
    directory = crs.directory("crs", {"x": b"x"})
    write(os.path.join(directory, "processed"), b"not a directory")
    assert crs.set_up("17", "T:" + directory) == 200
    assert sorted(names(crs.uploads())) == ["processed", "x"]
    assert count_lines(crs.h, "[WARNING] [CRS TRANSFER] file has been processed but move to processed failed ") == 2
    assert os.path.exists(os.path.join(directory, "x"))

    central.close()  # the archive is gone
    write(os.path.join(directory, "y"), b"y")
    line = crs.h.wait_for_log("[CRS-TRANSFER UPLOAD] unable to upload file to blackbox:")
    assert line.startswith(f"[WARNING] [CRS-TRANSFER UPLOAD] unable to upload file to blackbox: POST https://{central.host}")
    assert os.path.exists(os.path.join(directory, "y"))
    assert harness.wait_until(lambda: len(reports.events()) >= 3)
