#!/usr/bin/env python3
"""Checks the shape of the source tree; exits non-zero listing what breaks it.

1. Names: no class, struct, union or enum is defined twice in one namespace (forward declarations, types in
   anonymous namespaces and types local to a function are not definitions of a namespace's name; a nested
   type counts under its enclosing class).
2. Rings: no folders of one module (two levels deep: desktop/chart, client_core/hubs) include each other,
   directly or around a ring, and no modules do.
3. Floors: a source of a library includes only headers of that library and of the libraries it links,
   directly or through them, as the CMakeLists.txt files state them (tavlin_add_library ... FOLDERS ...
   DEPS ...). The links in CMake are the one table of the floors; this check holds the includes to them,
   and every source of a module that is split into libraries belongs to one of them.
4. File names: no two sources share a file name, so that a search by name finds the one concept.

Usage: scripts/check-structure.py [ROOT]
"""

import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_TOP = {"build", ".git", ".ci", "cmake", "scripts", "node_modules"}

# ---------------------------------------------------------------------------------------------------------
# Reading sources


def source_files(root):
    for top in sorted(os.listdir(root)):
        if top in SKIPPED_TOP or top.startswith(".") or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in {"build", "node_modules"} and not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^(\s\\]{0,16})\(')


def strip_code(text):
    """Returns text without comments, string and character literals (kept as empty "" and '') and without
    preprocessor lines, line numbers preserved."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start:
            j = i
            while j < n and text[j] in " \t":
                j += 1
            if j < n and text[j] == "#":
                # A directive, with its continuation lines: keep only the newlines.
                while j < n:
                    if text[j] == "\n" and text[j - 1] != "\\":
                        break
                    if text[j] == "\n":
                        out.append("\n")
                    j += 1
                i = j
                continue
            at_line_start = False
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or (c in "uULR" and RAW_STRING.match(text, i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_"))):
            raw = RAW_STRING.match(text, i)
            if raw:
                end = text.find(")" + raw.group(1) + '"', raw.end())
                end = n if end < 0 else end + len(raw.group(1)) + 2
            else:
                end = i + 1
                while end < n and text[end] != '"':
                    end += 2 if text[end] == "\\" else 1
                end += 1
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == "'" and not (i > 0 and text[i - 1].isalnum() and text[i + 1 : i + 2].isalnum()):
            # A character literal (a digit separator, as in 1'000, has digits on both sides).
            end = i + 1
            while end < n and text[end] != "'" and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            out.append("''")
            i = end + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|::|\[\[|\]\]|\"\"|''|[0-9][0-9A-Za-z_'.]*|\S")


def tokens(code):
    line = 1
    pos = 0
    for match in TOKEN.finditer(code):
        line += code.count("\n", pos, match.start())
        pos = match.start()
        yield match.group(0), line


# ---------------------------------------------------------------------------------------------------------
# 1. Types defined twice in one namespace

CLASS_KEYS = {"class", "struct", "union"}


def type_definitions(path, text):
    """Yields (qualified name, kind, line) for every type defined at namespace or class scope."""
    toks = list(tokens(strip_code(text)))
    scopes = []  # each: ("namespace", name) | ("anon", None) | ("class", name) | ("block", None)
    i, n = 0, len(toks)

    def visible():
        return all(kind in ("namespace", "class") for kind, _ in scopes)

    def qualified(name):
        return "::".join([s for _, s in scopes if s] + [name])

    while i < n:
        tok, line = toks[i]
        if tok == "namespace":
            j = i + 1
            names = []
            while j < n and (toks[j][0] == "::" or re.match(r"[A-Za-z_]", toks[j][0])):
                if toks[j][0] not in ("::", "inline"):
                    names.append(toks[j][0])
                j += 1
            if j < n and toks[j][0] == "{":
                if names:
                    scopes.append(("namespace", "::".join(names)))
                else:
                    scopes.append(("anon", None))
                i = j + 1
                continue
            i = j
            continue
        if tok == "extern" and i + 2 < n and toks[i + 1][0] == '""' and toks[i + 2][0] == "{":
            scopes.append(("namespace", None))
            i += 3
            continue
        if tok in CLASS_KEYS or tok == "enum":
            kind = tok
            j = i + 1
            if tok == "enum" and j < n and toks[j][0] in CLASS_KEYS:
                j += 1
            if tok in CLASS_KEYS and i > 0 and toks[i - 1][0] == "enum":
                i += 1
                continue
            # Attributes and alignment before the name.
            while j < n and toks[j][0] in ("[[", "alignas"):
                if toks[j][0] == "[[":
                    while j < n and toks[j][0] != "]]":
                        j += 1
                    j += 1
                else:
                    j = skip_balanced(toks, j + 1, "(", ")")
            name_parts = []
            while j < n and (toks[j][0] == "::" or re.fullmatch(r"[A-Za-z_][A-Za-z_0-9]*", toks[j][0])):
                if toks[j][0] in ("final",) and name_parts:
                    break
                if name_parts and toks[j][0] != "::" and name_parts[-1] != "::":
                    name_parts = []  # an export macro before the name: the name is the last word
                name_parts.append(toks[j][0])
                j += 1
            name = "".join(name_parts)
            if j < n and toks[j][0] == "<" and name:
                # A specialisation: skip its arguments; it defines no new name.
                j = skip_balanced(toks, j, "<", ">")
                name = None
            while j < n and toks[j][0] == "final":
                j += 1
            if j < n and toks[j][0] == ":":
                # Bases (or an enum's underlying type): read up to the body or the end of the statement.
                k = j + 1
                depth = 0
                while k < n:
                    t = toks[k][0]
                    if t in "(<":
                        depth += 1
                    elif t in ")>":
                        depth -= 1
                    elif depth <= 0 and t in ("{", ";"):
                        break
                    k += 1
                j = k
            if j < n and toks[j][0] == "{":
                if name and visible() and "::" not in name and not template_parameter(toks, i):
                    yield qualified(name), kind, line
                if kind == "enum":
                    j = skip_balanced(toks, j, "{", "}")
                    i = j
                    continue
                scopes.append(("class", name or "<anonymous>") if name else ("block", None))
                i = j + 1
                continue
            i = max(j, i + 1)
            continue
        if tok == "{":
            scopes.append(("block", None))
        elif tok == "}":
            if scopes:
                scopes.pop()
        i += 1


def template_parameter(toks, i):
    """Whether the class key at i names a template parameter (template <class T> ...)."""
    depth = 0
    k = i - 1
    while k >= 0:
        t = toks[k][0]
        if t == ">":
            depth += 1
        elif t == "<":
            if depth == 0:
                return k > 0 and toks[k - 1][0] == "template"
            depth -= 1
        elif t in (";", "{", "}"):
            return False
        k -= 1
    return False


def skip_balanced(toks, j, opening, closing):
    depth = 0
    n = len(toks)
    while j < n:
        t = toks[j][0]
        if t == opening:
            depth += 1
        elif t == closing:
            depth -= 1
            if depth == 0:
                return j + 1
        j += 1
    return j


def check_names(root, texts):
    found = defaultdict(list)
    for path, text in texts.items():
        for name, kind, line in type_definitions(path, text):
            found[name].append((path, line, kind))
    problems = []
    for name in sorted(found):
        places = found[name]
        if len({(p, l) for p, l, _ in places}) > 1:
            where = ", ".join(f"{p}:{l}" for p, l, _ in places)
            problems.append(f"{name} is defined {len(places)} times: {where}")
    return problems


# ---------------------------------------------------------------------------------------------------------
# 2. Include rings

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def includes(path, text, known):
    """The repository paths a source includes, with their lines."""
    result = []
    for match in INCLUDE.finditer(text):
        target = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        local = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
        if target in known:
            result.append((target, line))
        elif local in known:
            result.append((local, line))
    return result


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def module_of(path):
    return path.split("/")[0]


def strongly_connected(graph):
    index = {}
    low = {}
    stack = []
    on_stack = set()
    result = []
    counter = [0]

    def visit(v):
        # Iterative Tarjan, so that deep graphs do not reach the recursion limit.
        work = [(v, iter(sorted(graph.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == node:
                        break
                if len(component) > 1:
                    result.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def check_rings(edges):
    """edges: list of (from path, line, to path)."""
    problems = []
    for level, key in (("folders", folder_of), ("modules", module_of)):
        graph = defaultdict(set)
        witness = defaultdict(list)
        for source, line, target in edges:
            a, b = key(source), key(target)
            if a == b or (level == "folders" and module_of(source) != module_of(target)):
                continue
            graph[a].add(b)
            witness[(a, b)].append(f"{source}:{line} includes {target}")
        for component in strongly_connected(graph):
            members = set(component)
            lines = [f"these {level} include each other: {', '.join(component)}"]
            for a in component:
                for b in sorted(graph[a] & members):
                    lines.append(f"    {a} -> {b}: {witness[(a, b)][0]}" + (f" (and {len(witness[(a, b)]) - 1} more)" if len(witness[(a, b)]) > 1 else ""))
            problems.append("\n".join(lines))
    return problems


# ---------------------------------------------------------------------------------------------------------
# 3. Floors, as the libraries' links state them

LIBRARY_CALL = re.compile(r"tavlin_add_library\s*\(([^)]*)\)", re.S)


def read_libraries(root):
    """Returns ({library: (module, [folders] or None, [deps])}) from the modules' CMakeLists.txt."""
    libraries = {}
    for top in sorted(os.listdir(root)):
        cmake = os.path.join(root, top, "CMakeLists.txt")
        if top in SKIPPED_TOP or top in ("tests", "bench") or not os.path.isfile(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for match in LIBRARY_CALL.finditer(text):
            words = match.group(1).split()
            name, section = words[0], None
            folders, deps = [], []
            for word in words[1:]:
                if word in ("FOLDERS", "DEPS", "EXCLUDE_REGEX"):
                    section = word
                elif section == "FOLDERS":
                    folders.append(word)
                elif section == "DEPS":
                    deps.append(word)
            libraries[name] = (top, folders or None, [d for d in deps if d.startswith("tavlin_")])
    return libraries


def library_of(path, libraries):
    module = module_of(path)
    rest = path.split("/")[1:]
    whole = None
    for name, (top, folders, _) in libraries.items():
        if top != module:
            continue
        if folders is None:
            whole = name
            continue
        for folder in folders:
            parts = folder.split("/")
            if rest[: len(parts)] == parts and len(rest) > len(parts):
                return name
    return whole


def check_floors(root, edges, paths):
    libraries = read_libraries(root)
    reach = {}

    def reachable(name):
        if name not in reach:
            reach[name] = set()
            seen = set()
            todo = list(libraries.get(name, (None, None, []))[2])
            while todo:
                dep = todo.pop()
                if dep in seen:
                    continue
                seen.add(dep)
                todo.extend(libraries.get(dep, (None, None, []))[2])
            reach[name] = seen
        return reach[name]

    problems = defaultdict(list)
    for source, line, target in edges:
        if module_of(source) in ("tests", "bench"):
            continue
        a, b = library_of(source, libraries), library_of(target, libraries)
        if a is None or b is None or a == b or b in reachable(a):
            continue
        problems[(a, b)].append(f"{source}:{line} includes {target}")
    result = [
        f"{a} includes from {b}, which it does not link: {places[0]}"
        + (f" (and {len(places) - 1} more)" if len(places) > 1 else "")
        for (a, b), places in sorted(problems.items())
    ]
    modules = {top for top, _, _ in libraries.values()}
    homeless = defaultdict(list)
    for path in paths:
        if module_of(path) in modules and library_of(path, libraries) is None:
            homeless[folder_of(path)].append(path)
    for folder, files in sorted(homeless.items()):
        more = f" and {len(files) - 1} more" if len(files) > 1 else ""
        result.append(f"{folder} belongs to no library of its module's CMakeLists.txt ({files[0]}{more})")
    return result


def check_file_names(paths):
    places = defaultdict(list)
    for path in paths:
        places[path.rsplit("/", 1)[-1]].append(path)
    return [f"{name} names {len(found)} files: {', '.join(found)}" for name, found in sorted(places.items()) if len(found) > 1]


# ---------------------------------------------------------------------------------------------------------


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    texts = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read()
    known = set(texts)
    edges = [(path, line, target) for path, text in texts.items() for target, line in includes(path, text, known)]

    failed = False
    for title, problems in (
        ("types defined twice in one namespace", check_names(root, texts)),
        ("include rings", check_rings(edges)),
        ("includes from above a library's floor", check_floors(root, edges, sorted(texts))),
        ("file names used twice", check_file_names(sorted(texts))),
    ):
        if problems:
            failed = True
            print(f"check-structure: {title}:", file=sys.stderr)
            for problem in problems:
                print(f"  {problem}", file=sys.stderr)
    if failed:
        return 1
    print(f"check-structure: {len(texts)} sources, {len(edges)} includes: no type defined twice, no include ring, no include from above, no file name twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
