// Runs before the game's module starts: the save folder on IndexedDB, the
// sync after writes, and the page's events that the game hears of.
//
// Every write to the file system marks the save dirty; the game asks for a
// sync after each frame (Module.tsSave.sync), and one sync runs at a time:
// writes made while one runs are taken by the next, started as soon as it
// ends. So what a frame committed reaches IndexedDB within one sync, and a
// tab that is killed loses only what was written after the last sync that
// finished.
Module.tsSave = {
  folder: '/save',
  dirty: false,
  busy: false,
  syncs: 0,        // syncs that finished
  failures: 0,
  persistent: true,
  sync: function () {
    var save = Module.tsSave;
    if (!save.dirty || save.busy || !save.persistent) return;
    save.dirty = false;
    save.busy = true;
    FS.syncfs(false, function (err) {
      save.busy = false;
      if (err) {
        save.failures++;
        save.dirty = true;
        // One line, the first time in a row only.
        if (save.failures === 1) console.error('tightspot: the save cannot be written to IndexedDB: ' + err);
        return;
      }
      save.failures = 0;
      save.syncs++;
      if (save.dirty) save.sync();
    });
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var save = Module.tsSave;
  // The file system calls that change files (SQLite's among them), when
  // they touch the save folder; the log on stderr does not count.
  var inSave = function (path) {
    return typeof path !== 'string' || path === save.folder || path.indexOf(save.folder + '/') === 0;
  };
  var watch = function (name, touches) {
    var original = FS[name];
    FS[name] = function () {
      if (touches.apply(null, arguments)) save.dirty = true;
      return original.apply(this, arguments);
    };
  };
  watch('write', function (stream) { return inSave(stream.path); });
  watch('ftruncate', function (fd) { var s = FS.getStream(fd); return !s || inSave(s.path); });
  watch('truncate', function (path) { return inSave(path); });
  watch('mknod', function (path) { return inSave(path); });
  watch('unlink', function (path) { return inSave(path); });
  watch('rmdir', function (path) { return inSave(path); });
  watch('rename', function (from, to) { return inSave(from) || inSave(to); });
  watch('symlink', function (target, path) { return inSave(path); });
  FS.mkdir(save.folder);
  try {
    FS.mount(IDBFS, {}, save.folder);
  } catch (e) {
    save.persistent = false;
    console.error('tightspot: no IndexedDB, the save lasts only as long as the page: ' + e);
    return;
  }
  addRunDependency('tightspot-save');
  FS.syncfs(true, function (err) {
    if (err) {
      // The game starts all the same, with what could be read.
      save.persistent = false;
      console.error('tightspot: the save cannot be read from IndexedDB, it lasts only as long as the page: ' + err);
    }
    save.dirty = false;
    removeRunDependency('tightspot-save');
  });
});

Module.tsStarted = function () {
  Module.tsRunning = true;
  // The back button: one history entry of our own to come back to, so the
  // page stays and the game gets the back key.
  if (!history.state || !history.state.tightspot) history.pushState({ tightspot: true }, '');
  window.addEventListener('popstate', function () {
    history.pushState({ tightspot: true }, '');
    Module._ts_web_back();
  });
  document.addEventListener('visibilitychange', function () {
    Module._ts_web_visibility(document.hidden ? 1 : 0);
  });
  // Closing or reloading: commit now and hand it to IndexedDB.
  window.addEventListener('pagehide', function () { Module._ts_web_flush(); });
  if (document.hidden) Module._ts_web_visibility(1);
  if (Module.onGameStarted) Module.onGameStarted();
};

Module.tsStopped = function (why) {
  Module.tsRunning = false;
  if (Module.onGameStopped) Module.onGameStopped(why);
};
