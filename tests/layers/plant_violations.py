#!/usr/bin/env python3
"""Plants one layer violation of each kind in a copy of the tree and checks that the layer
check fails on each, naming the file, and passes on the clean copy.
Usage: plant_violations.py <root>"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))


def append(path, text):
    def plant(tree):
        with open(os.path.join(tree, path), "a", encoding="utf-8") as f:
            f.write(text)
    return plant


def replace(path, old, new):
    def plant(tree):
        full = os.path.join(tree, path)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise AssertionError(f"{path} no longer holds {old!r}: update the plant")
        with open(full, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    return plant


def new_file(path, text):
    def plant(tree):
        full = os.path.join(tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return plant


# (name, plant, text the check must print)
PLANTS = [
    ("angle include of a higher component",
     append("client/platform/clock.h", "#include <tdlib/td_client.h>\n"),
     "client/platform/clock.h"),
    ("quoted include of a higher component",
     append("client/theme/app_theme.cpp", '#include "chats/chat_row_style.h"\n'),
     "client/theme/app_theme.cpp"),
    ("app includes app/shell",
     append("client/app/app_entry.cpp", '#include "app/shell/main_tab_view_model.h"\n'),
     "client/app/app_entry.cpp"),
    ("import of a module no component defines",
     replace("client/legal/qml/LegalDocumentView.qml", "import Vesk.Legal\n", "import Vesk.Legal\nimport Vesk.Nowhere\n"),
     "Vesk.Nowhere"),
    ("import of a higher module",
     replace("client/legal/qml/LegalDocumentView.qml", "import Vesk.Legal\n", "import Vesk.Legal\nimport Vesk.Chats\n"),
     "client/legal/qml/LegalDocumentView.qml"),
    ("folder not in the map",
     new_file("client/extras/extra.cpp", "int extra() { return 0; }\n"),
     "client/extras"),
    ("qrc: address of a higher module in QML",
     replace("client/legal/qml/LegalDocumentView.qml", "import Vesk.Legal\n",
             'import Vesk.Legal\n// Qt.createComponent("qrc:/qt/qml/Vesk/Chats/SearchView.qml")\n'),
     "client/legal/qml/LegalDocumentView.qml"),
    ("qrc: address of a higher module in C++",
     append("client/components/date_text.cpp",
            'static const char *kSheet = "qrc:/qt/qml/Vesk/Auth/SessionImportSheet.qml";\n'),
     "client/components/date_text.cpp"),
    ("resource path of a higher component in C++",
     append("client/tdlib/td_client.cpp", 'static const char *kTerms = ":/assets/legal/terms_of_service.md";\n'),
     "client/tdlib/td_client.cpp"),
    ("CMake link to a higher component",
     append("client/legal/CMakeLists.txt", "target_link_libraries(VeskLegal PUBLIC VeskChats)\n"),
     "client/legal/CMakeLists.txt"),
    ("component that uses one it does not link",
     replace("client/legal/CMakeLists.txt", "VeskComponents VeskTheme ", ""),
     "VeskLegal does not link VeskComponents"),
    ("README map out of order",
     replace("README.md", "      tdlib ", "      tdlibx "),
     "README.md"),
]


def run_check(tree):
    result = subprocess.run([sys.executable, os.path.join(tree, "scripts", "check_layers.py"), tree],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def fresh_copy(base):
    tree = os.path.join(base, "tree")
    if os.path.exists(tree):
        shutil.rmtree(tree)
    os.makedirs(os.path.join(tree, "scripts"))
    for part in ("client", "host"):
        shutil.copytree(os.path.join(ROOT, part), os.path.join(tree, part))
    shutil.copy(os.path.join(ROOT, "README.md"), tree)
    shutil.copy(os.path.join(ROOT, "scripts", "check_layers.py"), os.path.join(tree, "scripts"))
    return tree


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="vesk-layers-") as base:
        rc, output = run_check(fresh_copy(base))
        if rc != 0:
            failures.append(f"clean tree: the check fails:\n{output}")
        for name, plant, expected in PLANTS:
            tree = fresh_copy(base)
            plant(tree)
            rc, output = run_check(tree)
            if rc == 0:
                failures.append(f"{name}: the check passes")
            elif expected not in output:
                failures.append(f"{name}: the check fails without naming {expected!r}:\n{output}")
            else:
                print(f"ok: {name}")
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
