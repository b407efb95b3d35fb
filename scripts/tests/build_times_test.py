#!/usr/bin/python3
"""The costs table scripts/build-times writes for the unity planner, over a made-up tree."""

import importlib.machinery
import importlib.util
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("build_times", os.path.join(HERE, "..", "build-times"))
spec = importlib.util.spec_from_loader("build_times", loader)
build_times = importlib.util.module_from_spec(spec)
loader.exec_module(build_times)


class WriteCosts(unittest.TestCase):
    def test_one_row_per_project_source_compiled_alone(self):
        with tempfile.TemporaryDirectory() as root:
            root = os.path.realpath(root)
            src = os.path.join(root, "src")
            build = os.path.join(src, "build")
            unity = os.path.join(build, "doc", "CMakeFiles", "vt_doc.dir", "Unity", "unity_0_cxx.cxx")
            commands = [
                # (source, output, CPU seconds or None when the log lacks it)
                (os.path.join(src, "doc", "a.cpp"), "doc/CMakeFiles/vt_doc.dir/a.cpp.o", 12.34),
                # One source in two targets: the dearer compile weighs it.
                (os.path.join(src, "base", "b.cpp"), "base/CMakeFiles/vt_base.dir/b.cpp.o", 1.0),
                (os.path.join(src, "base", "b.cpp"), "gen/CMakeFiles/gen.dir/__/base/b.cpp.o", 2.5),
                # A batch names no one source; a file outside the sources is not the project's.
                (unity, "doc/CMakeFiles/vt_doc.dir/Unity/unity_0_cxx.cxx.o", 30.0),
                (os.path.join(root, "elsewhere.cpp"), "x/CMakeFiles/x.dir/elsewhere.cpp.o", 3.0),
                # Not in the CPU log: unknown, so left out rather than written as free.
                (os.path.join(src, "doc", "c.cpp"), "doc/CMakeFiles/vt_doc.dir/c.cpp.o", None),
            ]
            os.makedirs(build)
            with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
                json.dump([{"directory": build, "file": source,
                            "command": f"clang++ -O1 -o {out} -c {source}"} for source, out, _ in commands], f)
            cpu = {out: t for _, out, t in commands if t is not None}
            table = os.path.join(root, "costs.txt")
            self.assertEqual(build_times.write_costs(table, cpu, build, src), 2)
            with open(table, encoding="utf-8") as f:
                rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
            self.assertEqual(rows, ["2.5\tbase/b.cpp", "12.3\tdoc/a.cpp"])


if __name__ == "__main__":
    sys.exit(unittest.main())
