/*
 * Makes the two HTML pages of the records server and loads the game's web folder into memory. The
 * pages are templates held as raw strings, and filled() swaps their marks for the shared head,
 * style, pace choice and watch script, plus a true or false that tells the script whether the game
 * is served too. No record data is written into the HTML: the script in each page fetches it as
 * JSON from the interface. The folder reader keeps just the files that page_file_type knows, and
 * the server later uses the same function for their Content-Type.
 */
#include "records/page.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace records {
namespace {

// Everything the page shows comes from the JSON of the interface and is put in as text
// (textContent), never as markup.
const char* const page = R"html(PAGE_HEAD
<title>TAVO! records</title>
<style>
PAGE_STYLE
table { border-collapse: collapse; margin-top: 1em; }
th, td { padding: 0.2em 0.8em; text-align: right; }
th { border-bottom: 1px solid #808080; }
td.name { text-align: left; white-space: pre; }
</style>
</head>
<body>
<h1>TAVO! records</h1>
<h2>Board of the day <input type="date" id="day"> <span id="day-board"></span></h2>
<label>Table <select id="day-tables"></select></label>
<table id="day-entries">
<thead><tr><th>RANK</th><th>NAME</th><th>SCORE</th><th>BLOCKS</th><th>TIME</th><th>CAME</th></tr>
</thead>
<tbody></tbody>
</table>
<p id="day-status"></p>
<h2>All the games</h2>
<label>Table <select id="tables"></select></label>
SPEED_CHOICE
<table id="entries">
<thead><tr><th>RANK</th><th>NAME</th><th>SCORE</th><th>BLOCKS</th><th>TIME</th><th>BOARD</th>
<th>CAME</th><th></th></tr></thead>
<tbody></tbody>
</table>
<p id="status"></p>
<script>
"use strict";
const withGame = WITH_GAME;
const select = document.getElementById("tables");
const body = document.querySelector("#entries tbody");
const status = document.getElementById("status");
document.getElementById("pace").hidden = !withGame;

function tableName(t) {
  return t.cols + "x" + t.rows + "/" + t.speed + "/" + t.level;
}
function cell(row, text, cls) {
  const td = document.createElement("td");
  td.textContent = text;
  if (cls) td.className = cls;
  row.appendChild(td);
  return td;
}
function link(td, text, href, download) {
  const a = document.createElement("a");
  a.textContent = text;
  a.href = href;
  if (download) a.download = "";
  td.appendChild(a);
  td.appendChild(document.createTextNode(" "));
  return a;
}
WATCH_SCRIPT
async function showTable(name) {
  body.replaceChildren();
  status.textContent = "";
  const res = await fetch("api/tables/" + name);
  if (!res.ok) {
    status.textContent = "The table cannot be read (" + res.status + ").";
    return;
  }
  const entries = await res.json();
  entries.forEach((e, i) => {
    const row = document.createElement("tr");
    row.dataset.id = String(e.id);
    cell(row, String(e.rank));
    const entry = document.createElement("a");
    entry.textContent = e.name;
    entry.href = "records/" + encodeURIComponent(e.id);
    cell(row, "", "name").appendChild(entry);
    cell(row, String(e.score));
    cell(row, String(e.blocks));
    cell(row, Math.trunc(e.seconds / 60) + ":" + String(e.seconds % 60).padStart(2, "0"));
    cell(row, String(e.board).padStart(4, "0"));
    cell(row, e.came);
    const links = cell(row, "");
    const recording = "api/records/" + encodeURIComponent(e.id);
    if (withGame) {
      link(links, "watch", "play/tavo.html").addEventListener("click", (event) => {
        event.preventDefault();
        watch(recording, "play/tavo.html");
      });
    }
    link(links, "recording", recording, true);
    body.appendChild(row);
  });
  if (entries.length === 0) status.textContent = "No entries yet.";
}
async function start() {
  const res = await fetch("api/tables");
  const tables = res.ok ? await res.json() : [];
  for (const t of tables) {
    const option = document.createElement("option");
    option.value = tableName(t);
    option.textContent = t.cols + " x " + t.rows + ", " + t.speed + ", " + t.level +
                         " (" + t.entries + ")";
    select.appendChild(option);
  }
  const wanted = decodeURIComponent(location.hash.slice(1));
  if (tables.some((t) => tableName(t) === wanted)) select.value = wanted;
  if (tables.length === 0) {
    status.textContent = "No entries yet.";
    return;
  }
  await showTable(select.value);
}
select.addEventListener("change", () => {
  location.hash = select.value;
  showTable(select.value);
});

// The board of the day: today's (UTC) first, any day before it chosen by its date. Only
// the games that came during their day rank there (docs/daily.md).
const day = document.getElementById("day");
const dayTables = document.getElementById("day-tables");
const dayBody = document.querySelector("#day-entries tbody");
const dayStatus = document.getElementById("day-status");
const time = (s) => Math.trunc(s / 60) + ":" + String(s % 60).padStart(2, "0");
async function showDayTable() {
  dayBody.replaceChildren();
  if (!dayTables.value) return;
  const res = await fetch("api/daily/" + day.value + "/" + dayTables.value);
  const games = res.ok ? await res.json() : [];
  games.forEach((g, i) => {
    const row = document.createElement("tr");
    for (const [text, cls] of [[String(i + 1)], [g.name, "name"], [String(g.score)],
                               [String(g.blocks)], [time(g.seconds)], [g.came]])
      cell(row, text, cls);
    dayBody.appendChild(row);
  });
}
async function showDay() {
  dayTables.replaceChildren();
  dayBody.replaceChildren();
  document.getElementById("day-board").textContent = "";
  const res = await fetch("api/daily/" + day.value);
  if (!res.ok) {
    dayStatus.textContent = res.status === 404 ? "That day has not come yet."
                                               : "The day cannot be read (" + res.status + ").";
    return;
  }
  const d = await res.json();
  document.getElementById("day-board").textContent = "board " + String(d.board).padStart(4, "0");
  for (const t of d.tables) {
    const option = document.createElement("option");
    option.value = tableName(t);
    option.textContent = t.cols + " x " + t.rows + ", " + t.speed + ", " + t.level +
                         " (" + t.entries + ")";
    dayTables.appendChild(option);
  }
  dayStatus.textContent = d.tables.length ? "" : "No games on this day's board yet.";
  await showDayTable();
}
day.value = day.max = new Date().toISOString().slice(0, 10);
day.addEventListener("change", () => { if (day.value) showDay(); });
dayTables.addEventListener("change", showDayTable);
Promise.all([showDay(), start()]).finally(() => { document.body.dataset.ready = "1"; });
</script>
</body>
</html>
)html";

// One entry: its game's totals, board and table, when it came, what proved it; its
// recording to keep or to watch.
const char* const entry = R"html(PAGE_HEAD
<title>TAVO! record</title>
<style>
PAGE_STYLE
th { text-align: left; padding-right: 1em; color: #a0a0a0; font-weight: normal; }
td { white-space: pre; }
</style>
</head>
<body>
<h1>TAVO! record</h1>
<table><tbody id="facts"></tbody></table>
<p><a id="download" download>The recording</a></p>
<p>SPEED_CHOICE <a id="watch" href="../play/tavo.html">watch</a></p>
<p><a id="tables" href="../">All the tables</a></p>
<p id="status"></p>
<script>
"use strict";
const withGame = WITH_GAME;
const status = document.getElementById("status");
const id = location.pathname.split("/").pop();
const recording = "../api/records/" + encodeURIComponent(id);
document.getElementById("pace").hidden = !withGame;
document.getElementById("watch").hidden = !withGame;
WATCH_SCRIPT
function fact(name, value) {
  const row = document.createElement("tr");
  const th = document.createElement("th");
  th.textContent = name;
  const td = document.createElement("td");
  td.textContent = value;
  row.append(th, td);
  document.getElementById("facts").appendChild(row);
}
async function start() {
  const res = await fetch("../api/entries/" + encodeURIComponent(id));
  if (!res.ok) {
    status.textContent = "There is no such entry (" + res.status + ").";
    return;
  }
  const e = await res.json();
  const table = e.cols + "x" + e.rows + "/" + e.speed + "/" + e.level;
  fact("NAME", e.name);
  fact("SCORE", String(e.score));
  fact("BLOCKS", String(e.blocks));
  fact("TIME", Math.trunc(e.seconds / 60) + ":" + String(e.seconds % 60).padStart(2, "0"));
  fact("BOARD", String(e.board).padStart(4, "0"));
  fact("TABLE", e.cols + " x " + e.rows + ", " + e.speed + ", " + e.level);
  fact("CAME", e.came);
  fact("PROOF", "proven by replay, rules version " + e.rules);
  document.getElementById("download").href = recording;
  document.getElementById("tables").href = "../#" + table;
  document.getElementById("watch").addEventListener("click", (event) => {
    event.preventDefault();
    watch(recording, "../play/tavo.html");
  });
}
start().finally(() => { document.body.dataset.ready = "1"; });
</script>
</body>
</html>
)html";

// What both pages begin with, and the look they share.
const char* const page_head = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">)html";
// Put inside the style element of both templates, ahead of each page's own rules, so a page can
// override these with a rule of equal weight. It relies on each page having an element with the id
// status.
const char* const page_style =
    R"html(body { background: #202020; color: #e0e0e0; font: 16px monospace; margin: 1em; }
h1 { color: #ff6020; font-size: 1.4em; }
a { color: #ffb040; }
#status { margin-top: 1em; color: #a0a0a0; })html";

// The choice of pace for watching, and watching: the game's page plays a recording that it
// finds in this tab's session storage.
const char* const speed_choice = R"html(<label id="pace">Watch at <select id="speed">
<option value="1">the recorded pace</option><option value="2">2 &times;</option>
<option value="4">4 &times;</option><option value="8">8 &times;</option>
<option value="0">as fast as it goes</option></select></label>)html";
// Runs inside either page and leans on two things there: a global status element for messages and
// the speed select that SPEED_CHOICE brings. The bytes are decoded one to a character, so no byte
// sequence is rejected as bad UTF-8, and stored with the pace as one JSON value before the browser
// moves to the game. A pace of 0 stands for as fast as it goes. setItem throws when the storage
// quota is exceeded, which the catch turns into the message; the page then stays where it is.
const char* const watch_script = R"js(async function watch(recording, game) {
  const res = await fetch(recording);
  if (!res.ok) {
    status.textContent = "The recording cannot be read (" + res.status + ").";
    return;
  }
  const text = new TextDecoder("latin1").decode(await res.arrayBuffer());
  try {
    const speed = Number(document.getElementById("speed").value);
    sessionStorage.setItem("tavo-watch", JSON.stringify({ text, speed }));
  } catch {
    status.textContent = "That recording is too large for the page to watch.";
    return;
  }
  location.href = game;
})js";

// Takes the template by value and edits that copy, so the constants can be filled again for each
// request.
std::string filled(std::string text, bool with_game) {
  // Each mark is replaced once, at its first place, so a template must hold each of the five
  // exactly once. A mark missing from a template makes find return npos, and replace then throws
  // std::out_of_range. The search starts from the beginning again for each mark and so also runs
  // over text already put in: no inserted piece may contain a mark that comes later in this list.
  for (auto [mark, value] :
       {std::pair<std::string, std::string>{"WITH_GAME", with_game ? "true" : "false"},
        {"PAGE_HEAD", page_head},
        {"PAGE_STYLE", page_style},
        {"SPEED_CHOICE", speed_choice},
        {"WATCH_SCRIPT", watch_script}})
    text.replace(text.find(mark), mark.size(), value);
  return text;
}

}  // namespace

// With with_game false, the script hides the pace choice and makes no watch links; the links to
// the recordings stay.
std::string leaderboard_page(bool with_game) {
  return filled(page, with_game);
}
// The same text for every entry: the script takes the id from the last part of the page's own path
// and asks the interface for it, so an unknown id shows up as a message in the page and not as an
// HTTP error of the page itself.
std::string entry_page(bool with_game) {
  return filled(entry, with_game);
}

}  // namespace records

namespace records {

// Serves two callers: read_game_folder skips a file whose type is empty, and the /play/ route
// sends the type as Content-Type. A new kind of file in the game's folder needs a line in this
// table, or it is neither loaded nor served.
std::string page_file_type(const std::string& name) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".DOC", "text/plain; charset=us-ascii"}};
  // The comparison is case-sensitive and looks at the end of the name: tavo.js has a type, while
  // tavo.js.map and tavo.JS have none. The size test wants at least one character before the
  // ending, so a file called just .js has none either.
  for (auto [ending, type] : types)
    if (name.size() > std::strlen(ending) && name.ends_with(ending)) return type;
  return "";
}

// Fills *files with whole contents, keyed by bare file name. Subfolders are not entered. On
// failure *files may already hold the files read before the error, so a caller should use it only
// after true.
bool read_game_folder(const std::string& path, std::map<std::string, std::string>* files,
                      std::string* error) {
  namespace fs = std::filesystem;
  // Passing an error_code picks the std::filesystem overloads that report failure through it and
  // do not throw.
  std::error_code ec;
  // A directory is used as it stands; anything else is taken for a file in the wanted folder. So
  // build/tavo.html leads to build, and so does a path in build that does not exist.
  fs::path folder = fs::is_directory(path, ec) ? fs::path(path) : fs::path(path).parent_path();
  // A bare tavo.html has an empty parent path, which means the current directory.
  if (folder.empty()) folder = ".";
  // ec ends the loop both when the folder cannot be opened and when a step to the next entry
  // fails; the test after the loop tells these from a normal end.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // An error while looking at a single entry only skips it: increment sets ec anew before the
    // loop tests it.
    if (!it->is_regular_file(ec) || page_file_type(name).empty()) continue;
    // Binary mode keeps the bytes as they are, which the images need.
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves in failed. An empty file does not: inserting no
    // characters sets the fail bit of text, not of in, so it is kept as an empty string.
    if (!in) {
      *error = it->path().string() + ": cannot be read";
      return false;
    }
    (*files)[name] = text.str();
  }
  if (ec) {
    *error = folder.string() + ": " + ec.message();
    return false;
  }
  // The watch links of both pages lead to play/tavo.html, so a folder without it is refused at the
  // start and not found out by the first visitor.
  if (!files->count("tavo.html")) {
    *error = folder.string() + ": holds no tavo.html (make web builds it)";
    return false;
  }
  return true;
}

}  // namespace records
