// The page's side of the web host: Web Audio, text pictures from a 2D canvas, the profile's persistence in
// IndexedDB, the back gesture and the probes the browser test reads. C++ calls these through
// hosts/web/web_glue.h; every name is prefixed lumo_web_.
var LibraryLumoWeb = {
  $LUMO__postset: 'LUMO.init();',
  $LUMO: {
    ctx: null,          // the AudioContext, made on the first touch (browsers refuse sound before it)
    effectsGain: null,
    musicGain: null,
    effectsVolume: 1,
    musicVolume: 1,
    buffers: {},        // decoded sounds by file path
    decoding: {},       // file path -> callbacks waiting for its decode
    effects: [],        // effect sources still playing
    music: null,        // {path, loop, source, paused, offset, startedAt}
    textCanvas: null,
    persisting: false,
    persistAgain: false,
    persistWaiters: [],

    init: function() {
      var unlock = function() {
        LUMO.unlockAudio();
      };
      ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
        window.addEventListener(type, unlock, true);
      });
      // Leaving the page persists the profile too (IndexedDB writes started now usually finish).
      window.addEventListener('pagehide', function() { LUMO.persist(); });
      Module['persisted'] = LUMO.persisted;
      Module['audioState'] = function() { return LUMO.ctx ? LUMO.ctx.state : 'none'; };
    },

    unlockAudio: function() {
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      if (!LUMO.ctx) {
        try {
          LUMO.ctx = new AC();
        } catch (e) {
          return;
        }
        LUMO.effectsGain = LUMO.ctx.createGain();
        LUMO.effectsGain.gain.value = LUMO.effectsVolume;
        LUMO.effectsGain.connect(LUMO.ctx.destination);
        LUMO.musicGain = LUMO.ctx.createGain();
        LUMO.musicGain.gain.value = LUMO.musicVolume;
        LUMO.musicGain.connect(LUMO.ctx.destination);
      }
      if (LUMO.ctx.state === 'suspended') LUMO.ctx.resume();
      // Music asked for before the first touch starts now.
      if (LUMO.music && !LUMO.music.source && !LUMO.music.paused) LUMO.startMusic(0);
    },

    // Decodes a sound file of the preloaded file system once; `done` gets the buffer or null.
    withBuffer: function(path, done) {
      if (LUMO.buffers[path] !== undefined) return done(LUMO.buffers[path]);
      if (!LUMO.ctx) return done(null);
      if (LUMO.decoding[path]) return LUMO.decoding[path].push(done);
      LUMO.decoding[path] = [done];
      var finish = function(buffer) {
        LUMO.buffers[path] = buffer;
        var waiting = LUMO.decoding[path];
        delete LUMO.decoding[path];
        waiting.forEach(function(cb) { cb(buffer); });
      };
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        return finish(null);
      }
      var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      LUMO.ctx.decodeAudioData(copy, finish, function() {
        console.warn('lumo: cannot decode sound ' + path);
        finish(null);
      });
    },

    startMusic: function(offset) {
      var m = LUMO.music;
      if (!m || !LUMO.ctx) return;
      var wanted = m;
      LUMO.withBuffer(m.path, function(buffer) {
        if (LUMO.music !== wanted || !buffer || wanted.source || wanted.paused) return;
        var source = LUMO.ctx.createBufferSource();
        source.buffer = buffer;
        source.loop = wanted.loop;
        source.connect(LUMO.musicGain);
        source.onended = function() {
          if (LUMO.music === wanted && wanted.source === source && !wanted.loop) LUMO.music = null;
        };
        source.start(0, offset % buffer.duration);
        wanted.source = source;
        wanted.startedAt = LUMO.ctx.currentTime - offset;
      });
    },

    stopSource: function(source) {
      if (!source) return;
      source.onended = null;
      try {
        source.stop();
      } catch (e) {
      }
      source.disconnect();
    },

    persist: function() {
      if (!Module['profileMounted']) return;
      if (LUMO.persisting) {
        LUMO.persistAgain = true;
        return;
      }
      LUMO.persisting = true;
      FS.syncfs(false, function(err) {
        if (err) console.warn('lumo: the profile could not be written to browser storage: ' + err);
        LUMO.persisting = false;
        if (LUMO.persistAgain) {
          LUMO.persistAgain = false;
          LUMO.persist();
          return;
        }
        var waiters = LUMO.persistWaiters;
        LUMO.persistWaiters = [];
        waiters.forEach(function(cb) { cb(); });
      });
    },

    // Resolves once every write asked for so far is in IndexedDB.
    persisted: function() {
      return new Promise(function(resolve) {
        if (!LUMO.persisting) return resolve();
        LUMO.persistWaiters.push(resolve);
      });
    },
  },

  lumo_web_play_effect__deps: ['$LUMO'],
  lumo_web_play_effect: function(pathPtr) {
    var path = UTF8ToString(pathPtr);
    if (!LUMO.ctx || LUMO.ctx.state !== 'running') return;  // no sound before the first touch
    LUMO.withBuffer(path, function(buffer) {
      if (!buffer) return;
      var source = LUMO.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(LUMO.effectsGain);
      source.onended = function() {
        var i = LUMO.effects.indexOf(source);
        if (i >= 0) LUMO.effects.splice(i, 1);
      };
      LUMO.effects.push(source);
      source.start();
    });
  },

  lumo_web_preload_effect__deps: ['$LUMO'],
  lumo_web_preload_effect: function(pathPtr) {
    LUMO.withBuffer(UTF8ToString(pathPtr), function() {});
  },

  lumo_web_stop_effects__deps: ['$LUMO'],
  lumo_web_stop_effects: function() {
    var playing = LUMO.effects;
    LUMO.effects = [];
    playing.forEach(LUMO.stopSource);
  },

  lumo_web_set_volumes__deps: ['$LUMO'],
  lumo_web_set_volumes: function(effects, music) {
    LUMO.effectsVolume = effects;
    LUMO.musicVolume = music;
    if (LUMO.effectsGain) LUMO.effectsGain.gain.value = effects;
    if (LUMO.musicGain) LUMO.musicGain.gain.value = music;
  },

  lumo_web_play_music__deps: ['$LUMO'],
  lumo_web_play_music: function(pathPtr, loop) {
    if (LUMO.music) LUMO.stopSource(LUMO.music.source);
    LUMO.music = {path: UTF8ToString(pathPtr), loop: !!loop, source: null, paused: false, startedAt: 0, offset: 0};
    LUMO.startMusic(0);
  },

  lumo_web_stop_music__deps: ['$LUMO'],
  lumo_web_stop_music: function() {
    if (LUMO.music) LUMO.stopSource(LUMO.music.source);
    LUMO.music = null;
  },

  lumo_web_pause_music__deps: ['$LUMO'],
  lumo_web_pause_music: function() {
    var m = LUMO.music;
    if (!m || m.paused) return;
    m.paused = true;
    if (m.source && LUMO.ctx) {
      m.offset = LUMO.ctx.currentTime - m.startedAt;
      LUMO.stopSource(m.source);
      m.source = null;
    }
  },

  lumo_web_resume_music__deps: ['$LUMO'],
  lumo_web_resume_music: function() {
    var m = LUMO.music;
    if (!m || !m.paused) return;
    m.paused = false;
    LUMO.startMusic(m.offset || 0);
  },

  // A text picture: white glyphs on transparent, straight RGBA rows from the top, in a buffer from malloc
  // that the caller frees; null for an empty text. Lines split at "\n"; the box is the widest line by the
  // font's line height times the lines.
  lumo_web_text_picture__deps: ['$LUMO', 'malloc'],
  lumo_web_text_picture: function(textPtr, fontPtr, size, widthPtr, heightPtr, render) {
    var text = UTF8ToString(textPtr);
    var font = UTF8ToString(fontPtr);
    if (!LUMO.textCanvas) LUMO.textCanvas = document.createElement('canvas');
    var canvas = LUMO.textCanvas;
    var g = canvas.getContext('2d', {willReadFrequently: true});
    var css = (/bold/i.test(font) ? 'bold ' : '') + size + 'px "DejaVu Sans", "Verdana", sans-serif';
    g.font = css;
    var lines = text.split('\n');
    var probe = g.measureText('Mg');
    var ascent = Math.ceil(probe.fontBoundingBoxAscent || size * 0.93);
    var descent = Math.ceil(probe.fontBoundingBoxDescent || size * 0.24);
    var lineHeight = ascent + descent;
    var width = 0;
    lines.forEach(function(line) { width = Math.max(width, Math.ceil(g.measureText(line).width)); });
    var height = lineHeight * lines.length;
    HEAP32[widthPtr >> 2] = width;
    HEAP32[heightPtr >> 2] = height;
    if (!render || width === 0) return 0;
    canvas.width = width;
    canvas.height = height;
    g = canvas.getContext('2d', {willReadFrequently: true});
    g.clearRect(0, 0, width, height);
    g.font = css;
    g.fillStyle = '#ffffff';
    g.textBaseline = 'alphabetic';
    var centred = lines.length > 1;
    g.textAlign = centred ? 'center' : 'left';
    lines.forEach(function(line, i) { g.fillText(line, centred ? width / 2 : 0, i * lineHeight + ascent); });
    var pixels = g.getImageData(0, 0, width, height).data;
    var ptr = _malloc(pixels.length);
    if (!ptr) return 0;
    HEAPU8.set(pixels, ptr);
    return ptr;
  },

  lumo_web_persist__deps: ['$LUMO'],
  lumo_web_persist: function() {
    LUMO.persist();
  },

  lumo_web_alert: function(titlePtr, messagePtr) {
    var title = UTF8ToString(titlePtr), message = UTF8ToString(messagePtr);
    console.warn('lumo alert: ' + title + ': ' + message);
    if (Module['onAlert']) Module['onAlert'](title, message);
  },

  lumo_web_first_frame: function() {
    if (Module['firstFrameAt'] === undefined) {
      Module['firstFrameAt'] = performance.now();
      if (Module['onFirstFrame']) Module['onFirstFrame'](Module['firstFrameAt']);
    }
  },

  lumo_web_finish: function() {
    if (Module['onFinish']) Module['onFinish']();
  },
};

autoAddDeps(LibraryLumoWeb, '$LUMO');
mergeInto(LibraryManager.library, LibraryLumoWeb);
