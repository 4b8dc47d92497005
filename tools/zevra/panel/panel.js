// The bench panel: a page over the JSON API of `zevra serve --http`. Every
// request that changes something carries the token the page was served with.
"use strict";

const token = document.querySelector('meta[name="zevra-token"]').content;
const state = { sn: null, modules: [], wave: null, previewTimer: null };
const $ = (id) => document.getElementById(id);

async function api(path, body) {
  const init = body === undefined ? {} : {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Zevra-Token": token },
    body: JSON.stringify(body),
  };
  const r = await fetch(path, init);
  let data;
  try { data = await r.json(); } catch (e) { data = { ok: false, error: r.status + " " + r.statusText }; }
  if (!r.ok && data.ok === undefined) data.ok = false;
  return data;
}

function text(el, t) { el.textContent = t === undefined || t === null ? "" : String(t); return el; }
function make(tag, attrs, children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "text") el.textContent = v; else el.setAttribute(k, v);
  }
  for (const c of children || []) el.appendChild(c);
  return el;
}

// ---- modules
function showModules(list) {
  state.modules = list;
  const body = $("modules").querySelector("tbody");
  body.replaceChildren();
  for (const m of list) {
    const pick = make("input", { type: "radio", name: "module", value: String(m.sn),
                                 "aria-label": `Use ${m.model} SN ${m.sn}` });
    pick.checked = state.sn === m.sn;
    pick.addEventListener("change", () => selectModule(m.sn));
    const status = make("td", { "data-sn": String(m.sn), class: "status",
                                text: statusText(m) });
    body.appendChild(make("tr", {}, [make("td", {}, [pick]), make("td", { text: m.family }),
      make("td", { text: m.model }), make("td", { text: String(m.sn) }),
      make("td", { text: m.firmware || "" }), make("td", { text: m.resource || "" }), status]));
  }
  if (state.sn === null && list.length > 0) selectModule(list[0].sn);
  const cur = list.find((m) => m.sn === state.sn);
  if (cur) text($("run-status"), statusText(cur));
}

function statusText(m) {
  if (!m.alive) return "worker not answering";
  const hex = "0x" + (m.status >>> 0).toString(16).padStart(2, "0");
  return `status ${hex}: ${(m.status_names || []).join(" ") || "IDLE"}`;
}

async function selectModule(sn) {
  state.sn = sn;
  for (const r of document.querySelectorAll('input[name="module"]')) r.checked = Number(r.value) === sn;
  await loadProperties();
  await refreshTransfers();
  if (state.wave) schedulePreview();
}

// ---- properties
async function loadProperties() {
  const box = $("properties");
  const data = await api(`/api/modules/${state.sn}/properties`);
  box.replaceChildren();
  if (!data.ok) { box.appendChild(make("p", { class: "refused", text: data.error })); return; }
  for (const g of data.groups) {
    const table = make("table", { "aria-label": `${g.name} properties` });
    table.appendChild(make("thead", {}, [make("tr", {}, ["Name", "Value", "Unit", "Description", ""]
      .map((h) => make("th", { scope: "col", text: h })))]));
    const body = make("tbody");
    for (const p of g.rows) body.appendChild(propertyRow(p));
    table.appendChild(body);
    // The public rows open, the internal ones folded away.
    const group = make("details", { class: "group" }, [make("summary", { text: `${g.name} (${g.rows.length})` }), table]);
    group.open = g.name === "Public";
    box.appendChild(group);
  }
}

function propertyRow(p) {
  const id = `prop-${p.name}`;
  const input = make("input", { id, type: p.type === "bool" ? "checkbox" : "text", name: p.name });
  if (p.type === "bool") input.checked = p.value === "true"; else input.value = p.value ?? "";
  if (!p.settable) {
    input.readOnly = true;
    input.disabled = p.type === "bool";
  }
  const msg = make("span", { role: "status", "aria-live": "polite", id: `${id}-message` });
  input.setAttribute("aria-describedby", `${id}-message`);
  const cells = [make("td", {}, [make("label", { for: id, text: p.name })]), make("td", {}, [input]),
                 make("td", { class: "unit", text: p.unit || "" }),
                 make("td", { class: "desc", text: p.description || "" })];
  const action = make("td");
  if (p.settable) {
    const set = make("button", { type: "button", text: "Set", "aria-label": `Set ${p.name}` });
    const apply = async () => {
      const value = p.type === "bool" ? String(input.checked) : input.value;
      const r = await api(`/api/modules/${state.sn}/properties/${encodeURIComponent(p.name)}`, { value });
      msg.className = r.ok ? "accepted" : "refused";
      text(msg, r.ok ? `set: ${r.value}` : r.error);
      if (r.ok && p.type !== "bool") input.value = r.value;
    };
    set.addEventListener("click", apply);
    input.addEventListener("keydown", (e) => { if (e.key === "Enter") apply(); });
    action.appendChild(set);
  }
  action.appendChild(msg);
  cells.push(action);
  return make("tr", { class: "prop" }, cells);
}

// ---- waveform
async function loadExamples() {
  const data = await api("/api/examples");
  const sel = $("example");
  for (const name of data.examples || []) sel.appendChild(make("option", { value: name, text: name }));
}

function isDefinition(name) { return /\.(wfa|wf|wf2)$/i.test(name); }

function parseKeys(textIn) {
  const keys = [];
  for (const line of textIn.split(/\r?\n/)) {
    const m = /^([A-Za-z_][A-Za-z0-9_\[\].]*)=(.*)$/.exec(line);
    if (m) keys.push([m[1], m[2]]);
  }
  return keys;
}

function definitionText() {
  const lines = state.wave.text.split(/\r?\n/);
  const edited = new Map();
  for (const input of $("definition").querySelectorAll("input")) edited.set(input.name, input.value);
  return lines.map((line) => {
    const m = /^([A-Za-z_][A-Za-z0-9_\[\].]*)=(.*)$/.exec(line);
    return m && edited.has(m[1]) ? `${m[1]}=${edited.get(m[1])}` : line;
  }).join("\n");
}

function showWave(wave) {
  state.wave = wave;
  text($("wave-source"), `${wave.name} (${wave.kind})`);
  const form = $("definition");
  form.replaceChildren();
  if (wave.kind === "definition") {
    for (const [k, v] of parseKeys(wave.text)) {
      const input = make("input", { name: k, id: `key-${k}`, value: v });
      input.addEventListener("input", schedulePreview);
      form.appendChild(make("label", { for: `key-${k}` }, [document.createTextNode(k), input]));
    }
  }
  schedulePreview();
}

function waveBody() {
  const w = state.wave;
  const body = { name: w.name, kind: w.kind };
  if (w.kind === "definition") body.text = definitionText();
  else if (w.base64 !== undefined) body.base64 = w.base64;
  else body.text = w.text;
  return body;
}

function schedulePreview() {
  clearTimeout(state.previewTimer);
  state.previewTimer = setTimeout(preview, 250);
}

async function preview() {
  if (!state.wave || state.sn === null) return;
  const r = await api(`/api/modules/${state.sn}/preview`, waveBody());
  const box = $("preview");
  if (!r.ok) { box.replaceChildren(); text($("preview-caption"), r.error); return; }
  const svg = new DOMParser().parseFromString(r.svg, "image/svg+xml").documentElement;
  box.replaceChildren(document.importNode(svg, true));
  text($("preview-caption"), r.caption);
}

async function loadExample(name) {
  if (!name) return;
  const r = await api(`/api/examples/${encodeURIComponent(name)}`);
  if (r.ok) showWave({ name, kind: "definition", text: r.text });
  else text($("wave-source"), r.error);
}

function readFile(file) {
  const reader = new FileReader();
  const binary = /\.npy$/i.test(file.name);
  reader.onload = () => {
    if (binary) {
      const bytes = new Uint8Array(reader.result);
      let s = "";
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      showWave({ name: file.name, kind: "npy", base64: btoa(s) });
    } else {
      const kind = isDefinition(file.name) ? "definition" : (/\.csv$/i.test(file.name) ? "csv" : "uda");
      showWave({ name: file.name, kind, text: reader.result });
    }
  };
  if (binary) reader.readAsArrayBuffer(file); else reader.readAsText(file, "latin1");
}

// ---- download and run
async function download() {
  if (!state.wave) { text($("progress-text"), "choose a waveform first"); return; }
  $("progress").value = 0;
  text($("progress-text"), "loading the waveform");
  const w = await api(`/api/modules/${state.sn}/waveform`, waveBody());
  if (!w.ok) { text($("progress-text"), w.error); return; }
  const r = await api(`/api/modules/${state.sn}/download`, {});
  text($("progress-text"), r.ok ? "downloading" : r.error);
}

function showProgress(p) {
  if (p.sn !== state.sn) return;
  $("progress").value = p.progress;
  $("progress").setAttribute("aria-valuenow", String(p.progress));
  const t = p.state === "FAILED" ? `failed: ${p.failure}` : `${p.state.toLowerCase()} ${p.progress}%`;
  text($("progress-text"), t);
  if (p.state === "DONE" || p.state === "FAILED") refreshTransfers();
}

async function run(action) {
  const r = await api(`/api/modules/${state.sn}/run`, { action });
  text($("run-status"), r.ok ? statusText(r.module) : r.error);
  refreshTransfers();
}

async function refreshTransfers() {
  if (state.sn === null) return;
  const t = await api(`/api/modules/${state.sn}/transfers`);
  text($("transfers"), t.ok ? t.lines.join("\n") : t.error);
  $("transfers").scrollTop = $("transfers").scrollHeight;
  const l = await api(`/api/modules/${state.sn}/log`);
  text($("log"), l.ok ? l.lines.join("\n") : l.error);
  $("log").scrollTop = $("log").scrollHeight;
}

// ---- live state
function listen() {
  const events = new EventSource("/api/events");
  events.addEventListener("modules", (e) => { text($("connection"), "connected"); showModules(JSON.parse(e.data).modules); });
  events.addEventListener("progress", (e) => showProgress(JSON.parse(e.data)));
  events.onerror = () => text($("connection"), "reconnecting…");
}

document.addEventListener("DOMContentLoaded", async () => {
  $("example").addEventListener("change", (e) => loadExample(e.target.value));
  $("file").addEventListener("change", (e) => { if (e.target.files[0]) readFile(e.target.files[0]); });
  $("download").addEventListener("click", download);
  for (const a of ["arm", "trigger", "stop"]) $(a).addEventListener("click", () => run(a));
  const first = await api("/api/modules");
  if (first.ok) showModules(first.modules);
  await loadExamples();
  listen();
});
