"""README stays the short front page, and what it promises the CLI keeps:
every environment variable of its table is in `zevra help` and the man page."""
import os
import re
import subprocess

SOURCE = os.environ["ZEVRA_SOURCE_DIR"]
BUILD = os.environ["ZEVRA_BUILD_DIR"]


def readme():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        return f.read()


def environment_table(text):
    section = text.split("## Environment", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"(?m)^\| `([A-Z_]+)` \|", section)


def test_readme_is_short_and_names_jobs():
    text = readme()
    assert len(text.split("\n")) <= 200
    assert "JOBS" in text


def test_help_and_man_page_list_every_variable_of_readme():
    names = environment_table(readme())
    assert "ZEVRA_SIM" in names and len(names) >= 6
    zevra = os.path.join(BUILD, "zevra")
    env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/tmp")}
    help_text = subprocess.run([zevra, "help"], env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    man = subprocess.run([zevra, "--man-page"], env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    environment = man.split(".SH ENVIRONMENT", 1)[1].split(".SH ", 1)[0]
    for name in names:
        assert re.search(rf"(?m)^  {name} ", help_text), f"{name} missing from zevra help"
        assert name in environment, f"{name} missing from the man page's ENVIRONMENT"
