// The page's side of the browser backend (engine/backend/web), run before the
// game's module starts: the code and the data the page's head started
// fetching, the save folder on the browser's database, the save's lock,
// sound through Web Audio, the back gesture, fullscreen and the notices.
// Module is the game's module object.
"use strict";

Module.canvas = document.getElementById("canvas");
// ?peak=N: the game's peak timed instead of the game (the browser tests).
const peakFrames = Number(new URLSearchParams(location.search).get("peak") || 0);
if (peakFrames > 0) {
  Module.noInitialRun = true;
  Module.onRuntimeInitialized = function () {
    Module.talvo.dataArrived.then(function () {
      Module.talvoPeak = JSON.parse(UTF8ToString(Module._talvo_peak(peakFrames)));
    });
  };
}
Module.talvo = Module.talvo || {};
const talvo = Module.talvo;
talvo.shownAt = -1;
talvo.dataReady = false;
talvo.exitCode = null;

// ------------------------------------------------------------ the code
// The page's head has been compiling the code since it was read.
const early = window.talvoEarly || {};
let instanced;
const instance = new Promise(function (done) { instanced = done; });
Module.instantiateWasm = function (imports, done) {
  const fromBytes = function () {
    // Served without its type (compiling as it streams needs it): from the bytes.
    return fetch("talvo.wasm", { credentials: "same-origin" }).then(function (r) { return r.arrayBuffer(); })
      .then(function (bytes) { return WebAssembly.compile(bytes); });
  };
  (early.code || Promise.reject()).catch(fromBytes).then(function (m) {
    return WebAssembly.instantiate(m, imports).then(function (i) {
      done(i, m);
      instanced();
    });
  }).catch(function (e) { console.error("talvo: the code did not load: " + (e && e.stack || e)); });
  return {};
};

// ------------------------------------------------------------ the data and the save
// preInit comes as soon as the loader has run, while the code may still be
// compiling.
Module.preInit = [function () {
  // The sounds and fonts (tools/web-data packs them): each file in place,
  // its bytes left where they arrived. The game starts without them (the
  // lobby is built meanwhile); its first frame, the first to draw text,
  // waits for them (talvo.dataReady), and sounds play from the first touch.
  // Files are made once the code's memory exists (the file system checks
  // whether their bytes are in it).
  const data = early.data || fetch("talvo.data", { credentials: "same-origin" }).then(function (r) {
    return r.arrayBuffer();
  });
  talvo.dataArrived = Promise.all([data, instance]).then(function (both) {
    const buf = both[0];
    const n = new DataView(buf).getUint32(0, true);
    const index = JSON.parse(new TextDecoder().decode(new Uint8Array(buf, 4, n)));
    for (const f of index) {
      FS.mkdirTree(f.path.slice(0, f.path.lastIndexOf("/")));
      FS.writeFile(f.path, new Uint8Array(buf, 4 + n + f.start, f.end - f.start), { canOwn: true });
    }
  }).catch(function (e) {
    // The game runs on without its sounds and texts.
    console.error("talvo: the game's data did not load: " + (e && e.stack || e));
  }).then(function () {
    talvo.dataReady = true;
    if (Module._talvo_web_data_arrived) Module._talvo_web_data_arrived();
  });
  // The data folder is a file system kept in IndexedDB: read in before the
  // game starts (the page's head has read its files already; they are put
  // in place once the code's memory exists), written back after every save
  // and when the page hides.
  FS.mkdir("/talvo");
  FS.mount(IDBFS, {}, "/talvo");
  addRunDependency("talvo-save");
  Promise.all([early.save || Promise.resolve(null), instance]).then(function (both) {
    const read = both[0];
    const db = read && read.db;
    const ours = db && db.version === IDBFS.DB_VERSION && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME);
    if (ours) IDBFS.dbs["/talvo"] = db;
    else if (db) db.close();
    const saved = function (err) {
      if (err) console.warn("talvo: the saved data could not be read", err);
      removeRunDependency("talvo-save");
    };
    if (!ours || !read.keys || !read.values || read.keys.length !== read.values.length) return FS.syncfs(true, saved);
    // What FS.syncfs(true) would do with them on an empty folder: each entry
    // put in place (folders sort before what they hold).
    const order = read.keys.map(function (k, i) { return i; }).filter(function (i) {
      return typeof read.keys[i] === "string" && read.keys[i].startsWith("/talvo/");
    }).sort(function (a, b) { return read.keys[a] < read.keys[b] ? -1 : 1; });
    let failed = null;
    for (const i of order) IDBFS.storeLocalEntry(read.keys[i], read.values[i], function (e) { failed = failed || e; });
    saved(failed);
  });
  // One game per save (the page's head asked for the lock).
  addRunDependency("talvo-lock");
  (early.lock || Promise.resolve("unavailable")).then(function (state) {
    Module.talvoLock = state;
    removeRunDependency("talvo-lock");
  });
}];
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // Files a test hands the game before it starts (a recording to replay).
  const given = window.talvoGivenFiles || {};
  for (const p in given) FS.writeFile(p, given[p]);
  // Ask the browser to keep the database when space runs short.
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
});

// Writes to the database one at a time; a save during a write is flushed
// right after it.
let syncing = false, syncAgain = false;
talvo.flushes = 0;
Module.talvoFlush = function () {
  // A read-only tab's copy is older than what the tab that saves keeps:
  // writing it back would undo that tab's progress.
  if (talvo.readOnly) return;
  if (syncing) { syncAgain = true; return; }
  syncing = true;
  FS.syncfs(false, function (err) {
    syncing = false;
    if (err) console.warn("talvo: the save could not be stored", err);
    else talvo.flushes++;
    if (syncAgain) { syncAgain = false; Module.talvoFlush(); }
  });
};
talvo.flushed = function () {
  return new Promise(function (done) {
    (function wait() { if (!syncing && !syncAgain) done(); else setTimeout(wait, 5); })();
  });
};

Module.talvoReadOnly = function () {
  talvo.readOnly = true;
  const n = document.getElementById("readonly");
  if (n) n.hidden = false;
};

Module.talvoFirstFrame = function () {
  talvo.shownAt = performance.now();
  const l = document.getElementById("loading");
  if (l) l.remove();
  setTimeout(audio.open, 0);
};

Module.talvoExited = function (rc) { talvo.exitCode = rc; };

// ------------------------------------------------------------ page events
Module.talvoInstallPageEvents = function () {
  // The phone's back gesture goes back in the page's history: an entry of
  // our own takes it, and it reaches the game as the back key.
  history.pushState({ talvo: true }, "");
  window.addEventListener("popstate", function () {
    history.pushState({ talvo: true }, "");
    Module._talvo_web_back();
  });
  // pagehide comes where visibilitychange may not (a tab closed, the page
  // put in the back-forward cache).
  window.addEventListener("pagehide", function () { Module._talvo_web_hidden(1); });
  window.addEventListener("pageshow", function (e) { if (e.persisted) Module._talvo_web_hidden(0); });
  document.addEventListener("freeze", function () { Module._talvo_web_hidden(1); });
};

// Full screen and landscape, where the browser allows it: both need a
// gesture, so they are asked for with the first touch.
function goFullscreen() {
  const el = document.documentElement;
  if (document.fullscreenElement || !el.requestFullscreen || talvo.noFullscreen) return;
  el.requestFullscreen({ navigationUI: "hide" }).then(function () {
    if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
  }).catch(function () {});
}

// ------------------------------------------------------------ sound
// Each file decoded once; voices by name. Everything goes through one gain
// into the limiter's callback (the game's MixLimiter, in wasm) and out.
// The audio context is made after the first frame (or at the first touch):
// making it takes longer than the first frame should wait. Files and voices
// asked for before it wait for it.
const audio = (function () {
  const Ctx = window.AudioContext || window.webkitAudioContext;
  let ctx = null;
  const buffers = new Map();   // file -> AudioBuffer | Promise | null (failed)
  const lead = new Map();      // file -> seconds of silence before the sound
  const voices = new Map();    // voice -> { node, gain, file, pending, left, right }
  const waiting = [];          // files asked for before the context was made
  let paused = false, unlocked = false, out = null, heap = 0, heapFrames = 0;
  const self = { ctx: null, decoded: [], failed: [], started: 0, peak: 0 };

  self.open = function () {
    if (ctx || !Ctx) return;
    ctx = self.ctx = new Ctx({ latencyHint: "interactive" });
    // The mix's last stage: interleaved frames through the game's limiter.
    const block = 1024;
    const limit = ctx.createScriptProcessor(block, 2, 2);
    limit.onaudioprocess = function (e) {
      const inL = e.inputBuffer.getChannelData(0), inR = e.inputBuffer.getChannelData(1);
      const oL = e.outputBuffer.getChannelData(0), oR = e.outputBuffer.getChannelData(1);
      const n = inL.length;
      if (!runtimeInitialized || !Module._talvo_web_limit) { oL.set(inL); oR.set(inR); return; }
      if (heapFrames < n) { if (heap) Module._free(heap); heap = Module._malloc(n * 8); heapFrames = n; }
      const f = HEAPF32.subarray(heap >> 2, (heap >> 2) + n * 2);
      for (let i = 0; i < n; i++) { f[2 * i] = inL[i]; f[2 * i + 1] = inR[i]; }
      Module._talvo_web_limit(heap, n, ctx.sampleRate);
      const g = HEAPF32.subarray(heap >> 2, (heap >> 2) + n * 2);
      let top = self.peak;
      for (let i = 0; i < n; i++) {
        oL[i] = g[2 * i];
        oR[i] = g[2 * i + 1];
        top = Math.max(top, Math.abs(oL[i]), Math.abs(oR[i]));
      }
      self.peak = top;  // the loudest sample out since the meter was reset
    };
    out = ctx.createGain();
    out.channelCount = 2;
    out.channelCountMode = "explicit";
    out.connect(limit);
    limit.connect(ctx.destination);
    self.limiter = limit;
    if (paused) ctx.suspend();
    else if (unlocked) ctx.resume();
    voices.forEach(function (v) { if (!v.gain) connect(v); });
    waiting.splice(0).forEach(self.load);
  };

  // An encoder leaves silence before a sound (about 50 ms in an MP3): the
  // sound starts at its first sample above -60 dBFS.
  function leadOf(buf) {
    let first = buf.length;
    for (let c = 0; c < buf.numberOfChannels; c++) {
      const d = buf.getChannelData(c);
      for (let i = 0; i < first; i++) if (Math.abs(d[i]) > 1e-3) { first = i; break; }
    }
    return first >= buf.length ? 0 : first / buf.sampleRate;
  }

  self.load = function (file) {
    if (!Ctx || buffers.has(file)) return buffers.get(file);
    if (!ctx) { if (!waiting.includes(file)) waiting.push(file); return null; }
    let bytes;
    try { bytes = FS.readFile(file); } catch (e) { bytes = null; }
    if (!bytes) { buffers.set(file, null); self.failed.push(file); console.warn("sound not loaded: " + file); return null; }
    const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    const p = ctx.decodeAudioData(copy).then(function (buf) {
      buffers.set(file, buf);
      lead.set(file, leadOf(buf));
      self.decoded.push(file);
      // Sounds asked for while this one was decoding play now.
      voices.forEach(function (v, name) { if (v.pending && v.file === file) start(name, v); });
      return buf;
    }, function (err) {
      buffers.set(file, null);
      self.failed.push(file);
      console.warn("sound not decoded: " + file, err);
      voices.forEach(function (v, name) { if (v.pending && v.file === file) voices.delete(name); });
      return null;
    });
    buffers.set(file, p);
    return p;
  };

  function start(name, v) {
    const buf = buffers.get(v.file);
    v.pending = false;
    const src = ctx.createBufferSource();
    src.buffer = buf;
    src.loop = v.loop;
    src.connect(v.gain);
    src.onended = function () { if (voices.get(name) === v) voices.delete(name); };
    src.start(0, v.loop ? 0 : lead.get(v.file) || 0);
    v.node = src;
    self.started++;
  }

  function halt(v) {
    if (v.node) { v.node.onended = null; try { v.node.stop(); } catch (e) {} v.node.disconnect(); }
    if (v.gain) v.gain.disconnect();
  }

  // A voice's gains into the mix.
  function connect(v) {
    if (Math.abs(v.left - v.right) > 1e-3) {
      // Left and right apart: a gain for each side.
      const split = ctx.createChannelSplitter(2), merge = ctx.createChannelMerger(2);
      const l = ctx.createGain(), r = ctx.createGain();
      l.gain.value = v.left; r.gain.value = v.right;
      split.connect(l, 0); split.connect(r, 1); l.connect(merge, 0, 0); r.connect(merge, 0, 1);
      merge.connect(out);
      v.gain = split;
      v.gain.sides = [l, r];
    } else {
      v.gain = ctx.createGain();
      v.gain.gain.value = v.left;
      v.gain.connect(out);
    }
  }

  self.play = function (name, file, loop, left, right) {
    if (!Ctx) return;
    const old = voices.get(name);
    if (old) halt(old);
    const v = { gain: null, file: file, loop: loop, pending: true, node: null, left: left, right: right };
    if (ctx) connect(v);
    voices.set(name, v);
    const b = self.load(file);
    if (b instanceof AudioBuffer) start(name, v);
  };
  self.stop = function (name) {
    const v = voices.get(name);
    if (v) { halt(v); voices.delete(name); }
  };
  self.stopAll = function (prefix) {
    Array.from(voices.keys()).forEach(function (k) { if (k.startsWith(prefix)) self.stop(k); });
  };
  self.gain = function (name, g) {
    const v = voices.get(name);
    if (!v) return;
    v.left = v.right = g;
    if (!v.gain) return;
    if (v.gain.sides) { v.gain.sides[0].gain.value = g; v.gain.sides[1].gain.value = g; } else v.gain.gain.value = g;
  };
  self.playing = function (name) { return voices.has(name); };
  self.pause = function (p) {
    paused = p;
    if (!ctx) return;
    if (p) ctx.suspend();
    else if (unlocked) ctx.resume();
  };
  // Browsers start sound only from a gesture.
  self.unlock = function () {
    unlocked = true;
    self.open();
    if (ctx && !paused && ctx.state !== "running") ctx.resume();
  };
  self.voices = voices;
  return self;
})();
Module.talvoAudio = audio;

["touchstart", "touchend", "mousedown", "keydown"].forEach(function (type) {
  window.addEventListener(type, function () {
    audio.unlock();
    if (type !== "keydown") goFullscreen();
  }, { capture: true, passive: true });
});
