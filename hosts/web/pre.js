// Runs before the game's main: the profile folder is IndexedDB-backed (IDBFS) and is read back from browser
// storage before main opens the profile, so the game starts with the saved coins and board.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/profile');
  FS.mount(IDBFS, {}, '/profile');
  addRunDependency('profile');
  FS.syncfs(true, function(err) {
    // Storage that cannot be read (private mode, quota, a broken database) leaves an empty folder: the
    // game starts with a fresh profile that lives until the page closes.
    if (err) console.warn('lumo: browser storage could not be read (' + err + '); the profile starts empty');
    Module['profileMounted'] = !err;
    removeRunDependency('profile');
  });
});
