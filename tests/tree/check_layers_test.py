#!/usr/bin/env python3
"""The layer check itself, on small trees of its own: which includes pass,
which fail, and that a failure names the file, the line and the arrow."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """\
# comment
ui: engine platform
engine: platform
platform: -
tools: platform
tools/sheet: effects platform
effects: -
tests: *
"""

# (including file, include line, expected problem or None)
CASES = [
    ("engine/Job.cpp", '#include "platform/Path.h"', None),
    ("engine/Job.cpp", '#include "engine/Job.h"', None),
    ("engine/Job.cpp", '#include "Job.h"', None),
    ("engine/Job.cpp", '#include "ui/Window.h"', 'engine/Job.cpp:2: engine -> ui (#include "ui/Window.h")'),
    ("engine/Job.cpp", '  #  include "ui/Window.h"', 'engine/Job.cpp:2: engine -> ui (#include "ui/Window.h")'),
    ("platform/Path.cpp", '#include "engine/Job.h"', 'platform/Path.cpp:2: platform -> engine (#include "engine/Job.h")'),
    ("platform/Path.cpp", '#include <engine/Job.h>', None),  # not ours: angle brackets
    ("platform/Path.cpp", '#include "gtest/gtest.h"', None),  # not ours
    ("ui/Window.cpp", '#include "engine/Job.h"', None),
    ("ui/Window.cpp", '#include "effects/Fade.h"', 'ui/Window.cpp:2: ui -> effects (#include "effects/Fade.h")'),
    ("ui/Window.cpp", '#include "../engine/Job.h"', None),
    ("ui/Window.cpp", '#include "../tools/sheet/Sheet.h"', 'ui/Window.cpp:2: ui -> tools/sheet (#include "../tools/sheet/Sheet.h")'),
    ("tools/sheet/Sheet.cpp", '#include "effects/Fade.h"', None),
    ("tools/sign/main.cpp", '#include "effects/Fade.h"', 'tools/sign/main.cpp:2: tools -> effects (#include "effects/Fade.h")'),
    ("tools/sheet/Sheet.cpp", '#include "engine/Job.h"', 'tools/sheet/Sheet.cpp:2: tools/sheet -> engine (#include "engine/Job.h")'),
    ("tests/ui/WindowTest.cpp", '#include "ui/Window.h"', None),
    ("tests/ui/WindowTest.cpp", '#include "tools/sheet/Sheet.h"', None),
    ("effects/Fade.cpp", '#include "platform/Path.h"', 'effects/Fade.cpp:2: effects -> platform (#include "platform/Path.h")'),
]

TREE = ["engine/Job.h", "ui/Window.h", "platform/Path.h", "effects/Fade.h", "tools/sheet/Sheet.h"]


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.table = os.path.join(self.root, "layers.txt")
        with open(self.table, "w") as f:
            f.write(TABLE)
        for name in TREE:
            self.write(name, "// header\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_cases(self):
        table = check_layers.read_table(self.table)
        for source, line, expected in CASES:
            with self.subTest(source=source, line=line):
                self.write(source, "// first line\n" + line + "\n")
                problems = check_layers.check(self.root, table, TREE + [source])
                self.assertEqual(problems, [expected] if expected else [])

    def test_a_folder_the_table_lacks_is_refused(self):
        table = check_layers.read_table(self.table)
        self.write("newfolder/Thing.cpp", '#include "platform/Path.h"\n')
        self.assertEqual(check_layers.check(self.root, table, TREE + ["newfolder/Thing.cpp"]),
                         ["newfolder/Thing.cpp: its folder has no line in the table"])

    def test_exit_code_and_message(self):
        self.write("engine/Job.cpp", '#include "platform/Path.h"\n#include "ui/Window.h"\n')
        files = TREE + ["engine/Job.cpp"]
        self.assertEqual(check_layers.main(["check", self.root, self.table] + files), 1)
        self.write("engine/Job.cpp", '#include "platform/Path.h"\n')
        self.assertEqual(check_layers.main(["check", self.root, self.table] + files), 0)

    def test_malformed_table_is_refused(self):
        with open(self.table, "w") as f:
            f.write("engine platform\n")
        with self.assertRaises(SystemExit):
            check_layers.read_table(self.table)


if __name__ == "__main__":
    unittest.main()
