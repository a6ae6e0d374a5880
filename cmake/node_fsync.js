// The headless host for Node.js reads and writes the real file system (NODERAWFS), where a file's
// sync is Node's own fsync. The stock one, built for waiting on the page's storage, cannot find
// a storage to wait on there and throws.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
      return 0;
    } catch (e) {
      return e.errno || 29;  // EIO
    }
  },
});
