"""The bench panel's HTTP side (`zevra serve --http`): what a script sees of
its JSON API, and the requests it refuses (no token, a foreign Host header,
oversized uploads)."""
import http.client
import json
import re
import urllib.parse

import numpy as np
import pytest

from conftest import Server


class Panel(Server):
    def __init__(self, tmp_path, *args):
        super().__init__("AWG_KE:7", tmp_path, "--http", "0", *args)
        line = self.proc.stdout.readline().strip()
        assert line.startswith("panel http://"), (line, self.errors())
        u = urllib.parse.urlparse(line.split()[1])
        self.host, self.port = u.hostname, u.port

    def request(self, method, path, body=None, headers=None, host=None):
        c = http.client.HTTPConnection(self.host, self.port, timeout=30)
        h = {"Host": f"{self.host}:{self.port}" if host is None else host}
        h.update(headers or {})
        data = None if body is None else json.dumps(body)
        if data is not None:
            h["Content-Type"] = "application/json"
        c.request(method, path, body=data, headers=h)
        r = c.getresponse()
        payload = r.read()
        c.close()
        return r.status, dict(r.getheaders()), payload

    def token(self):
        status, _, page = self.request("GET", "/")
        assert status == 200
        return re.search(rb'name="zevra-token" content="([0-9a-f]+)"', page).group(1).decode()

    def post(self, path, body, token=None):
        status, _, payload = self.request("POST", path, body, {"X-Zevra-Token": token or self.token()})
        return status, json.loads(payload)


@pytest.fixture
def panel(tmp_path):
    p = Panel(tmp_path)
    yield p
    assert p.stop() == 0, p.errors()


def test_page_and_api_for_scripts(panel):
    status, headers, page = panel.request("GET", "/")
    assert status == 200 and b"Zevra bench panel" in page
    csp = headers["Content-Security-Policy"]
    assert "default-src 'none'" in csp and "script-src 'self'" in csp  # nothing from another origin
    status, _, body = panel.request("GET", "/api/modules")
    modules = json.loads(body)["modules"]
    assert [(m["model"], m["sn"], m["family"], m["alive"]) for m in modules] == [("AWG_KE", 7, "awg", True)]
    status, _, body = panel.request("GET", "/api/modules/7/properties")
    rows = {r["name"]: r for g in json.loads(body)["groups"] for r in g["rows"]}
    assert rows["Clock_Frequency"]["unit"] == "Hz" and rows["Clock_Frequency"]["settable"]
    assert not rows["module_name_string"]["settable"] and rows["module_name_string"]["value"] == "AWG_KE"
    assert panel.post("/api/modules/7/properties/Clock_Frequency", {"value": "1.5e9"})[1] == \
        {"ok": True, "value": "1500000000"}
    ok, refused = panel.post("/api/modules/7/properties/Clock_Frequency", {"value": "-5"})
    assert refused["ok"] is False and "must be above 0 Hz" in refused["error"]


def test_samples_of_a_numpy_file_go_in(panel):
    import base64, io
    levels = np.sin(np.linspace(0, 8 * np.pi, 1024, endpoint=False)).astype(np.float32)
    buf = io.BytesIO()
    np.save(buf, levels)
    body = {"kind": "npy", "name": "sine.npy", "base64": base64.b64encode(buf.getvalue()).decode()}
    status, preview = panel.post("/api/modules/7/preview", body)
    assert preview["ok"] and "1024 levels" in preview["caption"] and preview["svg"].startswith("<")
    two_d = io.BytesIO()
    np.save(two_d, np.zeros((4, 4), dtype=np.int16))
    status, refused = panel.post("/api/modules/7/preview", dict(body, base64=base64.b64encode(two_d.getvalue()).decode()))
    assert not refused["ok"] and "1-D" in refused["error"]
    nan = io.BytesIO()
    np.save(nan, np.array([0.0, np.nan], dtype=np.float64))
    status, refused = panel.post("/api/modules/7/waveform", dict(body, base64=base64.b64encode(nan.getvalue()).decode()))
    assert not refused["ok"] and "NaN" in refused["error"]


@pytest.mark.parametrize("kind,text,expect", [
    ("uda", "#type=5\n#hex=1\n800 1\nFFF 7\n0 0\n", "3 DAC codes"),
    ("csv", "n,code\n0,2048\n1,4095\n", "2 DAC codes"),
    ("csv", "0.5\n-0.5\n", "2 levels in -1..1"),
    ("csv", "1,2,3\n", "not a 2-D table"),
    ("uda", "#type=9\n1\n", "type 9 is not 1, 2 or 3"),
    ("wav", "RIFF", "unknown sample file kind 'wav'"),
], ids=["uda with markers", "csv of zevra samples", "csv levels", "csv 2-D", "uda bad type", "unknown kind"])
def test_text_sample_files_read_as_the_library_reads_them(panel, kind, text, expect):
    body = {"kind": kind, "name": "w." + kind, "text": text}
    _, preview = panel.post("/api/modules/7/preview", body)
    if preview["ok"]:
        assert expect in preview["caption"] and preview["svg"].startswith("<")
        _, put = panel.post("/api/modules/7/waveform", body)
        assert put["ok"], put
        assert ("markers are not sent" in put.get("note", "")) == (kind == "uda")
    else:
        assert expect in preview["error"]
        _, put = panel.post("/api/modules/7/waveform", body)
        assert not put["ok"] and expect in put["error"]


@pytest.mark.parametrize("headers", [{}, {"X-Zevra-Token": "0" * 32}, {"Origin": "http://evil.example"}],
                         ids=["no token", "wrong token", "cross-site origin without token"])
def test_changes_without_the_token_are_refused(panel, headers):
    before = json.loads(panel.request("GET", "/api/modules/7/properties")[2])
    status, _, body = panel.request("POST", "/api/modules/7/properties/Clock_Frequency", {"value": "1e9"}, headers)
    assert status == 403 and "token" in json.loads(body)["error"]
    status, _, body = panel.request("POST", "/api/modules/7/run", {"action": "arm"}, headers)
    assert status == 403
    after = json.loads(panel.request("GET", "/api/modules/7/properties")[2])
    clock = lambda d: [r["value"] for g in d["groups"] for r in g["rows"] if r["name"] == "Clock_Frequency"]
    assert clock(after) == clock(before)


@pytest.mark.parametrize("host", ["evil.example", "evil.example:{port}", "127.0.0.2:{port}", ""],
                         ids=["foreign name", "foreign name with port", "other address", "empty"])
def test_a_foreign_host_header_is_refused(panel, host):
    status, _, body = panel.request("GET", "/api/modules", host=host.format(port=panel.port))
    assert status == 421 and "Host" in json.loads(body)["error"]
    status, _, _ = panel.request("GET", "/", host=host.format(port=panel.port))
    assert status == 421


def test_an_upload_past_the_limit_is_refused(tmp_path):
    p = Panel(tmp_path, "--max-block", "4096")
    try:
        big = {"kind": "definition", "name": "x.wfa", "text": "NAME=x\n" + "; padding\n" * 2000}
        status, body = p.post("/api/modules/7/waveform", big)
        assert status == 413 or (status == 200 and not body["ok"])
        assert json.loads(p.request("GET", "/api/modules")[2])["modules"][0]["alive"]
    finally:
        assert p.stop() == 0
