"""Cases for scripts/check_layers.py, each on a small tree of its own."""

import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "check_layers.py"


def run(tmp_path, files):
    for name, text in files.items():
        path = tmp_path / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(tmp_path)],
                          capture_output=True, text=True)


ALLOWED = [
    ("own folder", {"config/a.cpp": '#include "config/a.h"\n', "config/a.h": ""}),
    ("lower layer", {"telephony/call.cpp": '#include "base/status.h"\n#include "http/client.h"\n'}),
    ("sub-folder and parent", {"targets/ostra/client.cpp": '#include "targets/error.h"\n',
                               "targets/error.h": '#include "targets/ostra/client.h"\n'}),
    ("system and library headers", {"base/a.cpp": "#include <vector>\n#include <boost/asio.hpp>\n"}),
    ("test fakes and gtest in a test", {"http/a_test.cpp": '#include "support/fake_http_server.h"\n'
                                                           '#include "gtest/gtest.h"\n',
                                        "config/ini_fuzz.cpp": '#include "support/pe_fixture.h"\n'}),
    ("commented-out include", {"base/a.cpp": '// #include "app/main.h"\n'}),
    ("own folder's namespace, forward declarations in another",
     {"targets/ostra_client/client.h": "namespace halvane::websocket {\nclass Hub;\nstruct Page;\n}\n"
                                       "namespace halvane::ostra_client {\nnamespace {\nint n;\n}\n"
                                       "class Client {};\n}  // namespace halvane::ostra_client\n"}),
    ("braces in comments and literals",
     {"base/a.cpp": 'namespace halvane::base {\n// }\nconst char* a = "}";\nconst char* b = R"x({)x";\n'
                    "char c = '}';\nint d = 60'000;\n}\n"}),
    ("entry points stay global",
     {"app/main.cpp": "int main() { return 0; }\n",
      "http/form_fuzz.cpp": 'namespace http = halvane::http;\nextern "C" int LLVMFuzzerTestOneInput() { return 0; }\n',
      "platform/tray-desktop.cpp": "namespace halvane::platform {\nclass Tray {};\n}\n"
                                   'extern "C" halvane::platform::Tray* MakeTray() { return nullptr; }\n'}),
]


@pytest.mark.parametrize("files", [c[1] for c in ALLOWED], ids=[c[0] for c in ALLOWED])
def test_allowed_tree_passes(tmp_path, files):
    result = run(tmp_path, files)
    assert (result.returncode, result.stdout) == (0, "")


REJECTED = [
    ("upward include",
     {"net/socket.cpp": '#include "base/status.h"\n#include "server/listener.h"\n'},
     ["src/net/socket.cpp includes server/listener.h: layer net may not include the higher layer server"]),
    ("upward from a sub-folder header",
     {"targets/ostra/client.h": '  #  include "app/routes.h"\n'},
     ["src/targets/ostra/client.h includes app/routes.h: layer targets may not include the higher layer app"]),
    ("unknown folder included",
     {"config/a.cpp": '#include "helper/user.h"\n#include "nearby.h"\n'},
     ["src/config/a.cpp includes helper/user.h: helper is not a known layer",
      "src/config/a.cpp includes nearby.h: a bare name is not a known layer"]),
    ("test fakes outside a test",
     {"http/client.cpp": '#include "support/fake_http_server.h"\n'},
     ["src/http/client.cpp includes support/fake_http_server.h: support is not a known layer"]),
    ("file in an unknown folder or at the top",
     {"client-old/x.cpp": "", "loose.h": ""},
     ["src/client-old/x.cpp: client-old is not a known layer", "src/loose.h: src is not a known layer"]),
    ("more than a forward declaration in another namespace",
     {"systray/systray.h": "namespace halvane::platform {\nclass Tray;\nusing Menu = int;\n}\n"
                           "namespace halvane::systray {\n}\n"},
     ["src/systray/systray.h: declares more than forward declarations in halvane::platform; "
      "its code belongs in halvane::systray"]),
    ("the parent folder's namespace in a sub-folder",
     {"targets/ostra_client/client.h": "namespace halvane::targets {\nclass Client {};\n}\n"},
     ["src/targets/ostra_client/client.h: declares more than forward declarations in halvane::targets; "
      "its code belongs in halvane::ostra_client"]),
    ("code outside any namespace of ours",
     {"base/a.cpp": "int Twice(int x) { return 2 * x; }\n", "base/b.h": "namespace {\nint n;\n}\n"},
     ["src/base/a.cpp: declares outside namespace halvane::base",
      "src/base/b.h: declares outside namespace halvane::base"]),
]


@pytest.mark.parametrize("files,want", [c[1:] for c in REJECTED], ids=[c[0] for c in REJECTED])
def test_offences_fail_with_one_line_each(tmp_path, files, want):
    result = run(tmp_path, files)
    assert result.returncode == 1
    assert result.stdout.splitlines() == want


def test_missing_src_is_a_usage_error(tmp_path):
    result = subprocess.run([sys.executable, str(SCRIPT), "--root", str(tmp_path)],
                            capture_output=True, text=True)
    assert result.returncode == 2 and "no src/" in result.stderr
