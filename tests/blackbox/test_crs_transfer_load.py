"""CRS transfer under load: many files arriving at once in two watched directories."""
import os
import threading

import pytest

import harness

from crs import Crs, write

FILES_PER_DIRECTORY = 500


@pytest.fixture
def crs(halvane, central):
    return Crs(halvane, central)


def test_each_of_1000_new_files_reaches_the_archive_once(crs):
    directories = {"A": crs.directory("a"), "B": crs.directory("b")}
    assert crs.set_up("17", "|".join(f"{t}:{d}" for t, d in directories.items())) == 200

    def create(kind, directory):
        for i in range(FILES_PER_DIRECTORY):
            write(os.path.join(directory, f"{kind}{i:04d}"), f"{kind} file {i}".encode())

    writers = [threading.Thread(target=create, args=item) for item in directories.items()]
    for w in writers:
        w.start()
    for w in writers:
        w.join()

    uploads = crs.wait_for_uploads(2 * FILES_PER_DIRECTORY, timeout=400)
    got = sorted((u.type, u.name, u.body) for u in uploads)
    want = sorted((kind, f"{kind}{i:04d}", f"{kind} file {i}".encode())
                  for kind in directories for i in range(FILES_PER_DIRECTORY))
    assert got == want
    # The last move follows the last answer.
    for directory in directories.values():
        processed = os.path.join(directory, "processed")
        assert harness.wait_until(lambda: os.listdir(directory) == ["processed"]), os.listdir(directory)
        assert len(os.listdir(processed)) == FILES_PER_DIRECTORY
    assert "unable to get file stat" not in crs.h.log()
