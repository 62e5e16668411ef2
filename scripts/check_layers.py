#!/usr/bin/env python3
"""Checks the components of client/ (and the host) against the layer map, client/layers.txt.

A component may use only itself and the components before it in the map, and only those it
links. Uses are read from every source: C++ includes ("..." and <...>), QML imports, qrc:
and ":/" resource addresses (QML and C++) and the IMPORTS of its QML module; links are read
from the target_link_libraries of its CMake files. It fails on a folder, module or resource
of Vesk that the map does not know, and when README.md's map lists other components or
another order. Usage: check_layers.py [root]
"""

import os
import re
import sys

CPP_EXT = (".h", ".hpp", ".cpp", ".cc")
QML_EXT = (".qml", ".js", ".mjs")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}
TARGET_COMMANDS = {"vesk_component", "add_library", "add_executable", "qt_add_library", "qt_add_executable",
                   "qt_add_plugin"}

INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
IMPORT_RE = re.compile(r'^[ \t]*\.?import[ \t]+(Vesk(?:\.[A-Za-z0-9_]+)*)\b', re.M)
QRC_RE = re.compile(r'qrc:/*([A-Za-z0-9_./%-]*)|["\']:/+([A-Za-z0-9_./%-]*)')


class Check:
    def __init__(self, root):
        self.root = root
        self.errors = []
        self.order = []        # component names, lowest first
        self.target_of = {}    # component -> its library, as the map names it
        self.rank = {}
        self.folder = {}       # component -> folder relative to root
        self.owner = {}        # CMake target -> component
        self.modules = {}      # QML module URI -> component
        self.resources = {}    # resource prefix (no leading slash) -> component
        self.links = {}        # component -> {component: transitive (bool)}
        self.uses = []         # (component, used component, where, how)

    def fail(self, text):
        self.errors.append(text)

    # The map.
    def read_map(self):
        path = os.path.join(self.root, "client", "layers.txt")
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                fields = line.split()
                if len(fields) != 2:
                    self.fail(f"client/layers.txt:{number}: expected '<folder> <library>', got '{line}'")
                    continue
                name, target = fields
                if name in self.rank:
                    self.fail(f"client/layers.txt:{number}: {name} is listed twice")
                    continue
                self.rank[name] = len(self.order)
                self.order.append(name)
                self.target_of[name] = target
                self.folder[name] = "host" if name == "host" else f"client/{name}"

    def existing(self):
        if not hasattr(self, "_existing"):
            self._existing = [c for c in self.order if os.path.isdir(os.path.join(self.root, self.folder[c]))]
        return self._existing

    def component_of(self, relpath):
        """The component whose folder holds relpath (longest folder first), else None."""
        best = None
        for c in self.existing():
            f = self.folder[c]
            if relpath == f or relpath.startswith(f + "/"):
                if best is None or len(f) > len(self.folder[best]):
                    best = c
        return best

    # Folders that are neither a component nor a folder of components.
    def check_folders(self):
        client = os.path.join(self.root, "client")
        groups = {c.rsplit("/", 1)[0] for c in self.order if "/" in c}
        for dirpath, dirnames, filenames in os.walk(client):
            rel = os.path.relpath(dirpath, self.root).replace(os.sep, "/")
            if rel == "client":
                for d in sorted(dirnames):
                    name = d
                    if name not in self.rank and name not in groups:
                        self.fail(f"client/{name} is not in the layer map (client/layers.txt)")
                continue
            name = rel[len("client/"):]
            if name in groups and name not in self.rank:
                for d in sorted(dirnames):
                    if f"{name}/{d}" not in self.rank:
                        self.fail(f"client/{name}/{d} is not in the layer map (client/layers.txt)")
                for fn in sorted(filenames):
                    self.fail(f"client/{name}/{fn} belongs to no component (client/layers.txt)")
        for c in self.existing():
            cmake = os.path.join(self.root, self.folder[c], "CMakeLists.txt")
            if not os.path.exists(cmake):
                self.fail(f"{self.folder[c]} has no CMakeLists.txt")

    def files(self):
        for c in self.existing():
            base = os.path.join(self.root, self.folder[c])
            for dirpath, _, filenames in os.walk(base):
                for fn in sorted(filenames):
                    rel = os.path.relpath(os.path.join(dirpath, fn), self.root).replace(os.sep, "/")
                    if self.component_of(rel) == c:
                        yield c, rel

    # CMake.
    @staticmethod
    def cmake_commands(text):
        text = re.sub(r'#\[(=*)\[.*?\]\1\]', "", text, flags=re.S)
        text = re.sub(r'(?m)(^|[ \t])#.*$', r'\1', text)
        for m in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(', text):
            depth, i = 1, m.end()
            while i < len(text) and depth:
                if text[i] == "(":
                    depth += 1
                elif text[i] == ")":
                    depth -= 1
                i += 1
            args = re.findall(r'"[^"]*"|[^\s()]+', text[m.end():i - 1])
            line = text.count("\n", 0, m.start()) + 1
            yield m.group(1).lower(), [a.strip('"') for a in args], line

    def read_cmake(self):
        pending = []
        for c, rel in self.files():
            if not (rel.endswith("CMakeLists.txt") or rel.endswith(".cmake")):
                continue
            with open(os.path.join(self.root, rel), encoding="utf-8") as f:
                text = f.read()
            for command, args, line in self.cmake_commands(text):
                if not args:
                    continue
                where = f"{rel}:{line}"
                if command in TARGET_COMMANDS:
                    self.owner[args[0]] = c
                if command in ("vesk_qml_module", "qt_add_qml_module"):
                    self.owner.setdefault(args[0], c)
                    self.read_qml_module(c, command, args, where)
                elif command == "qt_add_resources" and "PREFIX" in args:
                    i = args.index("PREFIX")
                    if i + 1 < len(args):
                        self.resources[args[i + 1].strip("/")] = c
                elif command == "target_link_libraries":
                    pending.append((c, args, where))
        for c in self.order:
            self.links[c] = {}
        for c, args, where in pending:
            target = args[0]
            if self.owner.get(target) != c:
                continue
            keyword = "PUBLIC"
            for item in args[1:]:
                if item in LINK_KEYWORDS:
                    keyword = item
                    continue
                if "${" in item or "$<" in item:
                    if re.match(r'(Vesk|App)[A-Za-z0-9_]*\$\{', item):
                        self.fail(f"{where}: {target} links {item}: name components plainly, not through a variable")
                    continue
                used = self.owner.get(item)
                if used is None:
                    if re.fullmatch(r'Vesk[A-Z][A-Za-z0-9]*|App[A-Z][A-Za-z0-9]*|App', item):
                        self.fail(f"{where}: {target} links {item}, which no component of the layer map defines")
                    continue
                if used == c:
                    continue
                if self.rank[used] > self.rank[c]:
                    self.fail(f"{where}: {c} links {item} ({used}), which is above it")
                transitive = keyword not in ("PRIVATE", "LINK_PRIVATE")
                self.links[c][used] = self.links[c].get(used, False) or transitive

    def read_qml_module(self, c, command, args, where):
        values, key = {}, None
        for a in args[1:]:
            if re.fullmatch(r'[A-Z_]+', a):
                key = a
                values.setdefault(key, [])
            elif key:
                values[key].append(a)
        uri = (values.get("URI") or [None])[0]
        if not uri:
            return
        self.modules[uri] = c
        prefix = (values.get("RESOURCE_PREFIX") or ["/qt/qml"])[0].strip("/")
        self.resources[f"{prefix}/{uri.replace('.', '/')}".strip("/")] = c
        for imported in values.get("IMPORTS", []):
            self.use_module(c, imported.split("/")[0], where, "imports")

    def check_map_targets(self):
        for c in self.existing():
            target = self.target_of[c]
            if self.owner.get(target) != c:
                self.fail(f"client/layers.txt: {c}'s library {target} is not defined in {self.folder[c]}")

    # Uses.
    def use_module(self, c, uri, where, how):
        if not uri.startswith("Vesk"):
            return
        used = self.modules.get(uri)
        if used is None:
            self.fail(f"{where}: {c} {how} {uri}, a module no component of the layer map defines")
            return
        self.uses.append((c, used, where, f"{how} {uri}"))

    def use_resource(self, c, path, where):
        path = path.strip("/")
        best = None
        for prefix, owner in self.resources.items():
            if path == prefix or path.startswith(prefix + "/"):
                if best is None or len(prefix) > len(best):
                    best = prefix
        if best is not None:
            self.uses.append((c, self.resources[best], where, f"loads {path}"))
        elif path.startswith("qt/qml/Vesk/") or path.startswith("qt/qml/Vesk."):
            self.fail(f"{where}: {c} loads {path}, in a module no component of the layer map defines")

    def use_include(self, c, rel, quote, header, where):
        if quote == '"':
            local = os.path.normpath(os.path.join(os.path.dirname(rel), header)).replace(os.sep, "/")
            if os.path.exists(os.path.join(self.root, local)):
                used = self.component_of(local)
                if used is not None:
                    self.uses.append((c, used, where, f"includes {header}"))
                return
        if "/" not in header:
            return
        first = header.split("/", 1)[0]
        if not os.path.isdir(os.path.join(self.root, "client", first)):
            return
        used = self.component_of(f"client/{os.path.normpath(header)}")
        if used is None:
            self.fail(f"{where}: {c} includes {header}, in no component of the layer map")
            return
        self.uses.append((c, used, where, f"includes {header}"))

    def read_sources(self):
        for c, rel in self.files():
            if not rel.endswith(CPP_EXT + QML_EXT):
                continue
            with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()

            def line_of(pos):
                return text.count("\n", 0, pos) + 1

            if rel.endswith(CPP_EXT):
                for m in INCLUDE_RE.finditer(text):
                    self.use_include(c, rel, m.group(1), m.group(2).strip(), f"{rel}:{line_of(m.start())}")
            else:
                for m in IMPORT_RE.finditer(text):
                    self.use_module(c, m.group(1), f"{rel}:{line_of(m.start())}", "imports")
            for m in QRC_RE.finditer(text):
                path = m.group(1) if m.group(1) is not None else m.group(2)
                if path:
                    self.use_resource(c, path, f"{rel}:{line_of(m.start())}")

    def reach(self, c, seen=None):
        """What c may use: what it links, and what those pass on (all but private links)."""
        out = set()
        stack = list(self.links.get(c, {}))
        while stack:
            d = stack.pop()
            if d in out:
                continue
            out.add(d)
            stack.extend(e for e, transitive in self.links.get(d, {}).items() if transitive)
        return out

    def check_uses(self):
        reach = {c: self.reach(c) for c in self.order}
        for c, used, where, how in self.uses:
            if used == c:
                continue
            if self.rank[used] > self.rank[c]:
                self.fail(f"{where}: {c} {how} of {used}, which is above it")
            elif used not in reach[c]:
                self.fail(f"{where}: {c} {how} of {used}, but {self.target_of[c]} does not link "
                          f"{self.target_of[used]}")

    # README.md's map lists the existing components, top first.
    def check_readme(self):
        path = os.path.join(self.root, "README.md")
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        listed, inside = [], False
        for line in lines:
            m = re.match(r'^( {4,6})(\S+)', line)
            if not inside:
                if m and m.group(2) == "host":
                    inside = True
                    listed.append("host")
                continue
            if not line.strip():
                break
            if m and len(m.group(1)) <= 6:
                listed.append(m.group(2))
        expected = list(reversed(self.existing()))
        if listed != expected:
            self.fail("README.md's layer map differs from client/layers.txt:\n"
                      f"  README.md:         {' '.join(listed) or '(none found)'}\n"
                      f"  client/layers.txt: {' '.join(expected)}")

    def run(self):
        self.read_map()
        self.check_folders()
        self.read_cmake()
        self.check_map_targets()
        self.read_sources()
        self.check_uses()
        self.check_readme()
        for e in self.errors:
            print(f"layers: {e}", file=sys.stderr)
        if not self.errors:
            print(f"layers: {len(self.existing())} components; every link, include, import and resource goes downward")
        return 1 if self.errors else 0


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    return Check(os.path.abspath(root)).run()


if __name__ == "__main__":
    sys.exit(main())
